// The MWC index: binary and text forms, queries, entry defaults, chunk removal and
// conversion against the output archives, the reference cache, malformed images.
#include "index/mwc_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "element/data_element.h"
#include "archive/oda_archive.h"
#include "motion/motion_convert.h"
#include "motion/motion_data.h"
#include "refpkg/ref_package.h"
#include "support/build_options.h"
#include "support/bytes.h"
#include "support/messages.h"
#include "tests/support/byte_surgery.h"
#include "tests/support/element_double.h"
#include "tests/support/motion_builder.h"
#include "tests/support/mwc_builder.h"
#include "tests/support/test_helpers.h"

using testing_support::MakeHostDir;
using testing_support::ReadHostFile;
using testing_support::Bytes;
using testing_support::EndsCleanly;
using testing_support::EndsFatallyWith;
using testing_support::MwcImage;
using testing_support::SetByte;
using testing_support::TruncateTo;
using testing_support::TempDir;
using testing_support::WriteHostFile;

namespace {

using ProbeElement = testing_support::ElementDouble;

// An element that counts up `destroyed` when it goes.
ProbeElement* Counted(int32_t* destroyed) {
  // The element writes to the counter when it is destroyed, so the counter must outlive it. A test
  // with a local counter has to get its elements out of the archives before it ends, because
  // TearDown runs after its locals are gone.
  auto* element = new ProbeElement;
  element->destroyed = destroyed;
  return element;
}

class MwcFileTest : public testing::Test {
 protected:
  // The index, the archives, the options and the reference package are globals, so each test
  // starts by emptying them. noBackup is set after the options are reset, or the reset would undo
  // it.
  void SetUp() override {
    ResetBuildOptions();
    BuildOptions.noBackup = true;
    ResetIndexes();
    ResetArchives();
    RefPackage.Reset();
  }
  void TearDown() override {
    ResetIndexes();
    ResetArchives();
    RefPackage.Reset();
  }
  TempDir dir;
};

}  // namespace

TEST_F(MwcFileTest, OneMotionEntryIs66BytesAndOneTextLine) {
  MwcFile index;
  ASSERT_EQ(0, index.AddChunk(24001, 1));
  // Without an element there is nothing to take values from, so repeat count 1, start 0 and the
  // carried values 0, 1 and 0 are the defaults.
  MwcEntry* entry = index.AddEntry(nullptr, 0, 0x1010, "walk_mtn24001");
  ASSERT_NE(nullptr, entry);
  std::vector<uint8_t> image = index.BuildImage();
  // Compares sizes and not bytes, because MwcImage fills the carried fields with values of its
  // own.
  EXPECT_EQ(MwcImage().Chunk(24001, {{0x1010, 1, 0, "walk_mtn24001"}}).Build().size(), image.size());
  ASSERT_EQ(66u, image.size());
  // The length is given because the text contains zero bytes. Version, chunk count and the next
  // number are four bytes each, lowest byte first, and the first chunk starts at byte 16.
  EXPECT_EQ(0, memcmp(image.data(), "MWCM\1\0\0\0\1\0\0\0\1\0\0\0MCID", 20));
  // Byte 52 holds the length of the name, which starts at byte 53; its 13 letters bring the image
  // to 66 bytes.
  EXPECT_EQ(13, image[52]);
  EXPECT_EQ("24001, 0x1010, 1, 0x00000000, 0x00000000, 1, 0, walk_mtn24001\n", index.BuildText());

  std::string path = dir.Backslashed() + "\\ERS-210.CSV";
  // In memory a line ends in LF alone, while the file gets CR LF. Both line ends must read back
  // alike.
  index.WriteIndexText(path.c_str());
  EXPECT_EQ("24001, 0x1010, 1, 0x00000000, 0x00000000, 1, 0, walk_mtn24001\r\n",
            ReadHostFile(dir.File("ERS-210.CSV")));

  // Puts the binary and the text form through the same checks, so neither reader may lose a field
  // the other keeps.
  for (const std::vector<uint8_t>& form :
       {image, Bytes(ReadHostFile(dir.File("ERS-210.CSV")))}) {
    MwcFile back;
    // The binary form starts with its magic, MWCM, and the text form with a digit, so the first
    // byte tells them apart.
    if (form[0] == 'M')
      back.ReadIndex("ERS-210.MWC", form.data(), int32_t(form.size()));
    else
      back.ReadIndexText(form.data(), int32_t(form.size()));
    ASSERT_EQ(1, back.ChunkCount());
    MwcChunk* chunk = back.GetChunk(24001);
    ASSERT_NE(nullptr, chunk);
    ASSERT_EQ(1, chunk->entryCount());
    const MwcEntry& e = *chunk->entries[0];
    EXPECT_EQ(0x1010u, e.chunkType);
    EXPECT_EQ(1, e.repeatCount);
    EXPECT_EQ(0, e.start);
    EXPECT_EQ(0u, e.extra);
    EXPECT_EQ(1, e.extraA);
    EXPECT_EQ(0, e.extraB);
    EXPECT_STREQ("walk_mtn24001", e.name);
    EXPECT_EQ(13, e.nameLength);
    // Even the index read from text must build the same binary image, byte for byte.
    EXPECT_EQ(image, back.BuildImage());
  }
}

TEST_F(MwcFileTest, BinaryRoundTripKeepsCarriedValuesAndHeaderCount) {
  std::vector<uint8_t> image = MwcImage()
                                   .Chunk(5, {{0x1030, 3, -7, "a"}, {0x2010, 1, 40, "snd5"}})
                                   .Chunk(-2, {})
                                   .Chunk(9, {{0x3050, 1, 0, "l9"}})
                                   .Build();
  MwcFile index;
  // The result is the number of chunks, and the one with the negative id and no entries counts
  // too.
  EXPECT_EQ(3, index.ReadIndex("x.MWC", image.data(), int32_t(image.size())));
  EXPECT_EQ(image, index.BuildImage());
  const MwcEntry& sound = *index.GetChunk(5)->entries[1];
  // The test sets none of these three; they are the values MwcImage writes into each entry, and
  // they must come through unchanged.
  EXPECT_EQ(0x11223344u, sound.extra);
  EXPECT_EQ(-2, sound.extraA);
  EXPECT_EQ(5, sound.extraB);
  // GetChunk finds nothing for a negative id, although the chunk is there: FindChunkIndex reports
  // it at position 1.
  EXPECT_EQ(nullptr, index.GetChunk(-2));
  EXPECT_EQ(1, index.FindChunkIndex(-2));

  // The text form carries the same values, negative ones included.
  std::string text = index.BuildText();
  // The start of -7 is written as its 32-bit pattern, 0xfffffff9, whereas extraA is written as a
  // signed number, -2.
  EXPECT_NE(std::string::npos, text.find("    5, 0x1030, 3, 0xfffffff9, 0x11223344, -2, 5, a\n"));
  MwcFile fromText;
  fromText.ReadIndexText(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
  // Texts are compared here, not images: a line describes an entry, so the chunk -2, which has
  // none, does not come back from the text.
  EXPECT_EQ(text, fromText.BuildText());
}

// Narrow numbers are padded with blanks, never zeros: the id to five places and
// the chunk type to four behind its "0x"; wider ones take the room they need.
TEST_F(MwcFileTest, TextLinesPadWithBlanks) {
  // The middle fields are the same in every line, so a difference can come only from the id or the
  // chunk type. For example, type 0x30 fills two of its four places and is written as 0x  30, a
  // form the text reader accepts.
  const struct {
    int32_t mwcid;
    uint32_t chunkType;
    const char* line;
  } kCases[] = {
      {24001, 0x1010, "24001, 0x1010, 3, 0xfffffff9, 0x11223344, -2, 5, r\n"},
      {5, 0x100, "    5, 0x 100, 3, 0xfffffff9, 0x11223344, -2, 5, r\n"},
      {7, 0, "    7, 0x   0, 3, 0xfffffff9, 0x11223344, -2, 5, r\n"},
      {42, 0x30, "   42, 0x  30, 3, 0xfffffff9, 0x11223344, -2, 5, r\n"},
      {123456, 0x12345, "123456, 0x12345, 3, 0xfffffff9, 0x11223344, -2, 5, r\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    std::vector<uint8_t> image = MwcImage().Chunk(c.mwcid, {{c.chunkType, 3, -7, "r"}}).Build();
    MwcFile index;
    ASSERT_EQ(1, index.ReadIndex("x.MWC", image.data(), int32_t(image.size())));
    EXPECT_EQ(c.line, index.BuildText());
  }
}

TEST_F(MwcFileTest, NewIndexWritesAnEmptyFileAndAnEmptyReadOneAHeader) {
  std::string path = dir.Backslashed() + "\\ERS-210.MWC";
  MwcFile fresh;
  // An index that was neither read nor filled writes no bytes at all, not even a header.
  fresh.WriteIndex(path.c_str());
  EXPECT_EQ("", ReadHostFile(dir.File("ERS-210.MWC")));
  std::vector<uint8_t> empty = MwcImage().Build();
  MwcFile read;
  EXPECT_EQ(0, read.ReadIndex("e", empty.data(), int32_t(empty.size())));
  // Reading an image without chunks gives the same count of 0, but this index had a header, and so
  // it writes the 16 header bytes back over the empty file.
  read.WriteIndex(path.c_str());
  EXPECT_EQ(16u, ReadHostFile(dir.File("ERS-210.MWC")).size());
}

// Line ends of all three kinds: a lone CR, LF, CR LF.
TEST_F(MwcFileTest, TextIdsThatComeBackStartAnotherChunk) {
  const std::string text =
      "5, 0x1010, 1, 0, 0, 1, 0, first\r"
      "5, 0x2010, 1, 0, 0, 1, 0, second\n"
      "\n"
      "7, 0x1010, 1, 0, 0, 1, 0, seven\r\n"
      "5, 0x1010, 1, 0, 0, 1, 0, again\r\n";
  MwcFile index;
  // Three chunks come from four entries: the first two lines share one, 7 has its own, and the
  // later 5 opens a new one and is not added to the first. The empty line counts for nothing.
  EXPECT_EQ(3, index.ReadIndexText(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size())));
  EXPECT_EQ(4, index.totalEntryCount);
  // Lookups by id stop at the first chunk with that id, so the third line for 5 is not among these
  // two entries; Chunk(2) reaches it by position.
  ASSERT_EQ(2, index.GetChunk(5)->entryCount());
  EXPECT_STREQ("second", index.GetChunk(5)->entries[1]->name);
  EXPECT_EQ(0, index.FindChunkIndex(5));
  EXPECT_EQ(1, index.FindChunkIndex(7));
  EXPECT_EQ(5, index.Chunk(2)->MWCID);
  // The search by record name covers all chunks, the second one of an id included, and upper and
  // lower case differ.
  EXPECT_EQ(5, index.FindIdByRecordName("again"));
  EXPECT_EQ(-1, index.FindIdByRecordName("AGAIN"));
}

TEST_F(MwcFileTest, TextReaderFieldRules) {
  // Numbers follow the C prefixes, so 010 is octal and gives 8, and 65535 wraps to -1 in the
  // 16-bit extraA. Blanks may follow 0x or surround a field. In a short line the last field is the
  // name and the missing ones are 0. A name ends at its first blank.
  const struct {
    const char* line;
    uint32_t chunkType;
    int32_t repeatCount;
    int32_t start;
    int16_t extraA;
    const char* name;
  } kCases[] = {
      {"24001, 0x1010, 1, 0x00000000, 0x00000000, 1, 0, walk", 0x1010, 1, 0, 1, "walk"},
      {"  1, 0x  30, 2, 0x10, 0, -1, 0, padded", 0x30, 2, 16, -1, "padded"},
      {"1, 010, 12, 0, 0, 65535, 0, octal", 8, 12, 0, -1, "octal"},
      {"1, 0x3050, short", 0x3050, 0, 0, 0, "short"},
      {"1 , 0x1010 , 4 , 0, 0, 1, 0,name trailing words", 0x1010, 4, 0, 1, "name"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    std::string text = std::string(c.line) + "\n";
    MwcFile index;
    index.ReadIndexText(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
    ASSERT_EQ(1, index.ChunkCount());
    const MwcEntry& e = *index.Chunk(0)->entries[0];
    EXPECT_EQ(c.chunkType, e.chunkType);
    EXPECT_EQ(c.repeatCount, e.repeatCount);
    EXPECT_EQ(c.start, e.start);
    EXPECT_EQ(c.extraA, e.extraA);
    EXPECT_STREQ(c.name, e.name);
  }
  // Negative ids stand for nothing.
  std::string negative = "-1, 0x1010, 1, 0, 0, 1, 0, gone\n0x80000000, 0, 0, 0, 0, 0, 0, gone\n";
  // 0x80000000 is negative as a signed 32-bit id, so neither line makes a chunk and the count is
  // 0.
  MwcFile skipped;
  EXPECT_EQ(0, skipped.ReadIndexText(reinterpret_cast<const uint8_t*>(negative.data()),
                                     int32_t(negative.size())));
}

TEST_F(MwcFileTest, MalformedTextEndsTheRunNamingTheMember) {
  const struct {
    std::string text;
    const char* message;
  } kCases[] = {
      {"walk, 0x1010\n", "^ERROR!  Line 1 of '210\\\\ERS-210.CSV' is not a valid MWC entry.  Halted.\n\n$"},
      {"5, 0x1010, 1, 0, 0, 1, 0, a\n24001\nwalk\n",
       "^ERROR!  Line 2 of '210\\\\ERS-210.CSV' is not a valid MWC entry.  Halted.\n\n$"},
      {std::string("5, 1, 1, 0, 0, 1, 0, a\0b\n", 25),
       "^ERROR!  File '210\\\\ERS-210.CSV' is not MWC format.  Halted.\n\n$"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_TRUE(EndsFatallyWith(
        [&] {
          MwcFile index;
          // ReadIndexText is given no name, so the one in the message has to be set on the index
          // beforehand.
          index.name = "210\\ERS-210.CSV";
          index.ReadIndexText(reinterpret_cast<const uint8_t*>(c.text.data()), int32_t(c.text.size()));
        },
        c.message));
  }
}

TEST_F(MwcFileTest, MalformedBinaryImagesEndTheRunNamingTheMember) {
  const std::vector<uint8_t> valid = MwcImage().Chunk(24001, {{0x1010, 1, 0, "walk_mtn24001"}}).Build();
  // Changes one byte of a copy, so each case differs from a readable image in a single place.
  auto changed = [&](size_t at, uint8_t value) {
    std::vector<uint8_t> image = valid;
    SetByte(image, at, value);
    return image;
  };
  // Counts are stored lowest byte first. 0x80 in byte 11 sets the sign of the chunk count, and
  // 0x7F in byte 10 makes it 0x7F0001, far more than 66 bytes can hold. A name length of 14 needs
  // one byte more than the image has. The offsets in the messages are where the counted data would
  // start: 0x10, 0x1C and 0x35.
  const struct {
    const char* label;
    std::vector<uint8_t> image;
    const char* message;
  } kCases[] = {
      {"header magic", changed(0, 'X'), "^ERROR!  File 'ERS-210.MWC' is not MWC format.  Halted.\n\n$"},
      {"version", changed(4, 2), "^ERROR!  File 'ERS-210.MWC' has incorrect MWC version.  Halted.\n\n$"},
      {"chunk magic", changed(16, 'X'), "^ERROR!  File 'ERS-210.MWC' is not MWC format.  Halted.\n\n$"},
      {"entry magic", changed(28, 'X'), "^ERROR!  File 'ERS-210.MWC' is not MWC format.  Halted.\n\n$"},
      {"negative chunk count", changed(11, 0x80), "^ERROR!  File 'ERS-210.MWC' is not MWC format.  Halted.\n\n$"},
      {"huge chunk count", changed(10, 0x7F),
       "^ERROR!  ERS-210.MWC: chunk count at offset 0x10 runs past end of file.  Halted.\n\n$"},
      {"huge entry count", changed(26, 0x10),
       "^ERROR!  ERS-210.MWC: entry count at offset 0x1C runs past end of file.  Halted.\n\n$"},
      {"long name", changed(52, 14),
       "^ERROR!  ERS-210.MWC: record name at offset 0x35 runs past end of file.  Halted.\n\n$"},
      {"empty", {}, "^ERROR!  File 'ERS-210.MWC' is not MWC format.  Halted.\n\n$"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    // The expected message is a regular expression, anchored at both ends so that no further
    // output can slip by.
    EXPECT_TRUE(EndsFatallyWith(
        [&] {
          MwcFile index;
          index.ReadIndex("ERS-210.MWC", c.image.data(), int32_t(c.image.size()));
        },
        c.message));
  }
}

TEST_F(MwcFileTest, EveryShorterBinaryImageIsRefused) {
  const std::vector<uint8_t> valid =
      MwcImage().Chunk(24001, {{0x1010, 1, 0, "walk_mtn24001"}, {0x2010, 1, 4, "snd"}}).Build();
  // Stops one short of the full length, which is the one length that must be accepted. Every other
  // length cuts the header, a chunk, an entry or a name.
  for (size_t length = 0; length < valid.size(); ++length) {
    SCOPED_TRACE(length);
    // The copy has exactly `length` bytes, so the sanitizer sees any read behind it.
    std::vector<uint8_t> image = TruncateTo(valid, length);
    // Which message appears depends on where the cut falls, so the pattern asks only for one ERROR
    // line that names the file and ends in Halted.
    EXPECT_TRUE(EndsFatallyWith(
        [&] {
          MwcFile index;
          index.ReadIndex("210\\ERS-210.MWC", image.data(), int32_t(image.size()));
        },
        "^ERROR!  [^\n]*ERS-210.MWC[^\n]*  Halted.\n\n$"));
  }
}

TEST_F(MwcFileTest, RandomBytesNeverCrashEitherReader) {
  const std::vector<uint8_t> binary =
      MwcImage().Chunk(1, {{0x1010, 1, 0, "m"}}).Chunk(2, {{0x3050, 2, 3, "led2"}}).Build();
  const std::string text = "1, 0x1010, 1, 0x0, 0x0, 1, 0, m\r\n2, 0x3050, 2, 0x3, 0x0, 1, 0, led2\r\n";
  constexpr uint32_t kSeed = 11;
  std::mt19937 random(kSeed);
  for (int round = 0; round < 400; ++round) {
    SCOPED_TRACE("seed " + std::to_string(kSeed) + ", round " + std::to_string(round));
    // Even rounds feed the binary reader and odd rounds the text reader.
    std::vector<uint8_t> image = round % 2 == 0 ? binary : Bytes(text);
    // Keep the magic now and then so that the reader gets past the header.
    size_t from = round % 4 == 0 ? 4 : 0;
    // With from at 4 the magic stays intact; that happens in every fourth round, and those are all
    // binary ones. The places are drawn independently and may coincide, so one to three bytes are
    // written over.
    for (int k = 0; k < 3; ++k) SetByte(image, from + random() % (image.size() - from), uint8_t(random()));
    // The remainder is below the size, so at least one byte goes and the image may become empty.
    if (round % 5 == 0) image = TruncateTo(image, random() % image.size());
    // Both a finished read and a refusal with a message will do here, since damaged bytes may
    // still form a valid index.
    EXPECT_TRUE(EndsCleanly([&] {
      MwcFile index;
      index.name = "m";
      if (round % 2 == 0)
        index.ReadIndex("m", image.data(), int32_t(image.size()));
      else
        index.ReadIndexText(image.data(), int32_t(image.size()));
    }));
  }
  // Every prefix of the text form is either read or refused; none reads past it.
  for (size_t length = 0; length < text.size(); ++length) {
    SCOPED_TRACE(length);
    std::vector<uint8_t> image = TruncateTo(Bytes(text), length);
    EXPECT_TRUE(EndsCleanly([&] {
      MwcFile index;
      index.ReadIndexText(image.data(), int32_t(image.size()));
    }));
  }
}

TEST_F(MwcFileTest, EntriesByKind) {
  std::vector<uint8_t> image = MwcImage()
                                   .Chunk(3, {{0x1010, 1, 0, "m"},
                                              {0x2010, 1, 0, "s"},
                                              {0x1030, 1, 0, "m"},
                                              {0x2010, 1, 40, "s"},
                                              {0x3050, 1, 0, "l"},
                                              {0x3030, 1, 0, "l"},
                                              {0x4000, 1, 0, "other"},
                                              {0x1010, 1, 0, "m2"}})
                                   .Build();
  MwcFile index;
  index.ReadIndex("i", image.data(), int32_t(image.size()));
  // Motions are listed once for each record name: m stands under 0x1010 and 0x1030, and the first
  // entry is the one returned.
  std::vector<MwcEntry*> motions = index.MotionEntries(3);
  ASSERT_EQ(2u, motions.size());
  EXPECT_EQ(0x1010u, motions[0]->chunkType);
  EXPECT_STREQ("m2", motions[1]->name);
  // Both entries for s are returned although they name one record, because each plays it at its
  // own start, 0 and 40. The two LED entries named l are likewise both kept.
  std::vector<MwcEntry*> sounds = index.SoundEntries(3);
  ASSERT_EQ(2u, sounds.size());
  EXPECT_EQ(40, sounds[1]->start);
  EXPECT_EQ(2u, index.LedEntries(3).size());
  // An id that is not in the index gives an empty list, so callers need no check beforehand.
  EXPECT_TRUE(index.MotionEntries(4).empty());
  EXPECT_TRUE(index.SoundEntries(-1).empty());
}

TEST_F(MwcFileTest, AddEntryDefaultsAndSourceValues) {
  // Gives each field a value that differs from its default, so the cases can tell where a value
  // came from.
  MwcEntry source;
  source.chunkType = 0x2010;
  source.repeatCount = 3;
  source.start = 10;
  source.extra = 77;
  source.extraA = 4;
  source.extraB = -9;
  // For type, repeat count and start the element's own value comes first, then that of its source
  // entry, then the default. The first case shows both steps: start 40 is the element's and beats
  // the source's 10, while the repeat count 3 comes from the source.
  const struct {
    const char* label;
    int32_t chunkType, repeatCount, start;
    bool withSource;
    uint32_t expectedType;
    int32_t expectedRepeat, expectedStart;
    uint32_t expectedExtra;
  } kCases[] = {
      {"sound with its own start", kNotSet, kNotSet, 40, true, 0x2010, 3, 40, 77},
      {"motion without repeat, source repeat 3", 0x1030, kNotSet, kNotSet, true, 0x1030, 3, 10, 77},
      {"no source: defaults", kNotSet, kNotSet, kNotSet, false, 0x1010, 1, 0, 0},
      {"element values win", 0x1020, 5, 6, true, 0x1020, 5, 6, 77},
  };
  MwcFile index;
  index.AddChunk(24001, 0);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    DataElement element;
    element.chunkType = c.chunkType;
    element.repeatCount = c.repeatCount;
    element.start = c.start;
    element.source = c.withSource ? &source : nullptr;
    // The type passed here is the last resort. In the first case the source's 0x2010 wins over it,
    // and it is used when there is neither an element value nor a source.
    MwcEntry* entry = index.AddEntry(&element, 0, 0x1010, "rec");
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(c.expectedType, entry->chunkType);
    EXPECT_EQ(c.expectedRepeat, entry->repeatCount);
    EXPECT_EQ(c.expectedStart, entry->start);
    EXPECT_EQ(c.expectedExtra, entry->extra);
    // The carried values have no counterpart set on the element, so they come from the source
    // entry or are the defaults 1 and 0.
    EXPECT_EQ(c.withSource ? 4 : 1, entry->extraA);
    EXPECT_EQ(c.withSource ? -9 : 0, entry->extraB);
  }
  EXPECT_EQ(4, index.totalEntryCount);
  EXPECT_EQ(4, index.Chunk(0)->entryCount());
  // One chunk exists, at position 0. A position outside the index gives a null pointer and adds
  // nothing.
  EXPECT_EQ(nullptr, index.AddEntry(nullptr, 1, 0x1010, "x"));
  EXPECT_EQ(nullptr, index.AddEntry(nullptr, -1, 0x1010, "x"));

  testing::internal::CaptureStdout();
  // A type that is not set draws a warning but does not stop the entry from being made; it keeps
  // 0x80000000 as its type.
  MwcEntry* untyped = index.AddEntry(nullptr, 0, uint32_t(kNotSet), "led24001");
  EXPECT_EQ("WARNING!  Chunk type not defined for 'led24001'\n", testing::internal::GetCapturedStdout());
  ASSERT_NE(nullptr, untyped);
  EXPECT_EQ(0x80000000u, untyped->chunkType);
}

TEST_F(MwcFileTest, ChunksKeepEveryEntryBeyondTheirReserve) {
  MwcFile index;
  // The 2 is a reserve and not a limit, as the 300 entries that follow show.
  int32_t position = index.AddChunk(29001, 2);
  for (int i = 0; i < 300; ++i) index.AddEntry(nullptr, position, 0x3000, ("led" + std::to_string(i)).c_str());
  EXPECT_EQ(300, index.GetChunk(29001)->entryCount());
  MwcFile back;
  std::vector<uint8_t> image = index.BuildImage();
  back.ReadIndex("i", image.data(), int32_t(image.size()));
  EXPECT_EQ(300, back.GetChunk(29001)->entryCount());
  // The last name added is found too, so the entries past the reserve were written and read back
  // whole.
  EXPECT_EQ(29001, back.FindIdByRecordName("led299"));

  std::string text;
  // The same for the text reader, which learns of a chunk's size only line by line.
  for (int i = 0; i < 40; ++i) text += "8, 0x2010, 1, 0, 0, 1, 0, s" + std::to_string(i) + "\n";
  MwcFile fromText;
  fromText.ReadIndexText(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
  EXPECT_EQ(40, fromText.GetChunk(8)->entryCount());
}

TEST_F(MwcFileTest, RemoveChunkTakesOnlyUnsharedRecords) {
  int32_t destroyed = 0;
  MwcFile index;
  // Action 1 owns "shared" and "own1"; action 2 shares "shared" and has "snd2".
  auto* sharedElement = Counted(&destroyed);
  MotionArchive.AddRecord("shared", sharedElement);
  MotionArchive.AddRecord("own1", Counted(&destroyed));
  AudioArchive.AddRecord("snd2", Counted(&destroyed));
  index.AddChunk(1, 2);
  // The element points at an entry of action 1, which is about to be removed. RemoveChunk has to
  // move this pointer or it would refer to a deleted entry.
  sharedElement->source = index.AddEntry(sharedElement, 0, 0x1010, "shared");
  index.AddEntry(nullptr, 0, 0x1010, "own1");
  // Action 1 names the shared record twice; both entries go with the chunk, and the record still
  // stays because of action 2.
  index.AddEntry(nullptr, 0, 0x1010, "shared");
  index.AddChunk(2, 2);
  MwcEntry* sharing = index.AddEntry(nullptr, 1, 0x1010, "shared");
  index.AddEntry(nullptr, 1, 0x2010, "snd2");
  EXPECT_EQ(5, index.totalEntryCount);

  EXPECT_FALSE(index.RemoveChunk(3));
  EXPECT_EQ(2, index.ChunkCount());

  EXPECT_TRUE(index.RemoveChunk(1));
  // Only own1 was named by no other action, so one element is destroyed.
  EXPECT_EQ(1, destroyed);
  EXPECT_EQ(-1, MotionArchive.FindRecord("own1"));
  ASSERT_EQ(0, MotionArchive.FindRecord("shared"));
  // The kept record's element now points at the entry that still names it.
  EXPECT_EQ(sharing, MotionArchive.Element(0)->source);
  // Of the five entries three belonged to action 1.
  EXPECT_EQ(2, index.totalEntryCount);
  EXPECT_EQ(-1, index.FindChunkIndex(1));
  // The remaining chunk moves up from position 1 to 0, so positions noted before a removal are no
  // longer valid.
  EXPECT_EQ(0, index.FindChunkIndex(2));
  EXPECT_EQ(2, index.FindIdByRecordName("shared"));

  EXPECT_TRUE(index.RemoveChunk(2));
  // With the last action gone, shared and snd2 are destroyed as well.
  EXPECT_EQ(3, destroyed);
  EXPECT_EQ(0, MotionArchive.count());
  EXPECT_EQ(0, AudioArchive.count());
  EXPECT_EQ(0, index.totalEntryCount);
}

TEST_F(MwcFileTest, ConvertChunkConvertsTheRecordsInAllThreeArchives) {
  auto* motion = new ProbeElement;
  auto* sound = new ProbeElement;
  auto* led = new ProbeElement;
  MotionArchive.AddRecord("m", motion);
  AudioArchive.AddRecord("s", sound);
  LedArchive.AddRecord("l", led);
  MwcFile index;
  index.AddChunk(7, 3);
  index.AddEntry(nullptr, 0, 0x1010, "m");
  index.AddEntry(nullptr, 0, 0x2010, "s");
  index.AddEntry(nullptr, 0, 0x3000, "l");
  index.AddEntry(nullptr, 0, 0x3030, "l");  // the same pattern's second LED group
  // An entry whose record is in no archive is passed over, and the conversion still reports
  // success.
  index.AddEntry(nullptr, 0, 0x3030, "missing");
  index.AddChunk(8, 0);
  // The negative id is not taken as 7, and 9 does not exist; both give false and convert nothing.
  EXPECT_FALSE(index.ConvertChunk(-7, "220"));
  EXPECT_FALSE(index.ConvertChunk(9, "220"));
  // A chunk without entries counts as converted. The next check shows that the records of the
  // other chunk were left alone.
  EXPECT_TRUE(index.ConvertChunk(8, "220"));
  EXPECT_EQ("", motion->convertedFrom);
  EXPECT_TRUE(index.ConvertChunk(7, "220"));
  EXPECT_EQ("220", motion->convertedFrom);
  EXPECT_EQ("220", sound->convertedFrom);
  // Converted once, although two entries name it.
  EXPECT_EQ("220", led->convertedFrom);
}

TEST_F(MwcFileTest, PhaseConversionConvertsSharedRecordsOnceAndNamesFailedMotions) {
  auto* shared = new ProbeElement;
  auto* led = new ProbeElement;
  auto* emptied = new ProbeElement;
  // Makes this element's conversion fail, to see how the failure is reported.
  emptied->refuse = true;
  MotionArchive.AddRecord("m", shared);
  MotionArchive.AddRecord("n", emptied);
  LedArchive.AddRecord("l", led);
  MwcFile index;
  for (int32_t mwcid : {7, 8}) {
    int32_t position = index.AddChunk(mwcid, 3);
    index.AddEntry(nullptr, position, 0x1010, "m");
    index.AddEntry(nullptr, position, 0x3000, "l");
  }
  // Position 1 is the chunk of 8, so the failing motion comes up in the second call.
  index.AddEntry(nullptr, 1, 0x1020, "n");
  // Both collections are passed to the two calls. The set remembers the records already done;
  // without it the second call would convert m and l again, although they hold converted data by
  // then.
  std::unordered_set<std::string> converted;
  std::vector<std::string> failed;
  EXPECT_TRUE(index.ConvertChunk(7, "210", converted, failed));
  // Still true although n failed. The caller learns of the failure from the list of names and has
  // to look there.
  EXPECT_TRUE(index.ConvertChunk(8, "210", converted, failed));
  EXPECT_EQ("210", shared->convertedFrom);
  EXPECT_EQ("210", led->convertedFrom);
  EXPECT_EQ(std::vector<std::string>{"n"}, failed);

  // Two entries in each of the two chunks and n make five.
  EXPECT_EQ(5, index.totalEntryCount);
  // Returns the number of entries taken out, so asking a second time gives 0.
  EXPECT_EQ(1, index.RemoveEntriesNaming("n"));
  EXPECT_EQ(0, index.RemoveEntriesNaming("n"));
  EXPECT_EQ(4, index.totalEntryCount);
  EXPECT_EQ(2, index.GetChunk(8)->entryCount());
  EXPECT_EQ(-1, index.FindIdByRecordName("n"));
  EXPECT_EQ(7, index.FindIdByRecordName("m"));
  // Removing every entry of a shared record leaves both chunks without it.
  EXPECT_EQ(2, index.RemoveEntriesNaming("l"));
  EXPECT_EQ(1, index.GetChunk(7)->entryCount());
  // Chunks left without entries go; the others keep their order and lookups.
  index.AddEntry(nullptr, index.AddChunk(9, 1), 0x2010, "s");
  // m was the last entry of both 7 and 8, so both chunks disappear, and 9 moves from position 2 to
  // 0.
  EXPECT_EQ(2, index.RemoveEntriesNaming("m"));
  EXPECT_EQ(1, index.ChunkCount());
  EXPECT_EQ(nullptr, index.GetChunk(7));
  EXPECT_EQ(nullptr, index.GetChunk(8));
  EXPECT_EQ(0, index.FindChunkIndex(9));
  EXPECT_EQ(9, index.FindIdByRecordName("s"));
  EXPECT_EQ(1, index.totalEntryCount);
}

// A motion converted with its action is found by content afterwards, as a search of
// the archive in order finds it: a motion equal to the converted one shares it.
TEST_F(MwcFileTest, ConvertedMotionIsSharedAfterwards) {
  // The target of the build is the ERS-210; the 220 given to the conversions below is the platform
  // the motion comes from.
  BuildOptions.platformName = "210";
  BuildOptions.platformNumber = 210;
  // Each call builds the same motion anew, so the archived one and the candidate are equal in
  // content but separate objects.
  auto makeMotion = [] {
    auto* motion = new MotionData;
    testing_support::FillMotion(*motion, "a_stand#stand_bow", 220, {10, 13}, {{0, 1, 2}, {20, 10, -10}});
    motion->designCode = "DRX-900";
    // Signed by the converter already, so converting keeps the size the index
    // entry holds and only the content changes.
    motion->makerName = kConvertedMotionMaker;
    return motion;
  };
  MwcEntry source;
  MotionData* archived = makeMotion();
  archived->source = &source;
  MotionArchive.AddRecord("bow", archived);
  MwcFile index;
  index.AddEntry(archived, index.AddChunk(24001, 1), 0x1010, "bow");
  std::unique_ptr<MotionData> candidate(makeMotion());
  // The search answers with the source entry of the equal record, not with the record itself,
  // which is why archived needs a source.
  ASSERT_EQ(&source, MotionArchive.FindEqualRecord(candidate.get()));

  ASSERT_TRUE(index.ConvertChunk(24001, "220"));
  // The archived motion was changed in place, so its old content must not match any more. A lookup
  // that still relied on the content from before the conversion would find it here.
  EXPECT_EQ(nullptr, MotionArchive.FindEqualRecord(candidate.get()));
  // Converting the candidate the same way makes the two equal again, and the search must now find
  // the record under its new content.
  ASSERT_TRUE(candidate->convert("220"));
  ASSERT_TRUE(archived->equals(candidate.get()));
  EXPECT_EQ(&source, MotionArchive.FindEqualRecord(candidate.get()));
}

TEST_F(MwcFileTest, LookupsMatchAPlainScanOnLargeIndexes) {
  constexpr uint32_t kSeed = 5;
  std::mt19937 random(kSeed);
  SCOPED_TRACE("seed " + std::to_string(kSeed));
  MwcFile index;
  // 20000 chunks over 8000 ids and names give each about two and a half uses, so the tests for the
  // first holder have real repeats to deal with.
  for (int i = 0; i < 20000; ++i) {
    int32_t position = index.AddChunk(int32_t(random() % 8000), 1);
    index.AddEntry(nullptr, position, 0x1010, ("r" + std::to_string(random() % 8000)).c_str());
  }
  // Each round checks the lookups, then changes the index, so the next round would notice any
  // lookup data that was not brought up to date.
  for (int round = 0; round < 3; ++round) {
    // One pass in index order: the first chunk of each id, the first holder of each name.
    std::unordered_map<int32_t, int32_t> firstChunk;
    std::unordered_map<std::string, int32_t> firstHolder;
    for (int32_t i = 0; i < index.ChunkCount(); ++i) {
      // emplace leaves an existing key alone, so the maps keep the first chunk of an id and the
      // first holder of a name.
      firstChunk.emplace(index.Chunk(i)->MWCID, i);
      for (const auto& entry : index.Chunk(i)->entries) firstHolder.emplace(entry->name, index.Chunk(i)->MWCID);
    }
    // Every seventh number is enough, about 1140 lookups a round, and those that no longer occur
    // must give -1.
    for (int n = 0; n < 8000; n += 7) {
      auto chunk = firstChunk.find(n);
      ASSERT_EQ(chunk == firstChunk.end() ? -1 : chunk->second, index.FindChunkIndex(n)) << n;
      std::string name = "r" + std::to_string(n);
      auto holder = firstHolder.find(name);
      ASSERT_EQ(holder == firstHolder.end() ? -1 : holder->second, index.FindIdByRecordName(name.c_str()));
    }
    for (int k = 0; k < 500; ++k) index.RemoveChunk(int32_t(random() % 8000));
    // An entry added to an early chunk becomes the first holder of its name.
    index.AddEntry(nullptr, 0, 0x1010, ("r" + std::to_string(random() % 8000)).c_str());
  }
}

TEST_F(MwcFileTest, BuiltinIndexFromThePackage) {
  MakeHostDir(dir.File("KORBAS/210"));
  MakeHostDir(dir.File("KORBAS/220"));
  std::vector<uint8_t> image = MwcImage().Chunk(24001, {{0x1010, 1, 0, "walk_mtn24001"}}).Build();
  // The 210 directory holds both forms with different content, so the chunk 24001 found below
  // shows that the binary index is preferred. The 220 directory has the text form alone, which is
  // then used.
  WriteHostFile(dir.File("KORBAS/210/ERS-210.MWC"), image);
  WriteHostFile(dir.File("KORBAS/210/ERS-210.CSV"), "9, 0x1010, 1, 0, 0, 1, 0, other\r\n");
  WriteHostFile(dir.File("KORBAS/220/ERS-220.CSV"), "9, 0x1010, 1, 0, 0, 1, 0, other\r\n");
  ASSERT_EQ(1, RefPackage.OpenDirectory((dir.Backslashed() + "\\KORBAS").c_str()));

  MwcFile* index210 = GetBuiltinIndex("210");
  ASSERT_NE(nullptr, index210);
  EXPECT_EQ("210\\ERS-210.MWC", index210->name);
  EXPECT_NE(nullptr, index210->GetChunk(24001));
  // The same pointer comes back although slash and case differ, so the name is normalised before
  // the cache is searched and no second copy is loaded.
  EXPECT_EQ(index210, LoadReferenceIndex("210/ers-210.mwc"));
  MwcFile* index220 = GetBuiltinIndex("220");
  ASSERT_NE(nullptr, index220);
  EXPECT_EQ(9, index220->Chunk(0)->MWCID);

  testing::internal::CaptureStdout();
  // For a platform with no index in the package this call prints a line and returns null, and the
  // run goes on.
  EXPECT_EQ(nullptr, GetBuiltinIndex("310"));
  EXPECT_EQ("No list of builtin actions available for 310 platform.\n",
            testing::internal::GetCapturedStdout());

  // With the two indexes loaded above, these six bring the cache to eight. LAST.CSV would be the
  // ninth and is refused with a message, although the file exists.
  for (int i = 0; i < 6; ++i) {
    std::string name = "X" + std::to_string(i) + ".CSV";
    WriteHostFile(dir.File("KORBAS/" + name), "1, 0x1010, 1, 0, 0, 1, 0, x\n");
    ASSERT_NE(nullptr, LoadReferenceIndexText(name.c_str()));
  }
  WriteHostFile(dir.File("KORBAS/LAST.CSV"), "1, 0x1010, 1, 0, 0, 1, 0, x\n");
  testing::internal::CaptureStdout();
  EXPECT_EQ(nullptr, LoadReferenceIndexText("LAST.CSV"));
  EXPECT_EQ("MWC cache overflow.\n", testing::internal::GetCapturedStdout());

  EXPECT_TRUE(EndsFatallyWith(
      [&] {
        // Empties the full cache first, so that the missing file is what ends the run. Unlike
        // GetBuiltinIndex, LoadReferenceIndex treats a missing index as fatal.
        ResetIndexes();
        LoadReferenceIndex("310\\ERS-310.MWC");
      },
      "^ERROR!  File '310\\\\ERS-310.MWC' not found in '.*KORBAS\\\\'.\n$"));
}
