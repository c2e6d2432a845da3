// Safe file names for what a build names: one place decides what may reach a disk.
#include "extract/safe_names.h"

#include <cctype>

namespace {

std::string Upper(const std::string& text) {
  std::string out = text;
  for (char& c : out) c = char(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// Device names that open a device instead of a file, with or without an extension.
bool IsReservedDeviceName(const std::string& stem) {
  std::string base = Upper(stem.substr(0, stem.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  static const char* const kNames[] = {"CON", "PRN", "AUX", "NUL", "CLOCK$", "CONIN$", "CONOUT$"};
  for (const char* name : kNames) {
    if (base == name) return true;
  }
  return base.size() == 4 && (base.compare(0, 3, "COM") == 0 || base.compare(0, 3, "LPT") == 0) &&
         base[3] >= '0' && base[3] <= '9';
}

// Separators, drive and stream colons, wildcards, the quote that ends a script
// word, and control characters.
bool IsUnsafeCharacter(unsigned char c) {
  return c < 0x20 || c == 0x7F || c == '/' || c == '\\' || c == ':' || c == '"' || c == '*' ||
         c == '?' || c == '<' || c == '>' || c == '|';
}

}  // namespace

std::string SafeStem(const std::string& text) {
  std::string stem;
  for (char c : text) stem += IsUnsafeCharacter(static_cast<unsigned char>(c)) ? '_' : c;
  // A leading dot hides a file from the folder loader, and trailing dots and blanks
  // vanish on some file systems, so two names could meet.
  size_t first = stem.find_first_not_of('.');
  stem.erase(0, first == std::string::npos ? stem.size() : first);
  if (stem.size() > kMaxSafeStemLength) stem.resize(kMaxSafeStemLength);
  while (!stem.empty() && (stem.back() == '.' || stem.back() == ' ')) stem.pop_back();
  if (stem.empty()) return "_";
  if (IsReservedDeviceName(stem)) stem.insert(0, "_");
  return stem;
}

void SafeNames::Reserve(const std::string& name) { taken_.insert(Upper(name)); }

std::string SafeNames::Make(const std::string& wanted, const std::string& extension) {
  const std::string stem = SafeStem(wanted);
  std::string name = stem + extension;
  for (int copy = 2; taken_.count(Upper(name)) != 0; ++copy)
    name = stem + "-" + std::to_string(copy) + extension;
  taken_.insert(Upper(name));
  return name;
}
