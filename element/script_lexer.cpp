// Script line reading and word parsing shared by the script statements and the
// MTN_ editing commands.
#include "element/script_lexer.h"

#include <cstdlib>
#include <cstring>

#include "support/messages.h"

namespace {

// A fixed set, space plus codes 9 to 13 (tab, line feed, vertical tab, form feed, carriage
// return), so word splitting does not change with the locale.
bool IsBlank(char c) { return c == ' ' || (c >= 9 && c <= 13); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int32_t Saturate(int64_t value) {
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return int32_t(value);
}

// Optional '-', then digits up to the first other character. The magnitude
// stops growing once it is past the 32-bit range, so no digit count overflows.
int64_t LeadingValue(const char* text) {
  bool negative = *text == '-';
  if (negative) ++text;
  int64_t value = 0;
  for (; IsDigit(*text); ++text) {
    // Digits past the guard are skipped, not added. The value can stop near 10^13, still far
    // outside 32 bits, so Saturate gives the right limit even after ReadRelativeValue has added
    // its base.
    if (value <= INT64_C(1) << 40) value = value * 10 + (*text - '0');
  }
  return negative ? -value : value;
}

}  // namespace

// A blank or comment-only line returns 0, and so does a call at the end of the text, so a caller
// has to compare offset with size to know when to stop. Quote state starts afresh here, so an
// unclosed quote ends with its line.
int32_t ReadScriptLine(ScriptState& state, const uint8_t* text, int32_t& offset, int32_t size) {
  state.line.clear();
  state.cursor = 0;
  ++state.lineNumber;
  bool inQuotes = false;
  bool inComment = false;
  while (offset < size) {
    char c = char(text[offset++]);
    if (c == '\0' || c == '\n') break;
    if (c == '\r' || inComment) continue;
    if (c == '"') inQuotes = !inQuotes;
    if (c == '#' && !inQuotes) {
      inComment = true;
      continue;
    }
    // Characters over the limit are dropped but still consumed, so the next call starts at the
    // next line and not in the middle of this one.
    if (int32_t(state.line.size()) < kMaxScriptLineLength) state.line.push_back(c);
  }
  return int32_t(state.line.size());
}

void SkipBlanks(ScriptState& state) {
  int32_t length = int32_t(state.line.size());
  if (state.cursor < 0) state.cursor = 0;
  while (state.cursor < length && IsBlank(state.line[state.cursor])) ++state.cursor;
}

bool AtLineEnd(ScriptState& state) {
  SkipBlanks(state);
  return state.cursor >= int32_t(state.line.size());
}

// An empty pair of quotes is a word: the result is true and out is empty.
bool NextWord(ScriptState& state, std::string& out) {
  if (AtLineEnd(state)) {
    state.wordStart = -1;
    state.wordLength = 0;
    return false;
  }
  const std::string& line = state.line;
  int32_t length = int32_t(line.size());
  state.wordStart = state.cursor;
  out.clear();
  auto append = [&out](char c) {
    if (int32_t(out.size()) < kMaxTextLength) out.push_back(c);
  };
  // Only a quote that starts the word groups blanks. Text touching the closing quote joins the
  // word: "ab"cd gives abcd with wordLength 6, while ab"c d" splits into ab"c and d".
  if (line[state.cursor] == '"') {
    ++state.cursor;
    while (state.cursor < length && line[state.cursor] != '"') append(line[state.cursor++]);
    if (state.cursor < length) ++state.cursor;  // closing quote
  }
  while (state.cursor < length && !IsBlank(line[state.cursor])) append(line[state.cursor++]);
  state.wordLength = state.cursor - state.wordStart;
  return true;
}

// A '-' passes at any position, so 12-5 is accepted and gives 12; a leading '+' is refused.
bool IsIntegerText(const char* text, int32_t* value) {
  if (text == nullptr || *text == '\0') return false;
  for (const char* c = text; *c; ++c) {
    if (!IsDigit(*c) && *c != '-') return false;
  }
  if (value != nullptr) *value = Saturate(LeadingValue(text));
  return true;
}

// On failure value stays untouched, but a word that is no integer has been consumed.
bool ReadInteger(ScriptState& state, int32_t& value) {
  std::string word;
  if (!NextWord(state, word)) return false;
  return IsIntegerText(word.c_str(), &value);
}

bool ReadNumber(ScriptState& state, double& value) {
  std::string word;
  if (!NextWord(state, word) || word.empty()) return false;
  for (char c : word) {
    if (!IsDigit(c) && c != '-' && c != '.') return false;
  }
  // Keep only the part that reads as a number: '-', digits, '.', digits.
  size_t end = 0;
  // For example, 1.5-2 is cut to 1.5, and -.5 stays whole.
  if (word[end] == '-') ++end;
  while (end < word.size() && IsDigit(word[end])) ++end;
  if (end < word.size() && word[end] == '.') {
    ++end;
    while (end < word.size() && IsDigit(word[end])) ++end;
  }
  std::string number = word.substr(0, end);
  value = strtod(number.c_str(), nullptr);  // 0 when no digit leads
  return true;
}

// With base 100, +20 gives 120, -20 gives 80 and 20 gives 20, so a negative absolute value cannot
// be written.
int32_t ReadRelativeValue(ScriptState& state, int32_t base) {
  std::string word;
  NextWord(state, word);
  if (word.empty()) return 0;
  if (word[0] == '+') return Saturate(int64_t(base) + LeadingValue(word.c_str() + 1));
  if (word[0] == '-') return Saturate(int64_t(base) - LeadingValue(word.c_str() + 1));
  return Saturate(LeadingValue(word.c_str()));
}

// An unknown word shows in errorCount, since 0 may also be a row's code.
int32_t LookupScriptOption(ScriptState& state, const char* word, const OptionEntry* table) {
  int32_t code = LookupOption(word, table);
  if (code != -1) return code;
  ScriptError(state, FormatText("Unknown option '%s'", word));
  return 0;
}

namespace {
ScriptErrorObserver scriptErrorObserver = nullptr;
}  // namespace

// The previous observer is returned so that a caller can put it back afterwards.
ScriptErrorObserver SetScriptErrorObserver(ScriptErrorObserver observer) {
  ScriptErrorObserver previous = scriptErrorObserver;
  scriptErrorObserver = observer;
  return previous;
}

void ScriptError(ScriptState& state, const char* message) {
  ++state.errorCount;
  if (scriptErrorObserver != nullptr) scriptErrorObserver(state, message);
  ShowMessage("\nERROR in '%s', line %d!  %s\n", state.fileName.c_str(), state.lineNumber, message);
}
