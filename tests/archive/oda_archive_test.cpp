// ODA archives: layout of written files, reading with its checks, record lookup
// by name and by content, write failures and the reference archive cache.
#include "archive/oda_archive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "index/mwc_file.h"
#include "index/mwc_records.h"
#include "led/led_data.h"
#include "motion/motion_data.h"
#include "refpkg/ref_package.h"
#include "sound/sound_data.h"
#include "support/build_options.h"
#include "support/bytes.h"
#include "support/messages.h"
#include "tests/support/byte_surgery.h"
#include "tests/support/element_double.h"
#include "tests/support/led_action_builder.h"
#include "tests/support/motion_builder.h"
#include "tests/support/test_helpers.h"

using testing_support::EndsCleanly;
using testing_support::EndsFatallyWith;
using testing_support::TempDir;

namespace {

using TestElement = testing_support::ElementDouble;

// Builds the image most tests start from: a 64-byte header, two 144-byte index entries and the
// contents, so the data starts at 64 + 2 * 144 = 352 and the file ends at 352 + 10 + 20 = 382. The
// offsets in the tests below are worked out from these numbers, so a change to a name, a tag or a
// content string here has to be carried into them.
std::vector<uint8_t> TwoRecordImage() {
  OdaArchive archive;
  archive.AddRecord("walk_mtn24001", new TestElement("0123456789"));
  archive.AddRecord("snd24001", new TestElement("abcdefghijklmnopqrst", "LED\0"));
  return archive.BuildImage();
}

// The archives, the reference cache, the package and the comparison counter are global, so they
// are reset before each test. TearDown resets the archives and the package again so that nothing
// loaded here reaches a later test.
class OdaArchiveTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetBuildOptions();
    ResetArchives();
    RefPackage.Reset();
    TestElement::comparisons = 0;
  }
  void TearDown() override {
    ResetArchives();
    RefPackage.Reset();
  }
};

TEST_F(OdaArchiveTest, WrittenLayout) {
  std::vector<uint8_t> image = TwoRecordImage();
  ASSERT_EQ(382u, image.size());
  EXPECT_EQ(0, std::memcmp(image.data(), "ODAR", 4));
  EXPECT_EQ(kOdaVersion, GetU32LE(&image[4]));
  EXPECT_EQ(2u, GetU32LE(&image[8]));
  EXPECT_EQ(144u, GetU32LE(&image[12]));
  // Bytes 16 to 63 of the header carry nothing when an archive is written from new records, and
  // must come out as zero.
  for (int i = 16; i < 64; ++i) EXPECT_EQ(0, image[size_t(i)]);
  const struct {
    const char* tag;
    const char* name;
    uint32_t offset;
    uint32_t size;
  } kEntries[] = {{"OMTN", "walk_mtn24001", 352, 10}, {"LED\0", "snd24001", 362, 20}};
  for (size_t i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    // Entry i starts at 64 + i * 144. Inside it the tag takes 4 bytes and the name 128, which puts
    // the offset at 132, the size at 136 and a last zero field at 140.
    const uint8_t* entry = &image[64 + i * 144];
    EXPECT_EQ(0, std::memcmp(entry, kEntries[i].tag, 4));
    EXPECT_STREQ(kEntries[i].name, reinterpret_cast<const char*>(entry + 4));
    // The check runs from the terminator to the end of the name field, so leftover memory behind a
    // short name would show up here.
    for (size_t j = 4 + std::strlen(kEntries[i].name); j < 132; ++j) EXPECT_EQ(0, entry[j]);
    EXPECT_EQ(kEntries[i].offset, GetU32LE(entry + 132));
    EXPECT_EQ(kEntries[i].size, GetU32LE(entry + 136));
    EXPECT_EQ(0u, GetU32LE(entry + 140));
  }
  // Contents follow the index table directly, in record order and with no padding: the second
  // record starts at 352 + 10 = 362.
  EXPECT_EQ("0123456789abcdefghijklmnopqrst", std::string(image.begin() + 352, image.end()));

  // An archive without records is still a valid file: the header alone, with a count of 0 and the
  // entry size filled in as usual.
  OdaArchive empty;
  std::vector<uint8_t> header = empty.BuildImage();
  ASSERT_EQ(64u, header.size());
  EXPECT_EQ(0u, GetU32LE(&header[8]));
  EXPECT_EQ(144u, GetU32LE(&header[12]));
}

TEST_F(OdaArchiveTest, ReadBackAndWriteToFile) {
  std::vector<uint8_t> image = TwoRecordImage();
  image[20] = 0x5A;  // header bytes behind the entry size are kept as read
  OdaArchive archive;
  ASSERT_EQ(2, archive.ReadArchive("MOTION.ODA", image.data(), int32_t(image.size())));
  ASSERT_EQ(2, archive.count());
  EXPECT_STREQ("snd24001", archive.RecordName(1));
  EXPECT_EQ(362u, archive.Entry(1).offset);
  DataElement* element = archive.Element(1);
  // Reading does not interpret the content. Each record becomes a raw element that keeps its tag
  // and bytes, which is why converting it reports false below.
  EXPECT_EQ(kKindRaw, element->kind());
  EXPECT_EQ(0, std::memcmp("LED\0", element->tag(), 4));
  const RawElement* raw = static_cast<const RawElement*>(element);
  EXPECT_EQ("abcdefghijklmnopqrst", std::string(reinterpret_cast<char*>(raw->data), 20));
  // This record ends at the last byte of the image, so these 16 zero bytes cannot come from the
  // file. The reader has to provide them behind the content.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(0, raw->data[20 + i]);
  EXPECT_FALSE(element->convert("220"));

  TempDir dir;
  archive.WriteArchive((dir.Backslashed() + "\\MOTION.ODA").c_str());
  std::string written = testing_support::ReadHostFile(dir.File("MOTION.ODA"));
  // The comparison covers the whole file, so it also proves that the byte changed at position 20
  // was written back and that the offsets came out the same.
  EXPECT_EQ(std::string(image.begin(), image.end()), written);
}

TEST_F(OdaArchiveTest, FindAddRemove) {
  OdaArchive archive;
  archive.AddRecord("SND24001", new TestElement("x"));
  EXPECT_EQ(0, archive.FindRecord("SND24001"));
  EXPECT_EQ(-1, archive.FindRecord("snd24001"));
  // A record added in memory has no place in a file yet, so its offset holds this marker until an
  // image is built.
  EXPECT_EQ(kOdaNotWritten, archive.Entry(0).offset);

  archive.AddRecord("a", new TestElement("first"));
  archive.AddRecord("a", new TestElement("second"));
  // Names may occur twice. The lookup returns the lowest index, and removal takes that same
  // record, after which the second "a" moves from index 2 to index 1.
  EXPECT_EQ(1, archive.FindRecord("a"));
  EXPECT_TRUE(archive.RemoveRecord("a"));
  EXPECT_EQ(1, archive.FindRecord("a"));
  EXPECT_EQ("second", static_cast<TestElement*>(archive.Element(1))->bytes);
  EXPECT_TRUE(archive.RemoveRecord("SND24001"));
  // Removing index 0 shifts the remaining record down, so an index kept from before a removal is
  // no longer valid.
  EXPECT_EQ(0, archive.FindRecord("a"));
  EXPECT_FALSE(archive.RemoveRecord("SND24001"));
  // The count in the header follows each change at once: three records added and two removed leave
  // 1, without an image having been built.
  EXPECT_EQ(1u, GetU32LE(archive.header + 8));

  EXPECT_TRUE(archive.ConvertRecord("a", "310"));
  EXPECT_EQ("310", static_cast<TestElement*>(archive.Element(0))->convertedFrom);
  EXPECT_FALSE(archive.ConvertRecord("b", "310"));

  // The longest permitted name, 127 characters, still leaves room for the terminator in the
  // 128-byte field. One character more ends the run instead of being cut.
  std::string longName(kMaxOdaRecordName, 'n');
  archive.AddRecord(longName.c_str(), new TestElement("y"));
  EXPECT_EQ(1, archive.FindRecord(longName.c_str()));
  EXPECT_TRUE(EndsFatallyWith(
      [&] {
        archive.AddRecord((longName + "n").c_str(), new TestElement("z"));
      },
      "^ERROR!  Record name 'n+' is longer than 127 characters"));
}

TEST_F(OdaArchiveTest, FindEqualRecordComparesOnlyRecordsOfTheSameSize) {
  MwcEntry first;
  MwcEntry second;
  OdaArchive archive;
  // These hundred records are 10 to 109 bytes long, so none has the 4 bytes of the candidates
  // below and none may be compared.
  for (int i = 0; i < 100; ++i)
    archive.AddRecord(("m" + std::to_string(i)).c_str(),
                      new TestElement(std::string(size_t(i + 10), 'q')));
  auto* a = new TestElement("abcd");
  a->source = &first;
  auto* b = new TestElement("abcd");
  b->source = &second;
  archive.AddRecord("a", a);
  archive.AddRecord("b", b);
  archive.AddRecord("c", new TestElement("wxyz"));

  TestElement candidate("abcd");
  EXPECT_EQ(&first, archive.FindEqualRecord(&candidate));
  // Record "a" is the first of its size and matches, so the search stops after one comparison. The
  // counter was set to 0 in SetUp.
  EXPECT_EQ(1, TestElement::comparisons);
  TestElement::comparisons = 0;
  TestElement other("zzzz");
  EXPECT_EQ(nullptr, archive.FindEqualRecord(&other));
  // Without a match, the three 4-byte records "a", "b" and "c" are compared once each, and the
  // hundred others not at all.
  EXPECT_EQ(3, TestElement::comparisons);
  archive.RemoveRecord("a");
  // With "a" gone the answer must move on to the next equal record. The source pointer tells apart
  // two records whose bytes are the same.
  EXPECT_EQ(&second, archive.FindEqualRecord(&candidate));

  // Raw records never compare equal.
  std::vector<uint8_t> image = TwoRecordImage();
  OdaArchive read;
  read.ReadArchive("MOTION.ODA", image.data(), int32_t(image.size()));
  RawElement raw;
  // Tag and bytes equal those of record 0, so a null result can only come from the way raw
  // elements compare.
  raw.SetData("OMTN", reinterpret_cast<const uint8_t*>("0123456789"), 10);
  EXPECT_EQ(nullptr, read.FindEqualRecord(&raw));
}

// The fast lookups give exactly what a search in index order gives.
TEST_F(OdaArchiveTest, LookupsMatchASearchInOrder) {
  constexpr uint32_t kSeed = 3;
  std::mt19937 random(kSeed);
  SCOPED_TRACE("seed " + std::to_string(kSeed));
  OdaArchive archive;
  // One source per step gives each added element an address of its own. The vector gets its full
  // size up front because growing it would move the sources and leave the stored pointers
  // dangling.
  std::vector<MwcEntry> sources(4000);
  for (int step = 0; step < 4000; ++step) {
    // With only 300 names over 4000 steps, names repeat often, and a removal regularly leaves
    // another record of the same name to be found.
    std::string name = "r" + std::to_string(random() % 300);
    if (random() % 3 == 0) {
      archive.RemoveRecord(name.c_str());
    } else {
      // Contents are 0 to 4 repeats of one of three letters, at most 13 different strings, so many
      // records are equal and the choice of the first one matters. Empty content is among them.
      auto* element = new TestElement(std::string(random() % 5, char('a' + random() % 3)));
      element->source = &sources[size_t(step)];
      archive.AddRecord(name.c_str(), element);
    }
    if (step % 500 == 0) archive.BuildImage();  // sizes are taken again when written
    std::string probe = "r" + std::to_string(random() % 300);
    // The plain search that serves as the reference: the first index whose name matches, or -1.
    int32_t expected = -1;
    for (int32_t i = 0; i < archive.count() && expected < 0; ++i) {
      if (probe == archive.RecordName(i)) expected = i;
    }
    ASSERT_EQ(expected, archive.FindRecord(probe.c_str())) << probe;
    TestElement candidate(std::string(random() % 5, char('a' + random() % 3)));
    MwcEntry* equal = nullptr;
    for (int32_t i = 0; i < archive.count() && equal == nullptr; ++i) {
      // The reference search compares the size in the index entry, not the element's current size,
      // because the lookup has to agree with the entry.
      if (archive.Entry(i).size == uint32_t(candidate.size()) &&
          archive.Element(i)->equals(&candidate))
        equal = archive.Element(i)->source;
    }
    ASSERT_EQ(equal, archive.FindEqualRecord(&candidate));
  }
}

// Motions, sounds and LED patterns are looked up by a fingerprint of their content;
// the answer must stay the one a search in index order gives, also after records
// were converted (alone or as the index converts an action's records), removed,
// linked again under another name or written.
TEST_F(OdaArchiveTest, EqualElementsFoundByContentAsBySearch) {
  constexpr uint32_t kSeed = 77;
  SCOPED_TRACE(testing::Message() << "seed " << kSeed);
  std::mt19937 random(kSeed);
  // The conversion calls below pass only the platform a record comes from, so the platform it is
  // taken to has to be set here.
  BuildOptions.platformNumber = 210;
  BuildOptions.platformName = "210";
  std::vector<MwcEntry> sources(3000);
  // Few variants of one size each, so most records share their size with others.
  auto makeElement = [&random](int kind) -> DataElement* {
    int variant = int(random() % 6);
    if (kind == 0) {
      auto* motion = new MotionData;
      testing_support::FillMotion(*motion, "a_stand#stand_m", 210, {4, 5},
                                  {{0, variant, 1}, {5, 2, variant % 3}});
      // Converting then changes the content but not the size.
      motion->makerName = "Farrowdale Software";
      motion->designCode = "DRX-900";
      return motion;
    }
    if (kind == 1) {
      auto* sound = new SoundData;
      // The variant is a single digit, so each sound is 5 bytes long and the size alone can never
      // tell two of them apart.
      std::string bytes = "MThd" + std::to_string(variant);
      sound->CopyData("", reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()));
      return sound;
    }
    auto* led = new LedData;
    std::vector<uint8_t> file = testing_support::LedFileFor(210, {{0, 72, variant}, {4, 72, 0}});
    led->LoadImage("T.MID", file.data(), int32_t(file.size()));
    return led;
  };
  // Rebuilds an element from the bytes that write() produced, using the loading call of its own
  // type. The caller gets a new element without a source.
  auto fromBytes = [](int kind, const std::vector<uint8_t>& bytes) -> DataElement* {
    const int32_t size = int32_t(bytes.size());
    if (kind == 0) {
      auto* motion = new MotionData;
      motion->LoadImage("again", bytes.data(), size);
      return motion;
    }
    if (kind == 1) {
      auto* sound = new SoundData;
      sound->CopyData("", bytes.data(), size);
      return sound;
    }
    auto* led = new LedData;
    led->LoadImage("again", bytes.data(), size);
    return led;
  };
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind);
    ResetArchives();
    // The global archives are used instead of a local one because the calls on the index take no
    // archive: a conversion through the index can only reach records held there.
    OdaArchive& archive = kind == 0 ? MotionArchive : kind == 1 ? AudioArchive : LedArchive;
    // One chunk per record added, its MWCID the step that added it.
    MwcFile index;
    for (int step = 0; step < 1000; ++step) {
      std::string name = "r" + std::to_string(random() % 200);
      // Values 0 to 4 pick one of the special actions and 5 to 11 add a record, so adding is
      // chosen 7 times out of 12 and the archive keeps growing between removals.
      uint32_t action = random() % 12;
      if (action == 0) {
        archive.RemoveRecord(name.c_str());
      } else if (action == 1) {
        // A motion made for the ERS-220 changes when taken to the ERS-210.
        archive.ConvertRecord(name.c_str(), "220");
      } else if (action == 2) {
        index.ConvertChunk(index.FindIdByRecordName(name.c_str()), "220");
      } else if (action == 3) {
        archive.BuildImage();
      } else if (action == 4) {
        // Linked again under another name: the old record goes, its content stays.
        int32_t at = archive.FindRecord(name.c_str());
        // The random name may not be in the archive, in which case the step changes nothing and
        // only the lookup below is checked.
        if (at >= 0) {
          std::vector<uint8_t> bytes;
          // The content is written out and loaded into a new element before the old record is
          // removed, so nothing refers to the old element after its removal.
          archive.Element(at)->write(bytes);
          DataElement* element = fromBytes(kind, bytes);
          element->source = &sources[size_t(step)];
          archive.RemoveRecord(name.c_str());
          // The new name is drawn from the same 200, so it can match a record already present, or
          // even the name just removed.
          std::string renamed = "r" + std::to_string(random() % 200);
          archive.AddRecord(renamed.c_str(), element);
        }
      } else {
        DataElement* element = makeElement(kind);
        element->source = &sources[size_t(step)];
        archive.AddRecord(name.c_str(), element);
        index.AddEntry(element, index.AddChunk(step, 1), 0x1010, name.c_str());
      }
      // The candidate is only used for the lookup and never added, so the test owns it and frees
      // it at the end of the step.
      std::unique_ptr<DataElement> candidate(makeElement(kind));
      // Half the candidates are converted as well; otherwise records whose content was changed by
      // a conversion would rarely have anything to match.
      if (random() % 2 == 0) candidate->convert("220");
      MwcEntry* expected = nullptr;
      for (int32_t i = 0; i < archive.count() && expected == nullptr; ++i) {
        if (archive.Entry(i).size == uint32_t(candidate->size()) &&
            archive.Element(i)->equals(candidate.get()))
          expected = archive.Element(i)->source;
      }
      ASSERT_EQ(expected, archive.FindEqualRecord(candidate.get())) << "step " << step;
    }
  }
}

TEST_F(OdaArchiveTest, LookupsHoldAcrossFiftyThousandRecords) {
  OdaArchive archive;
  constexpr int kRecords = 50000;
  std::vector<MwcEntry> sources(kRecords);
  for (int i = 0; i < kRecords; ++i) {
    // The content is the number itself, so all contents differ and their sizes run from 1 to 5
    // bytes.
    auto* element = new TestElement(std::to_string(i));
    element->source = &sources[size_t(i)];
    archive.AddRecord(("mtn" + std::to_string(i)).c_str(), element);
  }
  for (int i = 0; i < kRecords; ++i)
    ASSERT_EQ(i, archive.FindRecord(("mtn" + std::to_string(i)).c_str()));
  // Removing the even numbers leaves 25000 records. The last one, "mtn49999", moves from index
  // 49999 to 24999, which is kRecords / 2 - 1.
  for (int i = 0; i < kRecords; i += 2)
    ASSERT_TRUE(archive.RemoveRecord(("mtn" + std::to_string(i)).c_str()));
  EXPECT_EQ(kRecords / 2 - 1, archive.FindRecord(("mtn" + std::to_string(kRecords - 1)).c_str()));
  EXPECT_EQ(-1, archive.FindRecord("mtn49998"));
  TestElement kept("49999");
  EXPECT_EQ(&sources[49999], archive.FindEqualRecord(&kept));
  TestElement removed("49998");
  EXPECT_EQ(nullptr, archive.FindEqualRecord(&removed));
  // Only records of the candidate's size are compared: at most the 20000
  // five-digit ones left, not the whole archive.
  TestElement::comparisons = 0;
  // Of the 40000 five-digit numbers from 10000 to 49999 the odd half remains. The leading "x"
  // keeps this candidate from equalling any of them while its size stays 5.
  TestElement absent("x9999");
  EXPECT_EQ(nullptr, archive.FindEqualRecord(&absent));
  EXPECT_LE(TestElement::comparisons, 20000);
}

void SetU32(std::vector<uint8_t>& image, size_t at, uint32_t value) { SetU32LE(image, at, value); }

TEST_F(OdaArchiveTest, MalformedImages) {
  const std::vector<uint8_t> valid = TwoRecordImage();
  // Each case overwrites one 32-bit field of the valid image, at byte position `at`, and names the
  // message that must end the run. The positions quoted in the messages are those of the fields in
  // the file: 64 + 144 + 132 = 340, for example, is 0x154.
  const struct {
    const char* what;
    size_t at;
    uint32_t value;
    const char* message;
  } kCases[] = {
      {"magic", 0, 0x52414450, "^ERROR!  File 'MOTION.ODA' is not ODA format.  Halted"},
      {"version", 4, 0x00020000, "^ERROR!  File 'MOTION.ODA' has incorrect ODA version.  Halted"},
      {"negative count", 8, 0xFFFFFFFF, "record count at offset 0x8 is negative"},
      {"count", 8, 3, "index table at offset 0x40 runs past end of file"},
      {"huge count", 8, 0x7FFFFFFF, "index table at offset 0x40 runs past end of file"},
      {"entry size", 12, 100, "index entry size at offset 0xC is smaller than 140 bytes"},
      {"offset", 64 + 144 + 132, 363, "record 'snd24001' at offset 0x154 lies outside the file"},
      {"size", 64 + 132 + 4, 0xFFFFFFFF, "record 'walk_mtn24001' at offset 0xC4 lies outside"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::vector<uint8_t> image = valid;
    SetU32(image, c.at, c.value);
    EXPECT_TRUE(EndsFatallyWith(
        [&] {
          OdaArchive archive;
          archive.ReadArchive("MOTION.ODA", image.data(), int32_t(image.size()));
        },
        c.message));
  }
  // A name filling its whole field is cut to 127 characters.
  std::vector<uint8_t> image = valid;
  // All 128 bytes are filled, so the field has no terminator and an unbounded copy would run on
  // into the offset behind it.
  std::memset(&image[64 + 4], 'N', 128);
  OdaArchive archive;
  archive.ReadArchive("MOTION.ODA", image.data(), int32_t(image.size()));
  EXPECT_EQ(std::string(127, 'N'), archive.RecordName(0));
  // Entries of another size than the writer's 144 bytes are read at their own
  // size, down to 140 bytes, the smallest that holds tag, name, offset and size.
  for (uint32_t entrySize : {140u, 141u, 150u}) {
    SCOPED_TRACE(entrySize);
    std::vector<uint8_t> resized(valid.begin(), valid.begin() + 64);
    SetU32(resized, 12, entrySize);
    // The contents move with the size of the table. For 140-byte entries the shift is 2 * (140 -
    // 144) = -8, so the first record starts at 344 instead of 352; for 150-byte entries it is +12,
    // which gives 364.
    const int64_t shift = 2 * (int64_t(entrySize) - 144);
    for (size_t i = 0; i < 2; ++i) {
      size_t at = resized.size();
      const auto entry = valid.begin() + long(64 + i * 144);
      resized.insert(resized.end(), entry, entry + std::min<long>(144, entrySize));
      // Bytes beyond the copied 144 are filled with a non-zero value, so a reader that took them
      // for part of the next entry would not go unnoticed.
      resized.resize(at + entrySize, 0xEE);
      SetU32(resized, at + 132, uint32_t(GetU32LE(&valid[64 + i * 144 + 132]) + shift));
    }
    resized.insert(resized.end(), valid.begin() + 352, valid.end());
    std::string output;
    // The same archive object reads one image after another. A count of 2 each time shows that a
    // read replaces the earlier records instead of adding to them.
    ASSERT_FALSE(testing_support::EndsFatally(
        [&] { archive.ReadArchive("RESIZED.ODA", resized.data(), int32_t(resized.size())); }, &output))
        << output;
    ASSERT_EQ(2, archive.count());
    EXPECT_STREQ("walk_mtn24001", archive.RecordName(0));
    EXPECT_STREQ("snd24001", archive.RecordName(1));
    for (int32_t i = 0; i < 2; ++i) {
      const RawElement* raw = static_cast<const RawElement*>(archive.Element(i));
      EXPECT_EQ(i == 0 ? "0123456789" : "abcdefghijklmnopqrst",
                std::string(reinterpret_cast<char*>(raw->data), size_t(raw->size())));
    }
  }
  // With no records the entry size is not looked at.
  OdaArchive none;
  std::vector<uint8_t> empty = none.BuildImage();
  SetU32(empty, 12, 7);
  // The entry size of 7 would be refused if there were any records. Reading this image also
  // empties an archive that still held two.
  EXPECT_EQ(0, archive.ReadArchive("EMPTY.ODA", empty.data(), int32_t(empty.size())));
}

TEST_F(OdaArchiveTest, EveryShorterLengthAndRandomBytes) {
  const std::vector<uint8_t> valid = TwoRecordImage();
  // The last record ends exactly at the end of the file, so every shorter length cuts off
  // something that is needed, and even 381 bytes must be refused.
  for (size_t length = 0; length < valid.size(); ++length) {
    SCOPED_TRACE(length);
    std::vector<uint8_t> image = testing_support::TruncateTo(valid, length);
    EXPECT_TRUE(EndsFatallyWith(
        [&] {
          OdaArchive archive;
          archive.ReadArchive("MOTION.ODA", image.data(), int32_t(image.size()));
        },
        "^ERROR!  (File 'MOTION.ODA' is not ODA format|MOTION.ODA: )"));
  }
  constexpr uint32_t kSeed = 11;
  std::mt19937 random(kSeed);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE("seed " + std::to_string(kSeed) + ", round " + std::to_string(round));
    std::vector<uint8_t> image = valid;
    // The first 8 bytes, magic and version, stay intact. Damage there would stop the read at once,
    // and the checks on the index table would hardly be reached.
    for (size_t i = 8; i < image.size(); ++i) {
      if (random() % 8 == 0) image[i] = uint8_t(random());
    }
    // A round need not fail: when only content bytes change, the index table is still valid. The
    // pattern gives the form an error message must have if one appears.
    EXPECT_TRUE(EndsCleanly(
        [&] {
          OdaArchive archive;
          archive.ReadArchive("MOTION.ODA", image.data(), int32_t(image.size()));
        },
        "^ERROR!  [^\n]*  Halted.\n\n$"));
  }
}

// In a child process: an output file open while the run ends must not be closed
// again on the way out, and the exit code is the point here.
TEST_F(OdaArchiveTest, WriteFailures) {
  BuildOptions.noBackup = true;  // never move a device aside
  OdaArchive archive;
  // A record of 65536 bytes is more than a file stream usually buffers, so the write reaches the
  // device while record 0 is being written and the message can name that record.
  archive.AddRecord("big", new TestElement(std::string(1 << 16, 'b')));
  // The death test matches its pattern against stderr only, so the child first sends its stdout
  // there. On /dev/full opening succeeds and writing fails for lack of space.
  EXPECT_EXIT(
      {
        testing_support::SendStdoutToStderr();
        archive.WriteArchive("/dev/full");
      },
      testing::ExitedWithCode(1),
      "^ERROR 1 writing ODA record 0 to file '/dev/full'.  Halted.\n\n$");
  EXPECT_TRUE(EndsFatallyWith(
      [&] { archive.WriteArchive("/nonexistent-folder/MOTION.ODA"); },
      "^ERROR!  Unable to open file '/nonexistent-folder/MOTION.ODA' for writing"));
}

// A package folder with `count` archives "<i>\MOTION.ODA", each holding the two records.
void MakePackage(const TempDir& dir, int count) {
  std::vector<uint8_t> image = TwoRecordImage();
  for (int i = 0; i < count; ++i) {
    testing_support::MakeHostDir(dir.File("KORBAS/" + std::to_string(i)));
    testing_support::WriteHostFile(dir.File("KORBAS/" + std::to_string(i) + "/MOTION.ODA"), image);
  }
  // A failing ASSERT leaves only this helper, not the test that called it.
  ASSERT_EQ(1, RefPackage.OpenDirectory((dir.Backslashed() + "\\KORBAS").c_str()));
}

TEST_F(OdaArchiveTest, ReferenceCache) {
  TempDir dir;
  // The cache holds 16 archives, so 17 is the smallest package that makes it overflow.
  MakePackage(dir, 17);
  const uint8_t* data = nullptr;
  int32_t size = -1;
  EXPECT_EQ(1, ReadReferenceRecord("0\\MOTION.ODA", "snd24001", &data, &size));
  EXPECT_EQ(20, size);
  EXPECT_EQ("abcdefghijklmnopqrst", std::string(reinterpret_cast<const char*>(data), 20));
  // Record names are matched with regard to case, whereas the archive paths checked next are not.
  EXPECT_EQ(-1, ReadReferenceRecord("0\\MOTION.ODA", "SND24001", &data, &size));
  // Another spelling of a cached path finds the cached archive.
  OdaArchive* first = OdaCache.LoadReferenceArchive("0\\MOTION.ODA");
  EXPECT_EQ(first, OdaCache.LoadReferenceArchive("0/motion.oda"));
  EXPECT_EQ(1, OdaCache.used);
  // Together with archive 0 these 15 fill the cache to its limit.
  for (int i = 1; i < 16; ++i)
    EXPECT_NE(nullptr, OdaCache.LoadReferenceArchive((std::to_string(i) + "\\MOTION.ODA").c_str()));
  testing::internal::CaptureStdout();
  // Overflow does not end the run: the notice is printed, and the record is reported as -1, just
  // as a missing one is. Archives already in the cache go on answering, as the lookup in archive
  // 15 shows.
  EXPECT_EQ(-1, ReadReferenceRecord("16\\MOTION.ODA", "snd24001", &data, &size));
  EXPECT_EQ("ODA cache overflow.\n", testing::internal::GetCapturedStdout());
  EXPECT_EQ(0, ReadReferenceRecord("15\\MOTION.ODA", "walk_mtn24001", &data, &size));
  EXPECT_EQ(10, size);
}

TEST_F(OdaArchiveTest, ReferenceCacheMissingMember) {
  // A ZIP package names the missing member itself; a folder package is silent,
  // so the cache must name it.
  TempDir dir;
  // Forty bytes of 'x' contain no member, yet opening the package still gives a positive result,
  // so the failure comes only when the archive is asked for.
  testing_support::WriteHostFile(dir.File("KORBAS.ZIP"), std::string(40, 'x'));
  // The subfolder exists but is empty, so it is the file that is missing and not its folder.
  testing_support::MakeHostDir(dir.File("KORBAS/210"));
  const struct {
    const char* what;
    bool folder;
  } kCases[] = {{"zip", false}, {"folder", true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    // The package is global, so the one opened by the previous case has to be dropped first.
    RefPackage.Reset();
    if (c.folder) {
      ASSERT_EQ(1, RefPackage.OpenDirectory((dir.Backslashed() + "\\KORBAS").c_str()));
    } else {
      ASSERT_GT(RefPackage.OpenZip(dir.File("KORBAS.ZIP").c_str()), 0);
    }
    EXPECT_TRUE(EndsFatallyWith(
        [&] {
          OdaCache.LoadReferenceArchive("210\\MOTION.ODA");
        },
        "^ERROR!  File '210\\\\MOTION.ODA' not found in '.*KORBAS(.ZIP|\\\\)'.\n$"));
    // A failed load must not leave a slot counted as used.
    EXPECT_EQ(0, OdaCache.used);
  }
}

}  // namespace
