// Posture passes over motions converted to the ERS-310.
#include "motion/ers310_postures.h"

#include <gtest/gtest.h>

#include "motion/motion_data.h"
#include "support/build_options.h"
#include "tests/support/motion_builder.h"

using testing_support::FillMotion;
using testing_support::JointAngles;
using testing_support::Positions;

namespace {

using Angles = std::vector<int32_t>;

class Ers310Postures : public testing::Test {
 protected:
  void SetUp() override {
    ResetBuildOptions();
    BuildOptions.platformNumber = 310;
    BuildOptions.platformName = "310";
  }
};

// Joints: front-left 10, 11, 12; rear-left 13, 14, 15; front-right 16; rear-right 19, 20, 21.
const std::vector<int32_t> kWalkJoints = {10, 13, 14, 16, 19, 20};

TEST_F(Ers310Postures, WalkInPlace) {
  MotionData motion;
  FillMotion(motion, "a_stand#stand_step", 310, kWalkJoints,
             {{0, 0, 0, 0, 0, 0, 0},
              {5, 100, 35, 30, -2, -35, 30},
              {5, 10, -10, 10, 104, 10, 10},
              {5, 10, -10, 10, 10, 10, 10},
              {5, 10, -10, 10, 10, 10, 10}});
  AdjustWalkInPlace(motion);
  EXPECT_EQ((Angles{0, 106, 18, 14, 10}), JointAngles(motion, 10));
  EXPECT_EQ((Angles{0, 6, 106, 14, 10}), JointAngles(motion, 16));
  EXPECT_EQ((Angles{0, 27, -18, -14, -10}), JointAngles(motion, 13));
  EXPECT_EQ((Angles{0, -43, 2, 6, 10}), JointAngles(motion, 19));
  EXPECT_EQ((Angles{0, 30, 10, 10, 10}), JointAngles(motion, 14));  // laterals untouched
}

TEST_F(Ers310Postures, WalkInPlaceLeftAloneOutsideItsLimits) {
  const struct {
    const char* name;
    int32_t k;
    int32_t id;
    int32_t angle;
  } kCases[] = {
      {"a_stand#stand_step", 2, 14, 31},   {"a_stand#stand_step", 1, 20, 31},
      {"a_stand#stand_step", 2, 13, 36},   {"a_stand#stand_step", 3, 19, -36},
      {"a_sit#stand_step", 2, 14, 0},      {"l_stand#stand_step", 2, 14, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.name << " " << c.id);
    MotionData motion;
    FillMotion(motion, c.name, 310, kWalkJoints,
               {{0, 1, 1, 1, 1, 1, 1}, {5, 1, 1, 1, 1, 1, 1}, {5, 1, 1, 1, 1, 1, 1},
                {5, 1, 1, 1, 1, 1, 1}, {5, 1, 1, 1, 1, 1, 1}});
    motion.SetJointValue(c.k, c.id, ToMicroradians(c.angle));
    MotionData before;
    before.Assign(motion);
    AdjustWalkInPlace(motion);
    EXPECT_TRUE(motion.equals(&before));
  }
  // The first and last keyframes are not looked at.
  MotionData ends;
  FillMotion(ends, "a_stand#stand_step", 310, kWalkJoints,
             {{0, 0, 90, 90, 0, 0, 0}, {5, 0, 0, 0, 0, 0, 0}, {5, 0, 0, 0, 0, 0, 0}});
  AdjustWalkInPlace(ends);
  EXPECT_EQ((Angles{0, 4, 0}), JointAngles(ends, 10));
}

TEST_F(Ers310Postures, TwoKeyframesStayAsTheyAre) {
  MotionData motion;
  FillMotion(motion, "a_stand#stand_step", 310, {4, 10, 11, 12, 13, 14, 19, 20},
             {{0, 0, 95, 5, 30, 0, 0, 0, 0}, {9, 0, 95, 5, 30, 0, 0, 0, 0}});
  MotionData before;
  before.Assign(motion);
  AdjustWalkInPlace(motion);
  AdjustFrontLegClearance(motion);
  EXPECT_TRUE(motion.equals(&before));
}

TEST_F(Ers310Postures, FrontLegClearance) {
  std::vector<std::vector<int32_t>> frames;
  for (int32_t k = 0; k < 10; ++k) frames.push_back({k == 0 ? 0 : 4, 0, 0, 5, 0, 0, 0, 0});
  for (int32_t k = 3; k <= 5; ++k) frames[size_t(k)] = {4, 0, 95, 5, 30, 95, 5, 30};
  frames[4][3] = 9;  // a smaller raise elsewhere does not lower the largest
  frames[2][3] = 75;
  MotionData motion;
  FillMotion(motion, "a_x#y", 310, {4, 10, 11, 12, 16, 17, 18}, frames);
  AdjustFrontLegClearance(motion);
  EXPECT_EQ((Angles{5, 5, 77, 15, 19, 15, 10, 5, 5, 5}), JointAngles(motion, 11));
  EXPECT_EQ((Angles{0, 0, 0, 95, 95, 95, 0, 0, 0, 0}), JointAngles(motion, 10));
  EXPECT_EQ((Angles{0, 0, 5, 15, 15, 15, 5, 0, 0, 0}), JointAngles(motion, 17));

  // With the head tilted up 10 degrees the leg is no longer above it.
  for (auto& frame : frames) frame[1] = 10;
  MotionData tilted;
  FillMotion(tilted, "a_x#y", 310, {4, 10, 11, 12, 16, 17, 18}, frames);
  MotionData before;
  before.Assign(tilted);
  AdjustFrontLegClearance(tilted);
  EXPECT_TRUE(tilted.equals(&before));
}

const std::vector<int32_t> kRearJoints = {13, 14, 15, 19, 20, 21};

TEST_F(Ers310Postures, RearLegsOutsideTheBoxes) {
  MotionData motion;
  FillMotion(motion, "a_x#y", 310, kRearJoints, {{0, -65, 42, 50, -65, 42, 50}, {5, 0, 0, 0, 0, 0, 0}});
  MotionData before;
  before.Assign(motion);
  AdjustRearLegPostures(motion);
  EXPECT_TRUE(motion.equals(&before));
}

TEST_F(Ers310Postures, RearLegsOfClassTwo) {
  std::vector<std::vector<int32_t>> frames(5, {5, -65, 42, 60, -65, 42, 60});
  MotionData motion;
  FillMotion(motion, "a_x#y", 310, kRearJoints, frames);
  AdjustRearLegPostures(motion);
  EXPECT_EQ((Angles{-60, -55, -55, -55, -60}), JointAngles(motion, 13));
  EXPECT_EQ((Angles{-60, -55, -55, -55, -60}), JointAngles(motion, 19));
  EXPECT_EQ((Angles{60, 60, 60, 60, 60}), JointAngles(motion, 15));
  EXPECT_EQ((Angles{27, 27, 27, 27, 27}), JointAngles(motion, 20));

  // Without the rear-left knee the pass does nothing.
  MotionData lacking;
  FillMotion(lacking, "a_x#y", 310, {13, 14, 19, 20, 21}, std::vector<std::vector<int32_t>>(3, {5, -65, 42, -65, 42, 60}));
  MotionData before;
  before.Assign(lacking);
  AdjustRearLegPostures(lacking);
  EXPECT_TRUE(lacking.equals(&before));
}

TEST_F(Ers310Postures, RearLegsOfClassZeroOnlyBetweenMatches) {
  // Only keyframes 1 to 3 match class 0 (one leg is enough); the offsets stay within them.
  MotionData motion;
  FillMotion(motion, "a_x#y", 310, kRearJoints,
             {{0, 0, 0, 0, 0, 0, 0},
              {5, -70, 28, 80, 0, 0, 0},
              {5, -70, 28, 80, -70, 28, 80},
              {5, 0, 0, 0, -70, 28, 80},
              {5, 0, 0, 0, 0, 0, 0}});
  AdjustRearLegPostures(motion);
  // Averages over 3 matches x 2 legs: lateral 112 / 6 = 18, so no lateral change.
  // Half the vertical offset on the first and last matching keyframes.
  EXPECT_EQ((Angles{0, -60, -50, 10, 0}), JointAngles(motion, 13));
  EXPECT_EQ((Angles{0, 10, -50, -60, 0}), JointAngles(motion, 19));
  EXPECT_EQ((Angles{0, 55, 55, -25, 0}), JointAngles(motion, 15));
  EXPECT_EQ((Angles{0, 28, 28, 0, 0}), JointAngles(motion, 14));
}

TEST_F(Ers310Postures, StandUpTransitionBeforeSeatedRearLegs) {
  // Front-left stretched forward at keyframe 1 (position 60); the right front leg is
  // missing and never counts as stretched.
  MotionData motion;
  FillMotion(motion, "a_x#y", 310, {10, 11, 12, 13, 14, 15, 19, 20, 21},
             {{0, 0, 0, 50, -70, 27, 80, -70, 27, 80},
              {59, -20, 0, 10, -70, 27, 80, -70, 27, 80},
              {19, 0, 0, 50, -70, 27, 80, -70, 27, 80}});
  AdjustRearLegPostures(motion);
  EXPECT_EQ((Angles{0, 4, 35, 60, 80}), Positions(motion));
  EXPECT_EQ((Angles{-70, -82, -88, -57, -57}), JointAngles(motion, 13));
  EXPECT_EQ((Angles{27, 0, 28, 28, 27}), JointAngles(motion, 14));
  EXPECT_EQ((Angles{80, 98, 80, 55, 54}), JointAngles(motion, 21));
  EXPECT_EQ((Angles{0, 8, -7, -25, 0}), JointAngles(motion, 10));
  EXPECT_EQ((Angles{50, 6, -2, 10, 50}), JointAngles(motion, 12));

  // Without any front leg the motion gets the class offsets instead.
  MotionData noFront;
  FillMotion(noFront, "a_x#y", 310, kRearJoints,
             {{0, -70, 27, 80, -70, 27, 80}, {59, -70, 27, 80, -70, 27, 80}, {19, -70, 27, 80, -70, 27, 80}});
  AdjustRearLegPostures(noFront);
  EXPECT_EQ((Angles{-60, -50, -60}), JointAngles(noFront, 13));
  EXPECT_EQ((Angles{55, 55, 55}), JointAngles(noFront, 15));
}

TEST_F(Ers310Postures, ConversionRunsThePasses) {
  // A walk in place made for the ERS-210: the rear verticals are mapped, then moved back.
  MotionData motion;
  FillMotion(motion, "a_stand#stand_walk", 210, {10, 13},
             {{0, 0, 0}, {5, 0, 0}, {5, 0, 0}, {5, 0, 0}});
  EXPECT_TRUE(motion.convert("210"));
  // 0 degrees maps to 8 at the front and to 117 x 197 / 225 (102) - 106 = -4 at the rear.
  EXPECT_EQ((Angles{8, 16, 12, 8}), JointAngles(motion, 10));
  EXPECT_EQ((Angles{-4, -12, -8, -4}), JointAngles(motion, 13));
}

}  // namespace
