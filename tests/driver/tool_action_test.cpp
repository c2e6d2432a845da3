// `vortanex-tool action` seen from outside: the listing of a loaded action, the
// build's messages and the exit code where the build would stop.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/action_builder.h"
#include "tests/support/program_runs.h"
#include "tests/support/test_helpers.h"

using namespace testing_support;

namespace {

class ToolAction : public testing::Test {
 protected:
  void SetUp() override {
    WriteElementFiles(dir.Path());
    MakeHostDir(dir.File("KORBAS"));
    MakeHostDir(dir.File("KORBAS/210"));
    WriteHostFile(dir.File("KORBAS/210/ACTION.EXT"), std::string("WALK 24001 0 walk\r\n"));
  }
  ToolRun Run(const std::string& arguments) { return RunToolInProcess("action " + arguments, dir.Path()); }
  // The program itself, where its exit code is the point.
  ToolRun RunProgram(const std::string& arguments) { return RunToolProgram("action " + arguments, dir.Path()); }
  TempDir dir;
};

}  // namespace

TEST_F(ToolAction, ListsTheElementsOrStopsWhereTheBuildWould) {
  WriteHostFile(dir.File("WAVE.UAC"),
                "ACTION Wave\nMOTION walk.mtn\nSOUND hello.wav\nSOUND_START +7\nLED blink.led\n");
  OactImage image;
  image.name = "Rec";
  image.sound = "tune.mid";
  image.soundStart = -5;
  WriteHostFile(dir.File("REC.ACT"), BuildOact(image));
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
  ToolRun gone = RunProgram("--model 210 GONE.UAC");
  EXPECT_EQ(1, gone.code);
  EXPECT_NE(std::string::npos, gone.output.find("Unable to open motion file"));
  ToolRun usage = Run("--model 210");
  EXPECT_EQ(1, usage.code);
  EXPECT_EQ(0u, usage.output.find("Usage: vortanex-tool action --model MODEL [--refdir DIR] [--strict] FILE...\n"));
}

TEST_F(ToolAction, PathsWithFoldersReadElementsBesideTheFile) {
  MakeHostDir(dir.File("sub"));
  WriteElementFiles(dir.File("sub"));
  WriteHostFile(dir.File("sub/S.UAC"), "ACTION S\nLED blink.led\nLED_REPEAT 2\n");
  ToolRun run = Run("--model 210 " + dir.File("sub/S.UAC"));
  EXPECT_EQ(0, run.code);
  EXPECT_EQ("name=S\nled\t2\t60\n", run.output);
}

// Outside a project: only a file that takes a built-in action needs KORBAS, and
// then its absence stops the check as it stops a build.
TEST(ToolActionWithoutPackage, LooksForThePackageOnlyForBuiltinActions) {
  TempDir dir;
  WriteElementFiles(dir.Path());
  WriteHostFile(dir.File("WAVE.UAC"), "ACTION Wave\nLED blink.led\n");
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
  EXPECT_EQ(1, RunProgram("--strict --model 210 BAD.UAC").code);
  EXPECT_EQ(0, RunProgram("--model 210 BAD.UAC").code);
}
