// Fuzz target: LED images through the reader, and an accepted pattern through
// the edits a build makes (normalising, merging, conversion to every model) and
// the length dump shows.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "index/timing.h"
#include "led/led_data.h"
#include "led/led_timeline.h"
#include "support/build_options.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The reader takes sizes as 32-bit counts, as the file reader gives them.
  if (size > (1u << 24)) return 0;
  fuzz_support::RunGuarded([&] {
    BuildOptions.platformNumber = 210 + int32_t(size % 3) * 50;
    if (BuildOptions.platformNumber == 260) BuildOptions.platformNumber = 220;
    LedData led;
    if (led.LoadImage("FUZZ.LED", data, int32_t(size)) < 0) return;
    LedMs(led);
    LedData copy;
    std::vector<uint8_t> image;
    led.write(image);
    if (copy.LoadImage("COPY.LED", image.data(), int32_t(image.size())) < 0) __builtin_trap();
    led.Merge("FUZZ.LED", &copy);
    copy.Normalize();
    copy.convert(size % 2 == 0 ? "210" : "310");
    copy.SetLedAt(60, 1, copy.EndTick() / 2, false);
    int32_t parts[33];
    copy.UsedPartCodes(parts);
    image.clear();
    copy.write(image);
    if (int32_t(image.size()) != copy.size()) __builtin_trap();
  });
  return 0;
}
