// A builder of binary MWC index images for tests, written byte by byte apart from
// the index writer.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace testing_support {

struct MwcEntryFields {
  uint32_t chunkType;
  int32_t repeatCount;
  int32_t start;
  std::string name;
  uint32_t extra = 0x11223344;
  int16_t extraA = -2;
  int16_t extraB = 5;
};

// Chunks of (MWCID, entries) in the order given; the header counts them all.
class MwcImage {
 public:
  MwcImage& Chunk(int32_t mwcid, std::vector<MwcEntryFields> entries) {
    chunks_.emplace_back(mwcid, std::move(entries));
    return *this;
  }
  std::vector<uint8_t> Build() const;

 private:
  std::vector<std::pair<int32_t, std::vector<MwcEntryFields>>> chunks_;
};

}  // namespace testing_support
