// Action files: the OACT and OATN records, the choice between them and a script,
// the loader's messages, element files from a folder or the package, and damaged
// records.
#include "action/action_file.h"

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
#include "tests/support/zip_builder.h"

using namespace testing_support;

namespace {

// Checks how the loader turns the bytes of an action file into a name and motion, sound and LED
// elements. Most tests build a record or a script in memory and pass it to Load, which writes it
// to the fixture's folder, empties the shared action and runs the loader under EndsFatally; the
// test then compares the captured output and the action. Two kinds of failure are kept apart: one
// that ends the run, and one that prints a message and lets loading go on. The package test calls
// the loader directly with an empty folder, and the last two tests feed cut and random records.
class ActionFileTest : public ActionFolderTest {
 protected:
  // Writes the bytes as `file` and loads it as a user action; returns whether the run ended.
  bool Load(const std::string& file, const std::vector<uint8_t>& bytes,
            const char* displayName = "") {
    WriteHostFile(dir.File(file), bytes);
    // Tests call Load several times on one action, so it is emptied here; otherwise a later pass
    // would start with the elements of the one before.
    action.Clear();
    // The output is replaced by each run, not added to, which lets the tests compare it whole
    // after every call.
    return EndsFatally(
        [&] { LoadActionFile(displayName, file.c_str(), Folder().c_str(), action); }, &output);
  }
};

// The message for a damaged record that is still loaded as far as it goes. It has no line break in
// front, while the form that ends the run starts with one.
std::string Invalid(const std::string& base) {
  return "ERROR!  Action file '" + base + "' invalid.\n\n";
}

}  // namespace

TEST_F(ActionFileTest, OactNeedsItsFullLength) {
  OactImage image;
  image.name = "Wave";
  image.motion = "walk.mtn";
  // An OACT record must have at least 2128 bytes: 2127 ends the run, while the surplus of a
  // 4000-byte file does no harm. The 4-byte case is the magic alone, which is enough to choose the
  // OACT form and so to fail on length.
  const struct {
    size_t size;
    const char* display;
    bool ends;
    const char* printed;
  } kCases[] = {
      {2128, "", false, ""},
      {4000, "", false, ""},
      {2127, "", true, "\nERROR!  Action file 'W.ACT' invalid.\n\n"},
      {4, "KORBAS", true, "\nERROR while processing 'KORBAS'!\n  Action file 'W.ACT' invalid.\n\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.size);
    image.size = c.size;
    EXPECT_EQ(c.ends, Load("W.ACT", BuildOact(image), c.display));
    EXPECT_EQ(c.printed, output);
    if (!c.ends) {
      EXPECT_EQ("Wave", action.name);
      ASSERT_EQ(1, action.motions.count);
      EXPECT_EQ("a_stand#stand_walk", action.motions.Get(0)->motionName);
    }
  }
}

// An empty file name adds no element and prints nothing, unlike a named file that can't be opened,
// which gives a warning or ends the run.
TEST_F(ActionFileTest, OactWithoutFileNamesHasOnlyItsName) {
  OactImage image;
  image.name = "Quiet";
  ASSERT_FALSE(Load("Q.ACT", BuildOact(image)));
  EXPECT_EQ("", output);
  EXPECT_EQ("Quiet", action.name);
  EXPECT_EQ(0, action.motions.count);
  EXPECT_EQ(0, action.sounds.count);
  EXPECT_EQ(0, action.leds.count);
}

TEST_F(ActionFileTest, BothFormsReadAllThreeElementsAndDoubleTheStart) {
  // The stored start is twice the start in the record, and a negative one becomes 0: 7 gives 14,
  // and -5 gives 0 rather than -10.
  const struct { int32_t start; int32_t stored; } kStarts[] = {{-5, 0}, {7, 14}, {0, 0}};
  for (const auto& s : kStarts) {
    SCOPED_TRACE(s.start);
    // The name is left unset, so the check for Wave below relies on OactImage having that name
    // from the start, the same as the OATN header is given.
    OactImage image;
    image.motion = "walk.mtn";
    image.sound = "hello.wav";
    image.led = "blink.led";
    image.soundStart = s.start;
    std::vector<uint8_t> oatn = OatnBuilder()
                                    .Header("Wave")
                                    .Element("walk.mtn")
                                    .Element("hello.wav", s.start)
                                    .Element("blink.led")
                                    .End()
                                    .Build();
    // Both forms must pass the same checks, so a rule changed for one has to be changed for the
    // other.
    for (const auto& bytes : {BuildOact(image), oatn}) {
      ASSERT_FALSE(Load("W.ACT", bytes));
      EXPECT_EQ("", output);
      EXPECT_EQ("Wave", action.name);
      ASSERT_EQ(1, action.motions.count);
      ASSERT_EQ(1, action.sounds.count);
      ASSERT_EQ(1, action.leds.count);
      EXPECT_EQ(s.stored, action.sounds.Get(0)->start);
      EXPECT_STREQ("WAVE", action.sounds.Get(0)->tag());
      // The end tick and the keyframe count show that the element files were parsed, not merely
      // counted.
      EXPECT_EQ(60, action.leds.Get(0)->EndTick());
      EXPECT_EQ(3, action.motions.Get(0)->keyframeCount);
    }
  }
}

// An OATN element chunk carries no kind of its own here: its position decides, with the first the
// motion, the second the sound and the third the LED. Chunks of other types don't move that
// position, but an element chunk with an empty name does.
TEST_F(ActionFileTest, OatnElementChunksCountInOrder) {
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    int32_t motions, sounds, leds;
  } kCases[] = {
      {"chunk 0 empty, chunk 1 a sound",
       OatnBuilder().Header("A").Element("").Element("tune.mid").End().Build(), 0, 1, 0},
      {"chunk 3 ignored",
       OatnBuilder().Header("A").Element("").Element("").Element("").Element("walk.mtn").End().Build(),
       0, 0, 0},
      {"other chunk types skipped",
       OatnBuilder().Chunk(0x0200, Frame(0x0102, TextBytes("x"))).Header("A").Element("walk.mtn").End().Build(),
       1, 0, 0},
      {"a file name ending at its first zero byte names nothing, and still counts",
       OatnBuilder().Header(std::string("A\0old", 5)).Element(std::string("\0", 1))
           .Element(std::string("tune.mid\0x", 10)).End().Build(),
       0, 1, 0},
      {"a start item of another length is skipped",
       OatnBuilder()
           .Header("A")
           .Element("")
           .Chunk(0x0100, [] {
             // The file name item is sound, and the start item after it has two bytes of data.
             // Skipping the start must not lose the sound, which therefore appears with start 0.
             auto b = Frame(0x0102, TextBytes("tune.mid"));
             auto s = Frame(0x0104, std::vector<uint8_t>(2, 9));
             b.insert(b.end(), s.begin(), s.end());
             return b;
           }())
           .End()
           .Build(),
       0, 1, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ASSERT_FALSE(Load("A.ACT", c.bytes));
    EXPECT_EQ("", output);
    EXPECT_EQ("A", action.name);
    EXPECT_EQ(c.motions, action.motions.count);
    EXPECT_EQ(c.sounds, action.sounds.count);
    EXPECT_EQ(c.leds, action.leds.count);
    if (c.sounds == 1) {
      EXPECT_EQ(0, action.sounds.Get(0)->start);
    }
  }
}

// Names are cut to 255 characters in both forms. The OATN case gives two headers to show that the
// last one wins.
TEST_F(ActionFileTest, OatnLaterNameReplacesEarlierAndLongNamesAreCut) {
  std::string longName(300, 'n');
  ASSERT_FALSE(Load("A.ACT", OatnBuilder().Header("first").Header(longName).End().Build()));
  EXPECT_EQ(std::string(255, 'n'), action.name);
  OactImage image;
  image.name = std::string(1032, 'o');  // fills its field with no zero byte
  image.size = 2128;
  ASSERT_FALSE(Load("O.ACT", BuildOact(image)));
  EXPECT_EQ(std::string(255, 'o'), action.name);
}

// A name with blanks would list two actions; the record's elements are not read,
// so the action ends nameless and empty, as a script with such a name does.
TEST_F(ActionFileTest, NamesWithBlanksAreRefusedAndNoElementIsRead) {
  OactImage image;
  image.motion = "walk.mtn";
  image.sound = "hello.wav";
  image.led = "blink.led";
  // The motion chunk stands before the name, yet a refused name must leave the motion out too.
  // Elements can therefore be loaded only once the whole record has been walked and its final name
  // is known.
  const auto oatn = [](const std::string& name) {
    return OatnBuilder().Element("walk.mtn").Header(name).Element("hello.wav").End().Build();
  };
  const auto oact = [&image](const std::string& name) {
    image.name = name;
    return BuildOact(image);
  };
  const std::string refused = "ERROR!  Action name in action file 'B.ACT' must not contain blanks.\n\n";
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    std::string printed;
  } kCases[] = {
      {"OACT", oact("two words"), refused},
      {"OACT with a tab", oact("two\twords"), refused},
      {"OATN", oatn("two words"), refused},
      {"OATN, a later name without blanks", OatnBuilder().Header("two words").Header("one").End().Build(), ""},
      {"OATN without its end", OatnBuilder().Header("a b").Element("walk.mtn").Build(),
       refused + Invalid("B.ACT")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // A refused name doesn't end the run; the loader prints its message and returns.
    ASSERT_FALSE(Load("B.ACT", c.bytes));
    EXPECT_EQ(c.printed, output);
    // Only the case with two headers prints nothing: the check applies to the last name, so the
    // earlier one with a blank is not reported.
    if (c.printed.empty()) {
      EXPECT_EQ("one", action.name);
      continue;
    }
    EXPECT_EQ("", action.name);
    EXPECT_EQ(0, action.motions.count);
    EXPECT_EQ(0, action.sounds.count);
    EXPECT_EQ(0, action.leds.count);
  }
}

TEST_F(ActionFileTest, DamagedOatnKeepsWhatWasReadAndSaysSo) {
  // The common start of all four cases: a name and a motion, without an end chunk. Each case must
  // keep both of them.
  std::vector<uint8_t> good = OatnBuilder().Header("A").Element("walk.mtn").Build();
  std::vector<uint8_t> pastData = good;
  auto tail = Frame(0x0100, Frame(0x0102, TextBytes("tune.mid")));
  tail[0] = 0xF0;  // chunk length past the data
  pastData.insert(pastData.end(), tail.begin(), tail.end());
  std::vector<uint8_t> itemPastChunk = good;
  auto chunk = Frame(0x0100, Frame(0x0102, TextBytes("tune.mid")));
  chunk[4] = 0x20;  // item length past its chunk, still inside the data
  chunk.insert(chunk.end(), 40, 0);
  // Restores the chunk's length to its own content, without the 4-byte header and the 40 zero
  // bytes. Those zeros now lie after the chunk, so an item length of 32 leaves the chunk but stays
  // within the file; a check against the file's end alone would miss it.
  chunk[0] = uint8_t(chunk.size() - 4 - 40);
  itemPastChunk.insert(itemPastChunk.end(), chunk.begin(), chunk.end());
  std::vector<uint8_t> strayBytes = good;
  // Two bytes are too few for another 4-byte chunk header.
  strayBytes.insert(strayBytes.end(), {1, 0});
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
  } kCases[] = {
      {"no end chunk", good},
      {"chunk past the data", pastData},
      {"item past its chunk", itemPastChunk},
      {"two bytes after the last chunk", strayBytes},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // Damage in an OATN record doesn't end the run, whereas an OACT record that is too short does.
    ASSERT_FALSE(Load("BROKEN.ACT", c.bytes));
    EXPECT_EQ(Invalid("BROKEN.ACT"), output);
    EXPECT_EQ("A", action.name);
    EXPECT_EQ(1, action.motions.count);
    EXPECT_EQ(0, action.sounds.count);
  }
}

TEST_F(ActionFileTest, MagicDecidesTheForm) {
  // Other case is a script, whose first word is then no keyword.
  ASSERT_FALSE(Load("L.ACT", TextBytes("oact\n")));
  EXPECT_EQ("\nERROR in 'L.ACT', line 1!  Unknown keyword 'oact'\n", output);
  // The form is chosen from the first bytes, so a file without either magic is parsed as a script.
  ASSERT_FALSE(Load("S.UAC", TextBytes("ACTION Scripted\nSOUND tune.mid\n")));
  EXPECT_EQ("Scripted", action.name);
  EXPECT_EQ(1, action.sounds.count);
}

TEST_F(ActionFileTest, LoaderMessagesCarryThePrefix) {
  action.Clear();
  // Load isn't used here because it would create the file that has to be absent.
  EXPECT_TRUE(EndsFatally([&] { LoadActionFile("", "NOPE.ACT", Folder().c_str(), action); }, &output));
  EXPECT_EQ("\nERROR!  Action file 'NOPE.ACT' not found.\n\n", output);
  EXPECT_TRUE(
      EndsFatally([&] { LoadActionFile("KORBAS", "NOPE.ACT", Folder().c_str(), action); }, &output));
  EXPECT_EQ("\nERROR while processing 'KORBAS'!\n  Action file 'NOPE.ACT' not found.\n\n", output);
}

TEST_F(ActionFileTest, MissingSoundAndLedFilesAreDroppedWithWarnings) {
  OactImage image;
  image.motion = "walk.mtn";
  image.sound = "gone.wav";
  image.led = "gone.led";
  // A missing sound or LED file costs only that element; the motion is still loaded and the run
  // goes on.
  ASSERT_FALSE(Load("W.ACT", BuildOact(image)));
  std::string folder = Folder();
  EXPECT_NE(std::string::npos, output.find("WARNING!  Unable to open sound file '" + folder + "gone.wav'."));
  EXPECT_NE(std::string::npos, output.find("WARNING!  Unable to open LED file '" + folder + "gone.led'."));
  EXPECT_EQ(1, action.motions.count);
  EXPECT_EQ(0, action.sounds.count);
  EXPECT_EQ(0, action.leds.count);
  // The other two names are emptied so that the motion's message is the whole output. A motion
  // file that can't be opened ends the run.
  image.sound.clear();
  image.led.clear();
  image.motion = "gone.mtn";
  EXPECT_TRUE(Load("W.ACT", BuildOact(image)));
  EXPECT_EQ("ERROR!  Unable to open motion file '" + folder + "gone.mtn'.  Halted.\n\n", output);
}

TEST_F(ActionFileTest, PackageActionsReadTheirElementsFromThePackage) {
  OactImage image;
  image.name = "Sys";
  image.motion = "walk.mtn";
  image.sound = "hello.wav";
  image.led = "blink.led";
  image.soundStart = 3;
  OactImage gone = image;
  // The motion is left out, so the two warnings are all that this record can print.
  gone.motion.clear();
  gone.sound = "gone.wav";
  gone.led = "gone.led";
  std::vector<ZipMember> members = {
      {"210/SYS.ACT", BuildOact(image)},
      {"210/GONE.ACT", BuildOact(gone)},
      {"210/walk.mtn", ElementMotionBytes(), 8},
      {"210/hello.wav", ElementWaveBytes()},
      {"210/blink.led", ElementLedBytes(), 8},
  };
  TempDir package;
  WriteHostFile(package.File("KORBAS.ZIP"), BuildZip(members));
  MakeHostDir(package.File("KORBAS"));
  MakeHostDir(package.File("KORBAS/210"));
  // The folder gets the same members as the archive, so both ways of opening the package must give
  // the same results below.
  for (const auto& m : members) WriteHostFile(package.File("KORBAS/" + m.name), m.content);
  for (bool zip : {true, false}) {
    SCOPED_TRACE(zip ? "zip" : "folder");
    // The package is a global object, so the one opened in the previous pass is closed first.
    RefPackage.Reset();
    if (zip) {
      ASSERT_GT(RefPackage.OpenZip((package.Backslashed() + "\\KORBAS.ZIP").c_str()), 0);
    } else {
      ASSERT_EQ(1, RefPackage.OpenDirectory((package.Backslashed() + "\\KORBAS").c_str()));
    }
    action.Clear();
    ASSERT_FALSE(EndsFatally([&] { LoadActionFile("KORBAS", "210\\SYS.ACT", "", action); }, &output));
    EXPECT_EQ("", output);
    EXPECT_EQ("Sys", action.name);
    ASSERT_EQ(1, action.motions.count);
    EXPECT_EQ("a_stand#stand_walk", action.motions.Get(0)->motionName);
    EXPECT_EQ(0x1010, action.motions.Get(0)->chunkType);  // from the name, as a file read gives
    ASSERT_EQ(1, action.sounds.count);
    // The start of 3 is doubled for package actions as well.
    EXPECT_EQ(6, action.sounds.Get(0)->start);
    EXPECT_EQ(int32_t(ElementWaveBytes().size()), action.sounds.Get(0)->size());
    ASSERT_EQ(1, action.leds.count);
    EXPECT_EQ(60, action.leds.Get(0)->EndTick());

    // A missing element file is the element's warning alone, whatever the form.
    action.Clear();
    ASSERT_FALSE(EndsFatally([&] { LoadActionFile("KORBAS", "210\\GONE.ACT", "", action); }, &output));
    EXPECT_EQ("WARNING!  Unable to open sound file '210\\gone.wav'.\n\n"
              "WARNING!  Unable to open LED file '210\\gone.led'.\n\n",
              output);
    EXPECT_EQ(0, action.sounds.count);
    EXPECT_EQ(0, action.leds.count);

    action.Clear();
    // A missing action file ends the run, while a missing sound or LED file named by an action
    // doesn't.
    EXPECT_TRUE(EndsFatally([&] { LoadActionFile("KORBAS", "210\\NONE.ACT", "", action); }, &output));
    EXPECT_NE(std::string::npos,
              output.find("\nERROR while processing 'KORBAS'!\n  Action '210\\NONE.ACT' not found in KORBAS.\n\n"));
  }
}

TEST_F(ActionFileTest, EveryShorterOatnEndsCleanly) {
  std::vector<uint8_t> full = OatnBuilder()
                                  .Header("Cut")
                                  .Element("walk.mtn")
                                  .Element("hello.wav", 4)
                                  .Element("blink.led")
                                  .End()
                                  .Build();
  // Stops one byte short of the full record. A cut that falls exactly between two chunks is still
  // damaged, because the end chunk is then absent.
  for (size_t n = 0; n < full.size(); ++n) {
    SCOPED_TRACE(n);
    std::vector<uint8_t> cut(full.begin(), full.begin() + std::ptrdiff_t(n));
    Load("CUT.ACT", cut);
    // With fewer than 4 bytes the magic is incomplete and the file is read as a script, so the
    // record's message can't be expected. Other messages may come before it, hence the check of
    // the ending only.
    if (n >= 4) {
      EXPECT_TRUE(output.ends_with(Invalid("CUT.ACT"))) << output;
    }
  }
}

TEST_F(ActionFileTest, RandomRecordsNeverReadOutside) {
  // The seed is fixed and printed with the round, so a failing record can be built again.
  const uint32_t seed = 20261216;
  std::mt19937 random(seed);
  std::vector<uint8_t> base = OatnBuilder().Header("R").Element("walk.mtn").Element("tune.mid", 2).End().Build();
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round));
    std::vector<uint8_t> bytes = base;
    // Every third round keeps the magic and fills 0 to 63 further bytes at random; the others
    // change up to four bytes of a valid record, which gets deeper into the chunk walk.
    if (round % 3 == 0) {
      bytes.resize(4 + random() % 64);
      for (size_t i = 4; i < bytes.size(); ++i) bytes[i] = uint8_t(random());
    } else {
      for (int k = 0; k < 4; ++k) bytes[4 + random() % (bytes.size() - 4)] = uint8_t(random());
    }
    // Odd rounds are sent down the OACT path instead.
    if (round % 2 == 1) std::copy_n("OACT", 4, bytes.begin());
    // The result is ignored, since ending the run is a proper answer to such bytes; the test is
    // that the loader comes back at all.
    Load("R.ACT", bytes);
  }
}
