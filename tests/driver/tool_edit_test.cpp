// `vortanex-tool edit` seen from outside: statements from -e and -f, the files it
// writes, its error reports and exit codes.
#include "driver/tool_edit.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "motion/motion_data.h"
#include "support/build_options.h"
#include "tests/support/led_builder.h"
#include "tests/support/motion_builder.h"
#include "tests/support/program_runs.h"
#include "tests/support/test_helpers.h"

using testing_support::HostFileExists;
using testing_support::TempDir;

namespace {

// Runs the edit command on small motion and LED files in a temporary folder and checks what a
// caller sees: printed text, exit code and files left behind. The fixture writes in.mtn from
// StandardMotion before a test body starts. A test then builds a command line, usually through
// RunEdit, and reads the result back by loading it into MotionData, by running dump on it, or by
// comparing file bytes. Where a run fails, exit code 1 is expected, and a failing run given a good
// command line must leave no OUT file.
constexpr int32_t kDegree = 17453;

// An ERS-210 motion of all joints with keyframes at 0, 10 and 20; the neck holds
// 1, 11 and 21 degrees, every other joint 0.
std::vector<uint8_t> StandardMotion() {
  testing_support::OmtnImage image;
  image.name = "a_stand#stand_wag";
  std::vector<int32_t> ids = {4, 5, 6, 7, 9, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
  image.joints = testing_support::JointNamesFor(210, ids);
  for (int k = 0; k < 3; ++k) {
    // A keyframe starts with the number of frames between it and the one before, not with its
    // position: 9 after position 0 gives 0 + 9 + 1 = 10, and another 9 gives 20. The first
    // keyframe stores 0.
    std::vector<int32_t> frame = {k == 0 ? 0 : 9};
    // Angle p belongs to ids[p], so both follow one order. For k = 1 the neck, joint 4, gets (1 *
    // 10 + 1) * 17453 = 191983, which stands for 11 degrees.
    for (size_t p = 0; p < ids.size(); ++p) frame.push_back(ids[p] == 4 ? (k * 10 + 1) * kDegree : 0);
    image.keyframes.push_back(frame);
  }
  return testing_support::BuildOmtn(image);
}

using testing_support::ToolRun;

ToolRun RunEdit(const std::string& arguments) { return testing_support::RunToolInProcess("edit " + arguments); }


class ToolEdit : public testing::Test {
 protected:
  void SetUp() override { testing_support::WriteHostFile(dir.File("in.mtn"), StandardMotion()); }
  std::string In() const { return dir.File("in.mtn"); }
  std::string Out(const char* name = "out.mtn") const { return dir.File(name); }
  // Loads a written motion in this process.
  void Load(MotionData& motion, const std::string& path) {
    // ASSERT leaves this helper but not the calling test, which would go on with a motion that was
    // never loaded.
    ASSERT_TRUE(HostFileExists(path)) << path;
    motion.LoadFile(path.c_str());
  }
  TempDir dir;
};

}  // namespace

TEST_F(ToolEdit, RunsStatementsInOrderAndWritesTheMotion) {
  testing_support::WriteHostFile(dir.File("cmds.txt"), "# widen the gaps\r\nMTN_INSERT 5 4\n\n  mtn-set 0 -neck 7\n");
  // The program itself, where its exit code is the point.
  ToolRun run = testing_support::RunToolProgram("edit --model 210 " + In() + " " + Out() + " -f " +
                                                dir.File("cmds.txt") + " -e 'MTN_DELTA 24 -neck -1' -e 'MTN_SCALE 50'");
  EXPECT_EQ(0, run.code) << run.output;
  EXPECT_EQ("", run.output);
  MotionData motion;
  Load(motion, Out());
  // The insert of 4 frames at 5 turns 0, 10, 20 into 0, 14, 24, and the 50 percent scaling halves
  // that to 0, 7, 12. MTN_DELTA aims at 24, where a keyframe stands only between those two steps,
  // so the file must run before the -e statements and those in their order.
  EXPECT_EQ((std::vector<int32_t>{0, 7, 12}), testing_support::Positions(motion));
  // The set at 0 turns the neck's 1, 11, 21 into 7, 11, 21, and the delta of -1 at 24 makes the
  // last one 20.
  EXPECT_EQ((std::vector<int32_t>{7, 11, 20}), testing_support::JointAngles(motion, 4));
  EXPECT_FALSE(HostFileExists(Out("out-2.mtn")));
}

TEST_F(ToolEdit, ResultsReadBackWithDump) {
  testing_support::OmtnImage image;
  image.name = "a_sit#stand_wag";
  image.joints = testing_support::JointNamesFor(210, {4, 10});
  image.keyframes = {{0, 1 * kDegree, 0}, {9, 11 * kDegree, 0}, {9, 21 * kDegree, 0}};
  testing_support::WriteHostFile(dir.File("small.mtn"), testing_support::BuildOmtn(image));
  // Each statement starts from 0, 10, 20 with the neck at 1, 11, 21. MTN_DELETE takes frame 0 and
  // its keyframe away, so the others move to 9 and 19. MTN_REFLECT at 15 drops the keyframe at 20
  // and plays the rest backwards, time t returning at 31 - t: 10 at 21, 0 at 31. MTN_SET at 5
  // creates a keyframe whose neck lies halfway between 1 and 11, at 6. MTN_COPY gives the neck at
  // 10 and 20 the value it has at 0.
  const struct {
    const char* statement;
    const char* name;
    std::vector<std::vector<int>> rows;  // position, neck, leg
  } kCases[] = {
      {"MTN_INSERT 5 4", "a_sit#stand_wag", {{0, 1, 0}, {14, 11, 0}, {24, 21, 0}}},
      {"MTN_DELETE 0 1", "a_sit#stand_wag", {{9, 11, 0}, {19, 21, 0}}},
      {"MTN_REFLECT 15", "a_sit#stand_wag", {{0, 1, 0}, {10, 11, 0}, {21, 11, 0}, {31, 1, 0}}},
      {"MTN_SCALE 200", "a_sit#stand_wag", {{0, 1, 0}, {20, 11, 0}, {40, 21, 0}}},
      {"MTN_SET 5 -legfl_vert -30", "a_sit#stand_wag", {{0, 1, 0}, {5, 6, -30}, {10, 11, 0}, {20, 21, 0}}},
      // After the last keyframe: a copy of it, standing at the time, then set.
      {"MTN_SET 100 -neck 5", "a_sit#stand_wag", {{0, 1, 0}, {10, 11, 0}, {20, 21, 0}, {100, 5, 0}}},
      {"MTN_COPY -START 10 -STOP 20 -TARGET 0 -neck", "a_sit#stand_wag", {{0, 1, 0}, {10, 1, 0}, {20, 1, 0}}},
      {"MTN_RENAME -REVERSE -NAME hop", "a_stand#sit_hop", {{0, 1, 0}, {10, 11, 0}, {20, 21, 0}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.statement);
    ToolRun run = RunEdit("--model 210 " + dir.File("small.mtn") + " " + Out() + " -e '" + c.statement + "'");
    ASSERT_EQ(0, run.code) << run.output;
    ToolRun dump = testing_support::RunToolInProcess("dump " + Out());
    EXPECT_EQ(0, dump.code);
    std::string expected = "maker=\"\"\ndesign=\"DRX-910\"\njoints=2\nkeyframes=" +
                           std::to_string(c.rows.size()) + "\n\nmotion_name=\"" + c.name +
                           "\"\n  4 : Head Tilt/Pitch\n 10 : Front Left Leg Vertical\n\n"
                           "time    4  10 \n----- --------\n";
    for (const std::vector<int>& row : c.rows) {
      char line[64];
      // The buffer cannot overflow: three ints of at most 11 characters, with the separators and
      // the ending null, need 39 bytes.
      snprintf(line, sizeof line, "%4d: %3d %3d \n", row[0], row[1], row[2]);
      expected += line;
    }
    EXPECT_EQ(expected, dump.output);
  }
}

TEST_F(ToolEdit, ErrorsNameTheSourceAndLineAndWriteNothing) {
  testing_support::WriteHostFile(dir.File("cmds.txt"), "MTN_INSERT 5 4\n# fine so far\nMTN_COPY -START 10\n");
  const struct {
    std::string statements;
    std::string output;
  } kCases[] = {
      {"-e 'MTN_INSERT 5'", "\nERROR in '-e', line 1!  Expecting frame count\n"},
      {"-e 'MTN_INSERT 5 1' -e 'MTN_REPEAT 2'", "\nERROR in '-e', line 2!  Unknown keyword 'MTN_REPEAT'\n"},
      {"-e 'MTN_INSERT 5 1' -f " + dir.File("cmds.txt"),
       "\nERROR in 'cmds.txt', line 3!  Must specify at least one servo joint\n"},
      {"-e 'ACTION wave'", "\nERROR in '-e', line 1!  Unknown keyword 'ACTION'\n"},
      {"-e 'MTN_SET 2147483648 -neck -2147483649' -e 'MTN_SCALE 49.9'",
       "\nERROR in '-e', line 2!  Invalid scale factor - Must be betwen 50.0 & 200.0\n"},
      {"-e 'MTN_INSERT -2147483649 4'", "\nERROR in '-e', line 1!  Invalid target time\n"},
      {"-e 'MTN_REFLECT 21'", "\nERROR in '-e', line 1!  Invalid motion reflection time.\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.statements);
    ToolRun run = RunEdit("--model 210 " + In() + " " + Out() + " " + c.statements);
    EXPECT_EQ(1, run.code);
    EXPECT_EQ(c.output, run.output);
    // In some cases a valid MTN_INSERT precedes the bad statement; its result must not reach the
    // disk either.
    EXPECT_FALSE(HostFileExists(Out()));
  }
}

TEST_F(ToolEdit, ServoTypeWritesOneFilePerMotion) {
  // The legs are named first, yet the head motion takes the OUT name and the legs get the name
  // with -2.
  ToolRun run = RunEdit("--model 210 " + In() + " " + Out() + " -e 'MTN_SERVOTYPE -legs -head_axis'");
  EXPECT_EQ(0, run.code) << run.output;
  MotionData head;
  Load(head, Out());
  EXPECT_EQ("h_stand#stand_wag", head.motionName);
  EXPECT_EQ(3, head.jointCount);
  EXPECT_EQ(0x1030, head.chunkType);
  MotionData legs;
  Load(legs, Out("out-2.mtn"));
  EXPECT_EQ("l_stand#stand_wag", legs.motionName);
  EXPECT_EQ(12, legs.jointCount);
  EXPECT_EQ(0x1040, legs.chunkType);
  EXPECT_FALSE(HostFileExists(Out("out-3.mtn")));
}

TEST_F(ToolEdit, DumpPrintsToStandardOutput) {
  // The deletion takes the neck away with its group, and MTN_SERVOADD brings it back at 0, so the
  // table shows 0 where the input had 1, 11 and 21. The keyframe positions stay, even though the
  // joints around them were removed.
  ToolRun run = RunEdit("--model 220 " + In() + " " + Out() +
                        " -e 'MTN_SERVODEL -head -tail -front -rear' -e 'MTN_SERVOADD -neck' -e MTN_DUMP");
  EXPECT_EQ(0, run.code);
  EXPECT_EQ(
      "\nmotion_name=\"a_stand#stand_wag\"\n"
      "  4 : Head Tilt/Pitch\n"
      "\n"
      "time    4 \n"
      "----- ----\n"
      "   0:   0 \n"
      "  10:   0 \n"
      "  20:   0 \n",
      run.output);
}

TEST_F(ToolEdit, UsageErrors) {
  const char* kCases[] = {
      "",
      "--model 210",
      "--model 210 a.mtn",
      "a.mtn b.mtn -e MTN_DUMP",
      "--model 210 a.mtn b.mtn -e",
      "--model 210 a.mtn b.mtn --bogus",
  };
  for (const char* arguments : kCases) {
    SCOPED_TRACE(arguments);
    ToolRun run = RunEdit(arguments);
    EXPECT_EQ(1, run.code);
    EXPECT_NE(std::string::npos, run.output.find("Usage: vortanex-tool edit")) << run.output;
  }
  ToolRun run = RunEdit("--model 230 " + In() + " " + Out());
  EXPECT_EQ(1, run.code);
  EXPECT_EQ("Expecting valid platform number (210, 220, or 310)\n", run.output);
  run = RunEdit("--model 210 " + In() + " " + Out() + " -f " + dir.File("missing.txt"));
  EXPECT_EQ(1, run.code);
  EXPECT_EQ("ERROR!  Unable to open file '" + dir.File("missing.txt") + "'.  Halted.\n\n", run.output);
  EXPECT_FALSE(HostFileExists(Out()));
}

// A statement that reports an error but lets the command go on still fails the
// run: the exit code is 1 and no motion is written. Run in-process.
TEST_F(ToolEdit, AnErrorThatLetsTheCommandGoOnStillWritesNothing) {
  const std::string kMismatch = "MTN_SERVOTYPE internal error.  Servo group mismatch.";
  testing_support::WriteHostFile(dir.File("cmds.txt"),
                                 "MTN_SERVOTYPE -mouth -head_axis\nMTN_RENAME -full a_x\n"
                                 "MTN_SERVOTYPE -mouth\nMTN_INSERT 0 1\n");
  const struct {
    std::vector<std::string> statements;
    std::string output;
  } kCases[] = {
      {{"-e", "MTN_SERVOTYPE -mouth -head_axis", "-e", "MTN_RENAME -full a_x", "-e",
        "MTN_SERVOTYPE -mouth", "-e", "MTN_INSERT 0 1"},
       "\nERROR in '-e', line 3!  " + kMismatch + "\n"},
      {{"-f", dir.File("cmds.txt")}, "\nERROR in 'cmds.txt', line 3!  " + kMismatch + "\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.output);
    // The command is called directly here, so options left in the global state by an earlier run
    // are cleared first.
    ResetBuildOptions();
    std::vector<std::string> arguments = {"edit", "--model", "210", In(), Out()};
    arguments.insert(arguments.end(), c.statements.begin(), c.statements.end());
    // These pointers look into the strings of arguments, which must be complete before this loop
    // and stay unchanged until the command returns.
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    int code = 0;
    std::string output;
    EXPECT_FALSE(testing_support::EndsFatally(
        [&] { code = RunEditCommand(int(argv.size()), argv.data()); }, &output));
    EXPECT_EQ(1, code);
    EXPECT_EQ(c.output, output);
    EXPECT_FALSE(HostFileExists(Out()));
    EXPECT_FALSE(HostFileExists(Out("out-2.mtn")));
  }
}

// Edit replaces OUT, or IN itself, without a ".bak" unless --backup asks for one,
// for motion and LED files alike.
TEST_F(ToolEdit, ReplacedFilesKeepABackupOnlyWhenAsked) {
  testing_support::LedFileImage led;
  testing_support::WriteHostFile(dir.File("in.led"), testing_support::BuildLedFile(led));
  const struct {
    const char* in;
    const char* out;
    const char* statement;
  } kCases[] = {
      {"in.mtn", "out.mtn", "MTN_INSERT 0 1"},
      {"in.mtn", "in.mtn", "MTN_INSERT 0 1"},
      {"in.led", "out.led", "LED_SET 10 -210eye1r 127"},
      {"in.led", "in.led", "LED_SET 10 -210eye1r 127"},
  };
  for (const auto& c : kCases) {
    for (bool backup : {false, true}) {
      SCOPED_TRACE(std::string(c.in) + " to " + c.out + (backup ? " with --backup" : ""));
      const std::string in = dir.File(c.in);
      const std::string out = dir.File(c.out);
      const std::string original = testing_support::ReadHostFile(in);
      // OUT must exist beforehand, or there would be nothing to back up; when OUT is IN, the input
      // already serves.
      if (out != in) testing_support::WriteHostFile(out, "previous");
      const std::string previous = testing_support::ReadHostFile(out);
      std::remove((in + ".bak").c_str());
      std::remove((out + ".bak").c_str());
      ToolRun run = RunEdit(std::string("--model 210 ") + (backup ? "--backup " : "") + in + " " + out +
                            " -e '" + c.statement + "'");
      ASSERT_EQ(0, run.code) << run.output;
      EXPECT_NE(previous, testing_support::ReadHostFile(out));
      ASSERT_EQ(backup, HostFileExists(out + ".bak"));
      if (backup) {
        EXPECT_EQ(previous, testing_support::ReadHostFile(out + ".bak"));
      }
      // An edit in place has changed the input, so it is put back; otherwise the --backup round
      // would start from the edited file.
      if (out == in) testing_support::WriteHostFile(in, original);
    }
  }
}
