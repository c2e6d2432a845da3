// The base of every piece of action data (motion, sound, LED pattern, raw archive
// record): its index fields and the operations the archives and the linker use.
#pragma once

#include <cstdint>
#include <vector>

struct MwcEntry;

// Marks an index field that has not been set.
constexpr int32_t kNotSet = INT32_MIN;

enum ElementKind : int32_t {
  kKindRaw = 0,
  kKindMotion = 1,
  kKindSound = 2,
  kKindLed = 3,
};

class DataElement {
 public:
  DataElement() = default;
  DataElement(const DataElement&) = default;
  DataElement& operator=(const DataElement&) = default;
  virtual ~DataElement() = default;

  virtual int32_t kind() const { return -1; }
  // The four bytes of the element's archive tag.
  virtual const char* tag() const { return "    "; }
  // Appends the element's archive record; exactly size() bytes.
  virtual void write(std::vector<uint8_t>& out) const { (void)out; }
  virtual int32_t size() const { return 0; }
  // Converts from the named model ("210", "220", "310") to the build's target.
  virtual bool convert(const char* sourceModel) {
    (void)sourceModel;
    return false;
  }
  // Same kind and a byte-for-byte identical record.
  virtual bool equals(const DataElement* other) const {
    (void)other;
    return false;
  }

  MwcEntry* source = nullptr;
  int32_t chunkType = kNotSet;
  int32_t repeatCount = kNotSet;
  int32_t start = kNotSet;
};
