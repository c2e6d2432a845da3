// File names made from names found in a build (records, motions, actions): no
// path separators, drive prefixes, "." or "..", reserved device names or control
// characters, and no two alike ignoring case.
#pragma once

#include <string>
#include <unordered_set>

constexpr size_t kMaxSafeStemLength = 64;

// Hands out file names inside one folder.
class SafeNames {
 public:
  // Keeps `name` (a name the caller writes itself) from being handed out.
  void Reserve(const std::string& name);
  // A safe file name from `wanted` and `extension` (".mtn"; may be empty), not
  // yet handed out in any case: "-2", "-3", ... go before the extension.
  std::string Make(const std::string& wanted, const std::string& extension);

 private:
  std::unordered_set<std::string> taken_;  // upper case
};

// The stem alone: every character a file system or a script line would take
// apart replaced by '_', leading dots and trailing dots and blanks dropped, cut
// to kMaxSafeStemLength, "_" for nothing left, and a reserved device name
// ("CON", "com1", ...) given a leading '_'.
std::string SafeStem(const std::string& text);
