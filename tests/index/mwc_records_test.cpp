// Index records and the chunk-type kind bits.
#include "index/mwc_records.h"

#include <gtest/gtest.h>

#include <cstring>

// Checks that a chunk type's kind is matched as a whole field, not bit by bit: 0x3050 contains the
// bits of both 0x1000 and 0x2000 yet counts only as LED. Default-built entries and chunks must
// already carry their magic.
TEST(MwcRecords, ChunkTypeKinds) {
  const struct {
    uint32_t chunkType;
    bool motion, sound, led;
  } kCases[] = {{0x1030, true, false, false}, {0x3050, false, false, true},
                {0x2010, false, true, false}, {0x4010, false, false, false},
                {0x0010, false, false, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.chunkType);
    EXPECT_EQ(c.motion, IsMotionChunk(c.chunkType));
    EXPECT_EQ(c.sound, IsSoundChunk(c.chunkType));
    EXPECT_EQ(c.led, IsLedChunk(c.chunkType));
  }
  MwcEntry entry;
  EXPECT_EQ(0, std::memcmp(entry.magic, "CMAC", 4));
  EXPECT_EQ(1, entry.extraA);
  MwcChunk chunk;
  EXPECT_EQ(0, std::memcmp(chunk.magic, "MCID", 4));
  EXPECT_EQ(0, chunk.entryCount());
}
