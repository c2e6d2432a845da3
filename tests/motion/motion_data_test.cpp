// The motion element: units, keyframe lookup, joint slots, comparison and copying.
#include "motion/motion_data.h"

#include <gtest/gtest.h>

#include "tests/support/motion_builder.h"
#include "tests/support/byte_surgery.h"
#include "tests/support/test_helpers.h"

using testing_support::FillMotion;

namespace {

// One degree is about 17453.29 microradians, and the fraction is cut off. Going back, 17279 gives
// 1 but 17278 gives 0, so the step lies near 0.99 degree. That is truncation toward zero with a
// little slack, not rounding to the nearest degree. Without the slack 17453, just short of a
// degree, would come back as 0.
TEST(MotionUnits, DegreesAndMicroradians) {
  const struct {
    int32_t degrees;
    int32_t microradians;
  } kToMicro[] = {{1, 17453}, {90, 1570796}, {-117, -2042035}, {0, 0}, {-1, -17453}};
  for (const auto& c : kToMicro) {
    SCOPED_TRACE(c.degrees);
    EXPECT_EQ(c.microradians, ToMicroradians(c.degrees));
  }
  const struct {
    int32_t microradians;
    int32_t degrees;
  } kToDegrees[] = {{17279, 1}, {17278, 0}, {-17279, -1}, {-17278, 0}, {34906, 2}, {0, 0}};
  for (const auto& c : kToDegrees) {
    SCOPED_TRACE(c.microradians);
    EXPECT_EQ(c.degrees, ToDegrees(c.microradians));
  }
  // Whole degrees must survive the way there and back, or angles would drift whenever a motion is
  // read and written again.
  for (int32_t degrees = -180; degrees <= 180; ++degrees)
    ASSERT_EQ(degrees, ToDegrees(ToMicroradians(degrees))) << degrees;
  // Out-of-range angles from scripts stay at the ends of the 32-bit range.
  EXPECT_EQ(INT32_MAX, ToMicroradians(1000000));
  EXPECT_EQ(INT32_MIN, ToMicroradians(-1000000));
  // Quantising drops what exceeds a whole degree, here the extra 500.
  EXPECT_EQ(ToMicroradians(10), QuantiseValue(ToMicroradians(10) + 500));
}

// A row starts with its gap, the number of frames between a keyframe and the one before. Gaps 0, 9
// and 4 give 0, then 0 + 9 + 1 = 10, then 10 + 4 + 1 = 15.
TEST(MotionData, KeyframePositionsAndLookup) {
  MotionData motion;
  FillMotion(motion, "a_stand#stand_x", 210, {4}, {{0, 0}, {9, 0}, {4, 0}});
  EXPECT_EQ((std::vector<int32_t>{0, 10, 15}), testing_support::Positions(motion));
  // An index past the last keyframe gives -1, while a negative index gives 0 for this motion.
  EXPECT_EQ(-1, motion.KeyframePosition(3));
  EXPECT_EQ(0, motion.KeyframePosition(-4));
  // The lookup finds the last keyframe at or before the time: 12 falls to the one at 10. A time
  // after the last keyframe is not found.
  const struct {
    int32_t time;
    bool found;
    int32_t index;
    int32_t position;
  } kCases[] = {{12, true, 1, 10}, {15, true, 2, 15}, {16, false, -1, -1},
                {0, true, 0, 0},   {9, true, 0, 0},   {10, true, 1, 10}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.time);
    // Starting from 99 shows that both outputs are written even when nothing is found.
    int32_t index = 99, position = 99;
    EXPECT_EQ(c.found, motion.FindKeyframe(c.time, index, position));
    EXPECT_EQ(c.index, index);
    EXPECT_EQ(c.position, position);
  }

  MotionData late;
  FillMotion(late, "a_stand#stand_x", 210, {4}, {{5, 0}, {3, 0}});
  int32_t index = 99, position = 99;
  // A time before the first keyframe counts as found but with index -1, so a caller must check the
  // index before using it and not just the result.
  EXPECT_TRUE(late.FindKeyframe(3, index, position));
  EXPECT_EQ(-1, index);
  EXPECT_EQ(-1, position);
  // The first gap is itself the position of the first keyframe, without the extra 1.
  EXPECT_EQ(5, late.KeyframePosition(0));

  MotionData empty;
  EXPECT_EQ(-1, empty.KeyframePosition(0));
  EXPECT_EQ(-1, empty.KeyframePosition(-1));
  EXPECT_FALSE(empty.FindKeyframe(0, index, position));
}

// Values are reached by joint id through jointSlot. Id 0 leads to the gap, so it gives 3 as a
// plain frame count, while joints give microradians. A joint the motion lacks gives NoJointValue.
TEST(MotionData, JointValuesThroughTheSlotMap) {
  MotionData motion;
  FillMotion(motion, "a_x#y", 220, {4, 10}, {{3, 5, -7}});
  EXPECT_EQ(ToMicroradians(-7), motion.GetJointValue(0, 10));
  EXPECT_EQ(3, motion.GetJointValue(0, 0));
  EXPECT_EQ(NoJointValue, motion.GetJointValue(0, 7));
  EXPECT_EQ(NoJointValue, motion.GetJointValue(1, 4));  // not a keyframe
  // Writing NoJointValue is ignored, so the old angle stays.
  motion.SetJointValue(0, 4, NoJointValue);
  EXPECT_EQ(ToMicroradians(5), motion.GetJointValue(0, 4));
  motion.SetJointValue(0, 7, 1234);  // lacks the mouth
  motion.SetJointValue(0, 4, 1234);
  EXPECT_EQ(1234, motion.GetJointValue(0, 4));
  // The neighbour is unchanged, so the write to the missing joint 7 did not land in another
  // joint's slot.
  EXPECT_EQ(ToMicroradians(-7), motion.GetJointValue(0, 10));
}

// Names in the style of several models can stand in one motion, and case does not matter. The
// joint at place p gets slot p + 4. The unknown name at place 2 still takes up its slot, so the
// last joint gets 3 + 4 = 7.
TEST(MotionData, ResolveJointsAcrossModels) {
  MotionData motion;
  motion.jointCount = 4;
  motion.jointNames[0] = "prm:/r1/c1-joint2:j1";
  motion.jointNames[1] = "PRM:/r1/c1/c2-Joint2:12";
  motion.jointNames[2] = "PRM:/r9-Joint2:x";
  motion.jointNames[3] = "PRM:/r2/c1-Joint2:21";
  testing::internal::CaptureStdout();
  motion.ResolveJoints("WAVE.MTN");
  EXPECT_EQ("Unknown servo-joint 'PRM:/r9-Joint2:x' found in motion 'WAVE.MTN'.\n",
            testing::internal::GetCapturedStdout());
  EXPECT_EQ(0, motion.jointSlot[0]);
  EXPECT_EQ(4, motion.jointSlot[4]);
  EXPECT_EQ(5, motion.jointSlot[24]);
  EXPECT_EQ(7, motion.jointSlot[10]);
  // A joint without a name in the motion has slot -1.
  EXPECT_EQ(-1, motion.jointSlot[5]);
  // A later joint with the same id wins.
  motion.jointNames[3] = "PRM:/r1/c1-Joint2:11";
  testing::internal::CaptureStdout();
  motion.ResolveJoints("x");
  // The unknown name is still there and is reported again; the text is fetched only to end the
  // capture.
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(7, motion.jointSlot[4]);
}

// Reserving 16000 keyframes, the maximum, gives room for 32 more. A smaller request later does not
// shrink it, and one keyframe over the maximum is fatal.
TEST(MotionData, ReserveKeyframes) {
  MotionData motion;
  motion.ReserveKeyframes(16000);
  EXPECT_EQ(16032, motion.keyframeCapacity);
  motion.ReserveKeyframes(100);
  EXPECT_EQ(16032, motion.keyframeCapacity);
  EXPECT_TRUE(testing_support::EndsFatallyWith(
      [&] {
        MotionData big;
        big.ReserveKeyframes(16001);
      },
      "^ERROR!  ERROR: Motion too large \\(16000 keyframes maximum\\)\\.\n  Halted\\.\n\n$"));
}

TEST(MotionData, EqualsComparesRecordsNotHeaders) {
  MotionData a, b;
  FillMotion(a, "a_stand#stand_x", 210, {4, 5}, {{0, 1, 2}, {4, 3, 4}});
  FillMotion(b, "a_stand#stand_x", 210, {4, 5}, {{0, 1, 2}, {4, 3, 4}});
  // The header, the slot map and the chunk type may differ between equal motions.
  b.header[5] = 0x55;
  b.jointSlot[9] = 7;
  b.chunkType = 0x1040;
  EXPECT_TRUE(a.equals(&b));
  EXPECT_FALSE(a.equals(nullptr));
  // Another kind of element is unequal, just like null.
  DataElement other;
  EXPECT_FALSE(a.equals(&other));

  // One change per row, made on a fresh copy. The comparison covers the reserved int of a record
  // and the case of joint names, although name lookup ignores case.
  const struct {
    const char* what;
    void (*change)(MotionData&);
  } kChanges[] = {
      {"gap", [](MotionData& m) { m.Keyframe(1).Gap() = 5; }},
      {"value", [](MotionData& m) { m.Keyframe(0).ints[5] += 1; }},
      {"reserved", [](MotionData& m) { m.Keyframe(0).ints[2] = 1; }},
      {"maker", [](MotionData& m) { m.makerName = "x"; }},
      {"design", [](MotionData& m) { m.designCode = "DRX-900"; }},
      {"name", [](MotionData& m) { m.motionName = "a_stand#stand_y"; }},
      {"joint name case", [](MotionData& m) { m.jointNames[0] = "prm:/r1/c1-joint2:j1"; }},
      {"keyframe count", [](MotionData& m) { m.keyframeCount = 1; }},
  };
  for (const auto& c : kChanges) {
    SCOPED_TRACE(c.what);
    MotionData changed;
    changed.Assign(a);
    // Without this check a copy that was unequal from the start would make the row pass for the
    // wrong reason.
    ASSERT_TRUE(a.equals(&changed));
    c.change(changed);
    EXPECT_FALSE(a.equals(&changed));
  }
  // Values past the joint count are not part of the record.
  MotionData tail;
  tail.Assign(a);
  // The motion has two joints, so this is the first int after their values.
  tail.Keyframe(0).ints[kRecordHeaderInts + 2] = 99;
  EXPECT_TRUE(a.equals(&tail));
}

TEST(MotionData, AssignCopiesMotionNotIndexFields) {
  MotionData a;
  FillMotion(a, "h_sit#sit_x", 310, {4, 24}, {{0, 1, 2}, {4, 3, 4}});
  a.header[3] = 'N';
  a.chunkType = 0x1030;
  MotionData b;
  b.repeatCount = 3;
  b.Assign(a);
  EXPECT_TRUE(b.equals(&a));
  // equals() ignores the header and the slot map, so they are compared on their own to show that
  // Assign copies them.
  EXPECT_EQ(a.header, b.header);
  EXPECT_EQ(a.jointSlot, b.jointSlot);
  // The chunk type and repeat count belong to the receiving element: b keeps its own rather than
  // taking them from a.
  EXPECT_EQ(kNotSet, b.chunkType);
  EXPECT_EQ(3, b.repeatCount);
  // Assigning a motion to itself must not empty it.
  a.Assign(a);
  EXPECT_EQ(2, a.keyframeCount);
  a.Reset();
  EXPECT_EQ(0, a.keyframeCount);
  // Reset drops keyframes and joints but leaves the chunk type.
  EXPECT_EQ(0x1030, a.chunkType);
  EXPECT_FALSE(a.HasJoint(4));
}

TEST(MotionData, FactoryAddsEmptyMotion) {
  PtrArray<MotionData> motions;
  MotionData* first = AddNewMotion(motions);
  MotionData* second = AddNewMotion(motions);
  EXPECT_EQ(2, motions.count);
  EXPECT_EQ(first, motions.Get(0));
  EXPECT_EQ(second, motions.Get(1));
  EXPECT_EQ(nullptr, first->source);
  EXPECT_EQ(kNotSet, first->chunkType);
  EXPECT_EQ(kNotSet, first->repeatCount);
  EXPECT_EQ(kNotSet, first->start);
  EXPECT_EQ(1, first->kind());
  EXPECT_EQ(0, memcmp("OMTN", first->tag(), 4));
  EXPECT_EQ(0, first->keyframeCount);
  // The array does not delete its motions here, so the test has to.
  for (int32_t i = 0; i < motions.count; ++i) delete motions.Get(i);
}

}  // namespace
