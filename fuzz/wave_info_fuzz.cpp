// Fuzz target: WAV sound headers through the reader dump uses.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "sound/wave_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 24)) return 0;
  fuzz_support::RunGuarded([&] {
    if (IsWaveImage(data, int32_t(size))) ReadWaveInfo("FUZZ.WAV", data, int32_t(size));
  });
  return 0;
}
