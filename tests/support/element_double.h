// An element with given record bytes for archive, index and tool tests. It counts
// the comparisons made with it, notes what it was converted from and reports when
// it is destroyed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "element/data_element.h"

namespace testing_support {

class ElementDouble : public DataElement {
 public:
  explicit ElementDouble(std::string bytes = std::string(4, '\0'), const char* tag = "OMTN",
                         int32_t kind = kKindMotion);
  ~ElementDouble() override;

  int32_t kind() const override { return kind_; }
  const char* tag() const override { return tag_; }
  void write(std::vector<uint8_t>& out) const override;
  int32_t size() const override { return int32_t(bytes.size()); }
  bool convert(const char* sourceModel) override;
  bool equals(const DataElement* other) const override;

  std::string bytes;
  // Every model converted from, in order: "220220" means converted twice.
  std::string convertedFrom;
  // convert() fails, as for a motion the target cannot play.
  bool refuse = false;
  // Counted up when the element goes; null counts nothing.
  int32_t* destroyed = nullptr;
  // Calls of equals() on any double since the last reset.
  static inline int comparisons = 0;

 private:
  char tag_[5] = {};
  int32_t kind_;
};

}  // namespace testing_support
