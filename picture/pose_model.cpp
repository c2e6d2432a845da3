// The figure tables of the three models and the keyframes of a motion as the
// preview page plays them.
#include "picture/pose_model.h"

#include <algorithm>

#include "index/timing.h"
#include "motion/joint_tables.h"
#include "motion/motion_data.h"

namespace {

// Proportions only: a four-legged robot of each model's kind, not its drawings.
// The ERS-210: a dog with mouth, ears and tail; LEDs in its eyes, on its back
// (mode) and at the tail's root.
const FigureGeometry kFigure210{
    210, 640, 330,
    120, 110, 180, 60,
    275, 145, 160,
    55, 55,
    10, -6,
    1, -1, -1, 1,
    300, 110,
    80, 50,
    30, 18,
    120, 118, 55,
    530,
    130, 100, 60,
    36,
    92, 28,
    {{72, "body", 210, 114, "#30c040"},
     {62, "head", 62, -10, "#e02020"}, {60, "head", 62, 0, "#e02020"}, {64, "head", 62, 10, "#e02020"},
     {63, "head", 50, -10, "#20b040"}, {61, "head", 50, 0, "#20b040"}, {65, "head", 50, 10, "#20b040"},
     {84, "body", 140, 114, "#3060ff"}, {86, "body", 156, 114, "#ff8020"}},
};

// The ERS-220: an angular robot without mouth, ears or tail joints, a visor of
// six lights, face lights, a headlight, and tail and tail-fan lights on its back.
const FigureGeometry kFigure220{
    220, 640, 330,
    115, 112, 190, 56,
    278, 140, 160,
    55, 55,
    10, -6,
    1, -1, -1, 1,
    302, 108,
    76, 46,
    0, 0,
    115, 118, 0,
    530,
    130, 104, 56,
    38,
    92, 28,
    {{72, "body", 220, 116, "#30c040"},
     {63, "head", 44, -12, "#e02020"}, {61, "head", 52, -12, "#e02020"}, {65, "head", 60, -12, "#e02020"},
     {64, "head", 44, -3, "#20b040"}, {60, "head", 52, -3, "#20b040"}, {62, "head", 60, -3, "#20b040"},
     {96, "head", 66, 10, "#3060ff"}, {97, "head", 58, 10, "#3060ff"}, {98, "head", 50, 10, "#3060ff"},
     {48, "head", 30, -20, "#f0f0a0"},
     {90, "body", 126, 122, "#3060ff"}, {91, "body", 136, 122, "#3060ff"}, {92, "body", 146, 122, "#3060ff"},
     {84, "body", 126, 134, "#ff8020"}, {85, "body", 136, 134, "#ff8020"}, {86, "body", 146, 134, "#ff8020"},
     {87, "body", 156, 134, "#ff8020"}, {88, "body", 166, 134, "#ff8020"}, {89, "body", 176, 134, "#ff8020"}},
};

// The ERS-310: a smaller, rounder robot on longer legs, its head on two tilt
// joints, a horn of three lights.
const FigureGeometry kFigure310{
    310, 640, 330,
    140, 118, 150, 54,
    262, 160, 160,
    58, 52,
    10, -6,
    1, -1, -1, 1,
    286, 116,
    64, 52,
    0, 0,
    140, 124, 0,
    530,
    132, 90, 54,
    32,
    96, 30,
    {{72, "body", 215, 122, "#30c040"},
     {60, "head", 26, -30, "#20b040"}, {62, "head", 34, -30, "#e02020"}, {64, "head", 42, -30, "#3060ff"}},
};

}  // namespace

const FigureGeometry* FigureFor(int32_t model) {
  switch (model) {
    case 210: return &kFigure210;
    case 220: return &kFigure220;
    case 310: return &kFigure310;
    default: return nullptr;
  }
}

PoseTrack MakePoseTrack(const MotionData& motion) {
  PoseTrack track;
  track.name = motion.motionName;
  for (int32_t p = 0; p < motion.jointCount; ++p) {
    const std::string& jointName = motion.jointNames[size_t(p)];
    int32_t id = -1;
    for (int32_t candidate = 1; candidate < kJointSlots; ++candidate) {
      if (motion.jointSlot[size_t(candidate)] == kRecordHeaderInts + p) id = candidate;
    }
    const JointInfo* label = FindJointRow(JointLabels, id);
    track.jointIds.push_back(id);
    track.labels.push_back(label != nullptr ? label->name : jointName);
  }
  const size_t joints = track.jointIds.size();
  track.values.reserve(size_t(motion.keyframeCount) * joints);
  int64_t position = -1;
  for (int32_t k = 0; k < motion.keyframeCount; ++k) {
    const KeyframeRecord& keyframe = motion.Keyframe(k);
    position += int64_t(keyframe.Gap()) + 1;
    // A damaged file's negative gaps must not send the page's search backwards.
    if (!track.positions.empty() && position < track.positions.back()) position = track.positions.back();
    position = std::min<int64_t>(position, INT32_MAX);
    track.positions.push_back(int32_t(position));
    for (size_t p = 0; p < joints; ++p) track.values.push_back(keyframe.ints[kRecordHeaderInts + p]);
  }
  track.frames = track.positions.empty() ? 0 : track.positions.back() + 1;
  track.repeat = PlayCount(motion.repeatCount);
  return track;
}
