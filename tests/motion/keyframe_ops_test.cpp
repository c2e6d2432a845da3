// Keyframe and joint-list operations.
#include <gtest/gtest.h>

#include "motion/motion_data.h"
#include "support/build_options.h"
#include "tests/support/byte_surgery.h"
#include "tests/support/motion_builder.h"
#include "tests/support/test_helpers.h"

using testing_support::FillMotion;
using testing_support::JointAngles;
using testing_support::Positions;

namespace {

using Angles = std::vector<int32_t>;

// Some tests set BuildOptions.platformNumber, which is shared by the whole program. Resetting it
// before each test keeps one test's target model from changing which joints AddJoints accepts in
// the next.
class KeyframeOps : public testing::Test {
 protected:
  void SetUp() override { ResetBuildOptions(); }
};

TEST_F(KeyframeOps, EnsureKeyframeAtInterpolates) {
  MotionData motion;
  FillMotion(motion, "a_x#y", 210, {4, 5}, {{0, 0, 20}, {9, 9, 20}});
  motion.Keyframe(0).ints[1] = 77;  // reserved integers travel with the copy
  // A keyframe stores the number of frames skipped since the one before, so position = previous
  // position + gap + 1. Gap 9 puts the second keyframe at 10; splitting at 4 leaves gaps 3 and 5,
  // and 3 + 1 + 5 is the old 9.
  EXPECT_EQ(1, motion.EnsureKeyframeAt(4));
  EXPECT_EQ((Angles{0, 4, 10}), Positions(motion));
  EXPECT_EQ(3, motion.Keyframe(1).Gap());
  EXPECT_EQ(5, motion.Keyframe(2).Gap());
  EXPECT_EQ((Angles{0, 4, 9}), JointAngles(motion, 4));
  EXPECT_EQ((Angles{20, 20, 20}), JointAngles(motion, 5));
  EXPECT_EQ(77, motion.Keyframe(1).ints[1]);

  MotionData other;
  FillMotion(other, "a_x#y", 210, {4}, {{0, 0}, {9, 9}});
  // A split divides by the gap, 9, and not by the distance, 10. At time 9 the value is therefore 9
  // x 9 / 9 = 9, already that of the next keyframe, where dividing by the distance would give 8.1.
  EXPECT_EQ(1, other.EnsureKeyframeAt(9));
  EXPECT_EQ((Angles{0, 9, 10}), Positions(other));
  EXPECT_EQ((Angles{0, 9, 9}), JointAngles(other, 4));
  EXPECT_EQ(0, other.Keyframe(2).Gap());

  // At a keyframe: its index, nothing changes; after the last: -1.
  EXPECT_EQ(2, other.EnsureKeyframeAt(10));
  EXPECT_EQ(-1, other.EnsureKeyframeAt(11));
  EXPECT_EQ(3, other.keyframeCount);
}

TEST_F(KeyframeOps, TimeBeforeFirstKeyframeChangesNothing) {
  MotionData motion;
  // The first keyframe has gap 5, so the motion covers positions 5 to 11. Times 2 and 40 lie
  // outside it and time 0 has no keyframe at or before it, so each call below has to return
  // without touching the data.
  FillMotion(motion, "a_x#y", 210, {10, 11, 12, 13, 14, 15}, {{5, 1, 2, 3, 4, 5, 6}, {5, 7, 8, 9, 10, 11, 12}});
  MotionData before;
  before.Assign(motion);
  EXPECT_EQ(-1, motion.EnsureKeyframeAt(2));
  motion.SetLegPose(2, 1, 1, 1, 1, 1, 1);
  motion.SetLegPose(40, 1, 1, 1, 1, 1, 1);
  motion.InterpolateJoint(0, 11, 10);
  motion.SplitKeyframes(-1, 0, 2);
  motion.SplitKeyframes(0, 1, 0);
  motion.SplitKeyframes(0, 1, 6);  // past the next keyframe
  motion.DuplicateKeyframe(-1);
  // With two keyframes the valid indices are 0 and 1, so 2 here and source 5 in the copy below are
  // both out of range and ignored.
  motion.DeleteKeyframe(2);
  motion.CopyKeyframe(5, 0);
  EXPECT_TRUE(motion.equals(&before));
}

TEST_F(KeyframeOps, SplitInterpolatesOnlyTheFirstTwentyJoints) {
  std::vector<int32_t> ids = {4, 5, 6, 7, 9, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
  std::vector<std::vector<int32_t>> frames = {{0}, {9}};
  for (size_t i = 0; i < ids.size(); ++i) {
    frames[0].push_back(0);
    frames[1].push_back(18);
  }
  MotionData motion;
  FillMotion(motion, "a_x#y", 210, ids, frames);
  // Joint 24 is not in the ERS-210 table, so it is appended by hand as the 21st joint.
  // ResolveJoints has to run after the name is set, because it rebuilds the slots through which
  // joints are found by id.
  motion.jointCount = 21;
  motion.jointNames[20] = "PRM:/r1/c1/c2-Joint2:12";
  motion.ResolveJoints("x");
  motion.Keyframe(0).ints[kRecordHeaderInts + 20] = ToMicroradians(-3);
  motion.Keyframe(1).ints[kRecordHeaderInts + 20] = ToMicroradians(30);
  ASSERT_EQ(1, motion.EnsureKeyframeAt(3));
  EXPECT_EQ((Angles{0, 6, 18}), JointAngles(motion, 23));
  // Joint 23 is the 20th in the list and is interpolated: 18 x 3 / 9 = 6. Joint 24 is the 21st and
  // keeps the -3 copied from the keyframe before; interpolated, it would be -3 + 33 x 3 / 9 = 8.
  EXPECT_EQ((Angles{-3, -3, 30}), JointAngles(motion, 24));
}

TEST_F(KeyframeOps, SplitArithmeticIsWide) {
  MotionData motion;
  FillMotion(motion, "a_x#y", 210, {4}, {{0, 0}, {9, 0}});
  // The joint at list position p is stored at ints[4 + p], so ints[4] is the first joint. The two
  // values differ by 4e9, which does not fit in 32 bits even before it is multiplied by the time.
  motion.Keyframe(0).ints[4] = -2000000000;
  motion.Keyframe(1).ints[4] = 2000000000;
  ASSERT_EQ(1, motion.EnsureKeyframeAt(4));
  // -2e9 + 4e9 x 4 / 9, truncated, then put on a whole degree.
  EXPECT_EQ(QuantiseValue(-222222223), motion.Keyframe(1).ints[4]);
  EXPECT_EQ(-12732, ToDegrees(motion.Keyframe(1).ints[4]));
}

TEST_F(KeyframeOps, InterpolateJoint) {
  MotionData motion;
  FillMotion(motion, "a_x#y", 210, {4, 10}, {{0, 0, 1}, {4, 30, 2}, {6, -30, 3}, {7, 40, 4}});
  ASSERT_EQ((Angles{0, 5, 12, 20}), Positions(motion));
  MotionData untouched;
  untouched.Assign(motion);
  motion.InterpolateJoint(0, 21, 4);  // after the last keyframe
  motion.InterpolateJoint(5, 5, 4);   // no span
  motion.InterpolateJoint(0, 20, 7);  // a joint the motion lacks
  EXPECT_TRUE(motion.equals(&untouched));

  // The keyframes at 5 and 12 are put on the line from 0 to 40: 40 x 5 / 20 = 10 and 40 x 12 / 20
  // = 24. Unlike a split, this divides by the full time span. The end keyframes keep their values.
  motion.InterpolateJoint(0, 20, 4);
  EXPECT_EQ((Angles{0, 10, 24, 40}), JointAngles(motion, 4));
  EXPECT_EQ((Angles{1, 2, 3, 4}), JointAngles(motion, 10));

  // Between keyframes: the line runs from the values at or before t1 and t2.
  MotionData between;
  between.Assign(untouched);
  // No keyframes are made at 2 and 14, yet the line is timed from them: at position 5 it gives -30
  // x (5 - 2) / 12 = -7.5, stored as -7. Keyframe 2 lies inside the span too but supplies the end
  // value, so it stays at -30.
  between.InterpolateJoint(2, 14, 4);  // a = keyframe 0 (0), b = keyframe 2 (-30)
  EXPECT_EQ((Angles{0, -7, -30, 40}), JointAngles(between, 4));

  MotionData legs;
  legs.Assign(untouched);
  legs.InterpolateLegs(0, 20);
  // Fractions of a degree are dropped, not rounded: 1 + 3 x 5 / 20 = 1.75 becomes 1, and 1 + 3 x
  // 12 / 20 = 2.8 becomes 2. Joint 4 is not a leg joint and keeps its values.
  EXPECT_EQ((Angles{1, 1, 2, 4}), JointAngles(legs, 10));
  EXPECT_EQ((Angles{0, 30, -30, 40}), JointAngles(legs, 4));
}

TEST_F(KeyframeOps, InterpolateJointArithmeticIsWide) {
  MotionData motion;
  FillMotion(motion, "a_x#y", 210, {4}, {{0, 0}, {4, 0}, {14, 0}});
  motion.Keyframe(0).ints[4] = -2000000000;
  motion.Keyframe(2).ints[4] = 2000000000;
  motion.InterpolateJoint(0, 20, 4);
  // -2e9 + 4e9 x 5 / 20 = -1e9, put on a whole degree.
  EXPECT_EQ(-57295, ToDegrees(motion.Keyframe(1).ints[4]));
  EXPECT_EQ(ToMicroradians(-57295), motion.Keyframe(1).ints[4]);

  // Negative gaps of a damaged motion put inner keyframes billions of frames before
  // t1; their values end at the bottom of the range instead of overflowing.
  MotionData damaged;
  FillMotion(damaged, "a_x#y", 210, {4},
             {{0, 0}, {-2000000001, 0}, {-2000000001, 0}, {1999999999, 0}, {2000000000, 0}, {48, 0}});
  // Positions are summed in a wider type and limited to 32 bits only when returned. Keyframe 2
  // really lies at -4e9 and reads as INT32_MIN, but keyframe 3 is 2e9 later and reads as -2e9.
  // Summing from the limited value would give -147483648.
  ASSERT_EQ((Angles{0, -2000000000, INT32_MIN, -2000000000, 1, 50}), Positions(damaged));
  damaged.Keyframe(0).ints[4] = -INT32_MAX;
  damaged.Keyframe(4).ints[4] = INT32_MAX;
  // Time 10 falls between keyframe 4 at position 1 and keyframe 5 at 50, so keyframe 4 supplies
  // the end value and keyframes 1 to 3 are rewritten.
  damaged.InterpolateJoint(0, 10, 4);
  for (int32_t k = 1; k <= 3; ++k) {
    SCOPED_TRACE(k);
    EXPECT_EQ(QuantiseValue(INT32_MIN), damaged.Keyframe(k).ints[4]);
  }
}

TEST_F(KeyframeOps, SetLegPose) {
  MotionData motion;
  FillMotion(motion, "a_x#y", 220, {4, 10, 11, 12, 13, 14, 15, 16, 17, 18}, {{0, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {10, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0}});
  // The first three angles go to the rear legs (13, 14, 15) and the last three to the front legs
  // (10, 11, 12 and 16, 17, 18). Time 6 lies between the keyframes at 0 and 11, so one is inserted
  // there first. Joint 4 keeps its 5, and the rear-right joints this motion lacks are skipped.
  motion.SetLegPose(6, -82, 1, 98, 8, 2, 6);
  ASSERT_EQ(3, motion.keyframeCount);
  EXPECT_EQ(6, motion.KeyframePosition(1));
  const struct {
    int32_t id;
    int32_t angle;
  } kExpected[] = {{4, 5}, {10, 8}, {11, 2}, {12, 6}, {13, -82}, {14, 1}, {15, 98}, {16, 8}, {17, 2}, {18, 6}};
  for (const auto& c : kExpected) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(c.angle, ToDegrees(motion.GetJointValue(1, c.id)));
  }
}

TEST_F(KeyframeOps, DuplicateDeleteCopy) {
  MotionData motion;
  FillMotion(motion, "a_x#y", 210, {4}, {{0, 1}, {3, 2}, {3, 3}});
  motion.DuplicateKeyframe(1);
  EXPECT_EQ((Angles{1, 2, 2, 3}), JointAngles(motion, 4));
  motion.DeleteKeyframe(0);
  EXPECT_EQ((Angles{2, 2, 3}), JointAngles(motion, 4));
  // The source index comes first and the destination second. The destination is overwritten, not
  // shifted, so the count stays at 3.
  motion.CopyKeyframe(2, 0);
  EXPECT_EQ((Angles{3, 2, 3}), JointAngles(motion, 4));
  motion.CopyKeyframe(0, 40);  // beyond the count: room is made, the count stays
  EXPECT_EQ(3, motion.keyframeCount);
  EXPECT_GT(motion.keyframeCapacity, 40);
  EXPECT_EQ(ToMicroradians(3), motion.Keyframe(40).ints[4]);
}

TEST_F(KeyframeOps, InsertAndRemoveJoints) {
  MotionData motion;
  FillMotion(motion, "a_x#y", 210, {4, 5, 6}, {{0, 1, 2, 3}, {1, 4, 5, 6}});
  // The first argument is a position in the joint list, not a joint id. Names and values from
  // there on move up by one in every keyframe, which is why joint 5's name is now at position 2.
  motion.InsertJoint(1, "PRM:/r1/c1/c2/c3/c4-Joint2:j4");
  EXPECT_EQ(4, motion.jointCount);
  EXPECT_EQ("PRM:/r1/c1/c2/c3/c4-Joint2:j4", motion.jointNames[1]);
  EXPECT_EQ("PRM:/r1/c1/c2-Joint2:j2", motion.jointNames[2]);
  // The new joint holds a copy of the values that stood at its place.
  EXPECT_EQ(ToMicroradians(2), motion.Keyframe(0).ints[5]);
  EXPECT_EQ(ToMicroradians(2), motion.Keyframe(0).ints[6]);
  motion.RemoveJoint(0);
  EXPECT_EQ(3, motion.jointCount);
  EXPECT_EQ("PRM:/r1/c1/c2/c3/c4-Joint2:j4", motion.jointNames[0]);
  // Removing position 0 moves the remaining values down in the second keyframe as well. It now
  // holds 5, 5, 6, with joint 6 at ints[4 + 2].
  EXPECT_EQ(ToMicroradians(6), motion.Keyframe(1).ints[6]);
  motion.RemoveJoint(3);  // no such position
  EXPECT_EQ(3, motion.jointCount);
}

TEST_F(KeyframeOps, AddJoints) {
  BuildOptions.platformNumber = 210;
  MotionData motion;
  FillMotion(motion, "a_x#y", 210, {4, 5, 6, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21},
             {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15},
              {2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}});
  MotionData for310;
  for310.Assign(motion);
  // Bit n of the mask stands for joint id n. Joint 7 is placed where the target model's table has
  // it, between 6 and 10, so joints 10 and up move one slot but keep their values. It starts at 0,
  // unlike the copied value InsertJoint leaves.
  EXPECT_TRUE(motion.AddJoints(1u << 7));
  EXPECT_EQ(16, motion.jointCount);
  EXPECT_EQ("PRM:/r1/c1/c2/c3/c4-Joint2:j4", motion.jointNames[3]);
  EXPECT_EQ(kRecordHeaderInts + 3, motion.jointSlot[7]);
  EXPECT_EQ((Angles{0, 0}), JointAngles(motion, 7));
  EXPECT_EQ((Angles{4, 4}), JointAngles(motion, 10));
  EXPECT_EQ((Angles{3, 3}), JointAngles(motion, 6));

  BuildOptions.platformNumber = 310;
  // The ERS-310 has no joint 7, so the request is skipped and still counts as success.
  EXPECT_TRUE(for310.AddJoints(1u << 7));
  EXPECT_EQ(15, for310.jointCount);

  BuildOptions.platformNumber = 220;
  MotionData legs;
  FillMotion(legs, "l_x#y", 220, {10, 11}, {{0, 5, 6}});
  // Bit 0 names no joint and is ignored. Joint 4 comes before 10 in the table, so it goes to the
  // front of the list and both leg joints move up a slot.
  EXPECT_TRUE(legs.AddJoints(1u << 4 | 1u << 0));
  EXPECT_EQ(3, legs.jointCount);
  EXPECT_EQ(kRecordHeaderInts + 0, legs.jointSlot[4]);
  EXPECT_EQ(kRecordHeaderInts + 1, legs.jointSlot[10]);
  EXPECT_EQ((Angles{0}), JointAngles(legs, 4));
  EXPECT_EQ((Angles{6}), JointAngles(legs, 11));
}

TEST_F(KeyframeOps, DeleteJoints) {
  MotionData motion;
  FillMotion(motion, "a_x#y", 210, {4, 5, 10}, {{0, 1, 2, 3}});
  MotionData before;
  before.Assign(motion);
  // None of these bits names a joint the motion has, which is no error: the call returns true and
  // the motion is unchanged.
  EXPECT_TRUE(motion.DeleteJoints(1u << 0 | 1u << 7 | 1u << 22));
  EXPECT_TRUE(motion.equals(&before));
  EXPECT_TRUE(motion.DeleteJoints(1u << 4 | 1u << 10));
  EXPECT_EQ(1, motion.jointCount);
  EXPECT_EQ(kRecordHeaderInts, motion.jointSlot[5]);
  EXPECT_FALSE(motion.HasJoint(4));
  EXPECT_EQ((Angles{2}), JointAngles(motion, 5));
}

TEST_F(KeyframeOps, JointListIsBoundedBySlot) {
  BuildOptions.platformNumber = 210;
  EXPECT_TRUE(testing_support::EndsFatallyWith(
      [&] {
        MotionData motion;
        FillMotion(motion, "a_full#x", 210, {}, {});
        motion.jointCount = 28;
        // Repeating one name fills the 28 places without adding joint 4 to the motion. AddJoints
        // therefore has to insert it, and that insertion is what meets the limit.
        for (int p = 0; p < 28; ++p) motion.jointNames[size_t(p)] = "PRM:/r2/c1-Joint2:j1";
        motion.ResolveJoints("x");
        motion.AddJoints(1u << 4);
      },
      "ERROR!  Motion 'a_full#x' has no room for another servo joint \\(28 maximum\\)\\.  Halted"));
}

TEST_F(KeyframeOps, LatestEnd) {
  PtrArray<MotionData> motions;
  EXPECT_EQ(0, LatestEnd(motions));
  MotionData* a = AddNewMotion(motions);
  EXPECT_EQ(0, LatestEnd(motions));
  MotionData* b = AddNewMotion(motions);
  FillMotion(*a, "a_x#y", 210, {4}, {{0, 0}, {29, 0}});
  FillMotion(*b, "a_x#y", 210, {4}, {{20, 0}, {24, 0}});
  // The result is a keyframe position, not a count or a sum of gaps. The first motion ends at 0 +
  // 29 + 1 = 30 and the second, whose first keyframe is at 20, at 20 + 24 + 1 = 45.
  EXPECT_EQ(45, LatestEnd(motions));
  delete a;
  delete b;
}

// Every growth of a motion stops at the number of keyframes the loader accepts,
// so whatever is written can be read back.
TEST_F(KeyframeOps, GrowthStopsAtTheKeyframeLimit) {
  const std::string kTooLarge = "ERROR!  ERROR: Motion too large (16000 keyframes maximum).\n  Halted.\n\n";
  // Keyframes two frames apart, so every odd time lies between two of them.
  auto fill = [](MotionData& motion, int32_t count) {
    std::vector<std::vector<int32_t>> frames(size_t(count), std::vector<int32_t>{1, 5});
    frames[0][0] = 0;
    FillMotion(motion, "a_x#y", 210, {4}, frames);
  };
  // Both sides of the limit are tried. With 16000 keyframes the last index is 15999, so copying
  // onto it needs no new room while copying to 16000 does. Time 2 is already a keyframe and adds
  // nothing; time 1 needs a split.
  const struct {
    const char* what;
    int32_t count;  // keyframes before the operation
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*grow)(MotionData&);
    bool fatal;
  } kCases[] = {
      {"duplicate at the limit", 16000, [](MotionData& m) { m.DuplicateKeyframe(0); }, true},
      {"split at the limit", 16000, [](MotionData& m) { m.EnsureKeyframeAt(1); }, true},
      {"copy behind the last slot", 16000, [](MotionData& m) { m.CopyKeyframe(0, 16000); }, true},
      {"copy far behind", 100, [](MotionData& m) { m.CopyKeyframe(0, 20000); }, true},
      {"existing keyframe at the limit", 16000, [](MotionData& m) { m.EnsureKeyframeAt(2); }, false},
      {"copy over the last slot", 16000, [](MotionData& m) { m.CopyKeyframe(0, 15999); }, false},
      {"split up to the limit", 15999, [](MotionData& m) { m.EnsureKeyframeAt(1); }, false},
      {"edit after the last at the limit", 16000, [](MotionData& m) { m.KeyframeForEdit(40000); }, true},
      {"edit before the first at the limit", 16000, [](MotionData& m) {
         // The first keyframe moves to position 5, so time 1 now lies before the motion.
         // KeyframeForEdit adds a keyframe there, and also after the last one, where
         // EnsureKeyframeAt would return -1.
         m.Keyframe(0).Gap() = 5;
         m.KeyframeForEdit(1);
       }, true},
      {"edit after the last up to the limit", 15999, [](MotionData& m) { m.KeyframeForEdit(40000); }, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    MotionData motion;
    fill(motion, c.count);
    std::string output;
    EXPECT_EQ(c.fatal, testing_support::EndsFatally([&] { c.grow(motion); }, &output));
    EXPECT_EQ(c.fatal ? kTooLarge : "", output);
    EXPECT_LE(motion.keyframeCount, kMaxKeyframes);
  }

  // A motion grown to the limit reads back whole.
  MotionData grown;
  fill(grown, 15999);
  grown.DuplicateKeyframe(0);
  std::vector<uint8_t> image;
  grown.write(image);
  MotionData loaded;
  // One duplicate takes 15999 keyframes to exactly 16000. LoadImage returns the number of
  // keyframes read, so this shows that the writer and the loader agree on the largest motion.
  EXPECT_EQ(16000, loaded.LoadImage("GROWN", image.data(), int32_t(image.size())));
}

}  // namespace
