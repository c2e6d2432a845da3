// What a sound clip holds, for dump and the pictures: the header and samples of a
// RIFF WAVE file, the notes and length of a MIDI file. The build never looks inside a
// sound; a clip may be anything, so these readers report a fault as a message
// instead of ending the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

bool IsWaveImage(const uint8_t* data, size_t size);
bool IsMidiImage(const uint8_t* data, size_t size);

struct WaveContent {
  uint16_t formatTag = 0;    // as the format chunk gives it: 1 PCM, 3 float, 0xFFFE extensible
  uint16_t sampleFormat = 0;  // the same, or an extensible file's sub-format
  int32_t channels = 0;
  uint32_t sampleRate = 0;
  uint32_t bytesPerSecond = 0;
  int32_t bitsPerSample = 0;
  uint32_t dataBytes = 0;  // the data chunk's length
  bool floatSamples = false;
  const uint8_t* samples = nullptr;  // interleaved frames inside the caller's data
  int64_t frameCount = 0;            // 0 unless SamplesKnown()
  // Whether Sample() can decode this sample format.
  bool SamplesKnown() const;
  // A sample from -1 to 1.
  double Sample(int64_t frame, int32_t channel) const;
};

// Reads a RIFF WAVE image, whatever its sample format. False with a message naming
// `name` for a damaged file.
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
  int64_t endTick = 0;  // the longest track
  // Milliseconds from the beginning to `tick`, through the tempo changes.
  double TickMilliseconds(int64_t tick) const;
};

// Reads a Standard MIDI File image. False with a message naming `name`.
bool ReadMidiContent(const char* name, const uint8_t* data, size_t size, MidiContent& midi, std::string& error);
