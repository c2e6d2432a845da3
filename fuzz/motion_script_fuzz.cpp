// Fuzz target: script lines read by the script lexer and run as MTN_ statements on
// a small ERS-210 motion, on after errors as a build goes on; every motion left
// must be written and read back.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/script_statements.h"
#include "motion/joint_tables.h"
#include "motion/motion_command_table.h"
#include "motion/motion_data.h"
#include "support/build_options.h"
#include "tests/support/motion_builder.h"

namespace {

void FillSmallMotion(MotionData& motion) {
  std::vector<int32_t> ids;
  for (const JointInfo* row = JointTable210; row->id >= 0; ++row) ids.push_back(row->id);
  std::vector<std::vector<int32_t>> frames;
  for (int32_t k = 0; k < 3; ++k) {
    std::vector<int32_t> frame{k == 0 ? 0 : 9};
    for (size_t p = 0; p < ids.size(); ++p) frame.push_back(int32_t((p * 7 + size_t(k) * 11) % 40) - 20);
    frames.push_back(frame);
  }
  testing_support::FillMotion(motion, "a_stand#stand_fuzz", 210, ids, frames);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ResetBuildOptions();
  BuildOptions.platformName = "210";
  BuildOptions.platformNumber = 210;
  fuzz_support::OwnedList<MotionData> action;
  FillSmallMotion(*AddNewMotion(action.list));
  bool refused = fuzz_support::RunScriptStatements(data, size, 0, action.list, FindMotionCommand);
  // A refused script ends the run in the program, with nothing written.
  if (refused) return 0;
  for (int32_t i = 0; i < action.list.count; ++i) {
    const MotionData& motion = *action.list.Get(i);
    std::vector<uint8_t> written;
    motion.write(written);
    MotionData again;
    fuzz_support::MustAccept("edited motion", [&] {
      again.LoadImage("AGAIN.MTN", written.data(), int32_t(written.size()));
    });
    fuzz_support::Check(again.equals(&motion), "edited motion reads back as written");
  }
  return 0;
}
