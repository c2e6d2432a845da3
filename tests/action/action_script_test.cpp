// The action script parser: keywords and their synonyms, every statement and its
// messages with the script's name and line, sound starts, nested FROM scripts
// and their limits.
#include "action/action_script.h"

#include <gtest/gtest.h>

#include <random>

#include "led/led_data.h"
#include "motion/motion_data.h"
#include "refpkg/ref_package.h"
#include "sound/sound_data.h"
#include "support/build_options.h"
#include "tests/support/action_builder.h"
#include "tests/support/action_folder_test.h"
#include "tests/support/test_helpers.h"

using namespace testing_support;

namespace {

// Checks the script parser statement by statement: what each adds to the action, which message it
// prints and on which line. Parse gives the text straight to the parser and keeps whatever the
// action holds, so a test can put sounds there first; LoadScript writes a file, clears the action
// and goes through the loader, as byte order marks and nested scripts need. Both leave their
// messages in the output, which the tests compare with text built by Error. An error stops the
// script it stands in, while the script that imported it carries on.
class ActionScriptTest : public ActionFolderTest {
 protected:
  // Parses the text as WAVE.UAC of the folder; the action is not cleared first,
  // so a test may hand in elements.
  bool Parse(const std::string& text, const char* baseName = "WAVE.UAC", bool mayEnd = false) {
    // Stays false if the run ends before the parser returns.
    bool result = false;
    ElementOrigin origin;
    origin.baseDirectory = Folder();
    bool ended = EndsFatally(
        [&] {
          result = ParseActionScript(baseName, origin, reinterpret_cast<const uint8_t*>(text.data()),
                                     int32_t(text.size()), action);
        },
        &output);
    // Ending the run fails the test unless the caller allows it, as only the random scripts do.
    EXPECT_TRUE(mayEnd || !ended) << output;
    return result;
  }

  // Loads a script file of the folder through the loader, as the build does.
  void LoadScript(const std::string& file, const std::string& text) {
    WriteHostFile(dir.File(file), text);
    action.Clear();
    EXPECT_FALSE(EndsFatally(
        [&] { LoadActionFile("", file.c_str(), Folder().c_str(), action); }, &output));
  }
};

std::string Error(const char* file, int line, const std::string& message) {
  return "\nERROR in '" + std::string(file) + "', line " + std::to_string(line) + "!  " + message + "\n";
}

}  // namespace

TEST(ActionScriptKeywords, EverySpellingOfEveryStatement) {
  // Case doesn't matter and a hyphen equals an underscore, but the separator must be there exactly
  // once: MTNREPEAT and MTN__SET are both unknown. A word with an extra letter, as in MTN_REPEATS,
  // isn't matched by its beginning.
  const struct { const char* word; int32_t code; } kCases[] = {
      {"ACTION", 0}, {"name", 0}, {"Motion", 1}, {"MTN", 1}, {"led", 2}, {"SOUND", 3},
      {"audio", 3}, {"FROM", 4}, {"convert", 4}, {"MTN-INSERT", 5}, {"mtn_ins", 5},
      {"Mtn-Delete", 6}, {"MTN_DEL", 6}, {"MTN_SET", 7}, {"MTN_DELTA", 8}, {"mtn-adjust", 8},
      {"MTN_COPY", 9}, {"MTN_SMOOTH", 10}, {"MTN_INTERP", 10}, {"mtn-interpolate", 10},
      {"MTN_MIRROR", 11}, {"MTN_REFLECT", 12}, {"MTN_SCALE", 13}, {"MTN_RENAME", 14},
      {"mtn-repeat", 15}, {"MTN_SERVOADD", 16}, {"MTN_SERVODEL", 17}, {"MTN_SERVODELETE", 17},
      {"MTN_SERVOTYPE", 18}, {"MTN_DUMP", 19}, {"SOUND_START", 20}, {"audio-start", 20},
      {"SOUND-REPEAT", 21}, {"AUDIO_REPEAT", 21}, {"LED_SET", 23}, {"led-mirror", 24},
      {"LED_REPEAT", 25}, {"LED_DUMP", 26},
      {"MTNREPEAT", -1}, {"MTN_REPEATS", -1}, {"LED_START", -1}, {"", -1}, {"MTN__SET", -1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(c.code, LookupOption(c.word, kScriptKeywords));
  }
  // The table ends with a row whose name is empty. The codes go from 21 to 23, and this loop keeps
  // any row from taking the one between.
  for (const OptionEntry* row = kScriptKeywords; row->name[0] != '\0'; ++row) {
    EXPECT_NE(22, row->code) << row->name;
  }
}

// The two scripts differ only in spelling, so one set of checks serves both. The sound begins at 0
// and +5 moves it to 10, because stored starts count in halves of the script's unit.
TEST_F(ActionScriptTest, SynonymsAndSeparatorsDoTheSameWork) {
  const char* kScripts[] = {
      "ACTION Wave\nMOTION walk.mtn\nMTN_REPEAT 3\nSOUND hello.wav\nSOUND_START +5\n"
      "SOUND_REPEAT 2\nLED blink.led\nLED_REPEAT 4\n",
      "name Wave\nmtn walk.mtn\nmtn-repeat 3\naudio hello.wav\nAudio-Start +5\n"
      "audio_repeat 2\nLed blink.led\nled-repeat 4\n",
  };
  for (const char* script : kScripts) {
    SCOPED_TRACE(script);
    action.Clear();
    ASSERT_TRUE(Parse(script));
    EXPECT_EQ("", output);
    EXPECT_EQ("Wave", action.name);
    ASSERT_EQ(1, action.motions.count);
    EXPECT_EQ(3, action.motions.Get(0)->repeatCount);
    ASSERT_EQ(1, action.sounds.count);
    EXPECT_EQ(10, action.sounds.Get(0)->start);
    EXPECT_EQ(2, action.sounds.Get(0)->repeatCount);
    ASSERT_EQ(1, action.leds.count);
    EXPECT_EQ(4, action.leds.Get(0)->repeatCount);
  }
}

TEST_F(ActionScriptTest, EveryMessageNamesScriptAndLine) {
  const struct {
    const char* script;
    int line;
    std::string message;
  } kCases[] = {
      {"ACTION A\nMTNREPEAT 3\n", 2, "Unknown keyword 'MTNREPEAT'"},
      {"MOTION walk.mtn\n", 1, "Action name must appear first"},
      {"# only a comment\n\nNAME A\n   \nACTION B\n", 5, "Action name already defined"},
      {"ACTION A\nMOTION walk.mtn\nMOTION walk.mtn\n", 3, "Action MOTION already defined"},
      {"ACTION A\nLED blink.led\nLED NEW\n", 3, "Action LED already defined"},
      {"ACTION A\nSOUND hello.wav\nAUDIO tune.mid\n", 3, "Action SOUND already defined"},
      {"ACTION A\nSOUND New\n", 2, "Cannot create new action sound."},
      {"ACTION A\nSOUND hello.wav\nFROM 210\n", 3, "Action source already defined"},
      {"ACTION A\nFROM 211\n", 2, "Expecting valid platform number (210, 220, or 310)"},
      {"ACTION A\nCONVERT\n", 2, "Expecting valid platform number (210, 220, or 310)"},
      {"ACTION A\nMTN_REPEAT 2\n", 2, "Action motion not defined"},
      {"ACTION A\nMTN_SCALE 2\n", 2, "Action motion not defined"},
      {"ACTION A\nSOUND_START 0\n", 2, "Action sound not defined"},
      {"ACTION A\nAUDIO_REPEAT 1\n", 2, "Action sound not defined"},
      {"ACTION A\nLED_REPEAT 1\n", 2, "Action LED not defined"},
      {"ACTION A\nLED_DUMP\n", 2, "Action LED not defined"},
      {"ACTION A\nMOTION walk.mtn\nMTN_REPEAT x\n", 3, "Expecting mtn repeat count"},
      {"ACTION A\nSOUND hello.wav\nSOUND_REPEAT\n", 3, "Expecting sound repeat count"},
      {"ACTION A\nLED blink.led\nLED_REPEAT +1\n", 3, "Expecting led repeat count"},
      {"ACTION \"two words\"\n", 1, "Action name must not contain blanks"},
      // The editing commands report their own errors on their line.
      {"ACTION A\nMOTION walk.mtn\r\nMTN_RENAME -NAME a-b\n", 3,
       "Must use only alphanumeric characters (A-Z, 0-9) in action names"},
      {"ACTION A\nLED blink.led\nLED_SET 5\n", 3, "Expecting LED identifier"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.script);
    // Parse keeps the action, so without this the name from the previous case would already be
    // defined.
    action.Clear();
    EXPECT_FALSE(Parse(c.script));
    EXPECT_EQ(Error("WAVE.UAC", c.line, c.message), output);
  }
}

// What Windows editors write: a UTF-8 mark is passed over, UTF-16 gets one message.
TEST_F(ActionScriptTest, ByteOrderMarks) {
  // Widens each character with a zero byte, which is right for the plain ASCII used here, and puts
  // the mark for the byte order in front.
  auto utf16 = [](const std::string& text, bool littleEndian) {
    std::string bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (char c : text) bytes += littleEndian ? std::string{c, '\0'} : std::string{'\0', c};
    return bytes;
  };
  const std::string script = "ACTION Marked\r\nMOTION walk.mtn\r\n";
  const std::string utf16Error =
      "Script saved as UTF-16 text.  Save it as ANSI or UTF-8 text.";
  const struct {
    std::string bytes;
    std::string name;
    int32_t motions;
    std::string output;
  } kCases[] = {
      {"\xEF\xBB\xBF" + script, "Marked", 1, ""},
      {script, "Marked", 1, ""},
      {utf16(script, true), "", 0, Error("MARKED.UAC", 1, utf16Error)},
      {utf16(script, false), "", 0, Error("MARKED.UAC", 1, utf16Error)},
      // A mark anywhere else is no mark.
      {"ACTION A\n\xEF\xBB\xBFMOTION walk.mtn\n", "A", 0,
       Error("MARKED.UAC", 2, "Unknown keyword '\xEF\xBB\xBFMOTION'")},
      // What an editor saves for an empty file loads as the empty file does.
      {"\xEF\xBB\xBF", "", 0, ""},
      {"", "", 0, ""},
  };
  for (const auto& c : kCases) {
    // Prints the bytes in escaped form, since some cases hold zero bytes and others that can't be
    // shown.
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    LoadScript("MARKED.UAC", c.bytes);
    EXPECT_EQ(c.name, action.name);
    EXPECT_EQ(c.motions, action.motions.count);
    EXPECT_EQ(c.output, output);
  }
}

TEST_F(ActionScriptTest, FailedStatementKeepsWhatCameBefore) {
  EXPECT_FALSE(Parse("ACTION Keep\nMOTION walk.mtn\nSOUND NEW\nLED blink.led\n"));
  EXPECT_EQ("Keep", action.name);
  EXPECT_EQ(1, action.motions.count);
  EXPECT_EQ(0, action.sounds.count);
  EXPECT_EQ(0, action.leds.count);
}

TEST_F(ActionScriptTest, NewElementsAndRepeatCounts) {
  ASSERT_TRUE(Parse("ACTION N\nMOTION new\nMTN_REPEAT -2\nLED New\nLED_REPEAT 0\n"));
  ASSERT_EQ(1, action.motions.count);
  // A new motion starts without keyframes, yet it counts as defined, so the repeat statement
  // accepts it.
  EXPECT_EQ(0, action.motions.Get(0)->keyframeCount);
  // Zero and negative repeat counts are stored as given; the parser sets no lower limit.
  EXPECT_EQ(-2, action.motions.Get(0)->repeatCount);
  ASSERT_EQ(1, action.leds.count);
  // LED NEW is the model's empty pattern, a whole file the archive can store.
  LedData empty;
  ASSERT_TRUE(empty.MakeEmpty());
  EXPECT_TRUE(empty.equals(action.leds.Get(0)));
  EXPECT_GT(action.leds.Get(0)->size(), 22);
  EXPECT_EQ(0, action.leds.Get(0)->repeatCount);
}

// A file that can't be opened gives a warning, not an error: the script goes on, and because no
// element was added, a second SOUND or LED isn't taken for a duplicate.
TEST_F(ActionScriptTest, MissingFilesLeaveTheStatementFreeToRepeat) {
  ASSERT_TRUE(Parse("ACTION M\nSOUND gone.wav\nSOUND tune.mid\nLED gone.led\nLED blink.led\n"));
  EXPECT_NE(std::string::npos, output.find("Unable to open sound file '" + Folder() + "gone.wav'."));
  EXPECT_NE(std::string::npos, output.find("Unable to open LED file '" + Folder() + "gone.led'."));
  ASSERT_EQ(1, action.sounds.count);
  EXPECT_STREQ("MIDI", action.sounds.Get(0)->tag());
  EXPECT_EQ(1, action.leds.count);
}

// The word buffers start empty once per script; a statement without a word
// takes the word its kind had last.
TEST_F(ActionScriptTest, StatementsWithoutAWordKeepTheLastWord) {
  // This script fails on its second line and brings no element, so the outer script may use FROM
  // again. The one below brings a sound, which makes a second import an error.
  WriteHostFile(dir.File("empty.uac"), "ACTION E\nMTN_REPEAT 1\n");
  WriteHostFile(dir.File("full.uac"), "ACTION F\nSOUND tune.mid\n");
  const std::string ledGone = "WARNING!  Unable to open LED file '" + Folder() + "gone.led'.\n\n";
  const std::string soundGone = "WARNING!  Unable to open sound file '" + Folder() + "gone.wav'.\n\n";
  const std::string inner = Error("empty.uac", 2, "Action motion not defined");
  const struct {
    const char* script;
    bool whole;
    std::string printed;
  } kCases[] = {
      {"ACTION A\nLED gone.led\nLED\n", true, ledGone + ledGone},
      {"ACTION A\nSOUND gone.wav\nSOUND\n", true, soundGone + soundGone},
      {"ACTION A\nFROM 220 empty.uac\nFROM\n", true, inner + inner},
      {"ACTION A\nFROM 220 full.uac\nCONVERT\n", false,
       Error("WAVE.UAC", 3, "Action source already defined")},
      // A new script starts with nothing: the folder itself is no LED file.
      {"ACTION A\nLED\n", true, "WARNING!  Unable to open LED file '" + Folder() + "'.\n\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.script);
    action.Clear();
    // The two failing imports still count as a whole outer script, because errors inside an
    // imported script don't fail the statement that called it.
    EXPECT_EQ(c.whole, Parse(c.script));
    EXPECT_EQ(c.printed, output);
  }
}

// Quotes let a path hold a blank and a number sign, while a number sign outside them starts a
// comment.
TEST_F(ActionScriptTest, QuotedWordsCommentsAndLongLines) {
  MakeHostDir(dir.File("my dir"));
  WriteHostFile(dir.File("my dir/w#1.mtn"), ElementMotionBytes());
  std::string longLine = "ACTION " + std::string(300, 'x');
  ASSERT_TRUE(Parse(longLine + "\n   # note\nMOTION \"my dir\\w#1.mtn\"  # the quoted # stays\n"));
  // The word ACTION and its blank take 7 of those characters, which leaves 249 for the name.
  EXPECT_EQ(std::string(249, 'x'), action.name);  // the line keeps 256 characters
  ASSERT_EQ(1, action.motions.count);
  // Three keyframes prove that the quoted path reached the right file.
  EXPECT_EQ(3, action.motions.Get(0)->keyframeCount);
}

// Only the last part of the motion name changes, from walk to hop, which shows that the
// statement's options arrive at the editing command.
TEST_F(ActionScriptTest, EditingStatementsReachTheCommands) {
  ASSERT_TRUE(Parse("ACTION E\nMOTION walk.mtn\nMTN_RENAME -NAME hop\n"));
  EXPECT_EQ("a_stand#stand_hop", action.motions.Get(0)->motionName);
}

// A value without a sign is the new start of the earliest sound, and the others move by the same
// distance; with a sign it is the distance itself. Values are doubled before use, so +5 turns 100
// and 300 into 110 and 310, while a plain 0 turns them into 0 and 200.
TEST_F(ActionScriptTest, SoundStartCountsFromTheEarliestSound) {
  const struct {
    std::vector<int32_t> starts;
    const char* value;
    std::vector<int32_t> moved;
  } kCases[] = {
      {{100, 300}, "+5", {110, 310}},
      {{100, 300}, "0", {0, 200}},
      {{300, 100}, "-60", {180, 0}},
      {{101}, "+0", {101}},
      {{101}, "0", {1}},
      {{101}, "+10", {121}},
      {{0}, "", {0}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string("SOUND_START ") + c.value);
    action.Clear();
    // Starts are set directly in stored units, so they are not doubled on the way in.
    for (int32_t s : c.starts) AddNewSound(action.sounds)->SetStart(s);
    ASSERT_TRUE(Parse(std::string("ACTION S\nSOUND_START ") + c.value + "\n"));
    std::vector<int32_t> moved;
    for (int32_t i = 0; i < action.sounds.count; ++i) moved.push_back(action.sounds.Get(i)->start);
    EXPECT_EQ(c.moved, moved);
  }
}

TEST_F(ActionScriptTest, NestedScriptLeavesTheOuterStateAsItWas) {
  WriteHostFile(dir.File("other.uac"), "ACTION Inner\nMTN_REPEAT 1\n");
  LoadScript("OUTER.UAC", "ACTION Outer\n# comment\nFROM 210 other.uac\nSOUND_REPEAT 1\n");
  EXPECT_EQ(Error("other.uac", 2, "Action motion not defined") +
                Error("OUTER.UAC", 4, "Action sound not defined"),
            output);
  EXPECT_EQ("Outer", action.name);
}

TEST_F(ActionScriptTest, FromAnotherFileKeepsTheNameAndTheOuterFolder) {
  MakeHostDir(dir.File("old"));
  // The path is relative to the folder of the imported script, so it has to climb one level to
  // reach the motion.
  WriteHostFile(dir.File("old/A.UAC"), "ACTION Old\nMOTION ..\\walk.mtn\nMTN_REPEAT 2\n");
  // Both files have the same name but different leading bytes, so the tag checked at the end tells
  // which one was read.
  WriteHostFile(dir.File("a.wav"), std::string("RIFFouter"));
  WriteHostFile(dir.File("old/a.wav"), std::string("MThdinner"));
  LoadScript("NEW.UAC", "ACTION New\nFROM 210 old\\A.UAC\nSOUND a.wav\n");
  EXPECT_EQ("", output);
  EXPECT_EQ("New", action.name);
  ASSERT_EQ(1, action.motions.count);
  // Statements of the imported script are carried out too, and the repeat count it set comes along
  // with the motion.
  EXPECT_EQ(2, action.motions.Get(0)->repeatCount);
  ASSERT_EQ(1, action.sounds.count);
  EXPECT_STREQ("WAVE", action.sounds.Get(0)->tag());  // the outer script's folder
}

// A script already being read can't be imported again, and a chain has a fixed depth limit;
// without both checks a loop would recurse until the stack ran out.
TEST_F(ActionScriptTest, FromLoopsAndDeepChainsAreRefused) {
  WriteHostFile(dir.File("B.UAC"), "ACTION B\nFROM 210 A.UAC\n");
  // Eight nested imports are the most: D0 imports D1, ..., D8 tries D9.
  for (int i = 0; i < 10; ++i) {
    WriteHostFile(dir.File("D" + std::to_string(i) + ".UAC"),
                  "ACTION D\nFROM 210 D" + std::to_string(i + 1) + ".UAC\n");
  }
  WriteHostFile(dir.File("D7.UAC"), "ACTION D\nFROM 210 D8.UAC\n");
  WriteHostFile(dir.File("D8.UAC"), "ACTION D\nFROM 210 D9.UAC\nMTN_REPEAT 1\n");
  WriteHostFile(dir.File("D9.UAC"), "ACTION D\nMOTION walk.mtn\n");
  const struct {
    const char* file;
    const char* script;
    std::string printed;
  } kCases[] = {
      {"SELF.UAC", "ACTION S\nFROM 210 SELF.UAC\n",
       Error("SELF.UAC", 2, "Action file 'SELF.UAC' imports itself through FROM")},
      {"A.UAC", "ACTION A\nFROM 210 B.UAC\nMTN_REPEAT 1\n",
       Error("B.UAC", 2, "Action file 'A.UAC' imports itself through FROM") +
           Error("A.UAC", 3, "Action motion not defined")},
      {"D0.UAC", "ACTION D\nFROM 210 D1.UAC\n",
       Error("D8.UAC", 2, "Action files nested through FROM more than 8 deep")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    LoadScript(c.file, c.script);
    EXPECT_EQ(c.printed, output);
    EXPECT_EQ(0, action.motions.count);
  }
  // One level less is allowed.
  LoadScript("D1.UAC", "ACTION D\nFROM 210 D2.UAC\n");
  EXPECT_EQ("", output);
  EXPECT_EQ(1, action.motions.count);
}

TEST_F(ActionScriptTest, RandomScriptsEndCleanly) {
  // A fixed seed, shown with the round, makes each script repeatable.
  const uint32_t seed = 4242;
  std::mt19937 random(seed);
  const char* kWords[] = {"ACTION", "X", "MOTION", "walk.mtn", "SOUND", "hello.wav", "LED", "NEW",
                          "blink.led", "FROM", "210", "MTN_REPEAT", "SOUND_START", "+3", "-4",
                          "LED_REPEAT", "\"", "#", "\n", "\n", "\r\n", "MTN_SCALE", "LED_MIRROR",
                          "gone.led", "SOUND_REPEAT", "-"};
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round));
    // Odd rounds begin with a valid name, so that later statements are reached instead of every
    // script failing for want of one.
    std::string text = round % 2 ? "ACTION R\n" : "";
    int words = 1 + int(random() % 24);
    for (int w = 0; w < words; ++w) {
      text += kWords[random() % (sizeof(kWords) / sizeof(kWords[0]))];
      text += random() % 3 ? " " : "\n";
    }
    // Every fifth round puts a random byte, possibly zero, somewhere in the text. At least one
    // word has been added, so the text isn't empty and the remainder is defined.
    if (round % 5 == 0) text[random() % text.size()] = char(random());
    action.Clear();
    // A missing motion file or package may end the run; nothing may crash.
    Parse(text, "R.UAC", true);
  }
}
