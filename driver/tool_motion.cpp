// Inspection-tool commands for motion files: showing one, and converting one to
// another model.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "driver/tool.h"
#include "motion/motion_data.h"
#include "motion/motion_dump.h"
#include "support/build_options.h"
#include "support/file_io.h"
#include "support/messages.h"

bool IsOmtnData(const uint8_t* data, size_t size) {
  return size >= 4 && memcmp(data, "OMTN", 4) == 0;
}

int DumpOmtnFile(const char* path, const uint8_t*, size_t) {
  // Read through the file reader, so a damaged file gets the reader's own messages.
  MotionData motion;
  motion.LoadFile(path);
  printf("maker=\"%s\"\n", motion.makerName.c_str());
  printf("design=\"%s\"\n", motion.designCode.c_str());
  printf("joints=%d\n", motion.jointCount);
  printf("keyframes=%d\n", motion.keyframeCount);
  fputs(MotionDumpText(motion).c_str(), stdout);
  return 0;
}

int ConvertMotionFile(const char* from, const char* to, const char* in, const char* out) {
  ResetBuildOptions();
  BuildOptions.platformName = to;
  BuildOptions.platformNumber = atoi(to);
  // The tool writes where it is told and keeps no backup of OUT.
  BuildOptions.noBackup = true;

  MotionData motion;
  motion.LoadFile(in);
  if (!motion.convert(from)) {
    if (JointTableFor(atoi(from)) == nullptr) {
      ShowMessage("Motion '%s' not converted: unknown source model '%s'.\n", in, from);
    } else {
      ShowMessage("Motion '%s' not converted: no servo joint is left on the %s.\n", in, to);
    }
    return 1;
  }
  std::vector<uint8_t> bytes;
  motion.write(bytes);
  std::unique_ptr<OutputFile> file = CreateOutputFile(out, "wb");
  file->Write(bytes);
  file->Close();
  printf("Converted '%s' from %s to %s: %d joints, %d keyframes.\n", in, from, to,
         motion.jointCount, motion.keyframeCount);
  return 0;
}
