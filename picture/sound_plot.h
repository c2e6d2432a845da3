// A sound clip as a picture: a WAVE file as its waveform (channels stacked), a
// MIDI file as its notes over time. The picture's data is built first, then drawn.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "picture/svg_writer.h"

struct SoundNote {
  int32_t channel = 0, note = 0, velocity = 0;
  double fromMs = 0, toMs = 0;
};

struct SoundPicture {
  std::string source;  // the file or record drawn
  bool wave = false;   // else MIDI notes
  // A WAVE file: per channel, the lowest and highest sample (-1 to 1) of each pixel column.
  uint32_t sampleRate = 0;
  int32_t bitsPerSample = 0;
  int64_t frameCount = 0;
  std::vector<std::vector<std::pair<double, double>>> envelope;
  // A MIDI file.
  std::vector<SoundNote> notes;
  double durationMs = 0;
};

// Reads the clip (told apart by its first bytes, as the build tells them) at a
// resolution of `width` columns. False with the reader's message.
bool BuildSoundPicture(const char* name, const uint8_t* data, size_t size, int width, SoundPicture& picture,
                       std::string& error);

// "C4 (60)"
std::string NoteName(int32_t note);

PlotArea SoundPlotArea(const SoundPicture& picture, int width, size_t channel);

std::string RenderSoundSvg(const SoundPicture& picture, int width);
