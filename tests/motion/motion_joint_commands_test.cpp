// The joint-list, servo-group, renaming and printing commands, run as script lines.
#include "motion/motion_joint_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/build_options.h"
#include "tests/motion/motion_command_test_support.h"

using motion_test::Action;
using motion_test::Angles;
using motion_test::ErrorText;
using motion_test::JointIds;
using motion_test::Positions;
using motion_test::SetKeyframes;

namespace {

// The joints of a full 210 motion, with 9 ahead of 8. The expected lists below ascend instead, so
// these ids serve as input only.
const std::vector<int> kAll210 = {4, 5, 6, 7, 9, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
const std::vector<int> kLegIds = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};

// The angle shows where a value came from: joint 15 holds 15 in keyframe 0 and 25 in keyframe 1.
// Joints within one keyframe never share an angle.
int Marked(int32_t k, int id) { return int(k) * 10 + id; }

// Clears options left by an earlier test before setting the model, with number and name in step.
void TargetModel(int32_t model) {
  ResetBuildOptions();
  BuildOptions.platformNumber = model;
  BuildOptions.platformName = std::to_string(model);
}

// Names in the order the action holds its motions, so comparing them also checks how a command
// ordered or removed motions.
std::vector<std::string> Names(Action& action) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < action.motions.count; ++i) names.push_back(action[i].motionName);
  return names;
}

}  // namespace

// Options name joint groups. A group adds only those joints that the model has: -mouth adds joint
// 7 for a 210 and nothing for a 310, which is still a success. Deleting a group the motion lacks
// and giving no group at all are successes without effect as well.
TEST(MotionJointCommands, ServoAddAndDelete) {
  const struct {
    int32_t model;
    const char* line;
    std::vector<int> ids;
  } kCases[] = {
      {210, "MTN_SERVOADD -mouth", {4, 5, 6, 7, 10}},
      {310, "MTN_SERVOADD -mouth", {4, 5, 6, 10}},
      {210, "MTN_SERVOADD -ears -tail_vert", {4, 5, 6, 8, 9, 10, 23}},
      {210, "MTN_SERVOADD", {4, 5, 6, 10}},
      {210, "MTN_SERVODEL -head_axis", {10}},
      {210, "MTN_SERVODELETE -legs -mouth", {4, 5, 6}},
      {210, "MTN_SERVODEL -tail", {4, 5, 6, 10}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    TargetModel(c.model);
    Action action;
    SetKeyframes(action.Add("a_x#y_z", {4, 5, 6, 10}), {0, 10}, Marked);
    EXPECT_TRUE(action.Run(c.line));
    EXPECT_EQ("", action.output);
    EXPECT_EQ(c.ids, JointIds(action[0]));
    // One of the rows deletes the legs, so joint 10 may be gone. Where it remains, its angles must
    // not have moved to another joint.
    if (action[0].HasJoint(10)) {
      EXPECT_EQ((std::vector<int>{10, 20}), Angles(action[0], 10));
    }
    // An added joint stands at 0 degrees in the existing keyframes.
    if (action[0].HasJoint(7)) {
      EXPECT_EQ((std::vector<int>{0, 0}), Angles(action[0], 7));
    }
  }
  // The joints come from the table of the model the script is read for: a 210
  // script's tail in a 310 build, no mouth for a 220 script in a 210 build.
  const struct {
    int32_t target;
    // Passed to Run as the model the script was written for. With 0 the target's own table is
    // used: the 310 has no tail, so nothing is added.
    int32_t readFor;
    const char* line;
    std::vector<int> ids;
  } kReadFor[] = {
      {310, 210, "MTN_SERVOADD -tail", {4, 5, 6, 10, 22, 23}},
      {310, 0, "MTN_SERVOADD -tail", {4, 5, 6, 10}},
      {210, 220, "MTN_SERVOADD -mouth", {4, 5, 6, 10}},
      {210, 210, "MTN_SERVOADD -mouth", {4, 5, 6, 7, 10}},
  };
  for (const auto& c : kReadFor) {
    SCOPED_TRACE(std::to_string(c.readFor) + " " + c.line);
    TargetModel(c.target);
    Action read;
    SetKeyframes(read.Add("a_x#y_z", {4, 5, 6, 10}), {0, 10}, Marked);
    EXPECT_TRUE(read.Run(c.line, c.readFor)) << read.output;
    EXPECT_EQ(c.ids, JointIds(read[0]));
  }
  // MTN_SERVOTYPE adds a missing group's joints from the same table.
  TargetModel(310);
  Action grouped;
  SetKeyframes(grouped.Add("h_x#y_z", {4, 5, 6}), {0, 10}, Marked);
  EXPECT_TRUE(grouped.Run("MTN_SERVOTYPE -head_axis -tail", 210)) << grouped.output;
  // Joints 4 to 6 already form the head group, so only the tail is made, as a second motion.
  ASSERT_EQ(2, grouped.motions.count);
  EXPECT_EQ((std::vector<int>{22, 23}), JointIds(grouped[1]));
  TargetModel(210);
  Action action;
  action.Add("a_x#y_z", {4});
  // The good option comes before the bad one. The motion must still have its single joint
  // afterwards, so the options are checked in full before a joint is added.
  EXPECT_FALSE(action.Run("MTN_SERVOADD -legs -wings"));
  EXPECT_EQ(ErrorText("Unknown option '-wings'"), action.output);
  EXPECT_EQ((std::vector<int>{4}), JointIds(action[0]));
}

// A motion of all joints is divided into one motion per group asked for. Joints outside those
// groups, here the mouth, ears and tail, are lost. The new motions get the letter of their group
// as prefix and the matching chunk type, and they keep keyframe times and angles.
TEST(MotionJointCommands, ServoTypeSplitsOneMotionByGroup) {
  TargetModel(210);
  Action action;
  MotionData& motion = action.Add("a_stand#stand_wag", kAll210);
  SetKeyframes(motion, {0, 10}, Marked);
  motion.chunkType = 0x1010;
  EXPECT_TRUE(action.Run("MTN_SERVOTYPE -legs -head_axis"));
  EXPECT_EQ("", action.output);
  ASSERT_EQ(2, action.motions.count);
  // The head comes first although -legs was written first: the order of the options does not set
  // the order of the motions.
  EXPECT_EQ((std::vector<std::string>{"h_stand#stand_wag", "l_stand#stand_wag"}), Names(action));
  EXPECT_EQ((std::vector<int>{4, 5, 6}), JointIds(action[0]));
  EXPECT_EQ(0x1030, action[0].chunkType);
  EXPECT_EQ(kLegIds, JointIds(action[1]));
  EXPECT_EQ(0x1040, action[1].chunkType);
  EXPECT_EQ((std::vector<int>{15, 25}), Angles(action[1], 15));
  EXPECT_EQ((std::vector<int>{0, 10}), Positions(action[1]));
}

// Three groups written out of order come back as mouth, legs and ears, by ascending chunk type:
// 0x1020, 0x1040, 0x1060.
TEST(MotionJointCommands, ServoTypeSplitHandsOutTheLowestGroupFirst) {
  TargetModel(210);
  Action action;
  SetKeyframes(action.Add("a_stand#stand_wag", kAll210), {0, 10}, Marked);
  EXPECT_TRUE(action.Run("MTN_SERVOTYPE -ears -mouth -legs"));
  EXPECT_EQ("", action.output);
  ASSERT_EQ(3, action.motions.count);
  EXPECT_EQ((std::vector<std::string>{"m_stand#stand_wag", "l_stand#stand_wag", "e_stand#stand_wag"}),
            Names(action));
  const struct {
    int32_t chunkType;
    std::vector<int> ids;
  } kExpected[] = {{0x1020, {7}}, {0x1040, kLegIds}, {0x1060, {8, 9}}};
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(kExpected[i].chunkType, action[i].chunkType);
    EXPECT_EQ(kExpected[i].ids, JointIds(action[i]));
    EXPECT_EQ((std::vector<int>{0, 10}), Positions(action[i]));
  }
  // Joint 9 stands before joint 8 in the source, so this catches angles copied by place instead of
  // by id: swapped ears would give 8 and 18.
  EXPECT_EQ((std::vector<int>{9, 19}), Angles(action[2], 9));
}

// With motions already divided by group, those of groups not asked for are removed, those asked
// for stay, and missing ones are added. Asking for -legs and -tail with h and l present removes h,
// keeps l and adds t.
TEST(MotionJointCommands, ServoTypeRegroups) {
  const struct {
    const char* line;
    std::vector<const char*> before;
    std::vector<std::string> after;
    std::string output;
  } kCases[] = {
      {"MTN_SERVOTYPE -all", {"a_stand#stand_wag"}, {"a_stand#stand_wag"}, ""},
      {"MTN_SERVOTYPE -legs", {"m_a#b_c", "h_a#b_c", "l_a#b_c"}, {"l_a#b_c"}, ""},
      {"MTN_SERVOTYPE -legs -tail", {"h_a#b_c", "l_a#b_c"}, {"l_a#b_c", "t_a#b_c"}, ""},
      {"MTN_SERVOTYPE -head_axis -legs", {"h_a#b_c", "l_a#b_c"}, {"h_a#b_c", "l_a#b_c"}, ""},
      // The motion of all joints stays and still counts its groups.
      {"MTN_SERVOTYPE -legs",
       {"a_a#b_c", "h_a#b_c"},
       {"a_a#b_c"},
       ErrorText("MTN_SERVOTYPE internal error.  Servo group mismatch.")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    TargetModel(210);
    Action action;
    // The motions of a row hold the same joints and differ only by name, so the expected result
    // can depend on the group the name stands for but not on the joints held.
    for (const char* name : c.before) SetKeyframes(action.Add(name, {4, 5, 10, 11}), {0, 10}, Marked);
    // The row with the mismatch returns true as well; the problem shows only in the output.
    EXPECT_TRUE(action.Run(c.line));
    EXPECT_EQ(c.output, action.output);
    EXPECT_EQ(c.after, Names(action));
  }
}

// The head motion is not asked for and goes away, while the missing tail motion is made. The new
// motion takes over the name after the prefix and the keyframe times, and its joints stand at 0
// degrees because there are no tail angles to copy.
TEST(MotionJointCommands, ServoTypeAddsAMissingGroupFromTheFirstMotion) {
  TargetModel(210);
  Action action;
  SetKeyframes(action.Add("h_a#b_c", {4, 5, 6}), {0, 10}, Marked);
  SetKeyframes(action.Add("l_a#b_c", kLegIds), {0, 10}, Marked);
  EXPECT_TRUE(action.Run("MTN_SERVOTYPE -legs -tail"));
  ASSERT_EQ(2, action.motions.count);
  MotionData& tail = action[1];
  EXPECT_EQ("t_a#b_c", tail.motionName);
  EXPECT_EQ(0x1050, tail.chunkType);
  EXPECT_EQ((std::vector<int>{22, 23}), JointIds(tail));
  EXPECT_EQ((std::vector<int>{0, 0}), Angles(tail, 22));
  EXPECT_EQ((std::vector<int>{0, 10}), Positions(tail));
}

// A group may be given once, and -all already includes the legs. On an error no motion is divided,
// even when a valid group came before the bad word.
TEST(MotionJointCommands, ServoTypeErrors) {
  const struct {
    const char* line;
    std::string output;
  } kCases[] = {
      {"MTN_SERVOTYPE -mouth -mouth", ErrorText("Motion servo group '-mouth' already defined")},
      {"MTN_SERVOTYPE -all -legs", ErrorText("Motion servo group '-legs' already defined")},
      {"MTN_SERVOTYPE", ErrorText("MTN_SERVOTYPE expecting motion servo group")},
      {"MTN_SERVOTYPE -legs -neck", ErrorText("Unknown option '-neck'")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    TargetModel(210);
    Action action;
    action.Add("a_stand#stand_wag", kAll210);
    EXPECT_FALSE(action.Run(c.line));
    EXPECT_EQ(c.output, action.output);
    EXPECT_EQ(1, action.motions.count);
    EXPECT_EQ(kAll210.size(), JointIds(action[0]).size());
  }
}

// The options edit single parts of prefix_start#stop_rest: -REVERSE swaps start and stop, -START
// and -STOP replace one of them, and -NAME replaces the rest. -FULL replaces the whole name, so it
// also works on a name without these parts, such as "stand".
TEST(MotionJointCommands, Rename) {
  const struct {
    // Order matters for -REVERSE. Before -START it is accepted: a_sit#stand becomes a_stand#sit,
    // and the new start then makes it a_sit#sit. After -START it is an error. An unknown option
    // such as -ignored is passed over here, while the servo commands reject one.
    const char* line;
    const char* before;
    // What Run returns. An unknown start posture only prints a message, and the renaming still
    // succeeds.
    bool result;
    const char* after;
    std::string output;
  } kCases[] = {
      {"MTN_RENAME -REVERSE", "a_sit#stand_wag", true, "a_stand#sit_wag", ""},
      {"MTN_RENAME -START sleep", "a_sit#stand_wag", true, "a_sleep#stand_wag", ""},
      {"MTN_RENAME -STOP sit", "a_sit#stand_wag", true, "a_sit#sit_wag", ""},
      {"MTN_RENAME -NAME hop", "a_sit#stand_wag", true, "a_sit#stand_hop", ""},
      {"MTN_RENAME -name Hop2 -ignored", "a_sit#stand_wag", true, "a_sit#stand_Hop2", ""},
      {"MTN_RENAME -FULL \"l_any#any_walk\"", "a_sit#stand_wag", true, "l_any#any_walk", ""},
      {"MTN_RENAME -FULL \"l_any#any_walk\"", "stand", true, "l_any#any_walk", ""},
      // Outside quotes '#' starts a comment.
      {"MTN_RENAME -FULL l_any#any_walk", "a_sit#stand_wag", true, "l_any", ""},
      {"MTN_RENAME -REVERSE -START sit", "a_sit#stand_wag", true, "a_sit#sit_wag", ""},
      {"MTN_RENAME", "a_sit#stand_wag", true, "a_sit#stand_wag", ""},
      {"MTN_RENAME -NAME hop", "a_zzz#stand_wag", true, "a_zzz#stand_hop",
       "Unknown motion start position 'zzz'\n"},
      {"MTN_RENAME -NAME hop", "a_sit#stand", false, "a_sit#stand",
       ErrorText("Motion name 'a_sit#stand' is uneditable (use '-full' instead)")},
      {"MTN_RENAME -START sit -REVERSE", "a_sit#stand_wag", false, "a_sit#stand_wag",
       ErrorText("Cannot specify both reverse & start/stop position")},
      {"MTN_RENAME -NAME hop-2", "a_sit#stand_wag", false, "a_sit#stand_wag",
       ErrorText("Must use only alphanumeric characters (A-Z, 0-9) in action names")},
      {"MTN_RENAME -FULL \"a b\"", "a_sit#stand_wag", false, "a_sit#stand_wag",
       ErrorText("Must use only alphanumeric characters (A-Z, 0-9) in action names")},
      {"MTN_RENAME -START a -START b", "a_sit#stand_wag", false, "a_sit#stand_wag",
       ErrorText("Already specified start position")},
      {"MTN_RENAME -STOP a -STOP b", "a_sit#stand_wag", false, "a_sit#stand_wag",
       ErrorText("Already specified stop position")},
      {"MTN_RENAME -NAME a -NAME b", "a_sit#stand_wag", false, "a_sit#stand_wag",
       ErrorText("Already specified new name")},
      {"MTN_RENAME -NAME a -FULL b", "a_sit#stand_wag", false, "a_sit#stand_wag",
       ErrorText("Already specified new name")},
      {"MTN_RENAME -STOP a -FULL b", "a_sit#stand_wag", false, "a_sit#stand_wag",
       ErrorText("Cannot specify both full name & start/stop/reverse position")},
      {"MTN_RENAME -REVERSE -FULL b", "a_sit#stand_wag", false, "a_sit#stand_wag",
       ErrorText("Cannot specify both full name & start/stop/reverse position")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    TargetModel(210);
    Action action;
    MotionData& motion = action.Add(c.before, {4});
    // Some rows change the prefix from a to l. The chunk type must stay as set here, since
    // renaming does not move a motion to another group.
    motion.chunkType = 0x1010;
    EXPECT_EQ(c.result, action.Run(c.line));
    EXPECT_EQ(c.output, action.output);
    // The reference taken before the run is still good because the motion is renamed in place.
    EXPECT_EQ(c.after, motion.motionName);
    EXPECT_EQ(0x1010, motion.chunkType);
  }
}

// The motions are renamed one after another without a check beforehand. The first keeps its new
// name when the second, which has no parts to swap, ends the command. The third is never reached.
TEST(MotionJointCommands, RenameStopsAtTheFirstUneditableMotion) {
  TargetModel(210);
  Action action;
  action.Add("a_sit#stand_wag", {4});
  action.Add("stand", {4});
  action.Add("h_sit#sit_nod", {4});
  EXPECT_FALSE(action.Run("MTN_RENAME -REVERSE"));
  EXPECT_EQ((std::vector<std::string>{"a_stand#sit_wag", "stand", "h_sit#sit_nod"}), Names(action));
}

// Prints the motions of the action one after another, each with its own legend and columns. The
// rest of the command line is ignored.
TEST(MotionJointCommands, DumpLayout) {
  TargetModel(210);
  Action action;
  MotionData& motion = action.Add("a_x#y_z", {4, 10});
  const int kAngles[2][2] = {{1, 2}, {-3, 40}};
  // Picks the column by id, so joint 4 reads 1 and -3 while joint 10 reads 2 and 40.
  SetKeyframes(motion, {0, 10}, [&](int32_t k, int id) { return kAngles[k][id == 4 ? 0 : 1]; });
  SetKeyframes(action.Add("e_x#y_z", {8, 9}), {3}, Marked);
  EXPECT_TRUE(action.Run("MTN_DUMP words are not read"));
  EXPECT_EQ(
      "\nmotion_name=\"a_x#y_z\"\n"
      "  4 : Head Tilt/Pitch\n"
      " 10 : Front Left Leg Vertical\n"
      "\n"
      "time    4  10 \n"
      "----- --------\n"
      "   0:   1   2 \n"
      "  10:  -3  40 \n"
      "\nmotion_name=\"e_x#y_z\"\n"
      "  8 : Right Ear\n"
      "  9 : Left Ear\n"
      "\n"
      "time    8   9 \n"
      "----- --------\n"
      "   3:   8   9 \n",
      action.output);
}

// Keywords match regardless of case, and '-' may stand for '_'. Several spellings lead to one
// command: MTN_ADJUST gives MtnDelta, and MTN_INTERPOLATE gives MtnSmooth.
TEST(MotionJointCommands, KeywordTable) {
  const struct {
    const char* keyword;
    MotionCommand command;
  } kCases[] = {
      {"MTN_INSERT", MtnInsert},     {"mtn-ins", MtnInsert},           {"MTN_DEL", MtnDelete},
      {"MTN_SET", MtnSet},           {"MTN_ADJUST", MtnDelta},         {"MTN_COPY", MtnCopy},
      {"Mtn-Interp", MtnSmooth},     {"MTN_INTERPOLATE", MtnSmooth},   {"MTN_MIRROR", MtnMirror},
      {"MTN_REFLECT", MtnReflect},   {"MTN_SCALE", MtnScale},          {"MTN_RENAME", MtnRename},
      {"MTN_SERVOADD", MtnServoAdd}, {"MTN_SERVODELETE", MtnServoDelete},
      {"MTN_SERVOTYPE", MtnServoType}, {"MTN_DUMP", MtnDump},          {"MTN_REPEAT", nullptr},
      {"MTNREPEAT", nullptr},        {"LED_SET", nullptr},             {"MOTION", nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.keyword);
    // A keyword that is not in this table gives null, even if it starts with MTN_ as MTN_REPEAT
    // does, so a caller has to test the result before calling it.
    EXPECT_EQ(c.command, FindMotionCommand(c.keyword));
  }
}
