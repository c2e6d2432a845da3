// Builders for the editing-command tests: small motions made in code, and one
// script line run through a command with its printed output captured.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "element/script_lexer.h"
#include "motion/motion_command_table.h"
#include "motion/motion_data.h"
#include "tests/support/script_line_runner.h"

namespace motion_test {

// Joint ids in joint-list order, named after the ERS-210 table (id 24 after the
// ERS-310 table).
inline void SetJoints(MotionData& motion, const std::vector<int>& ids) {
  motion.jointCount = int16_t(ids.size());
  for (size_t p = 0; p < ids.size(); ++p) {
    const JointInfo* row = FindJointRow(ids[p] == 24 ? JointTable310 : JointTable210, ids[p]);
    motion.SetJointName(int32_t(p), row->name);
  }
  motion.ResolveJoints("test");
}

// Keyframes at the given positions; joint id's value in keyframe k is
// value(k, id) degrees.
template <class ValueFn>
void SetKeyframes(MotionData& motion, const std::vector<int>& positions, ValueFn value) {
  motion.ReserveKeyframes(int32_t(positions.size()));
  motion.keyframeCount = int32_t(positions.size());
  int previous = -1;
  for (size_t k = 0; k < positions.size(); ++k) {
    motion.Keyframe(int32_t(k)).Gap() = positions[k] - previous - 1;
    previous = positions[k];
    for (int id = 1; id < 32; ++id) {
      if (motion.HasJoint(id)) {
        motion.SetJointValue(int32_t(k), id, ToMicroradians(value(int32_t(k), id)));
      }
    }
  }
}

inline std::vector<int> Positions(const MotionData& motion) {
  std::vector<int> positions;
  for (int32_t k = 0; k < motion.keyframeCount; ++k) positions.push_back(motion.KeyframePosition(k));
  return positions;
}

// Angles of joint id over all keyframes, in degrees.
inline std::vector<int> Angles(const MotionData& motion, int id) {
  std::vector<int> angles;
  for (int32_t k = 0; k < motion.keyframeCount; ++k) angles.push_back(ToDegrees(motion.GetJointValue(k, id)));
  return angles;
}

inline std::vector<int> JointIds(const MotionData& motion) {
  std::vector<int> ids;
  for (int id = 1; id < 32; ++id) {
    if (motion.HasJoint(id)) ids.push_back(id);
  }
  return ids;
}

// The error report a command prints for line 1 of "T.UAC".
inline std::string ErrorText(const std::string& message) {
  return "\nERROR in 'T.UAC', line 1!  " + message + "\n";
}

// An action's motion list that owns its motions.
class Action {
 public:
  Action() = default;
  Action(const Action&) = delete;
  Action& operator=(const Action&) = delete;
  ~Action() {
    for (int32_t i = 0; i < motions.count; ++i) delete motions.Get(i);
  }

  MotionData& Add(const char* name, const std::vector<int>& ids) {
    MotionData* motion = AddNewMotion(motions);
    motion->SetMotionName(name);
    SetJoints(*motion, ids);
    return *motion;
  }
  MotionData& operator[](int32_t i) { return *motions.Get(i); }

  // Runs one script line (keyword included); the printed text goes to `output`.
  // `model`: the model the script is read for, 0 the build's target.
  bool Run(const std::string& line, int32_t model = 0) {
    return testing_support::RunScriptLine(motions, line, FindMotionCommand, output, model);
  }

  PtrArray<MotionData> motions;
  std::string output;
};

}  // namespace motion_test
