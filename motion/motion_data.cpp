// The motion element: empty state, copying, comparison, the joint slot map and
// keyframe lookup, and the degree/microradian conversions.
#include "motion/motion_data.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "support/messages.h"

namespace {

// Keeps a motion's keyframes, joint names and slot map consistent, and converts between stored
// microradians and whole degrees. Joint access goes from an id through jointSlot to an index in
// the keyframe record, so ResolveJoints has to run after the joint list changes. Time is not
// stored directly: a keyframe's position is the running sum of the gaps, which KeyframePosition
// and FindKeyframe add up on demand.
constexpr double kMicroradiansPerDegree = 17453.292517501395;

// Truncates toward zero and snaps values within a hundredth of the next whole
// number (in magnitude) onto it.
int64_t TruncateWithSnap(double x) {
  double whole = std::trunc(x);
  double fraction = x - whole;
  int64_t result = int64_t(whole);
  // The snap makes whole degrees survive a round trip: 1 degree is stored as 17453, which divides
  // back to 0.99998 and would otherwise truncate to 0.
  if (fraction > 0.99) return result + 1;
  if (fraction < -0.99) return result - 1;
  return result;
}

int32_t ClampToInt32(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return int32_t(v);
}

}  // namespace

int32_t ToDegrees(int32_t microradians) {
  return int32_t(TruncateWithSnap(microradians / kMicroradiansPerDegree));
}

int32_t ToMicroradians(int32_t degrees) {
  // 41 degrees is 715584.993 microradians and snaps to 715585. Beyond 123041 degrees in either
  // direction the result is held at the 32-bit limit.
  return ClampToInt32(TruncateWithSnap(degrees * kMicroradiansPerDegree));
}

int32_t QuantiseValue(int64_t microradians) {
  // 20000 microradians is 1.15 degrees, so it becomes 1 degree, stored as 17453.
  return ToMicroradians(ToDegrees(ClampToInt32(microradians)));
}

void MotionData::Reset() {
  keyframes.clear();
  keyframes.shrink_to_fit();
  jointCount = 0;
  // Must drop to 0 together with the vector; otherwise ReserveKeyframes would return early and
  // later writes would land outside the empty vector.
  keyframeCapacity = 0;
  keyframeCount = 0;
  header.fill(0);
  motionName.clear();
  makerName.clear();
  designCode.clear();
  for (std::string& name : jointNames) name.clear();
  // The slot map of an empty joint list: no id reaches a value, entry 0 is the gap.
  jointSlot.fill(-1);
  jointSlot[0] = 0;
  savedTilt2Degrees_.clear();
  source = nullptr;
}

void MotionData::Assign(const MotionData& other) {
  // Without this check Reset would wipe the very data about to be copied.
  if (&other == this) return;
  Reset();
  jointCount = other.jointCount;
  header = other.header;
  motionName = other.motionName;
  makerName = other.makerName;
  designCode = other.designCode;
  jointNames = other.jointNames;
  jointSlot = other.jointSlot;
  ReserveKeyframes(other.keyframeCount);
  keyframeCount = other.keyframeCount;
  std::copy_n(other.keyframes.begin(), keyframeCount, keyframes.begin());
}

// The OMTN header bytes and the slot map take no part in the comparison; joint names must agree in
// order and in case.
bool MotionData::equals(const DataElement* other) const {
  if (other == nullptr || other->kind() != kKindMotion) return false;
  const MotionData& that = *static_cast<const MotionData*>(other);
  if (jointCount != that.jointCount || keyframeCount != that.keyframeCount) return false;
  if (motionName != that.motionName || makerName != that.makerName ||
      designCode != that.designCode) {
    return false;
  }
  int32_t joints = std::clamp<int32_t>(jointCount, 0, kMaxJoints);
  for (int32_t p = 0; p < joints; ++p) {
    if (jointNames[size_t(p)] != that.jointNames[size_t(p)]) return false;
  }
  if (keyframes.empty() && that.keyframes.empty()) return true;
  if (keyframes.empty() || that.keyframes.empty()) return false;
  // Integers past the last joint are ignored, because RemoveJoint leaves an old value there. With
  // 3 joints the first 7 integers count.
  size_t meaningful = size_t(kRecordHeaderInts + joints);
  for (int32_t k = 0; k < keyframeCount; ++k) {
    const int32_t* a = keyframes[size_t(k)].ints;
    const int32_t* b = that.keyframes[size_t(k)].ints;
    if (!std::equal(a, a + meaningful, b)) return false;
  }
  return true;
}

void MotionData::ResolveJoints(const char* context) {
  jointSlot.fill(-1);
  jointSlot[0] = 0;
  // The clamp keeps the highest slot at 4 + 27 = 31, the last integer of a record.
  int32_t joints = std::clamp<int32_t>(jointCount, 0, kMaxJoints);
  for (int32_t p = 0; p < joints; ++p) {
    const char* name = jointNames[size_t(p)].c_str();
    int32_t id = FindJointId(name, JointTable210);
    if (id < 0) id = FindJointId(name, JointTable220);
    if (id < 0) id = FindJointId(name, JointTable310);
    if (id < 0) {
      ShowMessage("Unknown servo-joint '%s' found in motion '%s'.\n", name, context);
      // An unknown joint keeps its place and its values in the list, but no id leads to it.
      continue;
    }
    // The joint at position 3 gets slot 7. If two names resolve to the same id, the later position
    // wins. Table ids must stay below kJointSlots to fit this array.
    jointSlot[size_t(id)] = kRecordHeaderInts + p;
  }
}

void MotionTooLarge() {
  FatalError("ERROR: Motion too large (%d keyframes maximum).\n", kMaxKeyframes);
}

void MotionData::ReserveKeyframes(int32_t n) {
  // Index n must exist, not just n slots: a capacity of 32 satisfies n = 31, while n = 32 grows it
  // to 64.
  if (n < keyframeCapacity) return;
  if (n > kMaxKeyframes) MotionTooLarge();
  int32_t capacity = n + 32;
  std::vector<KeyframeRecord> grown(static_cast<size_t>(capacity));
  // Just the counted keyframes move over, so a record written past keyframeCount is lost if growth
  // comes before it is counted. Growth also invalidates references to keyframes.
  std::copy_n(keyframes.begin(), std::min(keyframeCount, keyframeCapacity), grown.begin());
  keyframes.swap(grown);
  keyframeCapacity = capacity;
}

int32_t MotionData::KeyframePosition(int32_t k) const {
  if (k >= keyframeCount || keyframeCount == 0) return -1;
  // Starting at k adds one frame for each keyframe passed: gaps 0, 9 and 4 put keyframe 2 at 2 +
  // 13 = 15.
  if (k < 0) k = 0;
  // Wide, so gaps from a damaged file cannot overflow.
  int64_t position = k;
  for (int32_t i = 0; i <= k; ++i) position += keyframes[size_t(i)].Gap();
  return ClampToInt32(position);
}

bool MotionData::FindKeyframe(int32_t t, int32_t& index, int32_t& position) const {
  index = -1;
  position = -1;
  int64_t at = -1;
  for (int32_t k = 0; k < keyframeCount; ++k) {
    // Gaps 0, 9 and 4 give positions 0, 10 and 15, so t = 12 finds keyframe 1 at 10, and t = 16
    // finds none. Stopping at the first later position relies on gaps not being negative.
    at += int64_t(keyframes[size_t(k)].Gap()) + 1;
    if (at > t) return true;  // keyframe k stands after t: the previous one is the answer
    index = k;
    position = ClampToInt32(at);
    if (at == t) return true;
  }
  // The loop left the last keyframe in the out arguments; they are cleared so that a time past the
  // end does not look like a match.
  index = -1;
  position = -1;
  return false;
}

int32_t MotionData::GetJointValue(int32_t k, int32_t id) const {
  if (k < 0 || k >= keyframeCount || id < 0 || id >= kJointSlots) return NoJointValue;
  int32_t slot = jointSlot[size_t(id)];
  if (slot < 0 || slot >= kRecordInts) return NoJointValue;
  return keyframes[size_t(k)].ints[slot];
}

void MotionData::SetJointValue(int32_t k, int32_t id, int32_t value) {
  // Lets a GetJointValue result be passed on directly: a joint missing there causes no change
  // here.
  if (value == NoJointValue) return;
  if (k < 0 || k >= keyframeCount || id < 0 || id >= kJointSlots) return;
  int32_t slot = jointSlot[size_t(id)];
  if (slot < 0 || slot >= kRecordInts) return;
  // With id 0 this writes the gap, which moves keyframe k and all later ones in time.
  keyframes[size_t(k)].ints[slot] = value;
}

void MotionData::SetMotionName(const std::string& text) {
  motionName = text.substr(0, kMaxMotionText);
}

void MotionData::SetJointName(int32_t p, const std::string& text) {
  if (p < 0 || p >= kJointSlots) return;
  // The slot map does not follow a new name until ResolveJoints runs.
  jointNames[size_t(p)] = text.substr(0, kMaxJointName);
}

int32_t LatestEnd(const PtrArray<MotionData>& motions) {
  int32_t latest = 0;
  for (int32_t i = 0; i < motions.count; ++i) {
    const MotionData* motion = motions.Get(i);
    // A motion without keyframes has no end; KeyframePosition would answer -1 for it.
    if (motion == nullptr || motion->keyframeCount == 0) continue;
    latest = std::max(latest, motion->KeyframePosition(motion->keyframeCount - 1));
  }
  return latest;
}

MotionData* AddNewMotion(PtrArray<MotionData>& motions) {
  // The nothrow form returns null on failure, which is what lets the check below work.
  MotionData* motion = new (std::nothrow) MotionData();
  if (motion == nullptr) FatalOutOfMemory();
  motions.Add(motion);
  return motion;
}
