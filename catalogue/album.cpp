// Album reading. Every length and count taken from the file is checked against the
// bytes really there before anything is reserved or copied.
#include "catalogue/album.h"

#include <cstring>

#include "support/byte_reader.h"
#include "support/bytes.h"
#include "support/file_io.h"
#include "support/messages.h"

namespace {

// The code the read-error line gives for a file that ends early.
constexpr int kEndedEarly = 0;
// ... and for a file the system could not read.
constexpr int kReadFailed = 32;

// Takes one length-prefixed string; keeps at most `capacity - 1` characters of it
// in `dest` (when given) and always ends the copy. A longer string is cut but
// wholly consumed, so the next field starts where the file says.
void TakeLengthPrefixed(ByteReader& reader, const char* path, char* dest, size_t capacity) {
  if (!reader.Has(4)) FatalReadError(kEndedEarly, path);
  int32_t length = int32_t(GetU32LE(reader.Here()));
  reader.Skip(4, "string length");
  if (length <= 0) {
    if (dest != nullptr) dest[0] = '\0';
    return;
  }
  if (!reader.Has(size_t(length))) FatalReadError(kEndedEarly, path);
  const uint8_t* text = reader.Take(size_t(length), "string");
  if (dest == nullptr) return;
  size_t kept = std::min(size_t(length), capacity - 1);
  std::memcpy(dest, text, kept);
  dest[kept] = '\0';
}

}  // namespace

std::optional<std::vector<AlbumRecord>> ParseAlbum(const char* path, const uint8_t* data,
                                                   int32_t size) {
  if (size < kAlbumHeaderSize) FatalReadError(size < 0 ? 0 : size, path);
  ByteReader reader(data, size_t(size), path);
  const uint8_t* magic = reader.Take(4, "magic");
  uint32_t version = reader.U32LE("version");
  int32_t count = reader.S32LE("entry count");
  if (count > kMaxAlbumEntries) FatalError("Album contains too many actions in '%s'.", path);
  if (count < 0) FatalError("Bad memory request.");

  bool oalb = std::memcmp(magic, "OALB", 4) == 0 && version == kOalbVersion;
  bool olib = std::memcmp(magic, "OLIB", 4) == 0 && version == kOlibVersion;
  if (!oalb && !olib) {
    ShowMessage("Unknown album type or version in '%s'.  Ignoring...", path);
    return std::nullopt;
  }

  std::vector<AlbumRecord> records;
  if (oalb) {
    if (size_t(count) > reader.Remaining() / kAlbumRecordSize) FatalReadError(kEndedEarly, path);
    records.resize(size_t(count));
    for (AlbumRecord& record : records) {
      reader.Bytes(record.unused, sizeof record.unused, "record");
      reader.Bytes(record.name, sizeof record.name, "record name");
      // A name that fills its whole field is cut so that it stays a text.
      record.name[kAlbumNameSize - 1] = '\0';
    }
    return records;
  }

  for (int i = 0; i < kOlibSkippedStrings; ++i) TakeLengthPrefixed(reader, path, nullptr, 0);
  // Each entry takes at least its four length bytes.
  if (size_t(count) > reader.Remaining() / 4) FatalReadError(kEndedEarly, path);
  records.resize(size_t(count));
  for (AlbumRecord& record : records)
    TakeLengthPrefixed(reader, path, record.name, sizeof record.name);
  return records;
}

std::optional<std::vector<AlbumRecord>> ReadAlbum(const char* path) {
  FileBlock block;
  int32_t result = block.Read(path);
  if (result == -2) FatalError("Unable to open file '%s'.", path);
  if (result < 0) FatalReadError(kReadFailed, path);
  return ParseAlbum(path, block.data, block.size);
}
