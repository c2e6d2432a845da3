// The word reader that action scripts and their editing commands share: one line
// at a time, comments and quotes, integers, real numbers, relative values,
// option words and the script error report.
#pragma once

#include <cstdint>
#include <string>

#include "support/text.h"

// Longest script line kept; the rest of a longer line is dropped.
constexpr int kMaxScriptLineLength = 256;

// Everything the reader knows about one script. It is a plain value: a script
// read in the middle of another gets a state of its own, and a caller may save
// a copy and assign it back to resume exactly where it was.
struct ScriptState {
  std::string line;      // current line, comments and CR removed, <= 256 characters
  int32_t cursor = 0;    // index of the next unread character of line
  int32_t lineNumber = 0;  // lines read so far; the first line is line 1
  std::string fileName;  // the script's base name, for error reports
  int32_t errorCount = 0;  // errors reported, also by commands that go on after one
  // Where in line the last word NextWord read stands (quotes included); -1 after
  // NextWord found none. For the checker's word ranges.
  int32_t wordStart = -1;
  int32_t wordLength = 0;
};

// Reads the next line of `text` starting at `offset` (advanced past the line and
// its line feed). Returns the number of characters kept in state.line.
int32_t ReadScriptLine(ScriptState& state, const uint8_t* text, int32_t& offset, int32_t size);

void SkipBlanks(ScriptState& state);
bool AtLineEnd(ScriptState& state);
// Reads the next word into `out` (cut to 255 characters; the whole word is
// consumed). False at the end of the line, leaving `out` as it was.
bool NextWord(ScriptState& state, std::string& out);

// Digits and '-' only. The value stops at the first character after the
// optional sign that is not a digit; values beyond the 32-bit range saturate.
bool IsIntegerText(const char* text, int32_t* value = nullptr);
bool ReadInteger(ScriptState& state, int32_t& value);
bool ReadNumber(ScriptState& state, double& value);
// "+n" and "-n" count from base, any other word is absolute; no word gives 0.
// Results beyond the 32-bit range saturate.
int32_t ReadRelativeValue(ScriptState& state, int32_t base);

// The row's code, or "Unknown option '%s'" reported and 0.
int32_t LookupScriptOption(ScriptState& state, const char* word, const OptionEntry* table);
// Prints the error with the script's name and line; the caller decides what stops.
void ScriptError(ScriptState& state, const char* message);
// Sees every script error, with the state it names, before it is printed: the
// checker takes the line and the word from it. Null for none; returns the previous.
using ScriptErrorObserver = void (*)(const ScriptState& state, const char* message);
ScriptErrorObserver SetScriptErrorObserver(ScriptErrorObserver observer);
