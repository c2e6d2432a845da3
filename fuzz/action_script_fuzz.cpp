// Fuzz target: action scripts run through the parser and every statement, with
// element files looked for in a folder that does not exist and no package.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "action/action_script.h"
#include "fuzz/fuzz_support.h"
#include "led/led_data.h"
#include "motion/motion_data.h"
#include "sound/sound_data.h"
#include "support/build_options.h"

namespace {

struct Action : ActionDef {
  ~Action() {
    for (int32_t i = 0; i < motions.count; ++i) delete motions.Get(i);
    for (int32_t i = 0; i < sounds.count; ++i) delete sounds.Get(i);
    for (int32_t i = 0; i < leds.count; ++i) delete leds.Get(i);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  ResetBuildOptions();
  BuildOptions.platformName = "210";
  BuildOptions.platformNumber = 210;
  std::vector<uint8_t> text(data, data + size);
  ElementOrigin origin;
  origin.baseDirectory = "\\nonexistent-vortanex-fuzz\\";
  Action action;
  fuzz_support::RunGuarded([&] {
    ParseActionScript("FUZZ.UAC", origin, text.empty() ? nullptr : text.data(), int32_t(size),
                      action);
  });
  return 0;
}
