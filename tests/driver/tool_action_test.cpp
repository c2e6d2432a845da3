// `vortanex-tool action` seen from outside: the listing of a loaded action, the
// build's messages and the exit code where the build would stop.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/action_builder.h"
#include "tests/support/motion_builder.h"
#include "tests/support/program_runs.h"
#include "tests/support/test_helpers.h"

using namespace testing_support;

namespace {

// A small project in a temporary folder: element files for scripts to name, and a KORBAS package
// for the 210 alone. The commands run from that folder, so the tests can give bare file names and
// get them back in the messages.
class ToolAction : public testing::Test {
 protected:
  void SetUp() override {
    WriteElementFiles(dir.Path());
    MakeHostDir(dir.File("KORBAS"));
    MakeHostDir(dir.File("KORBAS/210"));
    // WALK is the only built-in action listed. A script for Sit with a bare FROM 210 therefore
    // finds the package but not its action.
    WriteHostFile(dir.File("KORBAS/210/ACTION.EXT"), std::string("WALK 24001 0 walk\r\n"));
  }
  // Runs in the test's own process, and the output is one text with listing and messages together.
  // Tests that need the two apart use RunToolApart.
  ToolRun Run(const std::string& arguments) { return RunToolInProcess("action " + arguments, dir.Path()); }
  // The program itself, where its exit code is the point.
  ToolRun RunProgram(const std::string& arguments) { return RunToolProgram("action " + arguments, dir.Path()); }
  TempDir dir;
};

}  // namespace

// An error in a script is printed before the listing and leaves the exit code at 0, as --strict is
// not given. A file that is missing or invalid, or a wrong model, gives 1 and no listing.
TEST_F(ToolAction, ListsTheElementsOrStopsWhereTheBuildWould) {
  WriteHostFile(dir.File("WAVE.UAC"),
                "ACTION Wave\nMOTION walk.mtn\nSOUND hello.wav\nSOUND_START +7\nLED blink.led\n");
  OactImage image;
  image.name = "Rec";
  image.sound = "tune.mid";
  // A start before zero: the listing shows the sound of REC.ACT at 0, while the SOUND_START +7 of
  // WAVE.UAC is listed as 14.
  image.soundStart = -5;
  WriteHostFile(dir.File("REC.ACT"), BuildOact(image));
  // The same record is written again with only its size changed, which is enough for SHORT.ACT to
  // be refused as invalid.
  image.size = 2127;
  WriteHostFile(dir.File("SHORT.ACT"), BuildOact(image));
  WriteHostFile(dir.File("BAD.UAC"), "ACTION Bad\nSOUND hello.wav\nMOTION walk.mtn\nMOTION x\n");
  WriteHostFile(dir.File("GONE.UAC"), "ACTION Gone\nMOTION nowhere.mtn\n");
  WriteHostFile(dir.File("SIT.UAC"), "ACTION Sit\nFROM 210\n");
  const struct {
    const char* arguments;
    int code;
    std::string output;
  } kCases[] = {
      {"--model 210 WAVE.UAC", 0,
       "name=Wave\nmotion\ta_stand#stand_walk\t3\nsound\tWAVE\t14\nled\t2\t60\n"},
      {"--model 220 REC.ACT", 0, "name=Rec\nsound\tMIDI\t0\n"},
      {"--model 210 SHORT.ACT", 1, "\nERROR!  Action file 'SHORT.ACT' invalid.\n\n"},
      {"--model 210 BAD.UAC", 0,
       "\nERROR in 'BAD.UAC', line 4!  Action MOTION already defined\n"
       "name=Bad\nmotion\ta_stand#stand_walk\t3\nsound\tWAVE\t0\n"},
      {"--model 210 --refdir . SIT.UAC", 0,
       "\nERROR in 'SIT.UAC', line 2!  Unable to find MWCID for 210 action 'Sit'\nname=Sit\n"},
      {"--model 310 NONE.UAC", 1, "\nERROR!  Action file 'NONE.UAC' not found.\n\n"},
      {"--model 211 WAVE.UAC", 1, "Expecting valid platform number (210, 220, or 310)\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.arguments);
    ToolRun run = Run(c.arguments);
    EXPECT_EQ(c.code, run.code);
    EXPECT_EQ(c.output, run.output);
  }
  // A motion file that cannot be opened ends the run, unlike the script errors above, so this case
  // goes through the real program. Only a part of the message is compared.
  ToolRun gone = RunProgram("--model 210 GONE.UAC");
  EXPECT_EQ(1, gone.code);
  EXPECT_NE(std::string::npos, gone.output.find("Unable to open motion file"));
  ToolRun usage = Run("--model 210");
  EXPECT_EQ(1, usage.code);
  // A result of 0 means that the output begins with the usage line; what follows it is not
  // compared.
  EXPECT_EQ(0u, usage.output.find("Usage: vortanex-tool action --model MODEL [--from MODEL] [--refdir DIR] [--strict] FILE...\n"));
}

TEST_F(ToolAction, PathsWithFoldersReadElementsBesideTheFile) {
  MakeHostDir(dir.File("sub"));
  WriteElementFiles(dir.File("sub"));
  // LED_REPEAT does not change the listed figures: they stay 2 and 60, as for the same blink.led
  // without a repeat.
  WriteHostFile(dir.File("sub/S.UAC"), "ACTION S\nLED blink.led\nLED_REPEAT 2\n");
  ToolRun run = Run("--model 210 " + dir.File("sub/S.UAC"));
  EXPECT_EQ(0, run.code);
  EXPECT_EQ("name=S\nled\t2\t60\n", run.output);
}

// Outside a project: only a file that takes a built-in action needs KORBAS, and
// then its absence stops the check as it stops a build.
TEST(ToolActionWithoutPackage, LooksForThePackageOnlyForBuiltinActions) {
  // This test does without the fixture because its SetUp would create the KORBAS folder.
  TempDir dir;
  WriteElementFiles(dir.Path());
  WriteHostFile(dir.File("WAVE.UAC"), "ACTION Wave\nLED blink.led\n");
  // FROM with a file name takes the elements of that script, here the LED of WAVE.UAC, and keeps
  // the name Other. FROM 210 without a file, as in SIT.UAC, means the built-in action of the same
  // name and so needs the package.
  WriteHostFile(dir.File("OTHER.UAC"), "ACTION Other\nFROM 210 WAVE.UAC\n");
  WriteHostFile(dir.File("SIT.UAC"), "ACTION Sit\nFROM 210\n");
  const struct {
    const char* file;
    int code;
    std::string output;
  } kCases[] = {
      {"WAVE.UAC", 0, "name=Wave\nled\t2\t60\n"},
      {"OTHER.UAC", 0, "name=Other\nled\t2\t60\n"},
      {"SIT.UAC", 1, "ERROR!  Could not find KORBAS.  Halted.\n\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    ToolRun run = RunToolInProcess(std::string("action --model 210 ") + c.file, dir.Path());
    EXPECT_EQ(c.code, run.code);
    EXPECT_EQ(c.output, run.output);
  }
}

// Standard output holds the listings alone; with --strict any message of any file
// gives exit code 1, for a makefile or a pre-commit check.
TEST_F(ToolAction, StrictChecksEveryFileAndKeepsMessagesOffTheListing) {
  WriteHostFile(dir.File("WAVE.UAC"), "ACTION Wave\nMOTION walk.mtn\nSOUND hello.wav\n");
  WriteHostFile(dir.File("BAD.UAC"), "ACTION Bad\nSOUND hello.wav\nSOUND hello.wav\n");
  WriteHostFile(dir.File("DARK.UAC"), "ACTION Dark\nLED missing.led\n");
  const std::string wave = "name=Wave\nmotion\ta_stand#stand_walk\t3\nsound\tWAVE\t0\n";
  // The "file=" line appears only when several files are given. A message about one file does not
  // stop the next: WAVE.UAC is still listed after DARK.UAC, whose missing LED file leaves it with
  // a name and no elements. The model may be written 210, ERS-210 or ers-220.
  const struct {
    std::vector<std::string> words;
    int code;
    std::string output;
    std::string errors;
  } kCases[] = {
      {{"--strict", "--model", "ERS-210", "WAVE.UAC"}, 0, wave, ""},
      {{"--model", "ers-220", "--strict", "WAVE.UAC", "BAD.UAC"},
       1,
       "file=WAVE.UAC\n" + wave + "file=BAD.UAC\nname=Bad\nsound\tWAVE\t0\n",
       "\nERROR in 'BAD.UAC', line 3!  Action SOUND already defined\n"},
      {{"--model", "210", "BAD.UAC"}, 0, "name=Bad\nsound\tWAVE\t0\n",
       "\nERROR in 'BAD.UAC', line 3!  Action SOUND already defined\n"},
      {{"--model", "310", "--strict", "DARK.UAC", "WAVE.UAC"}, 1,
       "file=DARK.UAC\nname=Dark\nfile=WAVE.UAC\n" + wave,
       "WARNING!  Unable to open LED file '.\\missing.led'.\n\n"},
      {{"--model", "ERS-211", "WAVE.UAC"}, 1, "", "Expecting valid platform number (210, 220, or 310)\n"},
  };
  for (const auto& c : kCases) {
    std::vector<std::string> words = {"action"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    SCOPED_TRACE(testing::PrintToString(words));
    ToolRun run = RunToolApart(words, dir.Path());
    EXPECT_EQ(c.code, run.code);
    EXPECT_EQ(c.output, run.output);
    EXPECT_EQ(c.errors, run.errors);
  }
  // The same file gives 1 with --strict and 0 without it, this time as the exit code of the real
  // program.
  EXPECT_EQ(1, RunProgram("--strict --model 210 BAD.UAC").code);
  EXPECT_EQ(0, RunProgram("--model 210 BAD.UAC").code);
}

// The checker's warnings through the real program: a blink written in the order
// a person reads it lights the LED for one tick and fails --strict; setting the
// end first is the near miss that passes.
TEST_F(ToolAction, StrictFlagsTheOneTickLedSetWithFileAndLine) {
  WriteHostFile(dir.File("BLINK.UAC"),
                "# eyes on, then off\nACTION Blink\nLED NEW\nLED_SET 10 -210eye1r 255\nLED_SET 30 -210eye1r 0\n");
  // Setting frame 30 first moves the end of the pattern there, so the light set at frame 10 falls
  // inside it and stays on until 30.
  WriteHostFile(dir.File("FIXED.UAC"),
                "# the end first\nACTION Blink\nLED NEW\nLED_SET 30 -210eye1r 0\nLED_SET 10 -210eye1r 255\n");
  ToolRun blink = RunToolApart({"action", "--strict", "--model", "210", "BLINK.UAC"}, dir.Path());
  EXPECT_EQ(1, blink.code);
  EXPECT_EQ(
      "\nWARNING in 'BLINK.UAC', line 4!  LED_SET at frame 10 is at or after the end of the LED pattern "
      "(frame 0): -210eye1r lights for one tick (about 4 ms).  To keep it on, set the end first: a line "
      "'LED_SET <later frame> -210eye1r 0' before this one.\n",
      blink.errors);
  ToolRun fixed = RunToolApart({"action", "--strict", "--model", "210", "FIXED.UAC"}, dir.Path());
  EXPECT_EQ(0, fixed.code) << fixed.errors;
  EXPECT_EQ("", fixed.errors);
  EXPECT_EQ("name=Blink\nled\t2\t114\n", fixed.output);

  // A warning alone changes the exit code only under --strict; the same script passes without it.
  EXPECT_EQ(1, RunProgram("--strict --model 210 BLINK.UAC").code);
  EXPECT_EQ(0, RunProgram("--model 210 BLINK.UAC").code);
  EXPECT_EQ(0, RunProgram("--strict --model 210 FIXED.UAC").code);
}

// A script written for the ERS-210 checked for the ERS-310: read for the 210,
// then converted, with the build's warning for a motion the 310 cannot hold.
TEST_F(ToolAction, FromReadsForTheSourceModelAndNamesWhatConversionDrops) {
  OmtnImage ears;
  ears.name = "e_stand#stand_flap";
  // The motion moves these two 210 joints and no others. The 310 can hold neither, so conversion
  // drops the whole motion and FLAP.UAC keeps just its LED.
  ears.joints = JointNamesFor(210, {8, 9});
  ears.keyframes = {{1, 0, 0}, {10, -1000000, -1000000}};
  WriteHostFile(dir.File("ears.mtn"), BuildOmtn(ears));
  WriteHostFile(dir.File("FLAP.UAC"), "ACTION Flap\nMOTION ears.mtn\nLED blink.led\n");
  // The walk has 3 keyframes and MTN_SET adds one at 5, so 4 are listed. An angle of -60 passes
  // when the script is read for the 210 but is outside the 310's -25 to 12; the warning does not
  // stop the keyframe from being added.
  WriteHostFile(dir.File("NOD.UAC"), "ACTION Nod\nMOTION walk.mtn\nMTN_SET 5 -neck -60\n");
  const struct {
    std::string arguments;
    int code;
    std::string output;
    std::string errors;
  } kCases[] = {
      {"--strict --from 210 --model 310 NOD.UAC", 0, "name=Nod\nmotion\ta_stand#stand_walk\t4\n", ""},
      // Read for the 310, the angle is beyond the 310's neck.
      {"--strict --model 310 NOD.UAC", 1, "name=Nod\nmotion\ta_stand#stand_walk\t4\n",
       "\nWARNING in 'NOD.UAC', line 3!  -neck -60: joint 'Head Tilt/Pitch' at -60 degrees is outside its range "
       "for the ERS-310 (-25 to 12).\n"},
      {"--strict --from 210 --model 310 FLAP.UAC", 1, "name=Flap\nled\t2\t60\n",
       "Warning!  Motion chunk 'e_stand#stand_flap' cannot be converted to 310 platform.  Dropped.\n"},
      {"--strict --from 210 --model 210 FLAP.UAC", 0, "name=Flap\nmotion\te_stand#stand_flap\t2\nled\t2\t60\n", ""},
      {"--from 211 --model 310 FLAP.UAC", 1, "", "Expecting valid platform number (210, 220, or 310)\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.arguments);
    std::vector<std::string> words = {"action"};
    // Splits at single spaces. After the last word next is set to the length of the text, so at
    // becomes one more than that and the loop ends.
    for (size_t at = 0, next; at < c.arguments.size(); at = next + 1) {
      next = c.arguments.find(' ', at);
      if (next == std::string::npos) next = c.arguments.size();
      words.push_back(c.arguments.substr(at, next - at));
    }
    ToolRun run = RunToolApart(words, dir.Path());
    EXPECT_EQ(c.code, run.code);
    EXPECT_EQ(c.output, run.output);
    EXPECT_EQ(c.errors, run.errors);
  }
}

// dump of a script loads it for a model, the ERS-210 without --model, and an
// error gives exit code 1.
TEST_F(ToolAction, DumpLoadsAScriptForAModel) {
  WriteHostFile(dir.File("TAIL.UAC"), "ACTION Tail\nMOTION walk.mtn\nMTN_SERVOADD -tail\nMTN_SET 2 -tail_horz 10\n");
  const struct {
    std::vector<std::string> words;
    int code;
    std::string output;
  } kCases[] = {
      {{"dump", "TAIL.UAC"}, 0, "name=Tail\nmotion\ta_stand#stand_walk\t4\n"},
      {{"dump", "--model", "ERS-210", "TAIL.UAC"}, 0, "name=Tail\nmotion\ta_stand#stand_walk\t4\n"},
      {{"dump", "--model", "310", "TAIL.UAC"}, 1, "name=Tail\nmotion\ta_stand#stand_walk\t3\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    ToolRun run = RunToolApart(c.words, dir.Path());
    EXPECT_EQ(c.code, run.code);
    EXPECT_EQ(c.output, run.output);
    // An error text is expected exactly where the exit code is 1. Unlike action, dump returns 1
    // for a script error without --strict.
    EXPECT_EQ(c.code == 0 ? "" : "\nERROR in 'TAIL.UAC', line 4!  Servo joint '-tail_horz' not defined in motion\n",
              run.errors);
  }
  EXPECT_EQ(1, RunToolProgram("dump --model 310 TAIL.UAC", dir.Path()).code);
  // For a model that does not exist only the exit code is checked, not the message.
  EXPECT_EQ(1, RunToolInProcess("dump --model 410 TAIL.UAC", dir.Path()).code);
}
