// Text, path and token helpers.
#include "support/text.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "support/messages.h"

namespace {

// Each helper that returns `const char*` from here writes into its own static buffer, so its next
// call overwrites the earlier result. FormatText rotates through four. JoinPath and ResolvePath
// both return NormalizePath's buffer, so a call to one of these three replaces what another
// returned.
char formatBuffers[4][kTextBufferSize];
int formatIndex = 0;
char normalizeBuffer[kTextBufferSize];
char directoryBuffer[kTextBufferSize];
char fileNameBuffer[kTextBufferSize];
char stripBuffer[kTextBufferSize];

inline char Upper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

// The terminator counts as a delimiter, so a loop that reads a token stops at the end of the text
// by itself. A loop that skips delimiters must test for the terminator first, or it would run past
// the end.
bool IsDelimiter(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0'; }

// Position just after the last "\" or ":", or 0 when there is none.
size_t SplitPosition(const char* text) {
  size_t length = strlen(text);
  for (size_t i = length; i > 0; --i) {
    if (text[i - 1] == '\\' || text[i - 1] == '/' || text[i - 1] == ':') return i;
  }
  return 0;
}

}  // namespace

const char* FormatText(const char* format, ...) {
  // The text is built locally first because an argument may be an earlier FormatText result, even
  // the one in the slot about to be reused.
  char local[kTextBufferSize];
  va_list args;
  va_start(args, format);
  int length = vsnprintf(local, sizeof local, format, args);
  va_end(args);
  if (length < 0) local[0] = '\0';
  formatIndex = (formatIndex + 1) % 4;
  memcpy(formatBuffers[formatIndex], local, sizeof local);
  return formatBuffers[formatIndex];
}

void CopyText(char* dest, size_t capacity, const char* source) {
  if (capacity == 0) return;
  // strnlen reads no further than the copy needs, so a longer source is cut without being scanned
  // to its end. The two ranges must not overlap, as memcpy requires.
  size_t n = strnlen(source, capacity - 1);
  memcpy(dest, source, n);
  dest[n] = '\0';
}

std::string CapText(const std::string& text, size_t limit) {
  return text.size() > limit ? text.substr(0, limit) : text;
}

bool SameText(const char* a, const char* b) {
  for (;; ++a, ++b) {
    if (Upper(*a) != Upper(*b)) return false;
    if (*a == '\0') return true;
  }
}

bool SamePath(const char* a, const char* b) {
  for (;; ++a, ++b) {
    bool separators = (*a == '\\' || *a == '/') && (*b == '\\' || *b == '/');
    if (!separators && Upper(*a) != Upper(*b)) return false;
    if (*a == '\0') return true;
  }
}

bool IsAlnumText(const char* text) {
  for (; *text; ++text) {
    char c = *text;
    bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!alnum) return false;
  }
  return true;
}

int32_t LookupOption(const char* word, const OptionEntry* table) {
  size_t length = strlen(word);
  // The empty name ends the table, so an empty word finds nothing and gives -1. Case is ignored
  // and "_" equals "-": "no_log" finds a row named "NO-LOG". The first matching row wins.
  for (const OptionEntry* row = table; row->name[0] != '\0'; ++row) {
    if (strlen(row->name) != length) continue;
    bool equal = true;
    for (size_t i = 0; i < length && equal; ++i) {
      char a = Upper(word[i]) == '_' ? '-' : Upper(word[i]);
      char b = Upper(row->name[i]) == '_' ? '-' : Upper(row->name[i]);
      equal = a == b;
    }
    if (equal) return row->code;
  }
  return -1;
}

bool MatchWildcard(const char* pattern, const char* name) {
  const char* p = pattern;
  const char* n = name;
  while (*p) {
    if (*p == '*') {
      ++p;
      if (*p == '\0') return true;
      // No backtracking: the first occurrence of the next pattern character is taken.
      while (*n && *n != *p) ++n;
      if (*n == '\0') return false;
    } else if (*p == '?') {
      if (*n == '\0') return false;
      ++p;
      ++n;
    } else if ((*p == '\\' && *n == '/') || (*p == '/' && *n == '\\') || (*p == *n && *n)) {
      ++p;
      ++n;
    } else {
      return false;
    }
  }
  return *n == '\0';
}

void ToBackslashes(std::string& text) {
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
}

void EnsureTrailingBackslash(std::string& text) {
  // Slashes are converted first, so a text ending in "/" does not get a second separator.
  ToBackslashes(text);
  if (text.empty()) text.push_back('.');
  if (text.back() != '\\') text.push_back('\\');
  // A cut folder would name another one.
  if (text.size() > size_t(kMaxTextLength)) FatalPathTooLong(text, kMaxTextLength);
}

void FatalPathTooLong(const std::string& path, size_t limit) {
  std::string shown = path;
  ToBackslashes(shown);
  FatalError("Path too long (%zu characters, at most %zu): '%.120s...'.", shown.size(), limit, shown.c_str());
}

const char* StripTrailingBackslash(const char* text) {
  CopyText(stripBuffer, sizeof stripBuffer, text);
  size_t length = strlen(stripBuffer);
  if (length > 0 && stripBuffer[length - 1] == '\\') stripBuffer[length - 1] = '\0';
  return stripBuffer;
}

const char* NormalizePath(const char* path) {
  if (strlen(path) > size_t(kMaxTextLength)) FatalPathTooLong(path, kMaxTextLength);
  // Working on a copy lets the caller pass a path that is itself in normalizeBuffer. No later step
  // lengthens the text, so all the buffers are large enough once the length check has passed.
  char source[kTextBufferSize];
  CopyText(source, sizeof source, path);
  for (char* c = source; *c; ++c) {
    if (*c == '/') *c = '\\';
  }

  // A leading ".\" is dropped only when another dot follows: ".\..\x" becomes "..\x", while ".\x"
  // stays as it is.
  size_t read = 0;
  while (source[read] == '.' && source[read + 1] == '\\' && source[read + 2] == '.') read += 2;

  // Drop "\." pairs that stand before another backslash.
  char compact[kTextBufferSize];
  size_t length = 0;
  while (source[read]) {
    if (source[read] == '\\' && source[read + 1] == '.' && source[read + 2] == '\\') {
      // Only two characters are skipped, so the second backslash is tested again and a run
      // collapses: "a\.\.\b" becomes "a\b".
      read += 2;
      continue;
    }
    compact[length++] = source[read++];
  }
  compact[length] = '\0';

  // Fold "\.." segments into the segment before them.
  size_t written = 0;
  for (size_t i = 0; compact[i];) {
    bool parent = compact[i] == '\\' && compact[i + 1] == '.' && compact[i + 2] == '.' &&
                  (compact[i + 3] == '\\' || compact[i + 3] == '\0');
    if (parent) {
      // Searches back through the output for the backslash that starts the last segment. With
      // "a\b" written and "\..\c" to come, the cut is at 1 and the result is "a\c". A drive colon
      // stops the search, so "C:\..\x" gives "C:\x".
      size_t cut = 0;
      bool found = false;
      for (size_t j = written; j > 0 && !found; --j) {
        size_t at = j - 1;
        if (normalizeBuffer[at] == ':') {
          cut = at + 1;
          found = true;
        } else if (normalizeBuffer[at] == '\\' && at > 0 && normalizeBuffer[at - 1] != '\\') {
          cut = at;
          found = true;
        }
      }
      if (found) {
        written = cut;
        // Stops on the backslash after "..", which then separates the next segment or begins
        // another "\..".
        i += 3;
        continue;
      }
    }
    // A ".." with no cut point is copied like other text, so "..\..\x" keeps both of its parents.
    normalizeBuffer[written++] = compact[i++];
  }
  normalizeBuffer[written] = '\0';
  return normalizeBuffer;
}

const char* JoinPath(const char* directory, const char* name) {
  // Checked before formatting, because FormatText would silently cut the joined path. No separator
  // is added, so the directory must already end with one.
  const size_t length = strlen(directory) + strlen(name);
  if (length > size_t(kMaxTextLength)) FatalPathTooLong(std::string(directory) + name, kMaxTextLength);
  return NormalizePath(FormatText("%s%s", directory, name));
}

bool IsAbsolutePath(const char* path) {
  // A drive prefix alone is enough, so "C:x" counts as absolute too.
  return path[0] == '\\' || path[0] == '/' || (path[0] != '\0' && path[1] == ':');
}

const char* ResolvePath(std::string& base, const char* path) {
  if (IsAbsolutePath(path)) return NormalizePath(path);
  EnsureTrailingBackslash(base);
  return JoinPath(base.c_str(), path);
}

const char* DirectoryPart(const char* path) {
  CopyText(directoryBuffer, sizeof directoryBuffer, path);
  for (char* c = directoryBuffer; *c; ++c) {
    if (*c == '/') *c = '\\';
  }
  // The separator stays, so "C:\a\b.txt" gives "C:\a\", ready for JoinPath. A bare name gives an
  // empty text.
  directoryBuffer[SplitPosition(directoryBuffer)] = '\0';
  return directoryBuffer;
}

const char* FileNamePart(const char* path) {
  // The local copy allows `path` to be this function's own previous result.
  char copy[kTextBufferSize];
  CopyText(copy, sizeof copy, path);
  CopyText(fileNameBuffer, sizeof fileNameBuffer, copy + SplitPosition(copy));
  return fileNameBuffer;
}

bool NextToken(char* out, const char** cursor) {
  out[0] = '\0';
  const char* p = *cursor;
  while (*p && IsDelimiter(*p)) ++p;
  if (*p == '\0') {
    *cursor = p;
    return false;
  }
  size_t length = 0;
  for (; !IsDelimiter(*p); ++p) {
    // Characters beyond the limit are dropped while the cursor still moves on, so the rest of a
    // long token is not returned as the next one.
    if (length < kMaxTextLength) out[length++] = *p;
  }
  out[length] = '\0';
  *cursor = p;
  return true;
}

bool HasToken(const char* name, const char* text) {
  const char* cursor = text;
  size_t length = strlen(name);
  // Tokens are compared whole, so a longer token is skipped rather than cut.
  while (*cursor) {
    while (*cursor && IsDelimiter(*cursor)) ++cursor;
    const char* begin = cursor;
    while (!IsDelimiter(*cursor)) ++cursor;
    // Nothing but delimiters was left. Tokens are therefore never empty, and an empty name is
    // never found.
    if (cursor == begin) break;
    if (size_t(cursor - begin) == length && memcmp(begin, name, length) == 0) return true;
  }
  return false;
}

int32_t LineLength(const char* position) {
  if (position == nullptr) return 0;
  int32_t length = 0;
  while (position[length]) {
    // The newline is counted, so adding the result to the position reaches the next line: "ab\ncd"
    // gives 3.
    if (position[length++] == '\n') break;
  }
  return length;
}

int32_t CountTextLines(const uint8_t* buffer, int32_t length) {
  if (buffer == nullptr) return 0;
  int32_t lines = 0;
  int32_t run = 0;
  for (int32_t i = 0; i < length; ++i) {
    if (buffer[i] == '\r' || buffer[i] == '\n') {
      // Only a line with content counts, so "\r\n" ends one line, not two, and blank lines add
      // nothing. Text after the last line end is not counted: "a\r\n\r\nb" gives 1.
      if (run > 0) ++lines;
      run = 0;
    } else {
      ++run;
    }
  }
  return lines;
}

int32_t TakeShortString(char* dest, const uint8_t* source, size_t available) {
  if (dest == nullptr || source == nullptr || available == 0) return 0;
  size_t length = source[0];
  // The length byte itself needs room: a length of 3 requires 4 available bytes. An empty string
  // returns 1, which keeps it distinct from the 0 of a failure, where `dest` is left untouched.
  if (length + 1 > available) return 0;
  memcpy(dest, source + 1, length);
  dest[length] = '\0';
  return int32_t(length + 1);
}
