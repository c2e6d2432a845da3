// The element double used in place of real motions, sounds and LED patterns.
#include "tests/support/element_double.h"

#include <cstring>

#include "support/bytes.h"

namespace testing_support {

ElementDouble::ElementDouble(std::string recordBytes, const char* tag, int32_t kind)
    : bytes(std::move(recordBytes)), kind_(kind) {
  // Copies exactly four characters, so `tag` must have that many; the fifth byte of tag_ stays
  // zero and ends the string.
  std::memcpy(tag_, tag, 4);
}

ElementDouble::~ElementDouble() {
  if (destroyed != nullptr) ++*destroyed;
}

void ElementDouble::write(std::vector<uint8_t>& out) const { PutBytes(out, bytes.data(), bytes.size()); }

bool ElementDouble::convert(const char* sourceModel) {
  // Noted before the result is decided, so a refused conversion is recorded too.
  convertedFrom += sourceModel;
  return !refuse;
}

bool ElementDouble::equals(const DataElement* other) const {
  ++comparisons;
  // A null or another element type gives null here and compares unequal, though the call was
  // counted.
  const auto* same = dynamic_cast<const ElementDouble*>(other);
  return same != nullptr && same->bytes == bytes;
}

}  // namespace testing_support
