// Linking actions: record names, sharing of identical records, LED entries per
// model and per used group, the entry reserve, re-linking and long names.
#include "index/link_action.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "archive/oda_archive.h"
#include "index/mwc_file.h"
#include "led/led_data.h"
#include "motion/motion_data.h"
#include "sound/sound_data.h"
#include "support/build_options.h"
#include "tests/support/led_action_builder.h"
#include "tests/support/motion_builder.h"
#include "tests/support/test_helpers.h"

using testing_support::LedFileFor;
using testing_support::FillMotion;
using testing_support::LedRow;

namespace {

// Compares addresses and does not read the element, so the answer depends on what the archives
// hold at the moment of the call.
bool OwnedByAnArchive(const DataElement* element) {
  for (const OdaArchive* archive : {&MotionArchive, &AudioArchive, &LedArchive}) {
    for (int32_t i = 0; i < archive->count(); ++i) {
      if (archive->Element(i) == element) return true;
    }
  }
  return false;
}

// An action's three lists. Elements that linking did not hand to an archive stay
// with the action and are deleted with it.
class Action {
 public:
  Action() = default;
  // A copy would hold the same element pointers, and both destructors would delete them.
  Action(const Action&) = delete;
  Action& operator=(const Action&) = delete;
  // Goes by the addresses noted in Link and does not ask the archives again: an element that an
  // archive took and has since destroyed would look unowned by now and be deleted a second time.
  ~Action() {
    for (int32_t i = 0; i < motions.count; ++i) DropUnlessHandedOver(motions.Get(i));
    for (int32_t i = 0; i < sounds.count; ++i) DropUnlessHandedOver(sounds.Get(i));
    for (int32_t i = 0; i < leds.count; ++i) DropUnlessHandedOver(leds.Get(i));
  }

  // An ERS-210 motion; `seed` varies its joint values, so equal seeds give equal motions.
  MotionData& Motion(const std::string& name, int32_t seed = 0) {
    MotionData* motion = AddNewMotion(motions);
    // Each row has one value more than the joint list. Seed 5 puts 5 into the first row and -5
    // into the second; the two remainders repeat together after 60, so seeds 0 and 60 would give
    // equal motions.
    FillMotion(*motion, name, 210, {4, 5, 6}, {{0, seed % 20, 1, 2}, {8, 3, -seed % 30, 5}});
    return *motion;
  }
  SoundData& Sound(const std::string& bytes) {
    SoundData* sound = AddNewSound(sounds);
    sound->CopyData("", reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()));
    return *sound;
  }
  // Builds the bytes of a pattern file for the model and loads them, so the element is filled by
  // the real reader. The check is an EXPECT because the ASSERT macros return without a value and
  // cannot stand in a function that returns a reference.
  LedData& Led(int32_t model, const std::vector<LedRow>& rows) {
    LedData* led = AddNewLed(leds);
    std::vector<uint8_t> file = LedFileFor(model, rows);
    EXPECT_GT(led->LoadImage("T.MID", file.data(), int32_t(file.size())), 0);
    return *led;
  }
  // Notes which elements the archives took: a later link may destroy them.
  int32_t Link(int32_t mwcid) {
    // The lists have to be walked right after this call. Before it the archives hold none of the
    // new elements, and after another link a taken element may already have been dropped, so it
    // would go unnoticed and be deleted twice.
    int32_t position = LinkAction("T", motions, sounds, leds, mwcid);
    for (int32_t i = 0; i < motions.count; ++i) NoteHandedOver(motions.Get(i));
    for (int32_t i = 0; i < sounds.count; ++i) NoteHandedOver(sounds.Get(i));
    for (int32_t i = 0; i < leds.count; ++i) NoteHandedOver(leds.Get(i));
    return position;
  }

  PtrArray<MotionData> motions;
  PtrArray<SoundData> sounds;
  PtrArray<LedData> leds;

 private:
  // Addresses are added and not taken out again, so an element once seen in an archive is left
  // alone by the destructor for good.
  void NoteHandedOver(const DataElement* element) {
    if (OwnedByAnArchive(element)) handedOver_.insert(element);
  }
  template <class T>
  void DropUnlessHandedOver(T* element) {
    if (handedOver_.count(element) == 0) delete element;
  }
  std::set<const DataElement*> handedOver_;
};

// A copy of the two values the tests compare. The name becomes a std::string, since comparing the
// entries' character pointers would compare addresses, and the copy stays usable after its chunk
// is gone.
struct EntryView {
  uint32_t chunkType;
  std::string name;
  bool operator==(const EntryView& other) const = default;
};
// GoogleTest finds this by its name and argument type and uses it in failure output. The switch
// back to std::dec keeps later numbers on the same stream decimal.
void PrintTo(const EntryView& entry, std::ostream* out) {
  *out << "{0x" << std::hex << entry.chunkType << std::dec << ", " << entry.name << "}";
}

// A missing chunk and a chunk without entries both give an empty list. A test that has to tell
// them apart asks GetChunk itself.
std::vector<EntryView> EntriesOf(int32_t mwcid) {
  std::vector<EntryView> result;
  const MwcChunk* chunk = ActionIndex->GetChunk(mwcid);
  if (chunk == nullptr) return result;
  for (const auto& entry : chunk->entries) result.push_back({entry->chunkType, entry->name});
  return result;
}

std::vector<std::string> RecordNames(const OdaArchive& archive) {
  std::vector<std::string> names;
  for (int32_t i = 0; i < archive.count(); ++i) names.push_back(archive.RecordName(i));
  return names;
}

class LinkActionTest : public testing::Test {
 protected:
  // Options, indexes and archives are globals shared by all tests of the program. The options are
  // reset before SetTarget, which writes into them, and the new index is put in place after
  // ResetIndexes.
  void SetUp() override {
    ResetBuildOptions();
    SetTarget(210);
    ResetIndexes();
    ResetArchives();
    ActionIndex = new MwcFile;
  }
  void TearDown() override {
    ResetIndexes();
    ResetArchives();
  }
  // Sets number and name together so that code reading either one sees the same target, for
  // example 310 and "310".
  static void SetTarget(int32_t model) {
    BuildOptions.platformNumber = model;
    BuildOptions.platformName = std::to_string(model);
  }
};

using Entries = std::vector<EntryView>;

TEST_F(LinkActionTest, RecordNamesFollowTheMotionNamesAndTheListOrder) {
  Action action;
  MotionData& x = action.Motion("X", 1);
  MotionData& y = action.Motion("Y", 2);
  // The type set on the element wins over the usual 0x1010. In the record name _wag gives way to
  // _mtn24001c: the third motion gets the letter c, while the first gets none.
  action.Motion("a_stand#stand_wag", 3).chunkType = 0x1030;
  SoundData& sound = action.Sound("RIFF....WAVEdata");
  action.Sound("MThd second");

  // The index was empty, so the new chunk stands at position 0. Sounds count their letters apart
  // from the motions, and so the second sound ends in b and not in e.
  EXPECT_EQ(0, action.Link(24001));
  EXPECT_EQ((Entries{{0x1010, "X_mtn24001"},
                     {0x1010, "Y_mtn24001b"},
                     {0x1030, "a_stand#stand_mtn24001c"},
                     {0x2010, "snd24001"},
                     {0x2010, "snd24001b"}}),
            EntriesOf(24001));
  EXPECT_EQ((std::vector<std::string>{"X_mtn24001", "Y_mtn24001b", "a_stand#stand_mtn24001c"}),
            RecordNames(MotionArchive));
  EXPECT_EQ((std::vector<std::string>{"snd24001", "snd24001b"}), RecordNames(AudioArchive));
  // The archives took the elements, and each points at its own entry.
  EXPECT_EQ(&x, MotionArchive.Element(0));
  EXPECT_EQ(&sound, AudioArchive.Element(0));
  const MwcChunk* chunk = ActionIndex->GetChunk(24001);
  // Entries stand in list order, motions before sounds: three motions take places 0 to 2, and the
  // first sound has place 3.
  EXPECT_EQ(chunk->entries[0].get(), x.source);
  EXPECT_EQ(chunk->entries[1].get(), y.source);
  EXPECT_EQ(chunk->entries[3].get(), sound.source);
}

TEST_F(LinkActionTest, MotionNamesAreMappedForTheTarget) {
  // For the ERS-310 the start posture sleep2 becomes sleepb; the name part goes.
  SetTarget(310);
  Action action;
  action.Motion("a_sleep2#stand_wag");
  action.Link(24003);
  EXPECT_EQ((Entries{{0x1010, "a_sleepb#stand_mtn24003"}}), EntriesOf(24003));
}

TEST_F(LinkActionTest, IdenticalRecordsAreSharedUnlessOptimisingIsOff) {
  const struct {
    bool noOptimize;
    const char* secondSound;
    const char* secondMotion;
    int32_t records;
  } kCases[] = {
      {false, "snd24001", "M_mtn24001", 1},
      {true, "snd24002", "M_mtn24002", 2},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.noOptimize ? "-NOOPT" : "sharing");
    // Each case starts with empty archives; records left from the case before would be found as
    // equal ones and change both names and counts.
    ResetIndexes();
    ResetArchives();
    ActionIndex = new MwcFile;
    BuildOptions.noOptimize = c.noOptimize;
    Action first;
    first.Motion("M", 5);
    first.Sound("MThd same bytes");
    first.Link(24001);
    Action second;
    MotionData& motion = second.Motion("M", 5);
    SoundData& sound = second.Sound("MThd same bytes");
    second.Link(24002);

    // With sharing on, the entries of 24002 carry the names made for 24001, because a shared
    // record keeps the name it was stored under.
    EXPECT_EQ((Entries{{0x1010, c.secondMotion}, {0x2010, c.secondSound}}), EntriesOf(24002));
    EXPECT_EQ(c.records, AudioArchive.count());
    // The flag doubles as the expected answer: without sharing the second sound gets a record of
    // its own and so moves into the archive.
    EXPECT_EQ(c.records, MotionArchive.count());
    // A shared element stays with the action but still knows its entry.
    EXPECT_EQ(c.noOptimize, OwnedByAnArchive(&sound));
    EXPECT_EQ(c.noOptimize, OwnedByAnArchive(&motion));
    EXPECT_EQ(ActionIndex->GetChunk(24002)->entries[1].get(), sound.source);
  }
}

TEST_F(LinkActionTest, EqualMotionsOfOneActionShareTheFirstRecord) {
  Action action;
  action.Motion("M", 7);
  action.Motion("N", 8);
  action.Motion("M", 7);
  action.Link(24001);
  // The third motion would have been M_mtn24001c, but it equals the first one, which is already
  // stored. Three entries therefore name two records.
  EXPECT_EQ((Entries{{0x1010, "M_mtn24001"}, {0x1010, "N_mtn24001b"}, {0x1010, "M_mtn24001"}}),
            EntriesOf(24001));
  EXPECT_EQ(2, MotionArchive.count());
}

TEST_F(LinkActionTest, LedEntriesPerModelOrPerUsedGroup) {
  // 72 is the ERS-310 mode LED, 60 and 62 horn LEDs (group 0x3030).
  const std::vector<LedRow> kHornOnly = {{0, 60, 127}, {10, 62, 0}};
  const std::vector<LedRow> kModeAndHorn = {{0, 72, 127}, {4, 60, 127}};
  // 24005 gets an entry for each group of its model, whatever the pattern lights. The numbers from
  // 29010 on are system actions and get entries for the groups the pattern drives, hence 0x3030
  // alone for the horn pattern.
  const struct {
    int32_t model;
    int32_t mwcid;
    std::vector<LedRow> rows;
    std::vector<uint32_t> types;
    bool unknownLed = false;  // the first LED becomes one no model knows
  } kCases[] = {
      {310, 24005, kHornOnly, {0x3000, 0x3030}},
      {310, 29010, kHornOnly, {0x3030}},
      // By rising LED identifier: horn 60 before mode 72.
      {310, 29010, kModeAndHorn, {0x3030, 0x3000}},
      {210, 24005, kHornOnly, {0x3000, 0x3030, 0x3050}},
      // A system action whose pattern names an unknown LED falls back to the model.
      {310, 29011, kHornOnly, {0x3000, 0x3030}, true},
      // A system action's pattern without LED events drives no group: no record.
      {310, 29012, {}, {}},
      {999, 24005, kHornOnly, {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.model << " " << c.mwcid << " " << c.types.size());
    ResetIndexes();
    ResetArchives();
    ActionIndex = new MwcFile;
    SetTarget(c.model);
    Action action;
    // No pattern can be expected for model 999, so that case links an ERS-310 pattern while the
    // target is one without LED groups.
    LedData& led = action.Led(c.model == 999 ? 310 : c.model, c.rows);
    if (c.unknownLed) {
      // Among the values of kHornOnly, 60 occurs once, as the first LED number, so a search by
      // byte can find it.
      uint8_t* id = std::find(led.eventBuffer.data(), led.eventBuffer.data() + led.eventLength, 60);
      // Stops the test if the byte was not found, as the next line would otherwise write behind
      // the events.
      ASSERT_NE(led.eventBuffer.data() + led.eventLength, id);
      *id = 250;
    }
    // The two cases without entries expect 0 as well; -1 is the answer for an action that has no
    // elements at all.
    EXPECT_EQ(0, action.Link(c.mwcid));

    Entries expected;
    std::string name = "led" + std::to_string(c.mwcid);
    for (uint32_t type : c.types) expected.push_back({type, name});
    EXPECT_EQ(expected, EntriesOf(c.mwcid));
    // One record however many entries; none when no entry was made.
    EXPECT_EQ(c.types.empty() ? 0 : 1, LedArchive.count());
    if (c.types.empty()) {
      EXPECT_EQ(nullptr, led.source);
    } else {
      // One element can have several entries but has one source pointer, which refers to the first
      // of them.
      EXPECT_EQ(ActionIndex->GetChunk(c.mwcid)->entries[0].get(), led.source);
    }
  }
}

TEST_F(LinkActionTest, AnImportedPatternKeepsTheGroupOfItsEntry) {
  SetTarget(310);
  // Stands in for the entry of an index the pattern was read from. It must outlive the call to
  // Link, which reads type and repeat count through led.source.
  MwcEntry imported;
  imported.chunkType = 0x3030;
  imported.repeatCount = 3;
  Action action;
  LedData& led = action.Led(310, {{0, 72, 127}});
  led.source = &imported;
  action.Link(24002);
  // By its number 24002 would get one entry for each of the model's groups, and by its LED 72 the
  // type 0x3000. The source's type overrules both and leaves one entry.
  EXPECT_EQ((Entries{{0x3030, "led24002"}}), EntriesOf(24002));
  EXPECT_EQ(3, ActionIndex->GetChunk(24002)->entries[0]->repeatCount);
}

TEST_F(LinkActionTest, EveryEntryStaysBeyondTheReserve) {
  // Three patterns on the ERS-220: a reserve of 8 entries, 24 made.
  SetTarget(220);
  Action action;
  action.Motion("M");
  // The second row's time differs from pattern to pattern, so no two are equal and each gets its
  // own record.
  for (int i = 0; i < 3; ++i) action.Led(220, {{0, 72, 127}, {i + 1, 72, 0}});
  action.Link(24001);
  const std::vector<uint32_t> kGroups220 = {0x3000, 0x3030, 0x3060, 0x3020, 0x3003, 0x3050, 0x3070, 0x3002};
  Entries expected = {{0x1010, "M_mtn24001"}};
  for (const char* name : {"led24001", "led24001b", "led24001c"}) {
    // Entries run pattern by pattern, each through all eight groups in the model's order, and not
    // group by group.
    for (uint32_t type : kGroups220) expected.push_back({type, name});
  }
  EXPECT_EQ(expected, EntriesOf(24001));
  EXPECT_EQ(3, LedArchive.count());
  // One motion entry and three times eight LED entries make 25.
  EXPECT_EQ(25, ActionIndex->totalEntryCount);
  // The written index holds them all.
  MwcFile reread;
  std::vector<uint8_t> image = ActionIndex->BuildImage();
  reread.ReadIndex("ERS-220.MWC", image.data(), int32_t(image.size()));
  EXPECT_EQ(25, reread.GetChunk(24001)->entryCount());
}

TEST_F(LinkActionTest, AnEmptyActionRemovesTheOldChunkAndItsRecords) {
  Action first;
  first.Motion("M");
  first.Sound("MThd");
  first.Link(24001);
  // A neighbour without entries, at position 1 for now. It must survive the removal of 24001,
  // after which it moves up to position 0.
  ActionIndex->AddChunk(24009, 1);
  Action empty;
  // An action without elements adds nothing and returns -1, but it still removes what was linked
  // under its number before.
  EXPECT_EQ(-1, empty.Link(24001));
  EXPECT_EQ(nullptr, ActionIndex->GetChunk(24001));
  EXPECT_EQ(0, MotionArchive.count());
  EXPECT_EQ(0, AudioArchive.count());
  EXPECT_EQ(1, ActionIndex->ChunkCount());
  // Linking the same number again replaces the action: the last link wins.
  Action again;
  again.Motion("Q", 3);
  // The chunk comes behind 24009 and so gets position 1. Linking once more removes it and appends
  // a new one, which is why the next link returns 1 again.
  EXPECT_EQ(1, again.Link(24001));
  Action last;
  last.Motion("R", 4);
  EXPECT_EQ(1, last.Link(24001));
  EXPECT_EQ((Entries{{0x1010, "R_mtn24001"}}), EntriesOf(24001));
  EXPECT_EQ((std::vector<std::string>{"R_mtn24001"}), RecordNames(MotionArchive));
}

TEST_F(LinkActionTest, ARelinkedActionNeverTakesTheNameOfARecordKeptForAnother) {
  Action first;
  first.Motion("M", 1);
  first.Sound("MThd old");
  first.Link(24001);
  Action sharer;  // names both records of 24001
  sharer.Motion("M", 1);
  sharer.Sound("MThd old");
  sharer.Link(24002);

  Action relinked;
  MotionData& motion = relinked.Motion("M", 2);
  SoundData& sound = relinked.Sound("MThd new");
  // The old chunk of 24001 goes first, but its two records stay because 24002 names them. The
  // plain names M_mtn24001 and snd24001 are therefore taken, and the new records need others.
  relinked.Link(24001);

  Entries entries = EntriesOf(24001);
  // An ASSERT, since the lines below index both entries.
  ASSERT_EQ(2u, entries.size());
  EXPECT_NE("M_mtn24001", entries[0].name);
  EXPECT_NE("snd24001", entries[1].name);
  // Every name finds its own data, and each record is named by its own action.
  EXPECT_EQ(&motion, MotionArchive.Element(MotionArchive.FindRecord(entries[0].name.c_str())));
  EXPECT_EQ(&sound, AudioArchive.Element(AudioArchive.FindRecord(entries[1].name.c_str())));
  // Looks the owner up by name: the new name leads to 24001, whereas M_mtn24001 leads to 24002,
  // its one remaining user, in spite of the number in it.
  EXPECT_EQ(24001, ActionIndex->FindIdByRecordName(entries[0].name.c_str()));
  EXPECT_EQ(24002, ActionIndex->FindIdByRecordName("M_mtn24001"));
  EXPECT_EQ((Entries{{0x1010, "M_mtn24001"}, {0x2010, "snd24001"}}), EntriesOf(24002));
  // The kept record holds the element of the first action, while the sharer's own motion never
  // moved into the archive. They are two objects, so they are compared by content.
  EXPECT_TRUE(MotionArchive.Element(MotionArchive.FindRecord("M_mtn24001"))->equals(sharer.motions.Get(0)));
  EXPECT_EQ(2, MotionArchive.count());
}

TEST_F(LinkActionTest, LongNamesAreCutToFitAndStayUnique) {
  const std::string longName(200, 'w');
  Action action;
  action.Motion(longName, 1);
  action.Motion(longName, 2);
  action.Motion(longName + "x", 3);  // differs only beyond the cut
  // The output of linking must never end the run.
  std::string output;
  // The link happens inside this check, and the entries read below are its result.
  EXPECT_FALSE(testing_support::EndsFatally([&] { action.Link(24001); }, &output)) << output;

  std::set<std::string> names;
  for (const EntryView& entry : EntriesOf(24001)) {
    SCOPED_TRACE(entry.name);
    EXPECT_LE(entry.name.size(), size_t(kMaxOdaRecordName));
    // A result of 0 means that the name begins with at least 100 letters w, so the cut falls near
    // the end and the number still follows.
    EXPECT_EQ(0u, entry.name.find(std::string(100, 'w')));
    names.insert(entry.name);
  }
  EXPECT_EQ(3u, names.size());
  // The limit is 127 characters. _mtn24001 takes 9 and leaves 118 letters of the name; with the
  // letter b the suffix takes 10 and leaves 117.
  EXPECT_EQ(longName.substr(0, 127 - 9) + "_mtn24001", EntriesOf(24001)[0].name);
  EXPECT_EQ(longName.substr(0, 127 - 10) + "_mtn24001b", EntriesOf(24001)[1].name);

  // A relink next to a kept long name still fits.
  Action sharer;
  // Equal to the first motion of 24001, so 24002 shares that record and keeps its 127-character
  // name in use. The relinked action then needs another name, with no room to append anything
  // unless the stem is cut further.
  sharer.Motion(longName, 1);
  sharer.Link(24002);
  Action relinked;
  relinked.Motion(longName, 9);
  relinked.Link(24001);
  std::string renamed = EntriesOf(24001)[0].name;
  EXPECT_LE(renamed.size(), size_t(kMaxOdaRecordName));
  EXPECT_NE(EntriesOf(24002)[0].name, renamed);
}

TEST_F(LinkActionTest, LettersNeverRunIntoTheEndOfTheName) {
  Action action;
  // The number in the bytes makes every sound different, so none is shared and all 170 need a
  // name.
  for (int i = 0; i < 170; ++i) action.Sound("MThd " + std::to_string(i));
  action.Link(24001);
  std::set<std::string> names;
  for (const EntryView& entry : EntriesOf(24001)) names.insert(entry.name);
  EXPECT_EQ(170u, names.size());
  // 'a' + i while printable, then a suffix that stays unique.
  const struct { size_t position; const char* name; } kCases[] = {
      {0, "snd24001"},     {1, "snd24001b"},    {25, "snd24001z"},     {26, "snd24001{"},
      {29, "snd24001~"},   {30, "snd24001z30"}, {159, "snd24001z159"},
  };
  // The letter a is 97, so position 29 gives 126, the tilde, and 30 would give 127, which does not
  // print; there the suffix becomes z and the position. At 159 the sum is 256, which an eight-bit
  // character would wrap to zero, ending the name early. 170 sounds reach beyond that point.
  const std::vector<EntryView> entries = EntriesOf(24001);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.position);
    ASSERT_LT(c.position, entries.size());
    EXPECT_EQ(c.name, entries[c.position].name);
  }
  EXPECT_EQ(170, AudioArchive.count());
}

// Random actions linked and relinked: every entry of the index must name a record
// holding exactly the data of the element linked for it, names never repeat in
// an archive, and sharing happens whenever an equal record exists.
TEST_F(LinkActionTest, RandomLinksKeepEveryEntryOnItsOwnData) {
  // The standard fixes the numbers mt19937 yields for a seed, so a failing run can be repeated.
  constexpr uint32_t kSeed = 20261216;
  std::mt19937 random(kSeed);
  SCOPED_TRACE(testing::Message() << "seed " << kSeed);
  SetTarget(310);
  // Holds every action to the end of the test, because the checks below still compare elements
  // that stayed outside the archives.
  std::vector<std::unique_ptr<Action>> actions;
  // For each MWCID, the latest action linked under it.
  std::map<int32_t, Action*> current;
  for (int step = 0; step < 300; ++step) {
    auto action = std::make_unique<Action>();
    // Draws from 24001 to 24040 or, one time in four, from 29001 to 29040. With 300 steps over 80
    // numbers many actions are relinked, and both ways of choosing LED groups occur.
    int32_t mwcid = (random() % 4 == 0 ? 29001 : 24001) + int32_t(random() % 40);
    for (uint32_t m = random() % 3; m > 0; --m)
      action->Motion(random() % 2 ? "a_stand#stand_x" : "M", int32_t(random() % 4));
    // Three possible contents, no two equal, so sharing between actions is common.
    for (uint32_t s = random() % 3; s > 0; --s) action->Sound("MThd" + std::string(random() % 3, 'q'));
    for (uint32_t l = random() % 2; l > 0; --l)
      action->Led(310, {{0, random() % 2 ? 72 : 60, int32_t(random() % 2)}});
    action->Link(mwcid);
    // The plain pointer stays valid when the unique_ptr moves into the vector, since the action
    // itself does not move.
    current[mwcid] = action.get();
    actions.push_back(std::move(action));
  }

  for (const OdaArchive* archive : {&MotionArchive, &AudioArchive, &LedArchive}) {
    std::set<std::string> names;
    for (int32_t i = 0; i < archive->count(); ++i)
      ASSERT_TRUE(names.insert(archive->RecordName(i)).second) << archive->RecordName(i);
  }
  for (const auto& [mwcid, action] : current) {
    SCOPED_TRACE(mwcid);
    const MwcChunk* chunk = ActionIndex->GetChunk(mwcid);
    int32_t elements = action->motions.count + action->sounds.count + action->leds.count;
    // An action that drew no elements must have removed any chunk linked earlier under its number.
    if (elements == 0) {
      EXPECT_EQ(nullptr, chunk);
      continue;
    }
    ASSERT_NE(nullptr, chunk);
    // Runs through the chunk across all calls of check, which must follow the order of linking:
    // motions, sounds, then LED patterns.
    size_t e = 0;
    // Takes the next entries as those of this element. A failing ASSERT leaves the lambda and not
    // the test, so the later elements are still checked, though from a place that may be off.
    auto check = [&](const OdaArchive& archive, DataElement* element, size_t entries) {
      for (size_t k = 0; k < entries; ++k, ++e) {
        ASSERT_LT(e, chunk->entries.size());
        int32_t record = archive.FindRecord(chunk->entries[e]->name);
        ASSERT_GE(record, 0) << chunk->entries[e]->name;
        DataElement* archived = archive.Element(record);
        EXPECT_TRUE(archived == element || archived->equals(element)) << chunk->entries[e]->name;
        // Sharing is on: an element outside the archives must have found a twin.
        EXPECT_TRUE(archived == element || !OwnedByAnArchive(element));
      }
    };
    for (int32_t i = 0; i < action->motions.count; ++i) check(MotionArchive, action->motions.Get(i), 1);
    for (int32_t i = 0; i < action->sounds.count; ++i) check(AudioArchive, action->sounds.Get(i), 1);
    for (int32_t i = 0; i < action->leds.count; ++i) {
      LedData* led = action->leds.Get(i);
      // Filled as linking chooses the groups: the used ones for a system action, or the model's if
      // the number is lower or UsedPartCodes fails. The list ends at the first code that is not
      // above zero, and each code before it stands for one entry.
      int32_t codes[33];
      size_t groups = 0;
      if (!(mwcid >= 29001 && led->UsedPartCodes(codes))) LedData::ModelPartCodes(codes);
      while (codes[groups] > 0) ++groups;
      check(LedArchive, led, groups);
    }
    // Every entry has been matched to an element, so nothing is left over from an earlier link of
    // this number.
    EXPECT_EQ(e, chunk->entries.size());
  }
  // Records no action names any more are gone.
  for (const OdaArchive* archive : {&MotionArchive, &AudioArchive, &LedArchive}) {
    for (int32_t i = 0; i < archive->count(); ++i)
      EXPECT_GE(ActionIndex->FindIdByRecordName(archive->RecordName(i)), 0) << archive->RecordName(i);
  }
}

}  // namespace
