// Conversion of motions between models and the translation of motion names.
#include "motion/motion_convert.h"

#include <gtest/gtest.h>

#include "motion/motion_data.h"
#include "support/build_options.h"
#include "tests/support/byte_surgery.h"
#include "tests/support/motion_builder.h"
#include "tests/support/test_helpers.h"

using testing_support::FillMotion;
using testing_support::JointAngles;

namespace {

using Angles = std::vector<int32_t>;

// Resets the options first, so nothing an earlier test set carries over. The number and the name
// are set together so that they agree on the model. convert() is passed only the model a motion
// comes from; the model it converts to comes from here.
void SetTarget(int32_t model) {
  ResetBuildOptions();
  BuildOptions.platformNumber = model;
  BuildOptions.platformName = std::to_string(model);
}

// Reads only the first jointCount names and keeps their order, so a comparison with this list
// checks the order of the joints as well as which ones are left.
std::vector<int32_t> JointIds(const MotionData& motion, const JointInfo* table) {
  std::vector<int32_t> ids;
  for (int32_t p = 0; p < motion.jointCount; ++p)
    ids.push_back(FindJointId(motion.jointNames[size_t(p)].c_str(), table));
  return ids;
}

// The 20 ids from 4 to 23, with 9 ahead of 8. This is the order in which FillMotion gets the
// joints, so the value columns of Frames follow it too.
const std::vector<int32_t> kAll210 = {4, 5, 6, 7, 9, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};

// Builds one row per keyframe: the gap, then one angle per joint. The angle is (j + k) % 20 - 3,
// so it stays between -3 and 16. Joint 0 of row 0 gets -3 and joint 19 of row 2 gets 21 % 20 - 3 =
// -2. With up to 20 joints no angle repeats within a row, so a mixed-up joint shows.
std::vector<std::vector<int32_t>> Frames(size_t joints, std::vector<int32_t> gaps) {
  std::vector<std::vector<int32_t>> frames;
  for (size_t k = 0; k < gaps.size(); ++k) {
    std::vector<int32_t> frame = {gaps[k]};
    for (size_t j = 0; j < joints; ++j) frame.push_back(int32_t(j + k) % 20 - 3);
    frames.push_back(frame);
  }
  return frames;
}

// The 220 has no joints 7, 8, 9, 22 and 23, so 15 of the 20 remain and keep their relative order.
TEST(MotionConvert, Ers210ToErs220DropsMouthEarsTail) {
  SetTarget(220);
  MotionData motion;
  FillMotion(motion, "a_sit#sit_x", 210, kAll210, Frames(kAll210.size(), {0, 5, 5}));
  motion.makerName = "Someone";
  // convert() changes the motion in place, so a copy is needed to compare the values with
  // afterwards.
  MotionData original;
  original.Assign(motion);
  EXPECT_TRUE(motion.convert("210"));
  EXPECT_EQ((std::vector<int32_t>{4, 5, 6, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}),
            JointIds(motion, JointTable220));
  for (int32_t id : {4, 5, 6, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21}) {
    // Compares the stored values rather than whole degrees, so even a small change to a joint that
    // both models share would fail.
    for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(original.GetJointValue(k, id), motion.GetJointValue(k, id));
  }
  EXPECT_FALSE(motion.HasJoint(7));
  // The conversion replaces the maker set above and writes the design code of the target.
  EXPECT_EQ("Farrowdale Software", motion.makerName);
  EXPECT_EQ("DRX-900", motion.designCode);
  EXPECT_EQ(3, motion.keyframeCount);
}

// Converting this way loses nothing and adds nothing: the joints that only the 210 has are not
// made up, so the count stays 15.
TEST(MotionConvert, Ers220ToErs210KeepsEverything) {
  SetTarget(210);
  const std::vector<int32_t> ids = {4, 5, 6, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};
  MotionData motion;
  FillMotion(motion, "a_sit#sit_x", 220, ids, Frames(ids.size(), {0, 5}));
  MotionData original;
  original.Assign(motion);
  EXPECT_TRUE(motion.convert("220"));
  EXPECT_EQ(15, motion.jointCount);
  EXPECT_EQ("DRX-910", motion.designCode);
  // equals() also compares maker and design code, which the conversion rewrites. Copying them over
  // leaves the name, joints and keyframes as the things under test.
  original.makerName = motion.makerName;
  original.designCode = motion.designCode;
  EXPECT_TRUE(motion.equals(&original));
}

// One tilt on the 210 becomes joints 4 and 24 on the 310. A tilt of -40 gives (-40 + 68) x 70 / 92
// = 21, and 21 - 57 = -36. Joint 4 takes it down to -25 and joint 24 takes the remaining -11. A
// tilt of 0 gives -5, which joint 4 holds alone, so joint 24 stays at 0.
TEST(MotionConvert, HeadTiltSplitsOnErs310) {
  SetTarget(310);
  MotionData motion;
  FillMotion(motion, "h_sit#sit_x", 210, {4, 5}, {{0, 0, 1}, {3, -68, 2}, {3, 23, 3}, {3, -40, 4}});
  EXPECT_TRUE(motion.convert("210"));
  // The added joint goes right behind joint 4, which moves joint 5 one place on; its values must
  // move with it.
  EXPECT_EQ((std::vector<int32_t>{4, 24, 5}), JointIds(motion, JointTable310));
  EXPECT_EQ((Angles{-5, -25, 12, -25}), JointAngles(motion, 4));
  EXPECT_EQ((Angles{0, -32, 0, -11}), JointAngles(motion, 24));
  EXPECT_EQ((Angles{1, 2, 3, 4}), JointAngles(motion, 5));
  EXPECT_EQ("DRX-801", motion.designCode);
}

// The reverse of the split: the two tilts are added and mapped back. For -25 and -11 that is (-36
// + 57) x 92 / 70 = 28 after rounding, and 28 - 68 = -40.
TEST(MotionConvert, HeadTiltsMergeFromErs310) {
  for (int32_t target : {210, 220}) {
    SCOPED_TRACE(target);
    SetTarget(target);
    MotionData motion;
    FillMotion(motion, "h_sit#sit_x", 310, {4, 24, 5}, {{0, -25, -32, 7}, {3, -5, 0, 7}, {3, -25, -11, 7}});
    EXPECT_TRUE(motion.convert("310"));
    EXPECT_EQ((std::vector<int32_t>{4, 5}), JointIds(motion, JointTableFor(target)));
    EXPECT_EQ((Angles{-68, 0, -40}), JointAngles(motion, 4));
    EXPECT_FALSE(motion.HasJoint(24));
  }
  // Without the second tilt it counts as 0 degrees: (-25 + 0 + 57) x 92 / 70 rounds to 42.
  SetTarget(210);
  MotionData single;
  FillMotion(single, "h_sit#sit_x", 310, {4}, {{0, -5}, {2, -25}});
  EXPECT_TRUE(single.convert("310"));
  // The result is counted up from -68, so 42 becomes -26. The first keyframe gives (-5 + 57) x 92
  // / 70 = 68, hence 0.
  EXPECT_EQ((Angles{0, -26}), JointAngles(single, 4));
}

// The angles of joint 10 lie on the line that takes -107 to -90 and 107 to 106, so 45 becomes (45
// + 107) x 196 / 214 - 90 = 49. Joint 12 has a line of its own with a slope of about 0.8.
TEST(MotionConvert, LegRangesMapLinearly) {
  SetTarget(310);
  MotionData motion;
  FillMotion(motion, "l_sit#sit_x", 210, {10, 12},
             {{0, 0, 30}, {2, 107, 90}, {2, -107, -17}, {2, 45, 137}});
  EXPECT_TRUE(motion.convert("210"));
  EXPECT_EQ((Angles{8, 106, -90, 49}), JointAngles(motion, 10));
  EXPECT_EQ((Angles{22, 70, -16, 107}), JointAngles(motion, 12));
  // The name is rewritten to the one the target model uses for joint 10, since ids are looked up
  // by name.
  EXPECT_EQ("PRM:/r2/c1-Joint2:21", motion.jointNames[0]);
}

TEST(MotionConvert, MotionsKeptOrDropped) {
  SetTarget(310);
  MotionData made310;
  FillMotion(made310, "h_sit#sit_x", 210, {4}, {{0, 0}});
  // The design code already names the target, in lower case, so the motion is left alone even
  // though the call says it comes from a 210.
  made310.designCode = "drx-801";
  MotionData before;
  before.Assign(made310);
  EXPECT_TRUE(made310.convert("210"));
  EXPECT_TRUE(made310.equals(&before));

  MotionData same;
  FillMotion(same, "h_sit#sit_x", 210, {4}, {{0, 0}});
  before.Assign(same);
  // Source and target are the same model here, which succeeds without a change.
  EXPECT_TRUE(same.convert("310"));
  EXPECT_TRUE(same.equals(&before));

  MotionData unknownModel;
  FillMotion(unknownModel, "h_sit#sit_x", 210, {4}, {{0, 0}});
  EXPECT_FALSE(unknownModel.convert("999"));

  SetTarget(220);
  MotionData tailOnly;
  FillMotion(tailOnly, "t_sit#sit_x", 210, {22, 23}, {{0, 1, 2}});
  // The 220 has no tail, so no joint is left. convert() reports that as a failure, and the motion
  // stays behind without joints.
  EXPECT_FALSE(tailOnly.convert("210"));
  EXPECT_EQ(0, tailOnly.jointCount);
}

// RemapJoint is called directly with an index the motion does not have. That is a fatal error
// rather than a false result, so the call runs inside the helper that expects such an end.
TEST(MotionConvert, BadServoIndex) {
  SetTarget(310);
  EXPECT_TRUE(testing_support::EndsFatallyWith(
      [&] {
        MotionData motion;
        motion.RemapJoint(40, 10, 210, JointTable210, 310, JointTable310);
      },
      "^ERROR!  Bad servo index 40\\.  Halted\\.\n\n$"));
}

// A name has the form prefix_start#stop_rest. The result holds the prefix and the two postures
// translated for the target, without the rest. The parts handed back keep their untranslated
// spelling: sleep2 is returned as the start while the result says sleepb.
TEST(MotionConvert, MapMotionName) {
  const struct {
    int32_t target;
    const char* name;
    const char* result;
    const char* prefix;
    const char* start;
    const char* stop;
    const char* rest;
    // Postures that are not in the table stay in the result as written and are reported on stdout.
    // The lookup minds case, so 'Stand' is unknown.
    const char* messages;
  } kCases[] = {
      {310, "a_sleep2#stand_wag", "a_sleepb#stand", "a", "sleep2", "stand", "wag", ""},
      {310, "stand", "stand", "", "", "", "", ""},
      {310, "a_stand", "a_stand", "a", "", "", "", ""},
      {310, "a_lift#station", "a_any#sleep", "a", "lift", "station", "", ""},
      {310, "l_any#any_walk_fast", "l_any#any", "l", "any", "any", "walk_fast", ""},
      {220, "a_sleep7#sith2_x", "a_sleep6#sit", "a", "sleep7", "sith2", "x", ""},
      {210, "a_sleep7#sith2_x", "a_sleep7#sith2", "a", "sleep7", "sith2", "x", ""},
      {310, "a_Stand#hop_x", "a_Stand#hop", "a", "Stand", "hop", "x",
       "Unknown motion start position 'Stand'\nUnknown motion stop position 'hop'\n"},
      {310, "a_sit#", "a_sit#", "a", "sit", "", "",
       "Unknown motion stop position ''\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    SetTarget(c.target);
    MotionData motion;
    motion.motionName = c.name;
    // The "?" shows whether an output was written: a name without the needed separators must set
    // the parts to empty strings, not leave them as they were.
    std::string prefix = "?", start = "?", stop = "?", rest = "?";
    testing::internal::CaptureStdout();
    std::string result = motion.MapMotionName(&prefix, &start, &stop, &rest);
    EXPECT_EQ(c.messages, testing::internal::GetCapturedStdout());
    EXPECT_EQ(c.result, result);
    EXPECT_EQ(c.prefix, prefix);
    EXPECT_EQ(c.start, start);
    EXPECT_EQ(c.stop, stop);
    EXPECT_EQ(c.rest, rest);
    // The outputs are optional; passing null for them gives the same result.
    EXPECT_STREQ(c.result, motion.MapMotionName(nullptr, nullptr, nullptr, nullptr));
  }
}

TEST(MotionConvert, Tables) {
  EXPECT_STREQ("DRX-910", DesignCodeOf("210"));
  EXPECT_STREQ("DRX-900", DesignCodeOf("220"));
  EXPECT_STREQ("DRX-801", DesignCodeOf("310"));
  EXPECT_EQ(nullptr, DesignCodeOf("999"));
  EXPECT_STREQ("station", PostureTable[30][0]);
  // Column 2 holds the spelling for the 310, the one that sleep2 turned into in the test above.
  EXPECT_STREQ("sleepb", PostureTable[13][2]);
}

}  // namespace
