// One motion: its keyframes of servo-joint values, its joint list and the slot map
// from joint ids to record positions, plus the unit conversions and the factory.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "element/data_element.h"
#include "element/ptr_array.h"
#include "motion/joint_tables.h"

constexpr int32_t kMaxKeyframes = 16000;
// GetJointValue's answer for a joint the motion lacks; SetJointValue ignores it.
constexpr int32_t NoJointValue = 0x7FFFFFFF;
constexpr int kMaxJoints = 28;          // joint values that fit a 128-byte record
constexpr int kJointSlots = 32;         // one per joint id
constexpr int kRecordInts = 32;         // a keyframe slot of 128 bytes
constexpr int kRecordHeaderInts = 4;    // gap and three reserved integers
constexpr int kMaxMotionText = 254;     // motion name, maker name, design code
constexpr int kOmtnHeaderSize = 28;
constexpr int kKeyframeCountOffset = 20;  // in the OMTN header

// Servo-group codes carried in chunkType.
constexpr int32_t kServoGroupAll = 0x1010;
constexpr int32_t kServoGroupMouth = 0x1020;
constexpr int32_t kServoGroupHead = 0x1030;
constexpr int32_t kServoGroupLegs = 0x1040;
constexpr int32_t kServoGroupTail = 0x1050;
constexpr int32_t kServoGroupEars = 0x1060;

// Microradians to whole degrees: truncation, but a value within a hundredth of a
// degree of the next whole degree (in magnitude) snaps to it.
int32_t ToDegrees(int32_t microradians);
// Whole degrees to microradians, with the same truncation and snap; results
// beyond the 32-bit range are held at its ends.
int32_t ToMicroradians(int32_t degrees);
// A computed value put on a whole degree.
int32_t QuantiseValue(int64_t microradians);

// One keyframe: ints[0] the gap, ints[1..3] reserved (kept as read), ints[4 + p]
// the value of the joint at position p of the joint list.
struct KeyframeRecord {
  int32_t ints[kRecordInts] = {};
  int32_t& Gap() { return ints[0]; }
  int32_t Gap() const { return ints[0]; }
};

class MotionData : public DataElement {
 public:
  MotionData() { Reset(); }
  MotionData(const MotionData&) = delete;
  MotionData& operator=(const MotionData&) = delete;
  ~MotionData() override = default;

  int32_t kind() const override { return kKindMotion; }
  const char* tag() const override { return "OMTN"; }
  // OMTN form; appends exactly size() bytes.
  void write(std::vector<uint8_t>& out) const override;
  int32_t size() const override;
  // From the model named by sourceModel to BuildOptions' target; false drops the motion.
  bool convert(const char* sourceModel) override;
  bool equals(const DataElement* other) const override;

  // Back to the empty state; chunkType, repeatCount and start keep their values.
  void Reset();
  // A copy of other's motion data (not its index fields).
  void Assign(const MotionData& other);
  // Rebuilds the slot map from the joint names; context names the motion in messages.
  void ResolveJoints(const char* context);
  // Room for at least n + 1 keyframes; n above kMaxKeyframes ends the run. The
  // spare slot is no licence to grow past the limit: growing checks it itself.
  void ReserveKeyframes(int32_t n);
  // Frame position of keyframe k; -1 when k >= keyframeCount, keyframe 0's for k < 0.
  int32_t KeyframePosition(int32_t k) const;
  // The last keyframe at or before t: true with its index and position; true with
  // -1, -1 when t is before keyframe 0; false with -1, -1 when t is after the last.
  bool FindKeyframe(int32_t t, int32_t& index, int32_t& position) const;
  // Value of joint id (0 the gap) in keyframe k, or NoJointValue when the motion
  // lacks the joint or k is not a keyframe.
  int32_t GetJointValue(int32_t k, int32_t id) const;
  void SetJointValue(int32_t k, int32_t id, int32_t value);
  bool HasJoint(int32_t id) const { return id > 0 && id < kJointSlots && jointSlot[id] >= 0; }
  KeyframeRecord& Keyframe(int32_t k) { return keyframes[size_t(k)]; }
  const KeyframeRecord& Keyframe(int32_t k) const { return keyframes[size_t(k)]; }
  // Text setters that cut to the field sizes.
  void SetMotionName(const std::string& text);
  void SetJointName(int32_t p, const std::string& text);

  // OMTN reading; both return the keyframe count and end the run on bad data.
  int32_t LoadFile(const char* path);
  int32_t LoadImage(const char* name, const uint8_t* data, int32_t size);

  // Keyframe operations. Times are frame positions, values microradians, angles degrees.
  void DuplicateKeyframe(int32_t i);
  void DeleteKeyframe(int32_t i);
  void CopyKeyframe(int32_t s, int32_t d);
  void SplitKeyframes(int32_t a, int32_t b, int32_t d);
  // Index of the keyframe standing at t (made by interpolation if needed); -1 when
  // t is before the first keyframe or after the last.
  int32_t EnsureKeyframeAt(int32_t t);
  // As EnsureKeyframeAt, but a time outside the motion grows it, as a person setting
  // a pose there means: after the last keyframe a copy of it is appended standing at
  // t, before the first a copy of the first is put in front, and a motion without
  // keyframes first gets one at 0 with every joint at 0 degrees. -1 for t < 0.
  int32_t KeyframeForEdit(int32_t t);
  void InterpolateJoint(int32_t t1, int32_t t2, int32_t id);
  void InterpolateLegs(int32_t t1, int32_t t2);
  void SetLegPose(int32_t t, int32_t rearVertical, int32_t rearLateral, int32_t rearKnee,
                  int32_t frontVertical, int32_t frontLateral, int32_t frontKnee);
  void RemoveJoint(int32_t p);
  void InsertJoint(int32_t p, const char* name);
  // Joints of `model`'s table (0: the build's target) that the motion lacks.
  bool AddJoints(uint32_t mask, int32_t model = 0);
  bool DeleteJoints(uint32_t mask);

  // Conversion.
  void RemapJoint(int32_t p, int32_t id, int32_t source, const JointInfo* sourceTable,
                  int32_t target, const JointInfo* targetTable);
  // The name with its postures translated for the target model; each out argument
  // may be null. The result lives in a buffer that the next call overwrites.
  const char* MapMotionName(std::string* prefix, std::string* start, std::string* stop,
                            std::string* name) const;

  int16_t jointCount = 0;
  std::array<uint8_t, kOmtnHeaderSize> header{};
  std::string motionName;  // each of the three texts at most kMaxMotionText characters
  std::string makerName;
  std::string designCode;
  std::array<std::string, kJointSlots> jointNames;  // each at most kMaxJointName characters
  // For each joint id the record index of its value (4 + position), -1 when absent;
  // entry 0 is the gap.
  std::array<int32_t, kJointSlots> jointSlot{};
  int32_t keyframeCapacity = 0;
  int32_t keyframeCount = 0;
  std::vector<KeyframeRecord> keyframes;  // keyframeCapacity slots, zero-filled

 private:
  int32_t Load(const char* name, const uint8_t* data, size_t size, bool fromFile);
  // Opens a value place at position p in the joint list (names and every keyframe).
  void OpenJointPosition(int32_t p);
  // The ERS-310 second head tilt in degrees per keyframe, kept by convert before it
  // drops that joint, for the merge of the two tilts.
  std::vector<int32_t> savedTilt2Degrees_;
};

// The largest end position over the motions; 0 when none has a keyframe.
int32_t LatestEnd(const PtrArray<MotionData>& motions);

// Ends the run: no motion may hold more than kMaxKeyframes keyframes, the most
// the reader takes back.
[[noreturn]] void MotionTooLarge();

// A new empty motion appended to the action's motion list.
MotionData* AddNewMotion(PtrArray<MotionData>& motions);
