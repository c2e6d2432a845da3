// Album files: both layouts, unknown types, the limits, names longer than their
// fields, counts and lengths past the data, and every cut of a valid image.
#include "catalogue/album.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/album_builder.h"
#include "tests/support/test_helpers.h"

using testing_support::EndsFatally;
using testing_support::OalbImage;
using testing_support::OlibImage;
using testing_support::TempDir;
using testing_support::WriteHostFile;

namespace {

std::vector<std::string> Names(const std::vector<AlbumRecord>& records) {
  std::vector<std::string> names;
  for (const AlbumRecord& record : records) names.emplace_back(record.name);
  return names;
}

// An empty optional means the type or version was not recognised. Damaged images do not return at
// all but end the run, so the tests wrap such calls in EndsFatally. The path given here appears in
// the expected messages.
std::optional<std::vector<AlbumRecord>> Parse(const std::vector<uint8_t>& image) {
  return ParseAlbum("d\\A.ALB", image.data(), int32_t(image.size()));
}

TEST(Album, AcceptedLayouts) {
  // 300 characters are more than a record's name can hold. The cases expect 259 of them to be
  // kept, and a name of exactly 260 to lose its last one.
  const std::string longName(300, 'n');
  const struct {
    const char* what;
    std::vector<uint8_t> image;
    std::vector<std::string> names;
  } kCases[] = {
      {"OALB", OalbImage({"X.ACT", "sub\\Y.ACT"}), {"X.ACT", "sub\\Y.ACT"}},
      {"OALB empty", OalbImage({}), {}},
      {"OLIB empty leading strings", OlibImage({"X.ACT", "Y.ACT"}), {"X.ACT", "Y.ACT"}},
      {"OLIB leading strings skipped", OlibImage({"Z.ACT"}, {"title", "", "x", "by me"}), {"Z.ACT"}},
      {"OLIB long leading string skipped whole", OlibImage({"Z.ACT"}, {"", longName, "", ""}),
       {"Z.ACT"}},
      {"OLIB empty", OlibImage({}), {}},
      {"OLIB name cut to its field", OlibImage({longName, "B.ACT"}),
       {std::string(259, 'n'), "B.ACT"}},
      {"OALB name filling its field cut", OalbImage({std::string(260, 'm')}),
       {std::string(259, 'm')}},
      {"OALB at the entry limit", OalbImage(std::vector<std::string>(1024, "A.ACT")),
       std::vector<std::string>(1024, "A.ACT")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string output;
    std::optional<std::vector<AlbumRecord>> records;
    // The lambda stores its result through the captured reference, so one call both shows that
    // parsing did not end the run and hands over the records.
    ASSERT_FALSE(EndsFatally([&] { records = Parse(c.image); }, &output)) << output;
    EXPECT_EQ("", output);
    // An empty album is still a recognised one: the optional has a value and the vector in it is
    // empty.
    ASSERT_TRUE(records.has_value());
    EXPECT_EQ(c.names, Names(*records));
  }
}

TEST(Album, OlibNegativeLengthIsAnEmptyName) {
  std::vector<uint8_t> image = OlibImage({"A.ACT", "B.ACT"});
  // The first entry's length field follows the header and four empty strings.
  size_t at = 12 + 4 * 4;
  // Four 0xFF bytes make the length -1.
  for (int i = 0; i < 4; ++i) image[at + size_t(i)] = 0xFF;
  // The five characters of "A.ACT" are taken out right behind the length field, at 32 to 36. A
  // negative length must use up no bytes, so the reader has to find the length of "B.ACT" there;
  // otherwise the second name would come out wrong.
  image.erase(image.begin() + long(at) + 4, image.begin() + long(at) + 4 + 5);
  auto records = Parse(image);
  ASSERT_TRUE(records.has_value());
  EXPECT_EQ((std::vector<std::string>{"", "B.ACT"}), Names(*records));
}

TEST(Album, UnknownTypeOrVersionIsIgnored) {
  std::vector<uint8_t> olibVersion1 = OlibImage({"A.ACT"});
  // Only bytes 4 and 6 are changed, so the image keeps its OLIB magic and its entries, and only
  // the version can be what makes it unknown.
  olibVersion1[4] = 1;
  olibVersion1[6] = 0;
  std::vector<uint8_t> otherMagic = OalbImage({"A.ACT"});
  otherMagic[1] = 'X';
  const struct {
    const char* what;
    std::vector<uint8_t> image;
  } kCases[] = {{"OALB version 2", OalbImage({"A.ACT"}, -1, 2)},
                {"OLIB version 1", olibVersion1},
                {"other magic", otherMagic}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string output;
    std::optional<std::vector<AlbumRecord>> records;
    // An unknown album is reported and skipped, not fatal. The notice has no line end, and the
    // comparison would catch one being added.
    ASSERT_FALSE(EndsFatally([&] { records = Parse(c.image); }, &output));
    EXPECT_FALSE(records.has_value());
    EXPECT_EQ("Unknown album type or version in 'd\\A.ALB'.  Ignoring...", output);
  }
}

TEST(Album, RefusedImages) {
  std::vector<uint8_t> cutRecord = OalbImage({"A.ACT", "B.ACT"});
  cutRecord.resize(cutRecord.size() - 1);
  std::vector<uint8_t> hugeLength = OlibImage({"A.ACT"});
  // The bytes FF FF FF 7F are 0x7FFFFFFF in little-endian order, the largest positive 32-bit
  // length. Adding it to a 32-bit offset would overflow, so a bounds check has to compare it with
  // the bytes that are left. Offset 28 is the first entry's length: a 12-byte header and four
  // empty strings of 4 bytes each.
  for (int i = 0; i < 4; ++i) hugeLength[28 + size_t(i)] = i == 3 ? 0x7F : 0xFF;
  std::vector<uint8_t> hugeLeading = OlibImage({"A.ACT"});
  // This is the top byte of the first leading string's length, which turns 0 into 0x40000000.
  // Leading strings are skipped rather than kept, but their length must be checked all the same.
  hugeLeading[12 + 3] = 0x40;
  std::vector<uint8_t> negativeCount = OalbImage({});
  // The count is in bytes 8 to 11. With its sign bit set it is below any upper limit, so it gets
  // past the check for too many entries and has to be stopped separately.
  for (int i = 8; i < 12; ++i) negativeCount[size_t(i)] = 0xFB;  // -5
  std::vector<uint8_t> shortHeader = OalbImage({});
  shortHeader.resize(5);
  const std::string readError = "ERROR 0 reading file 'd\\A.ALB'.  Halted.\n\n";
  const struct {
    const char* what;
    std::vector<uint8_t> image;
    std::string message;
  } kCases[] = {
      {"header cut", shortHeader, "ERROR 5 reading file 'd\\A.ALB'.  Halted.\n\n"},
      {"too many entries", OalbImage({}, 1025),
       "ERROR!  Album contains too many actions in 'd\\A.ALB'.  Halted.\n\n"},
      {"too many entries, unknown type", OalbImage({}, 1025, 7),
       "ERROR!  Album contains too many actions in 'd\\A.ALB'.  Halted.\n\n"},
      {"negative count", negativeCount, "ERROR!  Bad memory request.  Halted.\n\n"},
      {"OALB count past the records", OalbImage({"A.ACT"}, 1000), readError},
      {"OALB last record cut", cutRecord, readError},
      {"OLIB count past the names", OlibImage({"A.ACT"}, {"", "", "", ""}, 1024), readError},
      {"OLIB name length past the end", hugeLength, readError},
      {"OLIB leading string past the end", hugeLeading, readError},
  };
  // The case with 1025 entries and version 7 fixes the order of the checks: the count is refused
  // before the type is looked at. Counts of 1000 and 1024 pass that limit and fail only when the
  // data runs out.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string output;
    EXPECT_TRUE(EndsFatally([&] { Parse(c.image); }, &output));
    EXPECT_EQ(c.message, output);
  }
}

TEST(Album, EveryCutEndsCleanly) {
  const std::vector<uint8_t> images[] = {OalbImage({"A.ACT", "B.ACT"}),
                                         OlibImage({"A.ACT", "BB.ACT"}, {"t", "", "uu", ""})};
  for (const std::vector<uint8_t>& whole : images) {
    // Starting at 0 includes the empty image, for which data() may be null. The full length is
    // left out because it parses.
    for (size_t length = 0; length < whole.size(); ++length) {
      SCOPED_TRACE(length);
      // A copy of exactly the cut length, so a read past it is caught by the sanitizers.
      std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(length));
      std::string output;
      EXPECT_TRUE(EndsFatally([&] { ParseAlbum("A.ALB", cut.data(), int32_t(cut.size())); },
                              &output));
      // Only the end of the message is compared, since the number in front of it differs: a cut
      // header gives 5 in the test above, a cut record 0.
      EXPECT_NE(std::string::npos, output.find("reading file 'A.ALB'.  Halted.")) << output;
    }
  }
}

TEST(Album, ReadsFilesAndRefusesMissingOnes) {
  TempDir dir;
  std::vector<uint8_t> image = OlibImage({"X.ACT"});
  WriteHostFile(dir.File("My.alb"), image);
  // The file was written as My.alb and is opened as MY.ALB with backslashes, so the path must be
  // resolved without regard to case.
  auto records = ReadAlbum((dir.Backslashed() + "\\MY.ALB").c_str());
  ASSERT_TRUE(records.has_value());
  EXPECT_EQ(std::vector<std::string>{"X.ACT"}, Names(*records));

  std::string missing = dir.Backslashed() + "\\NONE.ALB";
  std::string output;
  EXPECT_TRUE(EndsFatally([&] { ReadAlbum(missing.c_str()); }, &output));
  EXPECT_EQ("ERROR!  Unable to open file '" + missing + "'.  Halted.\n\n", output);
}

}  // namespace
