// A builder of ZIP images for tests: stored or deflated members, optional trailing
// data descriptors and central directory.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

std::vector<uint8_t> RawDeflate(const std::vector<uint8_t>& input);

struct ZipMember {
  ZipMember(std::string n, std::vector<uint8_t> c, uint16_t m = 0, uint16_t f = 0)
      : name(std::move(n)), content(std::move(c)), method(m), flags(f) {}
  std::string name;
  std::vector<uint8_t> content;  // what the member holds
  uint16_t method = 0;           // 8 deflates the content; others store it as it is
  uint16_t flags = 0;            // bit 3 puts the sizes in a trailing descriptor
  int64_t declaredSize = -1;     // uncompressed size to declare instead of the real one
  uint32_t crc = 0;              // not checked by the reader
  std::vector<uint8_t> rawData;  // member data to store instead of the content's
};

// A ZIP image with local headers, data (and descriptors), a central directory
// and the end record, as the usual writers lay it out.
std::vector<uint8_t> BuildZip(const std::vector<ZipMember>& members, bool central = true);

}  // namespace testing_support
