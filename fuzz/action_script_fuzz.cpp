// Fuzz target: action scripts run through the parser and every statement, with
// element files looked for in a folder that does not exist and no package.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "action/action_script.h"
#include "action/owned_action.h"
#include "fuzz/action_setup.h"
#include "fuzz/fuzz_support.h"
#include "led/led_data.h"
#include "motion/motion_data.h"
#include "sound/sound_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 16) return 0;
  std::vector<uint8_t> text(data, data + size);
  const ElementOrigin origin = fuzz_support::StartActionLoad();
  OwnedAction action;
  fuzz_support::RunGuarded([&] {
    ParseActionScript("FUZZ.UAC", origin, text.empty() ? nullptr : text.data(), int32_t(size),
                      action);
  });
  return 0;
}
