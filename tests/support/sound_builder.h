// Builders for sound tests: RIFF WAVE and MIDI files assembled byte by byte.
#pragma once

#include <cstdint>
#include <vector>

namespace testing_support {

struct WaveImage {
  uint16_t format = 1;  // 1 PCM, 3 float
  uint16_t channels = 1;
  uint32_t rate = 8000;
  uint16_t bits = 16;
  std::vector<int64_t> samples;  // interleaved, as stored (8-bit unsigned, float as its bits)
  bool listChunk = false;        // an odd-sized chunk before "fmt ", padded as RIFF asks
};
std::vector<uint8_t> BuildWave(const WaveImage& image);

struct MidiEvent {
  uint32_t delta;
  std::vector<uint8_t> bytes;  // status (or running-status data) and data
};
// A Standard MIDI File; each track gets its end-of-track event appended.
std::vector<uint8_t> BuildMidi(uint16_t format, uint16_t division,
                               const std::vector<std::vector<MidiEvent>>& tracks);

}  // namespace testing_support
