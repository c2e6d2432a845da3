// Small helpers the MTN_ editing commands share: gaps and positions computed
// wide, joint masks, and values held inside the 32-bit range.
#pragma once

#include <cstdint>

#include "motion/motion_data.h"

inline bool HasAnyJoint(const MotionData& motion, int32_t mask) {
  for (int id = 1; id < 32; ++id) {
    if ((mask & (int32_t(1) << id)) && motion.HasJoint(id)) return true;
  }
  return false;
}

inline int32_t ClampFrame(int64_t frames) {
  if (frames > INT32_MAX) return INT32_MAX;
  if (frames < INT32_MIN) return INT32_MIN;
  return int32_t(frames);
}

inline int32_t Gap(const MotionData& motion, int32_t k) { return motion.Keyframe(k).Gap(); }
inline void SetGap(MotionData& motion, int32_t k, int64_t gap) {
  motion.Keyframe(k).Gap() = ClampFrame(gap);
}

// Position of the last keyframe, summed wide; -1 for a motion without keyframes.
inline int64_t LastPosition(const MotionData& motion) {
  int64_t position = -1;
  for (int32_t k = 0; k < motion.keyframeCount; ++k) position += int64_t(Gap(motion, k)) + 1;
  return position;
}

// A computed joint value held inside the range a joint value can take (the
// largest int32 is reserved for "no such joint").
inline int32_t ClampJointValue(int64_t value) {
  if (value >= NoJointValue) return NoJointValue - 1;
  if (value < INT32_MIN) return INT32_MIN;
  return int32_t(value);
}

inline int32_t AngleToMicroradians(int32_t degrees) {
  return ClampJointValue(ToMicroradians(degrees));
}

// Index of the keyframe at or before t; -1 before the first or after the last.
inline int32_t KeyframeIndexAt(const MotionData& motion, int32_t t) {
  int32_t index = -1;
  int32_t position = -1;
  if (!motion.FindKeyframe(t, index, position)) return -1;
  return index;
}
