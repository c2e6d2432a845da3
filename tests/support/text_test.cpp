// Text, path and token helpers.
#include "support/text.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/byte_surgery.h"

// Pins down the text, path and token helpers by literal inputs and expected results; where a table
// is looped over with SCOPED_TRACE, a failure names its row. Two rules on length run through the
// tests: building a path of more than 255 characters ends the run fatally, while formatted text
// and tokens are cut to 255. Some helpers return pointers into buffers that later calls reuse, and
// others edit their argument in place, so the tests check those effects as well as the results.
TEST(Text, FormatTextRotatesFourBuffers) {
  const char* first = FormatText("%d", 1);
  const char* second = FormatText("%d", 2);
  FormatText("%d", 3);
  FormatText("%d", 4);
  EXPECT_STREQ("1", first);
  EXPECT_STREQ("2", second);
  // The fifth call comes round to the first buffer: the pointer is the same, and the text behind
  // it changes from 1 to 5. A result therefore lasts through three further calls only.
  const char* fifth = FormatText("%d", 5);
  EXPECT_EQ(first, fifth);
  EXPECT_STREQ("5", first);
  EXPECT_EQ(std::string(255, 'y'), FormatText("%s", std::string(400, 'y').c_str()));
}

// Both comparisons ignore case and need the full length to match, so a prefix is not enough.
// SamePath also takes slash and backslash as equal.
TEST(Text, Comparisons) {
  EXPECT_TRUE(SameText("wave.UAC", "WAVE.uac"));
  EXPECT_FALSE(SameText("WAVE", "WAVES"));
  EXPECT_TRUE(SamePath("C:\\A/b", "c:/a\\B"));
  EXPECT_FALSE(SamePath("A\\B", "A\\BC"));
  EXPECT_TRUE(IsAlnumText(""));
  EXPECT_TRUE(IsAlnumText("Ab9"));
  EXPECT_FALSE(IsAlnumText("a_b"));
}

// A leading underscore stands for the dash, but a slash or a second dash does not. Case is ignored
// and the whole word must match: -NOOPTS is not taken for -NOOPT, nor -AL for -ALL. A word that
// matches nothing gives -1.
TEST(Text, LookupOption) {
  const OptionEntry table[] = {{"-ALL", 0}, {"-NOOPT", 10}, {"-NO", 10}, {"-CV", 11}, {"", -1}};
  const struct {
    const char* word;
    int32_t expected;
  } kCases[] = {{"-all", 0},    {"_ALL", 0},   {"-All", 0}, {"--ALL", -1}, {"/ALL", -1},
                {"-AL", -1},    {"-no", 10},   {"_NO", 10}, {"-NOOPTS", -1}, {"_noopt", 10},
                {"-cv", 11},    {"", -1}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.word);
    EXPECT_EQ(c.expected, LookupOption(c.word, table));
  }
}

// A star runs to the first place where the next pattern character occurs and never tries a later
// one. With *.UAC and A.B.UAC it stops at the first dot, then U meets B and the match fails. Case
// counts. Slash and backslash match each other when compared directly, but not when searched for
// after a star, hence the false for *\X.
TEST(Text, MatchWildcard) {
  const struct {
    const char* pattern;
    const char* name;
    bool expected;
  } kCases[] = {
      {"*.UAC", "A.UAC", true},       {"*.UAC", "A.B.UAC", false},   {"210\\*.ACT", "210/X.ACT", true},
      {"*", "anything", true},        {"?.ACT", "AB.ACT", false},    {"??.ACT", "AB.ACT", true},
      {"*.UAC", "a.uac", false},      {"A", "AB", false},            {"AB", "A", false},
      {"*X", "abc", false},           {"", "", true},
      // After "*" the next pattern character is looked for as it is, also "?".
      {"*?", "ab", false},            {"*?", "a?", true},            {"210/*.ACT", "210\\X.ACT", true},
      {"*\\X", "210/X", false},     {"?", "", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
    EXPECT_EQ(c.expected, MatchWildcard(c.pattern, c.name));
  }
}

TEST(Text, NormalizePath) {
  const struct {
    const char* path;
    const char* expected;
  } kCases[] = {
      {"a\\b\\..\\c", "a\\c"},          {"C:\\..\\x", "C:\\x"},
      {"a\\b\\..", "a"},                {"a\\..\\x", "a\\..\\x"},
      {"..\\x", "..\\x"},               {"\\\\srv\\share\\..\\x", "\\\\srv\\x"},
      {"\\\\srv\\..\\x", "\\\\srv\\..\\x"}, {".\\.\\a\\.\\b\\..\\c", ".\\a\\c"},
      {".\\.\\x", ".\\x"},              {".\\..\\x", "..\\x"},
      {".\\x", ".\\x"},                 {"a\\.\\b", "a\\b"},
      {"a/b/../c", "a\\c"},             {"", ""},
      {"a\\b\\c\\..\\..\\d", "a\\d"},   {"C:\\a\\..\\..\\x", "C:\\x"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    EXPECT_STREQ(c.expected, NormalizePath(c.path));
  }
  // Longer paths are refused, never cut (a cut path names another file).
  const std::string longPath = "a\\" + std::string(300, 'n');
  EXPECT_TRUE(testing_support::EndsFatallyWith([&] { NormalizePath(longPath.c_str()); },
                                               "^ERROR!  Path too long \\(302 characters, at most 255\\)"));
  // 2 + 253 characters make exactly 255, the longest path accepted.
  const std::string fits = "a\\" + std::string(253, 'n');
  EXPECT_EQ(fits, NormalizePath(fits.c_str()));
  EXPECT_EQ("a\\", std::string(DirectoryPart(longPath.c_str())));
  EXPECT_EQ(std::string(253, 'n'), FileNamePart(longPath.c_str()));
}

TEST(Text, JoinAndResolve) {
  // JoinPath adds no separator, so the folder must bring its own backslash.
  EXPECT_STREQ("dir\\x.ACT", JoinPath("dir\\", "x.ACT"));
  EXPECT_STREQ("dirx.ACT", JoinPath("dir", "x.ACT"));
  // A folder and a name that together pass the limit are refused, not cut.
  const std::string folder = std::string(250, 'd') + "\\";
  // The folder has 251 characters: four more reach the limit of 255, and five pass it.
  EXPECT_EQ(folder + "abcd", JoinPath(folder.c_str(), "abcd"));
  EXPECT_TRUE(testing_support::EndsFatallyWith([&] { JoinPath(folder.c_str(), "abcde"); },
                                               "^ERROR!  Path too long \\(256 characters, at most 255\\)"));
  const struct {
    const char* base;
    const char* path;
    const char* expected;
    const char* baseAfter;
  } kCases[] = {
      {".\\", "sub/a", ".\\sub\\a", ".\\"},
      {".\\", "C:\\A\\..\\B", "C:\\B", ".\\"},
      {"C:\\base\\", "\\x", "\\x", "C:\\base\\"},
      {"C:\\A", "sub", "C:\\A\\sub", "C:\\A\\"},
      {".\\", "/tmp/out", "\\tmp\\out", ".\\"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.path);
    std::string base = c.base;
    // The base may be changed by the call: C:\A gains its trailing backslash, even though the
    // result is returned separately. A path with a drive or a leading separator replaces the base
    // in the result.
    EXPECT_STREQ(c.expected, ResolvePath(base, c.path));
    EXPECT_EQ(c.baseAfter, base);
  }
}

// DirectoryPart keeps its last separator and turns slashes into backslashes, so JoinPath can put
// the two parts together again. A bare drive such as C: counts as the directory.
// StripTrailingBackslash leaves a trailing slash alone.
TEST(Text, PathParts) {
  EXPECT_STREQ("a\\b\\", DirectoryPart("a/b/c.ACT"));
  EXPECT_STREQ("", DirectoryPart("x.ACT"));
  EXPECT_STREQ("C:", DirectoryPart("C:x.ACT"));
  EXPECT_STREQ("x.ACT", FileNamePart("C:x.ACT"));
  EXPECT_STREQ("c.ACT", FileNamePart("a/b/c.ACT"));
  EXPECT_STREQ("x.ACT", FileNamePart("x.ACT"));
  EXPECT_STREQ("C:\\A", StripTrailingBackslash("C:\\A\\"));
  EXPECT_STREQ("", StripTrailingBackslash("\\"));
  EXPECT_STREQ("a/", StripTrailingBackslash("a/"));
}

// The limit includes the added backslash: 254 characters grow to 255 and fit, and a text of 255
// that already ends in one stays unchanged.
TEST(Text, EnsureTrailingBackslash) {
  const struct {
    std::string text;
    std::string expected;
  } kCases[] = {
      {"a/b", "a\\b\\"},
      {"a\\", "a\\"},
      {"", ".\\"},
      {std::string(254, 'd'), std::string(254, 'd') + "\\"},
      {std::string(254, 'd') + "\\", std::string(254, 'd') + "\\"},
  };
  for (const auto& c : kCases) {
    std::string text = c.text;
    EnsureTrailingBackslash(text);
    EXPECT_EQ(c.expected, text);
  }
  // No room for the backslash: refused, not cut.
  for (const std::string& text : {std::string(255, 'd'), std::string(300, 'd')}) {
    std::string changed = text;
    EXPECT_TRUE(testing_support::EndsFatallyWith([&] { EnsureTrailingBackslash(changed); },
                                                 "^ERROR!  Path too long"));
  }
}

TEST(Text, Tokens) {
  const char* text = "  HELLO WAVE\tBYE\r\n";
  char token[kTextBufferSize];
  const char* cursor = text;
  std::string seen;
  while (NextToken(token, &cursor)) seen += std::string("[") + token + "]";
  EXPECT_EQ("[HELLO][WAVE][BYE]", seen);

  // Only whole tokens in the same case count.
  EXPECT_TRUE(HasToken("WAVE", "HELLO WAVE\tBYE"));
  EXPECT_FALSE(HasToken("WAV", "WAVE"));
  EXPECT_FALSE(HasToken("wave", "WAVE"));
  EXPECT_FALSE(HasToken("", ""));

  std::string longToken(400, 't');
  cursor = longToken.c_str();
  ASSERT_TRUE(NextToken(token, &cursor));
  // The first 255 characters are kept and the other 145 skipped; they do not come back as a second
  // token.
  EXPECT_EQ(std::string(255, 't'), token);
  EXPECT_FALSE(NextToken(token, &cursor));
}

TEST(Text, Lines) {
  // The newline belongs to the line's length: ab and its newline make 3, while a last line without
  // one counts just its characters.
  EXPECT_EQ(3, LineLength("ab\ncd"));
  EXPECT_EQ(2, LineLength("cd"));
  EXPECT_EQ(0, LineLength(nullptr));
  const uint8_t two[] = {'A', '\r', '\n', 'B', '\r', '\n'};
  const uint8_t one[] = {'A', '\r', '\n', '\r', '\n', 'B'};
  EXPECT_EQ(2, CountTextLines(two, sizeof two));
  // Neither the blank line nor the unterminated B adds to the count.
  EXPECT_EQ(1, CountTextLines(one, sizeof one));
  EXPECT_EQ(0, CountTextLines(nullptr, 5));
}

TEST(Text, TakeShortString) {
  const uint8_t bytes[] = {0, 3, 'a', 'b', 'c'};
  char text[256];
  // The result is the number of bytes used, length byte included: 1 for an empty string, 4 for
  // abc. That leaves 0 free to mean refusal. A length byte goes up to 255, so 256 characters of
  // room hold the longest text and its terminator.
  EXPECT_EQ(1, TakeShortString(text, bytes, sizeof bytes));
  EXPECT_STREQ("", text);
  EXPECT_EQ(4, TakeShortString(text, bytes + 1, sizeof bytes - 1));
  EXPECT_STREQ("abc", text);
  // A length running past the data is refused.
  EXPECT_EQ(0, TakeShortString(text, bytes + 1, 3));
  EXPECT_EQ(0, TakeShortString(nullptr, bytes, sizeof bytes));
}
