// Fuzz target: binary action records (OACT and OATN) read as the loader reads
// them; element files they name are looked for in a folder that does not exist.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "action/action_file.h"
#include "action/owned_action.h"
#include "fuzz/action_setup.h"
#include "fuzz/fuzz_support.h"
#include "led/led_data.h"
#include "motion/motion_data.h"
#include "sound/sound_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1 << 20) return 0;
  // A copy of exactly the input's size, so reads past it are caught.
  std::vector<uint8_t> bytes(data, data + size);
  const ElementOrigin origin = fuzz_support::StartActionLoad();
  OwnedAction action;
  fuzz_support::RunGuarded([&] {
    const uint8_t* image = bytes.empty() ? nullptr : bytes.data();
    if (size >= 4 && std::memcmp(image, "OACT", 4) == 0) {
      ReadOact("FUZZ.ACT", origin, image, int32_t(size), action);
    } else {
      ReadOatn("FUZZ.ACT", origin, image, int32_t(size), action);
    }
  });
  return 0;
}
