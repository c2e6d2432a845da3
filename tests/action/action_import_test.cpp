// Importing an action: another model's built-in action through its reference
// index and archives, or another action file, converted to the target model.
#include "action/action_import.h"

#include <gtest/gtest.h>

#include "archive/oda_archive.h"
#include "catalogue/action_lists.h"
#include "index/mwc_file.h"
#include "led/led_data.h"
#include "motion/motion_data.h"
#include "refpkg/ref_package.h"
#include "sound/sound_data.h"
#include "support/build_options.h"
#include "tests/support/action_builder.h"
#include "tests/support/led_action_builder.h"
#include "tests/support/led_builder.h"
#include "tests/support/motion_builder.h"
#include "tests/support/test_helpers.h"

using namespace testing_support;

namespace {

// Checks that an action of another model, or another action file, can be imported into an action
// for model 210. SetUp writes a small package for model 220, with its name list, index and three
// archives, and opens it as a folder. A built-in action is then found by going from its name to a
// number, from the number to its index entries, and from those to the archive records. Package,
// indexes, archives and action lists are global, so they are reset before and after each test.
// Tests call ImportAction through Import, or reach it through a script's FROM statement.
class ActionImportTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetBuildOptions();
    BuildOptions.platformName = "210";
    BuildOptions.platformNumber = 210;
    ResetAll();
    WriteElementFiles(dir.Path());
    WritePackage();
    ASSERT_EQ(1, RefPackage.OpenDirectory((package.Backslashed() + "\\KORBAS").c_str()));
  }
  // Runs before the fixture's members are destroyed, so the globals let go of the package before
  // its temporary folder goes.
  void TearDown() override { ResetAll(); }

  static void ResetAll() {
    // The lookup is a replaceable global function, so it is put back along with the data.
    LookupBuiltinNumber = LookupActionNumber;
    RefPackage.Reset();
    ResetActionLists();
    ResetIndexes();
    ResetArchives();
  }

  // KORBAS\220 with the built-in action SIT (24002): one motion entry, two
  // entries of one sound record at starts 0 and 40, one LED entry.
  void WritePackage() {
    MakeHostDir(package.File("KORBAS"));
    MakeHostDir(package.File("KORBAS/220"));
    WriteHostFile(package.File("KORBAS/220/ACTION.EXT"), std::string("WALK 24001 0 walk\r\nSIT 24002 0 sit\r\n"));

    MotionData* motion = new MotionData();
    FillMotion(*motion, "a_sit#sit_x", 220, {4, 5}, {{0, 10, 0}, {8, -10, 5}});
    SoundData* sound = new SoundData();
    sound->CopyData("", ElementMidiBytes().data(), int32_t(ElementMidiBytes().size()));
    LedData* led = new LedData();
    std::vector<uint8_t> ledFile = LedFileFor(220, {{0, 60, 127}}, 30);
    ASSERT_GT(led->LoadImage("sit_led", ledFile.data(), int32_t(ledFile.size())), 0);

    MwcFile index;
    int32_t walk = index.AddChunk(24001, 0);
    (void)walk;
    // The 4 is the number of entries that follow for SIT: one motion, two sounds and one LED. WALK
    // above gets none.
    int32_t position = index.AddChunk(24002, 4);
    index.AddEntry(motion, position, 0x1010, "sit_mtn");
    MwcEntry* first = index.AddEntry(sound, position, 0x2010, "sit_snd");
    MwcEntry* second = index.AddEntry(sound, position, 0x2010, "sit_snd");
    first->start = 0;
    second->start = 40;
    index.AddEntry(led, position, 0x3010, "sit_led");
    // Written before the loop below, whose archives delete the three elements as each pass ends;
    // nothing may use the elements after that.
    WriteHostFile(package.File("KORBAS/220/ERS-220.MWC"), index.BuildImage());

    const struct { const char* member; const char* record; DataElement* element; } kArchives[] = {
        {"MOTION.ODA", "sit_mtn", motion}, {"AUDIO.ODA", "sit_snd", sound}, {"LED.ODA", "sit_led", led}};
    for (const auto& a : kArchives) {
      OdaArchive archive;
      archive.AddRecord(a.record, a.element);  // the archive deletes it
      WriteHostFile(package.File(std::string("KORBAS/220/") + a.member), archive.BuildImage());
    }
  }

  // Runs the import into the fixture's action without clearing it first, and fails the test if the
  // run ends. The context may be null when no script is calling.
  bool Import(const char* model, const char* actionName, const char* source, ImportContext* context) {
    bool result = false;
    EXPECT_FALSE(EndsFatally(
        [&] {
          result = ImportAction("T.UAC", "T.UAC", (dir.Backslashed() + "\\").c_str(), actionName,
                                model, source, action.motions, action.sounds, action.leds, context);
        },
        &output))
        << output;
    return result;
  }

  TempDir dir;
  TempDir package;
  OwnedAction action;
  std::string output;
};

}  // namespace

TEST_F(ActionImportTest, BuiltinActionOfAnotherModel) {
  ASSERT_TRUE(Import("220", "SIT", "", nullptr));
  EXPECT_EQ("", output);
  ASSERT_EQ(1, action.motions.count);
  MotionData* motion = action.motions.Get(0);
  ASSERT_NE(nullptr, motion->source);
  EXPECT_STREQ("sit_mtn", motion->source->name);
  EXPECT_EQ(2, motion->keyframeCount);
  ASSERT_EQ(2, action.sounds.count);
  EXPECT_EQ(0, action.sounds.Get(0)->start);
  // The start in an index entry is taken as it stands: 40 stays 40, while a start read from an
  // action file is doubled.
  EXPECT_EQ(40, action.sounds.Get(1)->start);
  ASSERT_NE(nullptr, action.sounds.Get(1)->source);
  EXPECT_EQ(40, action.sounds.Get(1)->source->start);
  // Both entries name one record, so the sounds are equal although their starts differ; equals
  // doesn't compare starts.
  EXPECT_TRUE(action.sounds.Get(0)->equals(action.sounds.Get(1)));
  EXPECT_EQ(int32_t(ElementMidiBytes().size()), action.sounds.Get(0)->size());
  ASSERT_EQ(1, action.leds.count);
  EXPECT_STREQ("sit_led", action.leds.Get(0)->source->name);
}

TEST_F(ActionImportTest, InvalidLedRecordIsDropped) {
  // The record's track lacks its end-of-track event.
  LedFileImage image;
  image.headerEvents = StandardHeaderEvents(220);
  image.events = {{60, 127, 0}};
  image.endTick = 30;
  Bytes track = BuildLedTrack(image);
  // Takes off the last three bytes, which are the end-of-track event.
  track.resize(track.size() - 3);
  Bytes record = WrapLedTrack(track);
  // A raw element puts the bytes into the archive without LedData, whose own loading is what the
  // import has to fail on.
  auto* raw = new RawElement();
  raw->SetData("LED", record.data(), int32_t(record.size()));
  OdaArchive archive;
  archive.AddRecord("sit_led", raw);
  // Replaces the archive made in SetUp but keeps the record name, so the index entry still leads
  // to it.
  WriteHostFile(package.File("KORBAS/220/LED.ODA"), archive.BuildImage());
  // The import still succeeds: only the LED is lost, with a message whose offset is in
  // hexadecimal, 1b being 27.
  ASSERT_TRUE(Import("220", "SIT", "", nullptr));
  EXPECT_EQ("LED terminator incorrect in 'sit_led' at ofs=1b.\n", output);
  EXPECT_EQ(0, action.leds.count);
  EXPECT_EQ(1, action.motions.count);
}

TEST_F(ActionImportTest, UnknownBuiltinActionIsAScriptError) {
  ScriptState caller;
  // The caller's file name differs on purpose. The message takes the script name from the argument
  // and only the line, 7, from the caller.
  caller.fileName = "OTHER";
  caller.lineNumber = 7;
  ImportContext context;
  context.caller = &caller;
  EXPECT_FALSE(Import("220", "NOPE", "", &context));
  EXPECT_EQ("\nERROR in 'T.UAC', line 7!  Unable to find MWCID for 220 action 'NOPE'\n", output);
  EXPECT_EQ(0, action.motions.count);
  EXPECT_EQ(0, action.sounds.count);
  // An unknown action is an ordinary script error and doesn't set the refused flag.
  EXPECT_FALSE(context.refused);
}

TEST_F(ActionImportTest, ScriptsImportBuiltinActionsAndActionFiles) {
  OactImage image;
  image.name = "Elsewhere";
  image.sound = "hello.wav";
  image.soundStart = 5;
  WriteHostFile(dir.File("SRC.ACT"), BuildOact(image));
  const struct {
    const char* script;
    std::string printed;
    int32_t motions, sounds;
  } kCases[] = {
      {"ACTION SIT\nFROM 220\nSOUND_REPEAT 3\n", "", 1, 2},
      {"ACTION STAND\nCONVERT 220\n", "\nERROR in 'S.UAC', line 2!  Unable to find MWCID for 220 action 'STAND'\n", 0, 0},
      {"ACTION Mine\nFROM 210 SRC.ACT\n", "", 0, 1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.script);
    WriteHostFile(dir.File("S.UAC"), std::string(c.script));
    action.Clear();
    ASSERT_FALSE(EndsFatally(
        [&] { LoadActionFile("", "S.UAC", (dir.Backslashed() + "\\").c_str(), action); }, &output));
    EXPECT_EQ(c.printed, output);
    EXPECT_EQ(c.motions, action.motions.count);
    EXPECT_EQ(c.sounds, action.sounds.count);
  }
  // The action file's own name is dropped; its sound start stays.
  EXPECT_EQ("Mine", action.name);
  // Checks what the last case of the table left behind, so that case has to stay last. The start
  // of 5 is doubled once, to 10, and not again by the import.
  EXPECT_EQ(10, action.sounds.Get(0)->start);
}
