// The markup writer: escaping of file texts, numbers and axis ticks.
#include "picture/svg_writer.h"

#include <gtest/gtest.h>

namespace {

// Bytes above 0x7F become decimal character references, 0xE9 giving 233; a control byte such as
// 0x01 becomes U+FFFD, while tab and newline pass through.
TEST(SvgWriter, EscapesEveryTextFromAFile) {
  const struct {
    const char* text;
    const char* expected;
  } kCases[] = {
      {"Wave", "Wave"},
      {"a\"b'c", "a&quot;b&#39;c"},
      {"<&>", "&lt;&amp;&gt;"},
      {"caf\xE9 \xFF", "caf&#233; &#255;"},
      {"\x01tab\tline\n", "&#xFFFD;tab\tline\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.expected, EscapeMarkup(c.text));
  }
}

TEST(SvgWriter, NumbersAndTicks) {
  // 2.25 lies exactly between 2.2 and 2.3 and goes to the even digit; -0.04 must not leave a minus
  // sign, and the infinity from 1e300 * 1e300 is written as 0.
  const struct {
    double value;
    const char* text;
  } kNumbers[] = {{3, "3"}, {2.25, "2.2"}, {-0.04, "0"}, {1e300 * 1e300, "0"}, {-17.5, "-17.5"}};
  for (const auto& c : kNumbers) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.text, SvgNumber(c.value));
  }
  // The wanted count is an aim: 5 gives six ticks over 0 to 100, 8 gives seven over -17 to 137.
  const struct {
    double low, high;
    int wanted;
    std::vector<double> ticks;
  } kTicks[] = {
      {0, 100, 5, {0, 20, 40, 60, 80, 100}},
      {-17, 137, 8, {0, 20, 40, 60, 80, 100, 120}},
      {0, 33, 4, {0, 10, 20, 30}},
      {5, 5, 4, {5}},
  };
  for (const auto& c : kTicks) {
    SCOPED_TRACE(c.high);
    std::vector<double> ticks = AxisTicks(c.low, c.high, c.wanted);
    // Must stop the test on a mismatch, as the loop indexes both lists by one size.
    ASSERT_EQ(c.ticks.size(), ticks.size());
    for (size_t i = 0; i < ticks.size(); ++i) EXPECT_DOUBLE_EQ(c.ticks[i], ticks[i] + 0.0);
  }
}

}  // namespace
