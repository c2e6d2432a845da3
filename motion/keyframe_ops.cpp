// Keyframe and joint-list operations on a motion: inserting, deleting and copying
// keyframes, keyframes made by interpolation, leg poses, adding and removing joints.
// Interpolation is integer arithmetic done wide, quotients truncated toward zero,
// and every computed value is put on a whole degree.
#include <algorithm>
#include <cstdint>

#include "motion/motion_data.h"
#include "support/build_options.h"
#include "support/messages.h"

namespace {

constexpr int kSplitJointPositions = 20;  // joint positions a split interpolates

// va + (vb - va) x offset / span on a whole degree. Offsets past the 32-bit range
// come only from the negative gaps of a damaged motion; holding them there keeps
// the product within 64 bits.
int32_t InterpolatedValue(int64_t va, int64_t vb, int64_t offset, int64_t span) {
  offset = std::clamp<int64_t>(offset, -INT32_MAX, INT32_MAX);
  return QuantiseValue(va + (vb - va) * offset / span);
}

}  // namespace

void MotionData::DuplicateKeyframe(int32_t i) {
  if (i < 0 || i >= keyframeCount) return;
  if (keyframeCount >= kMaxKeyframes) MotionTooLarge();
  ReserveKeyframes(keyframeCount);
  std::copy_backward(keyframes.begin() + i, keyframes.begin() + keyframeCount,
                     keyframes.begin() + keyframeCount + 1);
  ++keyframeCount;
}

void MotionData::DeleteKeyframe(int32_t i) {
  if (i < 0 || i >= keyframeCount) return;
  std::copy(keyframes.begin() + i + 1, keyframes.begin() + keyframeCount, keyframes.begin() + i);
  --keyframeCount;
}

void MotionData::CopyKeyframe(int32_t s, int32_t d) {
  if (s < 0 || s >= keyframeCount || d < 0) return;
  // Slot d becomes keyframe d once the caller counts it.
  if (d >= kMaxKeyframes) MotionTooLarge();
  ReserveKeyframes(d);
  keyframes[size_t(d)] = keyframes[size_t(s)];
}

void MotionData::SplitKeyframes(int32_t a, int32_t b, int32_t d) {
  // Only a split strictly inside the stretch from a to the next keyframe is meaningful;
  // anything else (a time before the first keyframe among them) leaves the motion alone.
  if (d <= 0 || a < 0 || b != a + 1 || b >= keyframeCount) return;
  int32_t g = keyframes[size_t(b)].Gap();
  if (d > g) return;
  DuplicateKeyframe(a);
  KeyframeRecord& made = keyframes[size_t(a + 1)];
  const KeyframeRecord& before = keyframes[size_t(a)];
  KeyframeRecord& after = keyframes[size_t(b + 1)];
  made.Gap() = d - 1;
  after.Gap() = g - d;
  // The divisor is the old gap, so the value at d = g is the later keyframe's.
  for (int i = kRecordHeaderInts; i < kRecordHeaderInts + kSplitJointPositions; ++i)
    made.ints[i] = InterpolatedValue(before.ints[i], after.ints[i], d, g);
}

int32_t MotionData::EnsureKeyframeAt(int32_t t) {
  int32_t index;
  int32_t position;
  if (!FindKeyframe(t, index, position)) return -1;
  // No keyframe stands before the first one to interpolate from.
  if (index < 0) return -1;
  if (position == t) return index;
  int64_t offset = int64_t(t) - position;
  int32_t count = keyframeCount;
  SplitKeyframes(index, index + 1, int32_t(offset));
  return keyframeCount > count ? index + 1 : -1;
}

int32_t MotionData::KeyframeForEdit(int32_t t) {
  if (t < 0) return -1;
  if (keyframeCount == 0) {
    ReserveKeyframes(0);
    keyframes[0] = KeyframeRecord{};
    keyframeCount = 1;
  }
  int32_t index;
  int32_t position;
  if (!FindKeyframe(t, index, position)) {
    int64_t last = -1;
    for (int32_t k = 0; k < keyframeCount; ++k) last += int64_t(keyframes[size_t(k)].Gap()) + 1;
    int32_t n = keyframeCount;
    CopyKeyframe(n - 1, n);
    keyframes[size_t(n)].Gap() = int32_t(std::clamp<int64_t>(int64_t(t) - last - 1, 0, INT32_MAX));
    keyframeCount = n + 1;
    return n;
  }
  if (index < 0) {
    int32_t first = keyframes[0].Gap();
    DuplicateKeyframe(0);
    keyframes[0].Gap() = t;
    keyframes[1].Gap() = first - t - 1;
    return 0;
  }
  return EnsureKeyframeAt(t);
}

void MotionData::InterpolateJoint(int32_t t1, int32_t t2, int32_t id) {
  if (id <= 0 || id >= kJointSlots) return;
  int32_t slot = jointSlot[size_t(id)];
  if (slot < kRecordHeaderInts || slot >= kRecordInts) return;
  int32_t a, b, positionA, positionB;
  if (!FindKeyframe(t1, a, positionA) || !FindKeyframe(t2, b, positionB)) return;
  // A start before the first keyframe has no value to start from.
  if (a < 0 || b < 0) return;
  int64_t span = int64_t(t2) - t1;
  if (span < 1) return;
  const int32_t va = keyframes[size_t(a)].ints[slot];
  const int32_t vb = keyframes[size_t(b)].ints[slot];
  int64_t position = positionA;
  for (int32_t k = a + 1; k < b; ++k) {
    position += int64_t(keyframes[size_t(k)].Gap()) + 1;
    keyframes[size_t(k)].ints[slot] = InterpolatedValue(va, vb, position - t1, span);
  }
}

void MotionData::InterpolateLegs(int32_t t1, int32_t t2) {
  for (int32_t id = kJointFrontLeftVertical; id <= kJointRearRightKnee; ++id)
    InterpolateJoint(t1, t2, id);
}

void MotionData::SetLegPose(int32_t t, int32_t rearVertical, int32_t rearLateral,
                            int32_t rearKnee, int32_t frontVertical, int32_t frontLateral,
                            int32_t frontKnee) {
  int32_t k = EnsureKeyframeAt(t);
  if (k < 0) return;
  const int32_t front[3] = {frontVertical, frontLateral, frontKnee};
  const int32_t rear[3] = {rearVertical, rearLateral, rearKnee};
  for (int32_t i = 0; i < 3; ++i) {
    SetJointValue(k, kJointFrontLeftVertical + i, ToMicroradians(front[i]));
    SetJointValue(k, kJointFrontRightVertical + i, ToMicroradians(front[i]));
    SetJointValue(k, kJointRearLeftVertical + i, ToMicroradians(rear[i]));
    SetJointValue(k, kJointRearRightVertical + i, ToMicroradians(rear[i]));
  }
}

void MotionData::RemoveJoint(int32_t p) {
  if (p < 0 || p >= jointCount || p >= kMaxJoints) return;
  --jointCount;
  for (int32_t q = p; q < jointCount; ++q) jointNames[size_t(q)] = jointNames[size_t(q) + 1];
  jointNames[size_t(jointCount)].clear();
  for (int32_t k = 0; k < keyframeCount; ++k) {
    int32_t* values = keyframes[size_t(k)].ints + kRecordHeaderInts;
    std::copy(values + p + 1, values + jointCount + 1, values + p);
  }
}

void MotionData::OpenJointPosition(int32_t p) {
  // A record slot holds no more than 28 joint values.
  if (jointCount >= kMaxJoints) {
    FatalError("Motion '%s' has no room for another servo joint (%d maximum).",
               motionName.c_str(), kMaxJoints);
  }
  for (int32_t q = jointCount; q > p; --q) jointNames[size_t(q)] = jointNames[size_t(q) - 1];
  for (int32_t k = 0; k < keyframeCount; ++k) {
    int32_t* values = keyframes[size_t(k)].ints + kRecordHeaderInts;
    std::copy_backward(values + p, values + jointCount, values + jointCount + 1);
  }
  ++jointCount;
}

void MotionData::InsertJoint(int32_t p, const char* name) {
  if (p < 0 || p > jointCount) return;
  OpenJointPosition(p);
  SetJointName(p, name);
}

bool MotionData::AddJoints(uint32_t mask, int32_t model) {
  const JointInfo* table = JointTableFor(model != 0 ? model : BuildOptions.platformNumber);
  if (table == nullptr) return true;
  for (int32_t id = 0; id < kJointSlots; ++id) {
    if ((mask & (1u << id)) == 0) continue;
    const JointInfo* row = FindJointRow(table, id);
    if (row == nullptr || jointSlot[size_t(id)] != -1) continue;
    int32_t p = 0;
    for (int32_t lower = id - 1; lower > 0; --lower) {
      if (jointSlot[size_t(lower)] >= kRecordHeaderInts) {
        p = jointSlot[size_t(lower)] - kRecordHeaderInts + 1;
        break;
      }
    }
    OpenJointPosition(p);
    SetJointName(p, row->name);
    for (int32_t k = 0; k < keyframeCount; ++k)
      keyframes[size_t(k)].ints[kRecordHeaderInts + p] = 0;
    ResolveJoints("MTN_ADDJOINT");
  }
  return true;
}

bool MotionData::DeleteJoints(uint32_t mask) {
  for (int32_t id = 1; id < kJointSlots; ++id) {
    if ((mask & (1u << id)) == 0) continue;
    int32_t p = jointSlot[size_t(id)] - kRecordHeaderInts;
    if (p < 0) continue;
    RemoveJoint(p);
    ResolveJoints("MTN_DELETEJOINT");
  }
  return true;
}
