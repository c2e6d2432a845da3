// The timing and joint-value editing commands, run as script lines.
#include "motion/motion_timing_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/motion/motion_command_test_support.h"

using motion_test::Action;
using motion_test::Angles;
using motion_test::ErrorText;
using motion_test::Positions;
using motion_test::SetKeyframes;

namespace {

// Id of the joint that the option -neck selects. Most tests read back this joint and the knee to
// see which keyframes and values changed.
constexpr int kNeck = 4;
constexpr int kKnee = 12;  // front-left knee

// Joint id's angle in keyframe k: distinct per keyframe and joint.
int Marked(int32_t k, int id) { return int(k) * 10 + id; }

// The motion lacks the mouth, the ears and joint 23, which the tests for missing joints rely on,
// so adding joints here would break them. The marks follow the keyframe's index, not its time:
// three keyframes give the neck 4, 14 and 24 and the knee 12, 22 and 32, whatever the positions.
MotionData& AddStandard(Action& action, const std::vector<int>& positions) {
  MotionData& motion = action.Add("a_stand#stand_test", {kNeck, 10, 11, kKnee, 13, 16, 17, 18, 22});
  SetKeyframes(motion, positions, Marked);
  return motion;
}

}  // namespace

TEST(MotionTimingCommands, JointGroupTableHas63RowsInOrder) {
  // A row with an empty name ends the table. Counting up to it checks that the constant and the
  // table agree.
  int rows = 0;
  while (kJointGroupOptions[rows].name[0] != '\0') ++rows;
  EXPECT_EQ(kJointGroupOptionCount, rows);
  EXPECT_STREQ("-all", kJointGroupOptions[0].name);
  // Checks a few places along the table, so that a row inserted or moved in between is noticed.
  EXPECT_STREQ("-legfr_vert", kJointGroupOptions[25].name);
  EXPECT_STREQ("-legbl_vert", kJointGroupOptions[29].name);
  EXPECT_STREQ("-tail_vert", kJointGroupOptions[62].name);
  const struct {
    const char* option;
    std::vector<int> ids;
  } kCases[] = {
      {"-all", {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}},
      {"-head", {4, 5, 6, 7, 8, 9, 24}},
      {"-head_axis", {4, 5, 6, 24}},
      {"-front", {10, 11, 12, 16, 17, 18}},
      {"-back", {13, 14, 15, 19, 20, 21}},
      {"-ears", {8, 9}},
      {"-ear_right", {8}},
      {"-legrl_lat", {14}},
      {"-legbr_knee", {21}},
      {"-rear_lat", {14, 20}},
      {"-leg_tilt", {11, 14, 17, 20}},
      {"-tail_horz", {22}},
      {"-HEAD-TILT2", {24}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.option);
    int32_t expected = 0;
    // An option stands for a set of joints, with bit n for joint n: -ears is bits 8 and 9, or 768.
    // Lookup ignores case and takes '-' for '_', as the last row shows.
    for (int id : c.ids) expected |= int32_t(1) << id;
    EXPECT_EQ(expected, LookupOption(c.option, kJointGroupOptions));
  }
}

// Inserting N frames at T moves the keyframes at or after T by N. Deleting removes the keyframes
// from T to T + N - 1 and moves later ones back by N. "MTN_DELETE 10 11" covers 10 to 20, so 30
// becomes 19 and 40 becomes 29.
TEST(MotionTimingCommands, InsertAndDeleteFrames) {
  const struct {
    const char* line;
    // The huge insert at 21 is accepted because no keyframe lies at or after that time, so no
    // position has to grow. Deleting beyond the end likewise changes nothing.
    std::vector<int> positions;
    std::vector<int> neck;  // marks of the keyframes that remain
    // Rows that leave this out start with three keyframes; the last two give five, so that
    // something remains after the deleted frames.
    std::vector<int> before = {0, 10, 20};
  } kCases[] = {
      {"MTN_INSERT 5 4", {0, 14, 24}, {4, 14, 24}},
      {"MTN_INSERT 10 4", {0, 14, 24}, {4, 14, 24}},
      {"MTN_INSERT 25 4", {0, 10, 20}, {4, 14, 24}},
      {"MTN_INSERT 21 2147483647", {0, 10, 20}, {4, 14, 24}},
      {"mtn-ins 0 1 words after are not read", {1, 11, 21}, {4, 14, 24}},
      {"MTN_DELETE 5 3", {0, 7, 17}, {4, 14, 24}},
      {"MTN_DELETE 5 10", {0, 10}, {4, 24}},
      {"MTN_DELETE 10 5", {0, 15}, {4, 24}},
      {"MTN_DELETE 0 1", {9, 19}, {14, 24}},
      {"MTN_DEL 25 3", {0, 10, 20}, {4, 14, 24}},
      {"MTN_DELETE 5 100", {0}, {4}},
      {"MTN_DELETE 0 2147483647", {}, {}},
      {"MTN_DELETE 2147483648 2147483648", {0, 10, 20}, {4, 14, 24}},
      // Frames 5 to 24 take the keyframes at 10 and 20.
      {"MTN_DELETE 5 20", {0, 10, 20}, {4, 34, 44}, {0, 10, 20, 30, 40}},
      {"MTN_DELETE 10 11", {0, 19, 29}, {4, 34, 44}, {0, 10, 20, 30, 40}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    Action action;
    AddStandard(action, c.before);
    EXPECT_TRUE(action.Run(c.line));
    EXPECT_EQ("", action.output);
    EXPECT_EQ(c.positions, Positions(action[0]));
    EXPECT_EQ(c.neck, Angles(action[0], kNeck));
  }
}

// The time is that of the action, so it is applied to motions with different keyframes alike. In
// the second motion 3 lies before 5 and stays, while 6 becomes 10.
TEST(MotionTimingCommands, InsertMovesEveryMotion) {
  Action action;
  AddStandard(action, {0, 10, 20});
  AddStandard(action, {3, 6});
  EXPECT_TRUE(action.Run("MTN_INSERT 5 4"));
  EXPECT_EQ((std::vector<int>{0, 14, 24}), Positions(action[0]));
  EXPECT_EQ((std::vector<int>{3, 10}), Positions(action[1]));
  // Works on the result of the first insert: 14 becomes 16, and the second motion's 10 becomes 12.
  EXPECT_TRUE(action.Run("MTN_INSERT 4 2"));
  EXPECT_EQ((std::vector<int>{0, 16, 26}), Positions(action[0]));
  EXPECT_EQ((std::vector<int>{3, 12}), Positions(action[1]));
}

// A word that is no whole number gets the "Expecting" message, as do "+5" and "4.5". A number out
// of range gets the "Invalid" one.
TEST(MotionTimingCommands, BadArgumentsGiveTheirMessages) {
  const struct {
    const char* line;
    // Inserting 2147483648 frames at 0 is refused because the keyframe at 20 cannot move that far
    // within 32 bits. Reflecting at 21 is refused because the last keyframe is at 20.
    const char* output;  // every message, in order
  } kCases[] = {
      {"MTN_INSERT", "Expecting time field"},
      {"MTN_INSERT x 4", "Expecting time field"},
      {"MTN_INSERT +5 4", "Expecting time field"},
      {"MTN_INSERT -1 4", "Invalid target time"},
      {"MTN_INSERT -2147483649 4", "Invalid target time"},
      {"MTN_INSERT 5", "Expecting frame count"},
      {"MTN_INSERT 5 4.5", "Expecting frame count"},
      {"MTN_INSERT 5 0", "Invalid frame count"},
      {"MTN_INSERT 5 -2", "Invalid frame count"},
      {"MTN_INSERT 0 2147483648", "Invalid frame count"},
      {"MTN_DELETE 5 -2147483649", "Invalid frame count"},
      {"MTN_DELETE", "Expecting time field"},
      {"MTN_SET", "Expecting time field"},
      {"MTN_SET -3 -neck 4", "Invalid target time"},
      {"MTN_SET 5", "Expecting servo joint identifier"},
      {"MTN_SET 5 -neck", "Expecting servo joint position"},
      {"MTN_SET 5 -neck ten", "Expecting servo joint position"},
      {"MTN_SET 5 -mouth 10", "Servo joint '-mouth' not defined in motion"},
      {"MTN_DELTA 5 -neck", "Expecting servo joint position delta"},
      {"MTN_ADJUST x", "Expecting time field"},
      {"MTN_SMOOTH -START", "Expecting start time"},
      {"MTN_SMOOTH -STOP x", "Expecting stop time"},
      {"MTN_SMOOTH -mouth", "No matching servo joint defined in motion"},
      {"MTN_INTERP -ears -tail_vert", "No matching servo joint defined in motion"},
      {"MTN_MIRROR -START 1.5", "Expecting start time"},
      {"MTN_MIRROR -ears", "Unknown option '-ears'"},
      {"MTN_REFLECT 0", "Invalid motion reflection time."},
      {"MTN_REFLECT -5", "Invalid motion reflection time."},
      {"MTN_REFLECT 21", "Invalid motion reflection time."},
      {"MTN_REFLECT 2147483648", "Invalid motion reflection time."},
      {"MTN_REFLECT x", "Expecting reflection time"},
      {"MTN_REFLECT -TIME", "Expecting reflection time"},
      {"MTN_REFLECT -TIME 1.5", "Expecting reflection time"},
      {"MTN_SCALE 49.9", "Invalid scale factor - Must be betwen 50.0 & 200.0"},
      {"MTN_SCALE 200.1", "Invalid scale factor - Must be betwen 50.0 & 200.0"},
      {"MTN_SCALE -100", "Invalid scale factor - Must be betwen 50.0 & 200.0"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    Action action;
    AddStandard(action, {0, 10, 20});
    EXPECT_FALSE(action.Run(c.line));
    EXPECT_EQ(ErrorText(c.output), action.output);
    // A refused command must leave both the times and the angles as they were.
    EXPECT_EQ((std::vector<int>{0, 10, 20}), Positions(action[0]));
    EXPECT_EQ((std::vector<int>{4, 14, 24}), Angles(action[0], kNeck));
  }
}

// The option lookup reports the word it does not know, and the command then reports that it has no
// joint to work on. Both messages are expected, in this order.
TEST(MotionTimingCommands, UnknownJointOptionIsReportedTwice) {
  Action action;
  AddStandard(action, {0, 10});
  EXPECT_FALSE(action.Run("MTN_SET 5 -wings 3"));
  EXPECT_EQ(ErrorText("Unknown option '-wings'") + ErrorText("Expecting servo joint identifier"),
            action.output);
}

// The factor must be plain digits with an optional point: an exponent, a percent sign or a leading
// plus makes the word no number. This is a different message from the one for a number outside 50
// to 200.
TEST(MotionTimingCommands, ScaleReportsAWordThatIsNoNumber) {
  for (const char* line : {"MTN_SCALE fast", "MTN_SCALE 1e2", "MTN_SCALE 150%", "MTN_SCALE +150"}) {
    SCOPED_TRACE(line);
    Action action;
    AddStandard(action, {0, 10});
    EXPECT_FALSE(action.Run(line));
    EXPECT_EQ(ErrorText("Expecting scale factor"), action.output);
    EXPECT_EQ((std::vector<int>{0, 10}), Positions(action[0]));
  }
}

// A time without a keyframe gets one first. Between 0 and 10, time 5 gives the neck (4 + 14) / 2 =
// 9, and only the knee named on the line is then set to 30. One line can change several joints,
// and a negative number after a joint is its angle, not an option.
TEST(MotionTimingCommands, SetAndDeltaMakeTheKeyframeTheyNeed) {
  const struct {
    const char* line;
    std::vector<int> positions;
    // The knee stands before the neck here. 2147483648 does not fit in 32 bits and is taken as
    // 2147483647.
    std::vector<int> knee;
    std::vector<int> neck;
  } kCases[] = {
      // The keyframe at 5 is interpolated from its neighbours, then set.
      {"MTN_SET 5 -legfl_knee 30", {0, 5, 10}, {12, 30, 22}, {4, 9, 14}},
      {"MTN_SET 5 -LEGFL-KNEE 30", {0, 5, 10}, {12, 30, 22}, {4, 9, 14}},
      {"MTN_SET 10 -neck -20 -legfl_knee 7", {0, 10}, {12, 7}, {4, -20}},
      {"MTN_DELTA 10 -legfl_knee 5", {0, 10}, {12, 27}, {4, 14}},
      {"MTN_ADJUST 0 -front_knee -2 -neck 1", {0, 10}, {10, 22}, {5, 14}},
      // After the last keyframe a copy of it is appended there, then changed.
      {"MTN_SET 11 -neck 3", {0, 10, 11}, {12, 22, 22}, {4, 14, 3}},
      {"MTN_SET 40 -neck 3 -legfl_knee 1", {0, 10, 40}, {12, 22, 1}, {4, 14, 3}},
      {"MTN_SET 2147483648 -neck 3", {0, 10, 2147483647}, {12, 22, 22}, {4, 14, 3}},
      {"MTN_DELTA 2147483647 -neck 3", {0, 10, 2147483647}, {12, 22, 22}, {4, 14, 17}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    Action action;
    AddStandard(action, {0, 10});
    EXPECT_TRUE(action.Run(c.line));
    EXPECT_EQ("", action.output);
    EXPECT_EQ(c.positions, Positions(action[0]));
    EXPECT_EQ(c.knee, Angles(action[0], kKnee));
    EXPECT_EQ(c.neck, Angles(action[0], kNeck));
  }
}

// Before the first keyframe a copy of the first is put in front; the others keep
// their positions.
TEST(MotionTimingCommands, SetBeforeTheFirstKeyframeInsertsACopyOfIt) {
  Action action;
  AddStandard(action, {5, 15});
  AddStandard(action, {0, 10});
  EXPECT_TRUE(action.Run("MTN_SET 2 -neck 40"));
  // The first motion starts at 5, so time 2 lies before it: the copy has the knee's 12 from the
  // first keyframe and the newly set neck.
  EXPECT_EQ((std::vector<int>{2, 5, 15}), Positions(action[0]));
  EXPECT_EQ((std::vector<int>{40, 4, 14}), Angles(action[0], kNeck));
  EXPECT_EQ((std::vector<int>{12, 12, 22}), Angles(action[0], kKnee));
  // In the second motion the same time falls between 0 and 10, so this keyframe is inserted
  // between two others.
  EXPECT_EQ((std::vector<int>{0, 2, 10}), Positions(action[1]));
  EXPECT_EQ((std::vector<int>{4, 40, 14}), Angles(action[1], kNeck));
  EXPECT_TRUE(action.Run("MTN_DELTA 0 -neck 1"));
  EXPECT_EQ((std::vector<int>{0, 2, 5, 15}), Positions(action[0]));
  // The first motion now begins at 2 with the neck at 40. The keyframe made at 0 copies that, and
  // the delta makes it 41.
  EXPECT_EQ((std::vector<int>{41, 40, 4, 14}), Angles(action[0], kNeck));
}

// MOTION NEW with joints added: the first MTN_SET or MTN_DELTA makes a keyframe at
// 0 with every joint at 0 degrees, and each later time a keyframe of its own.
TEST(MotionTimingCommands, KeyframesFromNothing) {
  // The second MTN_DELTA at 8 finds the keyframe made by the first and adds to it, which gives 10.
  // In the last row time 10 comes after 20 was made, so its keyframe has to go in between.
  const struct {
    std::vector<const char*> lines;
    std::vector<int> positions;
    std::vector<int> neck;
    std::vector<int> knee;
  } kCases[] = {
      {{"MTN_SET 0 -neck 0", "MTN_SET 16 -neck -30", "MTN_SET 32 -neck 0"}, {0, 16, 32}, {0, -30, 0}, {0, 0, 0}},
      {{"MTN_SET 16 -neck -30 -legfl_knee 20"}, {0, 16}, {0, -30}, {0, 20}},
      {{"MTN_DELTA 8 -neck 5", "MTN_DELTA 8 -neck 5"}, {0, 8}, {0, 10}, {0, 0}},
      {{"MTN_SET 20 -neck 10", "MTN_SET 10 -neck 4"}, {0, 10, 20}, {0, 4, 10}, {0, 0, 0}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.lines.back());
    Action action;
    action.Add("", {kNeck, kKnee});
    // The lines run on one action, so a line builds on the keyframes left by the one before.
    for (const char* line : c.lines) EXPECT_TRUE(action.Run(line));
    EXPECT_EQ("", action.output);
    EXPECT_EQ(c.positions, Positions(action[0]));
    EXPECT_EQ(c.neck, Angles(action[0], kNeck));
    EXPECT_EQ(c.knee, Angles(action[0], kKnee));
  }
  // Without joints there is still nothing to set.
  Action bare;
  bare.Add("", {});
  EXPECT_FALSE(bare.Run("MTN_SET 0 -neck 0"));
  EXPECT_EQ(ErrorText("Servo joint '-neck' not defined in motion"), bare.output);
  // The failed command must not leave a keyframe behind either.
  EXPECT_EQ(0, bare[0].keyframeCount);
}

// Angles too large for 32 bits in microradians are held near the ends of the range instead of
// wrapping round to the other sign.
TEST(MotionTimingCommands, HugeAnglesAndDeltasStayInRange) {
  Action action;
  AddStandard(action, {0, 10});
  EXPECT_TRUE(action.Run("MTN_SET 0 -neck 2147483648 -legfl_knee -2147483649"));
  int32_t high = action[0].GetJointValue(0, kNeck);
  int32_t low = action[0].GetJointValue(0, kKnee);
  EXPECT_GT(high, 2000000000);
  // NoJointValue means "no value" and is ignored when written, so a clamped angle has to stay
  // below it.
  EXPECT_LT(high, NoJointValue);
  EXPECT_LT(low, -2000000000);
  EXPECT_TRUE(action.Run("MTN_DELTA 0 -neck 2147483647 -legfl_knee -2147483648"));
  EXPECT_LT(action[0].GetJointValue(0, kNeck), NoJointValue);
  // Adding the largest delta to an angle already at the limit must not wrap: the high one may not
  // fall and the low one may not rise.
  EXPECT_GE(action[0].GetJointValue(0, kNeck), high);
  EXPECT_LE(action[0].GetJointValue(0, kKnee), low);
}

// -START and -STOP name the keyframes that are written; -TARGET and -RANGE name those that are
// read. With -START 10 -TARGET 0 the neck at 10 becomes the 4 it has at 0.
TEST(MotionTimingCommands, Copy) {
  const struct {
    // One source keyframe can fill a stretch: -START 10 -STOP 15 -TARGET 5 writes 14 twice. A
    // range is copied keyframe by keyframe, so 0 and 5 go to 10 and 15. Without -START writing
    // begins at 0, and without a source the keyframe at 0 is read.
    const char* line;
    std::vector<int> neck;
    std::vector<int> knee;
  } kCases[] = {
      {"MTN_COPY -START 10 -TARGET 0 -neck", {4, 14, 4, 34}, {12, 22, 32, 42}},
      {"MTN_COPY -START 10 -STOP 15 -TARGET 5 -neck", {4, 14, 14, 14}, {12, 22, 32, 42}},
      {"MTN_COPY -START 10 -RANGE 0 5 -legs", {4, 14, 24, 34}, {12, 22, 12, 22}},
      {"MTN_COPY -RANGE 2 7 -START 10 -legfl", {4, 14, 24, 34}, {12, 22, 12, 22}},
      {"MTN_COPY -TARGET 15 -neck -legfl_knee", {34, 14, 24, 34}, {42, 22, 32, 42}},
      {"MTN_COPY -FROM -TO -START 5 -neck", {4, 4, 24, 34}, {12, 22, 32, 42}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    Action action;
    AddStandard(action, {0, 5, 10, 15});
    EXPECT_TRUE(action.Run(c.line));
    EXPECT_EQ("", action.output);
    EXPECT_EQ(c.neck, Angles(action[0], kNeck));
    EXPECT_EQ(c.knee, Angles(action[0], kKnee));
    // Copying changes angles only and makes no keyframes.
    EXPECT_EQ((std::vector<int>{0, 5, 10, 15}), Positions(action[0]));
  }
}

// Conflicting options are refused whichever comes first, which is why -TARGET with -RANGE appears
// in both orders. A negative start counts as not given, so its message is the one for a missing
// time.
TEST(MotionTimingCommands, CopyErrors) {
  const struct {
    const char* line;
    // A stretch and its range must hold equally many keyframes: 5 to 10 holds two and 0 to 10
    // holds three, so that pair is refused.
    const char* message;
  } kCases[] = {
      {"MTN_COPY -START 10 -RANGE 5 0 -legs", "Invalid range parameters"},
      {"MTN_COPY -TARGET 0 -TARGET 0", "Already specified target"},
      {"MTN_COPY -RANGE 0 5 -TARGET 0", "Cannot combine -TARGET and -RANGE"},
      {"MTN_COPY -TARGET 0 -RANGE 0 5", "Cannot combine -TARGET and -RANGE"},
      {"MTN_COPY -RANGE 0 5 -RANGE 0 5", "Already specified range"},
      {"MTN_COPY -TARGET", "Expecting target time"},
      {"MTN_COPY -RANGE x", "Expecting range start time"},
      {"MTN_COPY -RANGE 0", "Expecting range stop time"},
      {"MTN_COPY -START", "Expecting copy start time"},
      {"MTN_COPY -START 1 -START 2", "Already specified copy start time"},
      {"MTN_COPY -STOP", "Expecting copy stop time"},
      {"MTN_COPY -STOP 1 -STOP 2", "Already specified copy stop time"},
      {"MTN_COPY -FROM -FROM", "Already specified from range"},
      {"MTN_COPY -TO -TO", "Already specified to range"},
      {"MTN_COPY -TARGET 0 -FROM", "Cannot combine -FROM/-TO with -RANGE/-TARGET or -START/-STOP"},
      {"MTN_COPY -STOP 3 -TO", "Cannot combine -FROM/-TO with -RANGE/-TARGET or -START/-STOP"},
      {"MTN_COPY -neck -wings", "Unknown option '-wings'"},
      {"MTN_COPY -START -1 -neck", "Missing copy start time"},
      {"MTN_COPY -START -2147483649 -neck", "Missing copy start time"},
      {"MTN_COPY -START 10 -STOP 5 -neck", "Invalid copy start/stop time"},
      {"MTN_COPY -START 10", "Must specify at least one servo joint"},
      {"MTN_COPY -START 16 -neck", "Copy start time doesn't have corresponding keyframe"},
      {"MTN_COPY -START 5 -STOP 2147483648 -neck", "Copy stop time doesn't have corresponding keyframe"},
      {"MTN_COPY -START 5 -RANGE -3 0 -neck", "Range-start doesn't have corresponding keyframe"},
      {"MTN_COPY -START 5 -STOP 10 -RANGE 5 99 -neck", "Range-stop doesn't have corresponding keyframe"},
      {"MTN_COPY -START 5 -STOP 10 -RANGE 0 10 -legs",
       "Range target & copy destination keyframe count differ"},
      {"MTN_COPY -START 5 -TARGET 20 -neck", "Target time does not have corresponding keyframe"},
      {"MTN_COPY -START 5 -TARGET 0 -mouth", "No matching servo joint defined in motion"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    Action action;
    AddStandard(action, {0, 5, 10, 15});
    EXPECT_FALSE(action.Run(c.line));
    EXPECT_EQ(ErrorText(c.message), action.output);
    EXPECT_EQ((std::vector<int>{4, 14, 24, 34}), Angles(action[0], kNeck));
  }
}

// The second motion ends at 5 and has nothing at 10. The first could be changed, yet must not be:
// the checks cover the whole action before a value is written, so a failure leaves no half-done
// copy.
TEST(MotionTimingCommands, CopyChecksEveryMotionBeforeChangingAny) {
  Action action;
  AddStandard(action, {0, 5, 10, 15});
  AddStandard(action, {0, 5});
  EXPECT_FALSE(action.Run("MTN_COPY -START 10 -TARGET 0 -neck"));
  EXPECT_EQ(ErrorText("Copy start time doesn't have corresponding keyframe"), action.output);
  EXPECT_EQ((std::vector<int>{4, 14, 24, 34}), Angles(action[0], kNeck));
}

// The angles inside the stretch are put on a straight line between its two ends. From 0 to 40 over
// 20 frames, the keyframe at 5 gets 10 and the one at 12 gets 24.
TEST(MotionTimingCommands, Smooth) {
  const struct {
    const char* line;
    std::vector<int> positions;
    // From 5 to 20 the knee goes from 30 to 40, so at 12 it has 30 + 10 x 7 / 15 = 34.67, which
    // reads as 34. A stop after the last keyframe changes nothing but still succeeds.
    std::vector<int> knee;
  } kCases[] = {
      {"MTN_SMOOTH -legfl_knee", {0, 5, 12, 20}, {0, 10, 24, 40}},
      {"MTN_INTERPOLATE", {0, 5, 12, 20}, {0, 10, 24, 40}},
      {"MTN_SMOOTH -START 5 -STOP 20 -legfl", {0, 5, 12, 20}, {0, 30, 34, 40}},
      {"MTN_SMOOTH -STOP 21 -legfl_knee", {0, 5, 12, 20}, {0, 30, -30, 40}},
      {"MTN_SMOOTH -STOP 2147483647 -START -2147483648", {0, 5, 12, 20}, {0, 30, -30, 40}},
      {"MTN_SMOOTH -neck", {0, 5, 12, 20}, {0, 30, -30, 40}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    Action action;
    MotionData& motion = action.Add("a_x#y_z", {kNeck, kKnee});
    const int kKneeAngles[] = {0, 30, -30, 40};
    // The neck stays at 0 throughout, so the row that smooths only the neck shows that the knee is
    // left alone.
    SetKeyframes(motion, {0, 5, 12, 20}, [&](int32_t k, int id) { return id == kKnee ? kKneeAngles[k] : 0; });
    EXPECT_TRUE(action.Run(c.line));
    EXPECT_EQ("", action.output);
    EXPECT_EQ(c.positions, Positions(motion));
    EXPECT_EQ(c.knee, Angles(motion, kKnee));
  }
}

TEST(MotionTimingCommands, SmoothFromBeforeTheFirstKeyframeStartsAtIt) {
  Action action;
  MotionData& motion = action.Add("a_x#y_z", {kKnee});
  const int kKneeAngles[] = {0, 30, 40};
  SetKeyframes(motion, {10, 15, 20}, [&](int32_t k, int) { return kKneeAngles[k]; });
  EXPECT_TRUE(action.Run("MTN_SMOOTH"));
  // The line runs from 0 at frame 10 to 40 at frame 20, which puts the middle keyframe at 20.
  EXPECT_EQ((std::vector<int>{0, 20, 40}), Angles(motion, kKnee));
}

// The stretch ends at the action's end, so a shorter motion keeps its values.
TEST(MotionTimingCommands, SmoothLeavesMotionsEndingBeforeTheStop) {
  Action action;
  MotionData& longer = action.Add("a_x#y_z", {kKnee});
  const int kLonger[] = {0, 30, -30, 40};
  SetKeyframes(longer, {0, 5, 12, 20}, [&](int32_t k, int) { return kLonger[k]; });
  MotionData& shorter = action.Add("a_x#y_z", {kKnee});
  const int kShorter[] = {0, 30, 40};
  SetKeyframes(shorter, {0, 5, 10}, [&](int32_t k, int) { return kShorter[k]; });
  EXPECT_TRUE(action.Run("MTN_SMOOTH -legfl_knee"));
  EXPECT_EQ((std::vector<int>{0, 10, 24, 40}), Angles(longer, kKnee));
  // This motion ends at 10, before the stop at 20. Smoothed over its own length its middle value
  // would have become 20.
  EXPECT_EQ((std::vector<int>{0, 30, 40}), Angles(shorter, kKnee));
}

// Unlike smoothing, mirroring holds the stretch to each motion's own keyframes:
// a shorter motion is mirrored up to its end, and one starting later from its start.
TEST(MotionTimingCommands, MirrorCoversShorterAndLaterMotions) {
  Action action;
  MotionData& longer = action.Add("a_x#y_z", {10, 16});
  SetKeyframes(longer, {0, 10, 20}, Marked);
  MotionData& shorter = action.Add("a_x#y_z", {10, 16});
  SetKeyframes(shorter, {0, 6}, Marked);
  MotionData& later = action.Add("a_x#y_z", {10, 16});
  SetKeyframes(later, {4, 12}, Marked);
  EXPECT_TRUE(action.Run("MTN_MIRROR -front"));
  // Joints 10 and 16 trade angles: 10, 20, 30 becomes 16, 26, 36.
  EXPECT_EQ((std::vector<int>{16, 26, 36}), Angles(longer, 10));
  EXPECT_EQ((std::vector<int>{16, 26}), Angles(shorter, 10));
  EXPECT_EQ((std::vector<int>{10, 20}), Angles(shorter, 16));
  EXPECT_EQ((std::vector<int>{16, 26}), Angles(later, 10));
  // The stretch begins at the motion's own first keyframe, so no keyframe is added at 0.
  EXPECT_EQ((std::vector<int>{4, 12}), Positions(later));
}

// Left and right partners swap their angles, while head pan, head roll and the horizontal tail
// change sign. A joint whose partner is missing, like joint 8 in the first motion, keeps its
// angles.
TEST(MotionTimingCommands, Mirror) {
  // The second motion holds head roll and both ears.
  const struct {
    const char* line;
    // Shared by both motions: a start at 5 makes a keyframe there in the second one too, although
    // -front touches none of its joints. A start or stop outside the keyframes makes none.
    std::vector<int> positions;
    // With -START 5 -front, joint 10 keeps its 10 at time 0. At 5 it gets 21, halfway between
    // joint 16's 16 and 26.
    std::vector<int> pan, left, right, tail, ear;
    // earLeft is read from joint 8 and earRight from joint 9 of the second motion.
    std::vector<int> roll, earLeft, earRight;
  } kCases[] = {
      {"MTN_MIRROR", {0, 10}, {-5, -15}, {16, 26}, {10, 20}, {-22, -32}, {8, 18}, {-6, -16}, {9, 19}, {8, 18}},
      {"MTN_MIRROR -head", {0, 10}, {-5, -15}, {10, 20}, {16, 26}, {22, 32}, {8, 18}, {-6, -16}, {9, 19}, {8, 18}},
      {"MTN_MIRROR -legs -tail", {0, 10}, {5, 15}, {16, 26}, {10, 20}, {-22, -32}, {8, 18}, {6, 16}, {8, 18},
       {9, 19}},
      // The keyframe made at 5 holds the interpolated values before the swap.
      {"MTN_MIRROR -START 5 -front", {0, 5, 10}, {5, 10, 15}, {10, 21, 26}, {16, 15, 20}, {22, 27, 32},
       {8, 13, 18}, {6, 11, 16}, {8, 13, 18}, {9, 14, 19}},
      {"MTN_MIRROR -START 5 -head", {0, 5, 10}, {5, -10, -15}, {10, 15, 20}, {16, 21, 26}, {22, 27, 32},
       {8, 13, 18}, {6, -11, -16}, {8, 14, 19}, {9, 13, 18}},
      {"MTN_MIRROR -STOP 2147483647 -START -9 -front", {0, 10}, {5, 15}, {16, 26}, {10, 20}, {22, 32},
       {8, 18}, {6, 16}, {8, 18}, {9, 19}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    Action action;
    MotionData& motion = action.Add("a_x#y_z", {5, 8, 10, 16, 22});
    SetKeyframes(motion, {0, 10}, Marked);
    MotionData& head = action.Add("a_x#y_z", {6, 8, 9});
    SetKeyframes(head, {0, 10}, Marked);
    EXPECT_TRUE(action.Run(c.line));
    EXPECT_EQ("", action.output);
    EXPECT_EQ(c.positions, Positions(motion));
    EXPECT_EQ(c.pan, Angles(motion, 5));
    EXPECT_EQ(c.left, Angles(motion, 10));
    EXPECT_EQ(c.right, Angles(motion, 16));
    EXPECT_EQ(c.tail, Angles(motion, 22));
    EXPECT_EQ(c.ear, Angles(motion, 8));  // its partner is missing
    EXPECT_EQ(c.positions, Positions(head));
    EXPECT_EQ(c.roll, Angles(head, 6));
    EXPECT_EQ(c.earLeft, Angles(head, 8));
    EXPECT_EQ(c.earRight, Angles(head, 9));
  }
}

// It is an error only when no motion has a matching joint. In the test above one motion with a
// tail was enough for the line to succeed.
TEST(MotionTimingCommands, MirrorWithoutTheGroupsJoints) {
  Action action;
  MotionData& motion = action.Add("a_x#y_z", {5, 10, 16});
  SetKeyframes(motion, {0, 10}, Marked);
  EXPECT_FALSE(action.Run("MTN_MIRROR -tail"));
  EXPECT_EQ(ErrorText("No matching servo joint defined in motion"), action.output);
}

// Keyframes after the reflection time are dropped, and those before it are repeated in reverse.
// Without a number the last keyframe is the turning point.
TEST(MotionTimingCommands, Reflect) {
  const struct {
    const char* line;
    // With a keyframe at the time T itself, position p comes back at 2 x T - p: for 20, 10 returns
    // at 30. Without one it comes back a frame later, at 2 x T + 1 - p: for 15, 10 returns at 21
    // and 0 at 31.
    std::vector<int> positions;
    std::vector<int> neck;
  } kCases[] = {
      {"MTN_REFLECT", {0, 10, 20, 30, 40}, {4, 14, 24, 14, 4}},
      {"MTN_REFLECT 20", {0, 10, 20, 30, 40}, {4, 14, 24, 14, 4}},
      {"MTN_REFLECT 15", {0, 10, 21, 31}, {4, 14, 14, 4}},
      {"MTN_REFLECT -TIME 15", {0, 10, 21, 31}, {4, 14, 14, 4}},
      {"MTN_REFLECT 1", {0, 3}, {4, 4}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    Action action;
    AddStandard(action, {0, 10, 20});
    EXPECT_TRUE(action.Run(c.line));
    EXPECT_EQ("", action.output);
    EXPECT_EQ(c.positions, Positions(action[0]));
    EXPECT_EQ(c.neck, Angles(action[0], kNeck));
  }
}

// One reflection time serves the whole action. The second motion has no keyframe at 20, so 6
// returns at 41 - 6 = 35 and 0 at 41.
TEST(MotionTimingCommands, ReflectAcrossMotionsOfDifferentLengths) {
  Action action;
  AddStandard(action, {0, 10, 20});
  AddStandard(action, {0, 6});
  AddStandard(action, {25, 30});  // starts after the reflection point
  EXPECT_TRUE(action.Run("MTN_REFLECT 20"));
  EXPECT_EQ((std::vector<int>{0, 10, 20, 30, 40}), Positions(action[0]));
  // The shorter motion holds its last pose up to the reflection point.
  EXPECT_EQ((std::vector<int>{0, 6, 35, 41}), Positions(action[1]));
  // Nothing of this motion lies before the reflection time, so it is left as it is.
  EXPECT_EQ((std::vector<int>{25, 30}), Positions(action[2]));
}

// The factor is a percentage of the positions, with 50 and 200 both allowed and 100 when left out.
// Fractions are cut off: 3 at 150 percent is 4.5 and becomes 4.
TEST(MotionTimingCommands, Scale) {
  const struct {
    const char* line;
    std::vector<int> before;
    // At 75 percent, 1 and 2 would shrink to 0.75 and 1.5 and land on frames already taken. The
    // keyframes stay at least one frame apart, so the motion keeps its positions.
    std::vector<int> after;
  } kCases[] = {
      {"MTN_SCALE 50", {0, 10, 20}, {0, 5, 10}},
      {"MTN_SCALE 200", {0, 10, 20}, {0, 20, 40}},
      {"MTN_SCALE 50.0", {0, 10, 20}, {0, 5, 10}},
      {"MTN_SCALE 200.0", {0, 10, 20}, {0, 20, 40}},
      {"MTN_SCALE 100", {5, 15, 25}, {5, 15, 25}},
      {"MTN_SCALE", {5, 15, 25}, {5, 15, 25}},
      {"MTN_SCALE 75", {0, 1, 2}, {0, 1, 2}},
      {"MTN_SCALE 150", {3, 10}, {4, 15}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    Action action;
    AddStandard(action, c.before);
    EXPECT_TRUE(action.Run(c.line));
    EXPECT_EQ("", action.output);
    EXPECT_EQ(c.after, Positions(action[0]));
  }
}

// Positions must stay within 2147483647. Scaling would give 3000000000, inserting 2200000000 and
// reflecting 4000000000, so the three are refused.
TEST(MotionTimingCommands, LongMotionsAreNotStretchedPastTheLastFrame) {
  Action action;
  AddStandard(action, {0, 2000000000});
  EXPECT_FALSE(action.Run("MTN_SCALE 150"));
  EXPECT_EQ(ErrorText("Invalid scale factor - Scaled motion is too long"), action.output);
  EXPECT_FALSE(action.Run("MTN_INSERT 5 200000000"));
  EXPECT_EQ(ErrorText("Invalid frame count"), action.output);
  EXPECT_FALSE(action.Run("MTN_REFLECT 2000000000"));
  EXPECT_EQ(ErrorText("Invalid motion reflection time."), action.output);
  // The refused commands left the motion alone, which the scaling below depends on.
  EXPECT_EQ((std::vector<int>{0, 2000000000}), Positions(action[0]));
  EXPECT_TRUE(action.Run("MTN_SCALE 50"));
  EXPECT_EQ((std::vector<int>{0, 1000000000}), Positions(action[0]));
}

// Motions that start late, hold no keyframes (MOTION NEW) or no joints at all,
// under every command with extreme arguments: each line ends in a result, and the
// sanitizer build sees no access outside a motion.
TEST(MotionTimingCommands, ExtremeArgumentsOnOddMotions) {
  const char* kLines[] = {
      "MTN_INSERT 0 2147483647", "MTN_INSERT 2147483647 1", "MTN_DELETE 0 2147483647",
      "MTN_DELETE 3 1", "MTN_SET 0 -all 2147483647", "MTN_SET 2147483647 -legs -2147483648",
      "MTN_DELTA 4 -all -2147483648", "MTN_DELTA 5 -neck 2147483647 -neck 2147483647",
      "MTN_COPY -START 0 -TARGET 2147483647 -all", "MTN_COPY -START 5 -STOP 2147483647 -RANGE 0 2147483647 -legs",
      "MTN_COPY -START 15 -RANGE -2147483648 2147483647 -all", "MTN_SMOOTH -START -2147483648 -STOP 2147483647",
      "MTN_SMOOTH -START 2147483647 -STOP -2147483648", "MTN_SMOOTH -START 3 -STOP 12",
      "MTN_MIRROR -START 2147483647 -STOP -2147483648", "MTN_MIRROR -START -2147483648 -STOP 2147483647",
      "MTN_MIRROR -START 16 -STOP 40", "MTN_REFLECT", "MTN_REFLECT 1", "MTN_REFLECT -TIME 2147483647",
      "MTN_SCALE 50", "MTN_SCALE 200", "MTN_SCALE 99999999999999999999",
      "MTN_SERVOADD -all", "MTN_SERVODEL -all", "MTN_SERVOTYPE -legs -tail -ears",
      "MTN_RENAME -REVERSE", "MTN_DUMP",
  };
  // A new action per line, so one extreme command does not prepare the ground for the next.
  for (const char* line : kLines) {
    SCOPED_TRACE(line);
    Action action;
    AddStandard(action, {5, 15});
    // A motion with neither joints nor keyframes; the next one has joints but no keyframes.
    action.Add("a_new#new_x", {});
    action.Add("a_bare#bare_x", {kNeck, kKnee});
    // The result is not checked, as some lines succeed and others fail. What counts is the state
    // the motions are left in.
    action.Run(line);
    // Reads the count after the run, since MTN_SERVOTYPE can add and remove motions.
    for (int32_t i = 0; i < action.motions.count; ++i) {
      std::vector<int> positions = Positions(action[i]);
      // Positions must rise strictly, so two keyframes on one frame or a position that wrapped
      // round would show here. Together with the check on the first one below, this keeps them all
      // at 0 or above.
      for (size_t k = 1; k < positions.size(); ++k) EXPECT_LT(positions[k - 1], positions[k]);
      if (!positions.empty()) {
        EXPECT_GE(positions[0], 0);
      }
    }
  }
}
