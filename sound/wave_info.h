// What a RIFF WAVE sound holds, for people to read: format, channels, rate and
// length. The build stores sounds unchanged and never needs this.
#pragma once

#include <cstdint>

struct WaveInfo {
  uint16_t formatTag = 0;  // 1 for PCM
  uint16_t channels = 0;
  uint32_t sampleRate = 0;
  uint32_t bytesPerSecond = 0;
  uint16_t bitsPerSample = 0;
  uint32_t dataBytes = 0;
  // Length of the sound data; 0 when the header gives no byte rate.
  int64_t LengthMs() const { return bytesPerSecond == 0 ? 0 : int64_t(dataBytes) * 1000 / bytesPerSecond; }
};

bool IsWaveImage(const uint8_t* data, int32_t size);
// Reads the "fmt " and "data" chunks; a cut or damaged image ends the run naming
// `name`, the offset and the field.
WaveInfo ReadWaveInfo(const char* name, const uint8_t* data, int32_t size);
