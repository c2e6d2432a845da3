// Fuzz target: OMTN motion images through the motion loader; a motion it accepts
// is written and must read back as the same motion.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "motion/motion_data.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MotionData motion;
  bool refused = fuzz_support::RunGuarded(
      [&] { motion.LoadImage("FUZZ.MTN", data, int32_t(size)); });
  if (refused) return 0;

  std::vector<uint8_t> written;
  motion.write(written);
  fuzz_support::Check(written.size() == size_t(motion.size()), "written size is size()");
  MotionData again;
  fuzz_support::MustAccept("motion", [&] {
    again.LoadImage("AGAIN.MTN", written.data(), int32_t(written.size()));
  });
  fuzz_support::Check(again.equals(&motion), "motion reads back as written");
  return 0;
}
