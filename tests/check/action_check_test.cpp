// The checker as an editor calls it: what a load says as findings with file,
// line and word; nothing printed and nothing left behind, however often it runs;
// and the table of what it warns about, each with a near miss it lets pass.
#include "check/action_check.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "action/action_import.h"
#include "refpkg/ref_package.h"
#include "support/build_options.h"
#include "support/messages.h"
#include "tests/support/action_builder.h"
#include "tests/support/program_runs.h"
#include "tests/support/test_helpers.h"

using namespace testing_support;

namespace {

class ActionCheck : public testing::Test {
 protected:
  // Puts the files into the folder that the scripts below refer to by bare name, such as blink.led
  // and walk.mtn. Without them the scripts meant to pass would raise findings about missing files.
  void SetUp() override { WriteElementFiles(dir.Path()); }
  // Tests here change global options and load a package, so all of it is put back whether or not
  // the test passed.
  void TearDown() override { ResetProgramState(); }
  // Writes the script to disk and checks it through its path. Using the same name again replaces
  // the earlier script, which the table tests do for every case.
  std::vector<CheckFinding> Check(const std::string& name, const std::string& text,
                                  const CheckOptions& options = CheckOptions()) {
    WriteHostFile(dir.File(name), text);
    return CheckActionFile(dir.File(name), options);
  }
  TempDir dir;
};

// Gives one line for each finding, as file:line:column+length, severity and message. No findings
// give an empty string, so comparing with "" both checks for silence and shows what was found when
// it fails.
std::string Describe(const std::vector<CheckFinding>& findings) {
  std::string text;
  for (const CheckFinding& f : findings) {
    text += f.file + ":" + std::to_string(f.line) + ":" + std::to_string(f.column) + "+" +
            std::to_string(f.length) + (f.severity == FindingSeverity::kError ? " error " : " warning ") +
            f.message + "\n";
  }
  return text;
}

}  // namespace

TEST_F(ActionCheck, ParserErrorsAndReaderMessagesBecomeFindingsAtTheirLines) {
  const std::string bad = dir.File("BAD.UAC");
  std::vector<CheckFinding> findings =
      Check("BAD.UAC", "ACTION Bad\nLED missing.led\nLED blink.led\nLED_SET 5 -210eye1r 1 -nosuch 3\n");
  SCOPED_TRACE(Describe(findings));
  ASSERT_EQ(3u, findings.size());
  EXPECT_EQ(bad, findings[0].file);
  EXPECT_EQ(2, findings[0].line);
  EXPECT_EQ(FindingSeverity::kWarning, findings[0].severity);
  EXPECT_EQ(0u, findings[0].message.find("WARNING!  Unable to open LED file '"));
  // The unknown word's place: "LED_SET 5 -210eye1r 1 " is 22 bytes.
  EXPECT_EQ(4, findings[1].line);
  // Columns count bytes from 0, and the length of 7 is that of "-nosuch".
  EXPECT_EQ(22, findings[1].column);
  EXPECT_EQ(7, findings[1].length);
  EXPECT_EQ(FindingSeverity::kError, findings[1].severity);
  EXPECT_EQ("ERROR in 'BAD.UAC', line 4!  Unknown option '-nosuch'", findings[1].message);
  EXPECT_EQ("ERROR in 'BAD.UAC', line 4!  Expecting LED identifier", findings[2].message);

  // A reader that would end the run ends only the check.
  findings = Check("GONE.UAC", "ACTION Gone\n\nMOTION nowhere.mtn\n");
  ASSERT_EQ(1u, findings.size()) << Describe(findings);
  EXPECT_EQ(3, findings[0].line);
  // A column of -1 means that the message belongs to the line but marks no word in it.
  EXPECT_EQ(-1, findings[0].column);
  EXPECT_EQ(FindingSeverity::kError, findings[0].severity);
  EXPECT_NE(std::string::npos, findings[0].message.find("Unable to open motion file")) << findings[0].message;
  findings = CheckActionFile(dir.File("NONE.UAC"), CheckOptions());
  ASSERT_EQ(1u, findings.size());
  EXPECT_EQ(0, findings[0].line);
  EXPECT_EQ("ERROR!  Action file 'NONE.UAC' not found.", findings[0].message);

  // A binary record is checked as the build loads it, its messages on line 0.
  OactImage image;
  image.name = "Rec";
  image.led = "dark.led";
  WriteHostFile(dir.File("REC.ACT"), BuildOact(image));
  findings = CheckActionFile(dir.File("REC.ACT"), CheckOptions());
  ASSERT_EQ(1u, findings.size());
  EXPECT_EQ(0, findings[0].line);
  EXPECT_EQ(FindingSeverity::kWarning, findings[0].severity);

  CheckOptions wrong;
  wrong.model = 211;
  // BAD.UAC has findings of its own, as seen above. Getting just the one about the platform shows
  // that the options are checked first and stop the check before the script is read.
  findings = CheckActionFile(bad, wrong);
  ASSERT_EQ(1u, findings.size());
  EXPECT_EQ("Expecting valid platform number (210, 220, or 310)", findings[0].message);
}

// An editor's unsaved text is checked, not the file on disk; the files it names
// are still read from the file's folder, and a FROM file's findings name it.
TEST_F(ActionCheck, UnsavedTextIsCheckedInItsFilesFolder) {
  WriteHostFile(dir.File("WAVE.UAC"), "ACTION Wave\n");
  const std::string path = dir.File("WAVE.UAC");
  // The text differs from the one-line file on disk. Its bare names have to be found beside the
  // given path, not in the current folder, or there would be findings for missing files.
  EXPECT_EQ("", Describe(CheckScriptText(path, "ACTION Wave\nLED blink.led\nMOTION walk.mtn\n", CheckOptions())));
  std::vector<CheckFinding> findings = CheckScriptText(path, "ACTION Wave\r\n\r\nMTN_REPEAT 2\r\n", CheckOptions());
  ASSERT_EQ(1u, findings.size());
  EXPECT_EQ(path, findings[0].file);
  EXPECT_EQ(3, findings[0].line);
  EXPECT_EQ(0, findings[0].column);
  EXPECT_EQ(10, findings[0].length);
  EXPECT_EQ("ERROR in 'WAVE.UAC', line 3!  Action motion not defined", findings[0].message);

  WriteHostFile(dir.File("INNER.UAC"), "ACTION Inner\nLED blink.led\nLED_REPEAT 0\n");
  findings = CheckScriptText(path, "ACTION Wave\nFROM 210 INNER.UAC\nLED_REPEAT x\n", CheckOptions());
  ASSERT_EQ(2u, findings.size()) << Describe(findings);
  EXPECT_EQ(3, findings[0].line);
  EXPECT_EQ(dir.File("INNER.UAC"), findings[0].file);
  EXPECT_EQ(FindingSeverity::kWarning, findings[0].severity);
  EXPECT_EQ(path, findings[1].file);
  EXPECT_EQ(3, findings[1].line);
  EXPECT_EQ("ERROR in 'WAVE.UAC', line 3!  Expecting led repeat count", findings[1].message);
}

// An editor calls the checker on every change: it must print nothing, end
// nothing and leave the options, the package and the handlers as they were.
TEST_F(ActionCheck, LeavesTheProcessAsItFoundIt) {
  MakeHostDir(dir.File("KORBAS"));
  MakeHostDir(dir.File("KORBAS/210"));
  // The reference list holds WALK but not Sit, which gives SIT.UAC its one finding in every pass.
  WriteHostFile(dir.File("KORBAS/210/ACTION.EXT"), std::string("WALK 24001 0 walk\r\n"));
  // The two dump statements are there for the output check: nothing they produce may reach the
  // captured streams.
  WriteHostFile(dir.File("DUMP.UAC"),
                "ACTION Dump\nMOTION walk.mtn\nMTN_DUMP\nLED blink.led\nLED_DUMP\nMTN_REPEAT 0\n");
  WriteHostFile(dir.File("SIT.UAC"), "ACTION Sit\nFROM 210\n");
  WriteHostFile(dir.File("GONE.UAC"), "ACTION Gone\nMOTION nowhere.mtn\n");
  // These options are given values that the check has no reason to set itself, so that any change
  // it fails to undo shows up below.
  BuildOptions.platformName = "220";
  BuildOptions.platformNumber = 220;
  BuildOptions.refDir = "elsewhere";
  const ActionNumberLookup lookup = LookupBuiltinNumber;
  const int64_t shown = MessagesShown();
  CheckOptions options;
  options.refDir = dir.Path();
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  size_t findings = 0;
  // Many passes over three different endings, a warning, a missing number and a reader failure,
  // would bring out state that builds up or is restored on only one way out.
  for (int i = 0; i < 200; ++i) {
    for (const char* file : {"DUMP.UAC", "SIT.UAC", "GONE.UAC"}) findings += CheckActionFile(dir.File(file), options).size();
  }
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
  EXPECT_EQ("", testing::internal::GetCapturedStderr());
  // Each pass: the repeat count, Sit's missing MWCID, the missing motion.
  EXPECT_EQ(200u * 3u, findings);
  EXPECT_EQ("220", BuildOptions.platformName);
  EXPECT_EQ(220, BuildOptions.platformNumber);
  EXPECT_EQ("elsewhere", BuildOptions.refDir);
  EXPECT_EQ(lookup, LookupBuiltinNumber);
  // Messages turned into findings must not count as shown, or a later build would seem to have
  // reported something.
  EXPECT_EQ(shown, MessagesShown());
  EXPECT_FALSE(RefPackage.isDirectory || RefPackage.hasArchive);
  // The call returns the observer that was in place, so null shows that the checker has taken its
  // own out again.
  EXPECT_EQ(nullptr, SetMessageObserver(nullptr));
}

TEST_F(ActionCheck, ChecksALongScriptQuickly) {
  std::string script = "ACTION Long\nMOTION walk.mtn\nLED blink.led\nSOUND hello.wav\n";
  for (int i = 0; i < 500; ++i) {
    // The angles run from 0 to -59, inside the neck's range: the table of warnings below lets -60
    // pass. Every value has to stay silent, or the empty result expected at the end would fail.
    script += "MTN_SET 5 -neck -" + std::to_string(i % 60) + "\n";
    // Frames stay at 0 to 15 because blink.led ends at frame 16, where a setting raises a warning.
    // The last value runs from 1 to 200.
    script += "LED_SET " + std::to_string(i % 16) + " -210eye2r " + std::to_string(i % 200 + 1) + "\n";
    // The '#' follows a blank and so starts an ordinary comment, without the warning for one
    // inside a word.
    script += "SOUND_START +1  # a comment\n";
    script += "\n";
  }
  // The steady clock never goes back, so a change of the system time cannot spoil the measurement.
  const auto start = std::chrono::steady_clock::now();
  const std::vector<CheckFinding> findings = CheckScriptText(dir.File("LONG.UAC"), script, CheckOptions());
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_EQ("", Describe(findings));
  // Well under 50 ms in an optimised build; the bound leaves room for the sanitizers.
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 400);
}

// Each warning with a script that raises it and a near miss that does not.
TEST_F(ActionCheck, WarnsAboutWhatTheBuildTakesButIsHardlyMeant) {
  // The near misses show where each rule stops. For the LED cases, a later frame set to 0 first,
  // or after the light, gives the light an end and is not warned about. For the neck, MTN_DELTA is
  // judged by the angle it leads to: -60 with -20 gives -80 and is reported, while -20 alone or
  // -60 with +10 is not.
  const struct {
    const char* what;
    std::string script;
    int32_t line;  // of the warning; 0 for the file as a whole
    std::string text;
    std::string nearMiss;
  } kCases[] = {
      {"LED_SET on a new pattern", "ACTION A\nLED NEW\nLED_SET 10 -210eye1r 255\n", 3,
       "lights for one tick (about 4 ms).  To keep it on, set the end first",
       "ACTION A\nLED NEW\nLED_SET 30 -210eye1r 0\nLED_SET 10 -210eye1r 255\n"},
      {"LED_SET at the pattern's end", "ACTION A\nLED blink.led\nLED_SET 16 -210eye2r 200\n", 3,
       "LED_SET at frame 16 is at or after the end of the LED pattern (frame 16)",
       "ACTION A\nLED blink.led\nLED_SET 8 -210eye2r 200\nLED_SET 20 -210eye2r 0\n"},
      {"a comment inside a word", "ACTION A\nMOTION walk.mtn\nMTN_RENAME -FULL a_stand#stand\n", 3,
       "'#' in the middle of 'a_stand#stand' starts a comment: the word is read as 'a_stand'.  Put the word "
       "in quotes",
       "ACTION A # a comment after a blank\nMOTION walk.mtn\nMTN_RENAME -FULL \"a_stand#stand\"\n"},
      {"words after the arguments", "ACTION Nod Wag\n", 1,
       "Words after the statement are not read: 'Wag'.  The action is named 'Nod'.", "ACTION Nod\n"},
      {"words after a command", "ACTION A\nMOTION walk.mtn\nMTN_REPEAT 2 3\n", 3,
       "Words after the statement are not read: '3'.", "ACTION A\nMOTION walk.mtn\nMTN_REPEAT 2\n"},
      {"an angle outside the joint's range", "ACTION A\nMOTION walk.mtn\nMTN_SET 5 -neck -90\n", 3,
       "-neck -90: joint '", "ACTION A\nMOTION walk.mtn\nMTN_SET 5 -neck -60\nMTN_DELTA 5 -neck 10\n"},
      {"an angle shifted out of range", "ACTION A\nMOTION walk.mtn\nMTN_SET 5 -neck -60\nMTN_DELTA 5 -neck -20\n",
       4, "is outside its range for the ERS-210", "ACTION A\nMOTION walk.mtn\nMTN_DELTA 5 -neck -20\n"},
      {"an angle the format cannot hold", "ACTION A\nMOTION walk.mtn\nMTN_SET 5 -neck 200000\n", 3,
       "does not fit the motion format", "ACTION A\nMOTION walk.mtn\nMTN_SET 5 -neck 20\n"},
      {"MTN_REPEAT 0", "ACTION A\nMOTION walk.mtn\nMTN_REPEAT 0\n", 3, "MTN_REPEAT 0: a repeat count below 1",
       "ACTION A\nMOTION walk.mtn\nMTN_REPEAT 1\n"},
      {"SOUND_REPEAT -1", "ACTION A\nSOUND hello.wav\nSOUND_REPEAT -1\n", 3, "SOUND_REPEAT -1: a repeat count",
       "ACTION A\nSOUND hello.wav\nSOUND_REPEAT 3\n"},
      {"LED_REPEAT 0", "ACTION A\nLED blink.led\nLED_REPEAT 0\n", 3, "LED_REPEAT 0: a repeat count",
       "ACTION A\nLED blink.led\nLED_REPEAT 2\n"},
      {"a sound that is a motion", "ACTION A\nSOUND walk.mtn\n", 2, "SOUND names 'walk.mtn', which holds a motion.",
       "ACTION A\nSOUND tune.mid\n"},
      {"a sound that is an LED pattern", "ACTION A\nSOUND blink.led\n", 2,
       "SOUND names 'blink.led', which holds an LED pattern.", "ACTION A\nSOUND hello.wav\n"},
      {"an LED pattern that is a sound", "ACTION A\nLED hello.wav\n", 2,
       "LED names 'hello.wav', which holds a WAV sound.", "ACTION A\nLED blink.led\n"},
      {"a motion that is an LED pattern", "ACTION A\nMOTION blink.led\n", 2,
       "MOTION names 'blink.led', which holds an LED pattern.", "ACTION A\nMOTION walk.mtn\n"},
      {"a group motion with joints of another group",
       "ACTION A\nMOTION walk.mtn\nMTN_SERVOTYPE -head_axis\nMTN_SERVOADD -legs\nMTN_SERVOTYPE -head_axis\n", 5,
       "still holds joint '", "ACTION A\nMOTION walk.mtn\nMTN_SERVOTYPE -head_axis\n"},
      {"no ACTION line", "# nothing but a comment\n", 0, "No ACTION line reached: the script names no action.",
       "# a comment first\nACTION A\n"},
      {"a byte-order mark alone", "\xEF\xBB\xBF", 0, "No ACTION line reached", "\xEF\xBB\xBF" "ACTION A\n"},
      {"an error before the name", "MOTION walk.mtn\nACTION A\n", 0, "No ACTION line reached",
       "ACTION A\nMOTION walk.mtn\n"},
  };
  // A script must raise its own warning but may have other findings too; the near miss must have
  // none at all. In the byte-order mark case the near miss is written as two literals, because the
  // A of ACTION would otherwise be read as part of the hexadecimal escape before it.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<CheckFinding> findings = Check("CASE.UAC", c.script);
    bool found = false;
    for (const CheckFinding& finding : findings) {
      // Severity, line and text must all match on one finding, so a warning with the right words
      // on the wrong line does not count.
      if (finding.severity != FindingSeverity::kWarning || finding.line != c.line) continue;
      if (finding.message.find(c.text) == std::string::npos) continue;
      found = true;
      EXPECT_EQ(dir.File("CASE.UAC"), finding.file);
      // Warnings about the whole file leave out the line number in their lead, and the double
      // blank after the exclamation mark belongs to both forms.
      const std::string lead = c.line > 0 ? "WARNING in 'CASE.UAC', line " + std::to_string(c.line) + "!  "
                                          : std::string("WARNING in 'CASE.UAC'!  ");
      EXPECT_EQ(0u, finding.message.find(lead)) << finding.message;
    }
    EXPECT_TRUE(found) << Describe(findings);
    // This replaces CASE.UAC, so the findings for the first script have to be examined before it.
    EXPECT_EQ("", Describe(Check("CASE.UAC", c.nearMiss)));
  }
}

// The word a warning is about, for an editor to underline.
TEST_F(ActionCheck, WarningsMarkTheirWord) {
  // Columns are byte offsets from 0. "MTN_RENAME -FULL " is 17 bytes, and the mark covers all 13
  // characters of a_stand#stand, including those after the '#' that are read as a comment. In the
  // first row the blanks after Wag are not counted, and in the last two the extra blanks before
  // the word move its column.
  const struct {
    std::string script;
    int32_t line;
    int32_t column;
    int32_t length;
  } kCases[] = {
      {"ACTION Nod Wag  \n", 1, 11, 3},
      {"ACTION A\nMOTION walk.mtn\nMTN_RENAME -FULL a_stand#stand # note\n", 3, 17, 13},
      {"ACTION A\nSOUND hello.wav\nSOUND_REPEAT   -1\n", 3, 15, 2},
      {"ACTION A\nSOUND  walk.mtn\n", 2, 7, 8},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.script);
    std::vector<CheckFinding> findings = Check("WORD.UAC", c.script);
    // These scripts must raise nothing else, so the first finding is surely the one whose place is
    // compared.
    ASSERT_EQ(1u, findings.size()) << Describe(findings);
    EXPECT_EQ(c.line, findings[0].line);
    EXPECT_EQ(c.column, findings[0].column);
    EXPECT_EQ(c.length, findings[0].length);
  }
}
