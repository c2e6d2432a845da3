// The element base class: its defaults and base operations.
#include "element/data_element.h"

#include <gtest/gtest.h>

// Checks a bare base element: it reports no kind and no content, writes nothing, refuses
// conversion and does not even equal itself, while its three integer fields start at INT32_MIN,
// not zero.
TEST(DataElement, BaseBehaviour) {
  DataElement element;
  EXPECT_EQ(-1, element.kind());
  EXPECT_STREQ("    ", element.tag());
  EXPECT_EQ(0, element.size());
  std::vector<uint8_t> out;
  element.write(out);
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(element.convert("220"));
  EXPECT_FALSE(element.equals(&element));
  EXPECT_EQ(nullptr, element.source);
  EXPECT_EQ(int32_t(0x80000000), element.chunkType);
  EXPECT_EQ(int32_t(0x80000000), element.repeatCount);
  EXPECT_EQ(int32_t(0x80000000), element.start);
}
