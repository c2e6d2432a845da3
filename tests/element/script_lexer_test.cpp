// Script line reading and word parsing.
#include "element/script_lexer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reads every line of `text` and returns the kept lines.
std::vector<std::string> ReadAllLines(const std::string& text, ScriptState& state) {
  std::vector<std::string> lines;
  int32_t offset = 0;
  const uint8_t* data = reinterpret_cast<const uint8_t*>(text.data());
  while (offset < int32_t(text.size())) {
    // The call moves offset past the line and its end, which is what finishes this loop. Its
    // result counts the characters kept, not the bytes consumed, so dropped comments do not show
    // in it.
    int32_t count = ReadScriptLine(state, data, offset, int32_t(text.size()));
    EXPECT_EQ(int32_t(state.line.size()), count);
    lines.push_back(state.line);
  }
  return lines;
}

ScriptState StateOnLine(const std::string& line) {
  ScriptState state;
  state.fileName = "T.UAC";
  int32_t offset = 0;
  ReadScriptLine(state, reinterpret_cast<const uint8_t*>(line.data()), offset, int32_t(line.size()));
  return state;
}

std::vector<std::string> Words(const std::string& line) {
  ScriptState state = StateOnLine(line);
  std::vector<std::string> words;
  // The loop must go by the result, not by the word: an empty quoted word is a real word and
  // returns true.
  std::string word;
  while (NextWord(state, word)) words.push_back(word);
  return words;
}

}  // namespace

TEST(ScriptLexer, ReadScriptLineDropsCommentsAndCarriageReturns) {
  ScriptState state;
  // A # starts a comment only outside quotes, so "a#b" survives. The comment-only line still
  // yields its three leading blanks and the empty line an empty string, so all five lines count
  // towards lineNumber. The last one needs no line end.
  std::string text = "ACTION Wave\r\n   # note\n\nMTN \"a#b\" # c\nlast";
  std::vector<std::string> lines = ReadAllLines(text, state);
  std::vector<std::string> expected = {"ACTION Wave", "   ", "", "MTN \"a#b\" ", "last"};
  EXPECT_EQ(expected, lines);
  EXPECT_EQ(5, state.lineNumber);
  EXPECT_EQ(0, state.cursor);
}

TEST(ScriptLexer, ZeroByteEndsALine) {
  ScriptState state;
  // The length is given because a plain literal would stop at the zero byte: 3 + 1 + 3 = 7.
  std::string text("one\0two", 7);
  std::vector<std::string> expected = {"one", "two"};
  EXPECT_EQ(expected, ReadAllLines(text, state));
}

TEST(ScriptLexer, LongLinesKeepTheirFirst256Characters) {
  ScriptState state;
  // The 44 characters beyond the limit are consumed with their line; otherwise they would turn up
  // as a line of their own before "next".
  std::string text = std::string(300, 'x') + "\nnext";
  std::vector<std::string> lines = ReadAllLines(text, state);
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ(std::string(256, 'x'), lines[0]);
  EXPECT_EQ("next", lines[1]);
}

// Quotes shield blanks and # but do not delimit words: after "a b" closes, the c directly behind
// it joins the same word, giving a bc. A quote left open runs to the line end, backslashes stay as
// they are, and tab and vertical tab separate words like a space.
TEST(ScriptLexer, NextWordSplitsOnBlanksAndHonoursQuotes) {
  const struct {
    const char* line;
    std::vector<std::string> words;
  } kCases[] = {
      {"ACTION \"two words\"", {"ACTION", "two words"}},
      {"MOTION \"my dir\\walk.mtn\"", {"MOTION", "my dir\\walk.mtn"}},
      {"\"a b\"c d", {"a bc", "d"}},
      {"x \"\" y", {"x", "", "y"}},
      {"\"#inside\" word", {"#inside", "word"}},
      {"\"open quote to end", {"open quote to end"}},
      {" \t a\tb \x0b c ", {"a", "b", "c"}},
      {"   ", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(c.words, Words(c.line));
  }
}

TEST(ScriptLexer, NextWordLeavesOutputAtLineEnd) {
  ScriptState state = StateOnLine("one");
  std::string word = "kept";
  EXPECT_TRUE(NextWord(state, word));
  EXPECT_EQ("one", word);
  // At the line end the call fails without clearing the output, so a caller must test the result
  // before using the word.
  EXPECT_FALSE(NextWord(state, word));
  EXPECT_EQ("one", word);
  EXPECT_TRUE(AtLineEnd(state));
}

TEST(ScriptLexer, NextWordCutsLongWords) {
  // A line can hold 256 characters but a word only 255. The last w is skipped with the word, not
  // returned as a second one.
  ScriptState state = StateOnLine(std::string(256, 'w'));
  std::string word;
  EXPECT_TRUE(NextWord(state, word));
  EXPECT_EQ(std::string(255, 'w'), word);
  EXPECT_TRUE(AtLineEnd(state));
}

// Acceptance and value follow different rules. Digits and minus signs pass wherever they stand,
// while the value comes from the leading integer alone: "1-2" passes with 1, "--5" with 0. A plus
// sign is refused, and values out of range stop at the int32 limits.
TEST(ScriptLexer, IsIntegerText) {
  const struct {
    const char* text;
    bool expected;
    int32_t value;
  } kCases[] = {
      {"12", true, 12},
      {"-3", true, -3},
      {"1-2", true, 1},
      {"-", true, 0},
      {"--5", true, 0},
      {"0", true, 0},
      {"+5", false, 0},
      {"0x10", false, 0},
      {"1.5", false, 0},
      {"", false, 0},
      {"2147483647", true, INT32_MAX},
      {"-2147483648", true, INT32_MIN},
      {"2147483648", true, INT32_MAX},
      {"-2147483649", true, INT32_MIN},
      {"99999999999999999999999999999", true, INT32_MAX},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    int32_t value = 0;
    EXPECT_EQ(c.expected, IsIntegerText(c.text, &value));
    EXPECT_EQ(c.value, value);
    // The value pointer may be left out when only the yes or no matters.
    EXPECT_EQ(c.expected, IsIntegerText(c.text));
  }
}

// A number may hold digits, dots and minus signs, and its leading part gives the value, so "1.2.3"
// reads as 1.2. An exponent fails the whole word instead of being cut off.
TEST(ScriptLexer, ReadIntegerAndReadNumber) {
  const struct {
    const char* line;
    bool integerOk;
    int32_t integer;
    bool numberOk;
    double number;
  } kCases[] = {
      {"42", true, 42, true, 42.0},
      {"-7", true, -7, true, -7.0},
      {"49.9", false, 0, true, 49.9},
      {"200.1", false, 0, true, 200.1},
      {"1.2.3", false, 0, true, 1.2},
      {"-.5", false, 0, true, -0.5},
      {".", false, 0, true, 0.0},
      {"abc", false, 0, false, 0.0},
      {"1e5", false, 0, false, 0.0},
      {"\"\"", false, 0, false, 0.0},
      {"", false, 0, false, 0.0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    ScriptState state = StateOnLine(c.line);
    int32_t integer = 0;
    EXPECT_EQ(c.integerOk, ReadInteger(state, integer));
    EXPECT_EQ(c.integer, integer);
    // ReadInteger has moved past the word even where it refused it, so the cursor goes back for
    // ReadNumber to see the same text.
    state.cursor = 0;
    double number = 0;
    EXPECT_EQ(c.numberOk, ReadNumber(state, number));
    EXPECT_DOUBLE_EQ(c.number, number);
  }
}

// A leading sign makes the word an offset from the base: "+10" on 50 gives 60, while "7" replaces
// the base. A lone "+" adds nothing and keeps 50, but a missing or unreadable word gives 0, not
// the base. Sums beyond int32 stop at its limits.
TEST(ScriptLexer, ReadRelativeValue) {
  const struct {
    const char* line;
    int32_t base;
    int32_t expected;
  } kCases[] = {
      {"+10", 50, 60},   {"-5", 50, 45},       {"7", 50, 7},
      {"", 50, 0},       {"\"\"", 50, 0},      {"x", 50, 0},
      {"+", 50, 50},     {"+3x", 50, 53},      {"+2147483647", 10, INT32_MAX},
      {"-2147483649", -10, INT32_MIN},         {"2147483648", 0, INT32_MAX},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    ScriptState state = StateOnLine(c.line);
    EXPECT_EQ(c.expected, ReadRelativeValue(state, c.base));
  }
}

TEST(ScriptLexer, LookupScriptOptionReportsUnknownWords) {
  // The entry with the empty name ends the table. Its -1 is not what an unknown word returns; that
  // is 0.
  const OptionEntry kTable[] = {{"-legs", 4}, {"-head_axis", 2}, {"", -1}};
  ScriptState state = StateOnLine("x");
  state.lineNumber = 7;
  testing::internal::CaptureStdout();
  // Matching ignores case and takes - and _ as the same character, so this finds "-head_axis".
  EXPECT_EQ(2, LookupScriptOption(state, "-HEAD-AXIS", kTable));
  EXPECT_EQ(4, LookupScriptOption(state, "-Legs", kTable));
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
  testing::internal::CaptureStdout();
  EXPECT_EQ(0, LookupScriptOption(state, "-wings", kTable));
  EXPECT_EQ("\nERROR in 'T.UAC', line 7!  Unknown option '-wings'\n",
            testing::internal::GetCapturedStdout());
}
