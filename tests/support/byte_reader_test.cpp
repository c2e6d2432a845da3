// The bounds-checked reader: values in both byte orders and clean failure at the end.
#include "support/byte_reader.h"

#include <gtest/gtest.h>

#include "support/bytes.h"
#include "tests/support/byte_surgery.h"
#include "tests/support/test_helpers.h"


// The writes lay out 13 bytes, with values at offsets 0, 1, 3, 7 and 9. The reads must follow in
// the same order and widths, which brings the remaining count to exactly 0.
TEST(ByteReader, ReadsBothByteOrders) {
  std::vector<uint8_t> image;
  PutU8(image, 0x7F);
  PutU16LE(image, 0x1234);
  PutU32LE(image, 0xA1B2C3D4);
  PutU16BE(image, 0x1234);
  PutU32BE(image, 0xA1B2C3D4);
  ByteReader reader(image.data(), image.size(), "T.BIN");
  EXPECT_EQ(0x7F, reader.U8("a"));
  EXPECT_EQ(0x1234, reader.U16LE("b"));
  EXPECT_EQ(0xA1B2C3D4u, reader.U32LE("c"));
  EXPECT_EQ(0x1234, reader.U16BE("d"));
  EXPECT_EQ(0xA1B2C3D4u, reader.U32BE("e"));
  EXPECT_EQ(0u, reader.Remaining());
  reader.Seek(1, "start");
  // The comma operator runs the skip before the read, so the cursor goes from 1 to 3, where the
  // little-endian 32-bit value starts. Its top bit is set, so the signed read must give a negative
  // number.
  EXPECT_EQ(int32_t(0xA1B2C3D4), (reader.Skip(2, "b"), reader.S32LE("c")));
}

TEST(ByteReader, EveryReadPastTheEndFailsCleanly) {
  // After Skip(2) one of the three bytes is left, too few for a 16-bit read, and Seek(4) aims one
  // byte beyond the end offset 3.
  const uint8_t image[3] = {1, 2, 3};
  using Step = void (*)(ByteReader&);
  const struct {
    const char* name;
    Step step;
  } kCases[] = {
      {"u32", [](ByteReader& r) { r.U32LE("record count"); }},
      {"u16 at end", [](ByteReader& r) { r.Skip(2, "x"); r.U16BE("tag"); }},
      {"take", [](ByteReader& r) { r.Take(4, "record count"); }},
      {"seek", [](ByteReader& r) { r.Seek(4, "record count"); }},
      {"huge skip", [](ByteReader& r) { r.Skip(size_t(-1), "record count"); }},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(testing_support::EndsFatallyWith(
        [&] {
          ByteReader reader(image, sizeof image, "MOTION.ODA");
          c.step(reader);
        },
        "^ERROR!  MOTION.ODA: .* at offset 0x[0-9A-F]+ runs past end of file.  Halted.\n\n$"));
  }
}

// Failures found away from the cursor name their own offset; the cursor stays.
TEST(ByteReader, FailAtNamesTheOffsetGiven) {
  const uint8_t image[8] = {};
  const struct {
    const char* what;
    size_t offset;
    const char* reason;  // null: the default
    const char* expected;
  } kCases[] = {
      {"index table", 0x40, nullptr, "ERROR!  M.ODA: index table at offset 0x40 runs past end of file.  Halted.\n\n"},
      {"record count", 8, "is negative", "ERROR!  M.ODA: record count at offset 0x8 is negative.  Halted.\n\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    ByteReader reader(image, sizeof image, "M.ODA");
    // The cursor stands at 3, unlike either offset in the table, so a message built from the
    // cursor would not match.
    reader.Skip(3, "start");
    std::string output;
    EXPECT_TRUE(testing_support::EndsFatally(
        [&] { c.reason ? reader.FailAt(c.offset, c.what, c.reason) : reader.FailAt(c.offset, c.what); },
        &output));
    EXPECT_EQ(c.expected, output);
    EXPECT_EQ(3u, reader.Pos());
  }
  ByteReader reader(image, sizeof image, "M.ODA");
  // An empty range fits at the end offset 8 but not at 9. In the last row 1 + size_t(-1) wraps
  // round to 0, so a plain comparison of the sum with the size would wrongly accept it.
  const struct {
    size_t offset, n;
    bool fits;
  } kFits[] = {{0, 8, true}, {8, 0, true}, {4, 4, true}, {4, 5, false}, {9, 0, false}, {1, size_t(-1), false}};
  for (const auto& f : kFits) {
    SCOPED_TRACE(testing::Message() << f.offset << " + " << f.n);
    EXPECT_EQ(f.fits, reader.Fits(f.offset, f.n));
  }
}
