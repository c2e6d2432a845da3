// What a sound clip holds, for pictures: the samples of a RIFF WAVE file and the
// notes of a MIDI file. The build never looks inside a sound; a clip may be
// anything, so these readers report a fault as a message instead of ending the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct WaveContent {
  int32_t channels = 0;
  int32_t sampleRate = 0;
  int32_t bitsPerSample = 0;
  bool floatSamples = false;
  const uint8_t* samples = nullptr;  // interleaved frames inside the caller's data
  int64_t frameCount = 0;
  // A sample from -1 to 1.
  double Sample(int64_t frame, int32_t channel) const;
  double Milliseconds() const { return sampleRate > 0 ? frameCount * 1000.0 / sampleRate : 0; }
};

// Reads a RIFF WAVE image. False with a message naming `name` for a damaged file
// or a sample format the reader does not know.
bool ReadWaveContent(const char* name, const uint8_t* data, size_t size, WaveContent& wave, std::string& error);

struct MidiNote {
  int32_t channel = 0;  // 1 to 16
  int32_t note = 0;     // 0 to 127
  int32_t velocity = 0;
  int64_t from = 0, to = 0;  // ticks
};

struct MidiContent {
  int32_t format = 0;
  int32_t tracks = 0;
  int32_t division = 0;  // ticks per quarter note, or the time code form (top bit set)
  std::vector<MidiNote> notes;
  std::vector<std::pair<int64_t, int32_t>> tempos;  // (tick, microseconds per quarter note) by tick
  int64_t endTick = 0;
  double TickMilliseconds(int64_t tick) const;
};

// Reads a Standard MIDI File image. False with a message naming `name`.
bool ReadMidiContent(const char* name, const uint8_t* data, size_t size, MidiContent& midi, std::string& error);
