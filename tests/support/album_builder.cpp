// Album images for tests: the two layouts the directory loader accepts.
#include "tests/support/album_builder.h"

#include "support/bytes.h"

namespace testing_support {

namespace {

void PutHeader(std::vector<uint8_t>& out, const char* magic, uint32_t version, int32_t count) {
  PutBytes(out, magic, 4);
  PutU32LE(out, version);
  PutU32LE(out, uint32_t(count));
}

// The length takes four bytes and no terminator follows the text, so an empty string is just four
// zero bytes.
void PutLengthPrefixed(std::vector<uint8_t>& out, const std::string& text) {
  PutU32LE(out, uint32_t(text.size()));
  PutBytes(out, text.data(), text.size());
}

}  // namespace

std::vector<uint8_t> OalbImage(const std::vector<std::string>& names, int32_t count,
                               uint32_t version) {
  std::vector<uint8_t> out;
  // A count of 0 or more goes in as given, even where it disagrees with the number of records that
  // follow.
  PutHeader(out, "OALB", version, count < 0 ? int32_t(names.size()) : count);
  for (const std::string& name : names) {
    for (int i = 0; i < 8; ++i) PutU8(out, uint8_t(0xA0 + i));  // unused bytes
    // Shorter names are filled up with zeros, longer ones are cut, and a name of 260 bytes or more
    // has no zero after it.
    for (size_t i = 0; i < 260; ++i) PutU8(out, i < name.size() ? uint8_t(name[i]) : 0);
  }
  return out;
}

std::vector<uint8_t> OlibImage(const std::vector<std::string>& names,
                               const std::vector<std::string>& leading, int32_t count) {
  std::vector<uint8_t> out;
  // The count covers the names only, not the leading strings before them.
  PutHeader(out, "OLIB", 0x00010001, count < 0 ? int32_t(names.size()) : count);
  for (const std::string& text : leading) PutLengthPrefixed(out, text);
  for (const std::string& name : names) PutLengthPrefixed(out, name);
  return out;
}

}  // namespace testing_support
