// Fuzz target: WAV and MIDI sound headers and events through the readers dump uses.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "sound/midi_info.h"
#include "sound/wave_info.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 24)) return 0;
  fuzz_support::RunGuarded([&] {
    if (IsWaveImage(data, int32_t(size))) ReadWaveInfo("FUZZ.WAV", data, int32_t(size));
    if (IsMidiImage(data, int32_t(size))) ReadMidiInfo("FUZZ.MID", data, int32_t(size));
  });
  return 0;
}
