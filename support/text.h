// Text helpers shared by the whole program: rotating format buffers, comparisons,
// option tables, backslash paths, whitespace tokens and one-byte-length strings.
// Results returned as `const char*` live in static buffers: copy them before the
// same helper runs again (FormatText: before four more calls).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Longest name, path or formatted text the program handles: longer names and texts
// are cut, longer paths refused.
constexpr int kMaxTextLength = 255;
constexpr int kTextBufferSize = kMaxTextLength + 1;

const char* FormatText(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Copies at most `capacity - 1` characters and always ends the copy.
void CopyText(char* dest, size_t capacity, const char* source);
// The text cut to at most `limit` characters.
std::string CapText(const std::string& text, size_t limit = kMaxTextLength);

bool SameText(const char* a, const char* b);
bool SamePath(const char* a, const char* b);
bool IsAlnumText(const char* text);

struct OptionEntry {
  const char* name;  // up to 31 characters; the empty name ends a table
  int32_t code;
};
int32_t LookupOption(const char* word, const OptionEntry* table);

bool MatchWildcard(const char* pattern, const char* name);

// Paths.
void ToBackslashes(std::string& text);
// Converts slashes and makes the text end with one backslash; an empty text
// becomes ".\" (the current directory). A text that does not fit within
// kMaxTextLength characters with its backslash ends the run.
void EnsureTrailingBackslash(std::string& text);
// Ends the run: `path` has more than `limit` characters, and a cut path would name
// another file.
[[noreturn]] void FatalPathTooLong(const std::string& path, size_t limit);
const char* StripTrailingBackslash(const char* text);
const char* NormalizePath(const char* path);
const char* JoinPath(const char* directory, const char* name);
// `base` is given a trailing backslash when the path is relative.
const char* ResolvePath(std::string& base, const char* path);
bool IsAbsolutePath(const char* path);
const char* DirectoryPart(const char* path);
const char* FileNamePart(const char* path);

// Tokens and lines.
// `out` has room for kTextBufferSize bytes; a longer token is cut but wholly consumed.
bool NextToken(char* out, const char** cursor);
bool HasToken(const char* name, const char* text);
int32_t LineLength(const char* position);
int32_t CountTextLines(const uint8_t* buffer, int32_t length);

// One-byte-length strings. `dest` has room for 256 bytes. Returns the bytes
// consumed (length + 1), or 0 when the string does not fit in `available`.
int32_t TakeShortString(char* dest, const uint8_t* source, size_t available);
