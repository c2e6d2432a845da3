// The MWC image builder for tests.
#include "tests/support/mwc_builder.h"

#include "support/bytes.h"

namespace testing_support {

std::vector<uint8_t> MwcImage::Build() const {
  std::vector<uint8_t> out;
  PutBytes(out, "MWCM", 4);
  PutU32LE(out, 1);  // version
  PutU32LE(out, uint32_t(chunks_.size()));
  // The header holds the number of entries over all chunks, so they are summed before any chunk is
  // written: chunks of 2 and 3 entries give 5.
  uint32_t total = 0;
  for (const auto& chunk : chunks_) total += uint32_t(chunk.second.size());
  PutU32LE(out, total);
  for (const auto& chunk : chunks_) {
    PutBytes(out, "MCID", 4);
    PutU32LE(out, uint32_t(chunk.first));
    PutU32LE(out, uint32_t(chunk.second.size()));
    for (const MwcEntryFields& e : chunk.second) {
      PutBytes(out, "CMAC", 4);
      PutU32LE(out, e.chunkType);
      PutU32LE(out, uint32_t(e.repeatCount));
      PutU32LE(out, uint32_t(e.start));
      PutU32LE(out, e.extra);
      // The casts keep the bit pattern of negative values, so -2 is written as 0xFFFE.
      PutU16LE(out, uint16_t(e.extraA));
      PutU16LE(out, uint16_t(e.extraB));
      // One length byte and no terminator, so a name may have at most 255 characters.
      PutU8(out, uint8_t(e.name.size()));
      PutBytes(out, e.name.data(), e.name.size());
    }
  }
  return out;
}

}  // namespace testing_support
