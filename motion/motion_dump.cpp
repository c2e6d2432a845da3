// Printing a motion as a table of keyframe positions and joint angles.
#include "motion/motion_dump.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "motion/motion_data.h"
#include "support/messages.h"

namespace {

// Builds the printed table of one motion and sends it to the console. MotionDumpText collects the
// joint ids the motion has, then uses that one list for the legend, the column heads and the value
// rows, so that the columns line up. ShowMotionDump cuts the finished text into lines and prints
// them in order.
void Append(std::string& text, const char* format, int value) {
  char buffer[32];
  snprintf(buffer, sizeof buffer, format, value);
  text += buffer;
}

const char* LabelOf(int32_t id) {
  const JointInfo* row = FindJointRow(JointLabels, id);
  return row ? row->name : "";
}

}  // namespace

std::string MotionDumpText(const MotionData& motion) {
  std::vector<int32_t> ids;
  for (int32_t id = 4; id < kJointSlots; ++id) {
    if (motion.HasJoint(id)) ids.push_back(id);
  }
  std::string text = "\nmotion_name=\"" + motion.motionName + "\"\n";
  for (int32_t id : ids) {
    Append(text, "%3d : ", id);
    text += LabelOf(id);
    text += "\n";
  }
  text += "\ntime  ";
  for (int32_t id : ids) Append(text, "%3d ", id);
  text += "\n----- ";
  // Four dashes match the width of one joint column.
  for (size_t i = 0; i < ids.size(); ++i) text += "----";
  text += "\n";
  // A gap counts the frames between two keyframes, so starting from -1 puts a first keyframe with
  // gap 0 at frame 0; gaps 0 and 9 give 0 and 10.
  int64_t position = -1;
  for (int32_t k = 0; k < motion.keyframeCount; ++k) {
    position += int64_t(motion.Keyframe(k).Gap()) + 1;
    Append(text, "%4d: ", int(std::clamp<int64_t>(position, INT32_MIN, INT32_MAX)));
    for (int32_t id : ids) Append(text, "%3d ", ToDegrees(motion.GetJointValue(k, id)));
    text += "\n";
  }
  return text;
}

void ShowMotionDump(const MotionData& motion) {
  std::string text = MotionDumpText(motion);
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    // One message per line keeps each within the console's 255-character messages.
    ShowListing("%s", text.substr(start, end - start).c_str());
    start = end;
  }
}
