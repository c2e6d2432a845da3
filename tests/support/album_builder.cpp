// Album images for tests: the two layouts the directory loader accepts.
#include "tests/support/album_builder.h"

#include "support/bytes.h"

namespace testing_support {

namespace {

void PutHeader(std::vector<uint8_t>& out, const char* magic, uint32_t version, int32_t count) {
  out.insert(out.end(), magic, magic + 4);
  PutU32LE(out, version);
  PutU32LE(out, uint32_t(count));
}

void PutLengthPrefixed(std::vector<uint8_t>& out, const std::string& text) {
  PutU32LE(out, uint32_t(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

}  // namespace

std::vector<uint8_t> OalbImage(const std::vector<std::string>& names, int32_t count,
                               uint32_t version) {
  std::vector<uint8_t> out;
  PutHeader(out, "OALB", version, count < 0 ? int32_t(names.size()) : count);
  for (const std::string& name : names) {
    std::vector<uint8_t> record(268, 0);
    for (int i = 0; i < 8; ++i) record[size_t(i)] = uint8_t(0xA0 + i);  // unused bytes
    for (size_t i = 0; i < name.size() && i < 260; ++i) record[8 + i] = uint8_t(name[i]);
    out.insert(out.end(), record.begin(), record.end());
  }
  return out;
}

std::vector<uint8_t> OlibImage(const std::vector<std::string>& names,
                               const std::vector<std::string>& leading, int32_t count) {
  std::vector<uint8_t> out;
  PutHeader(out, "OLIB", 0x00010001, count < 0 ? int32_t(names.size()) : count);
  for (const std::string& text : leading) PutLengthPrefixed(out, text);
  for (const std::string& name : names) PutLengthPrefixed(out, name);
  return out;
}

}  // namespace testing_support
