// A builder of ZIP images for tests.
#include "tests/support/zip_builder.h"

#include <zlib.h>

#include "support/bytes.h"

namespace testing_support {

// Builds ZIP images in memory, with control over each member's method, flags, sizes and checksum.
// RawDeflate compresses the content of members with method 8. BuildZip writes each member to the
// image while collecting its directory entry in a second vector, which is appended after the last
// member. Checksums are written as given, not computed.
std::vector<uint8_t> RawDeflate(const std::vector<uint8_t>& input) {
  z_stream stream{};
  // Negative window bits give a bare deflate stream without zlib's header and trailer, as ZIP
  // members hold it.
  deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  // Room for the worst case, so that a single call with Z_FINISH can complete the stream.
  std::vector<uint8_t> out(deflateBound(&stream, uLong(input.size())) + 16);
  stream.next_in = const_cast<Bytef*>(input.data());
  stream.avail_in = uInt(input.size());
  stream.next_out = out.data();
  stream.avail_out = uInt(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

// A ZIP image with local headers, data (and descriptors), a central directory
// and the end record, as the usual writers lay it out.
std::vector<uint8_t> BuildZip(const std::vector<ZipMember>& members, bool central) {
  std::vector<uint8_t> out;
  std::vector<uint8_t> directory;
  for (const ZipMember& m : members) {
    // Raw data wins over the content whatever the method, so a member can hold bytes that do not
    // fit its header.
    std::vector<uint8_t> data = !m.rawData.empty() ? m.rawData
                                : m.method == 8    ? RawDeflate(m.content)
                                                   : m.content;
    // Zero is a size that can be declared; only a negative value selects the content's real size.
    uint32_t usize = m.declaredSize >= 0 ? uint32_t(m.declaredSize) : uint32_t(m.content.size());
    bool descriptor = m.flags & 8;
    // Taken before the local header is written, because the directory entry must point at that
    // header.
    uint32_t offset = uint32_t(out.size());
    PutU32LE(out, 0x04034B50);
    PutU16LE(out, 20);
    PutU16LE(out, m.flags);
    PutU16LE(out, m.method);
    PutU32LE(out, 0);
    // With flag bit 3 the local header holds zeros here and the real values follow the data; the
    // directory entry holds them either way.
    PutU32LE(out, descriptor ? 0 : m.crc);
    PutU32LE(out, descriptor ? 0 : uint32_t(data.size()));
    PutU32LE(out, descriptor ? 0 : usize);
    PutU16LE(out, uint16_t(m.name.size()));
    PutU16LE(out, 0);
    PutBytes(out, m.name.data(), m.name.size());
    PutBytes(out, data.data(), data.size());
    if (descriptor) {
      PutU32LE(out, 0x08074B50);
      PutU32LE(out, m.crc);
      PutU32LE(out, uint32_t(data.size()));
      PutU32LE(out, usize);
    }
    PutU32LE(directory, 0x02014B50);
    PutU16LE(directory, 20);
    PutU16LE(directory, 20);
    PutU16LE(directory, m.flags);
    PutU16LE(directory, m.method);
    PutU32LE(directory, 0);
    PutU32LE(directory, m.crc);
    PutU32LE(directory, uint32_t(data.size()));
    PutU32LE(directory, usize);
    PutU16LE(directory, uint16_t(m.name.size()));
    // Extra field length, comment length, disk number and internal attributes, all zero.
    for (int i = 0; i < 4; ++i) PutU16LE(directory, 0);
    PutU32LE(directory, 0);
    PutU32LE(directory, offset);
    PutBytes(directory, m.name.data(), m.name.size());
  }
  // Without the directory the image ends right after the last member, with no end record.
  if (!central) return out;
  // The end record needs the directory's start, which is the image's size before it is appended.
  uint32_t directoryAt = uint32_t(out.size());
  PutBytes(out, directory.data(), directory.size());
  PutU32LE(out, 0x06054B50);
  PutU16LE(out, 0);
  PutU16LE(out, 0);
  PutU16LE(out, uint16_t(members.size()));
  PutU16LE(out, uint16_t(members.size()));
  PutU32LE(out, uint32_t(directory.size()));
  PutU32LE(out, directoryAt);
  PutU16LE(out, 0);
  return out;
}

}  // namespace testing_support
