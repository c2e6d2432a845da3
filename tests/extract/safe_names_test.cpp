// File names made from names found in a build.
#include "extract/safe_names.h"

#include <gtest/gtest.h>

namespace {

TEST(SafeNames, StemsHoldNothingAFileSystemOrScriptTakesApart) {
  // In ..\..\x the leading dots go, each backslash turns into an underscore and the inner dots
  // stay, which gives _.._x. A text of which nothing is left, such as .. or the empty one, becomes
  // a single underscore.
  const struct {
    const char* text;
    const char* stem;
  } kCases[] = {
      {"walk_mtn24001", "walk_mtn24001"},
      {"..\\..\\x", "_.._x"},
      {"/etc/passwd", "_etc_passwd"},
      {"C:\\z", "C__z"},
      {"..", "_"},
      {".", "_"},
      {"", "_"},
      {".hidden", "hidden"},
      {"trail. ", "trail"},
      {"CON", "_CON"},
      {"com1.txt", "_com1.txt"},
      {"Lpt9", "_Lpt9"},
      {"CONSOLE", "CONSOLE"},
      {"a\"b\x01\x7f", "a_b__"},
      {"a#b c", "a#b c"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.stem, SafeStem(c.text));
  }
  EXPECT_EQ(kMaxSafeStemLength, SafeStem(std::string(300, 'a')).size());
}

TEST(SafeNames, NamesAreUniqueIgnoringCase) {
  SafeNames names;
  // Reserved in upper case, so the later extract.txt collides with it and has to become
  // extract-2.txt.
  names.Reserve("EXTRACT.TXT");
  // The steps share one SafeNames, so their order decides the numbers; walk.led gets none because
  // the extension is part of the compared name.
  const struct {
    const char* wanted;
    const char* extension;
    const char* name;
  } kSteps[] = {
      {"walk", ".mtn", "walk.mtn"},   {"WALK", ".mtn", "WALK-2.mtn"}, {"walk", ".MTN", "walk-3.MTN"},
      {"walk", ".led", "walk.led"},   {"extract", ".txt", "extract-2.txt"}, {"CON", "", "_CON"},
      {"_con", "", "_con-2"},
  };
  for (const auto& step : kSteps) {
    SCOPED_TRACE(step.wanted);
    EXPECT_EQ(step.name, names.Make(step.wanted, step.extension));
  }
}

}  // namespace
