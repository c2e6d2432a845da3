// The reference package: locating KORBAS, reading members of a package folder,
// and walking a ZIP file's local headers with stored and deflated members.
#include "refpkg/ref_package.h"

#define ZLIB_CONST
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "support/build_options.h"
#include "support/byte_reader.h"
#include "support/bytes.h"
#include "support/file_io.h"
#include "support/messages.h"
#include "support/text.h"

ReferencePackage RefPackage;

namespace {

constexpr uint32_t kLocalHeaderSignature = 0x04034B50;
constexpr uint32_t kCentralHeaderSignature = 0x02014B50;
constexpr uint32_t kEndRecordSignature = 0x06054B50;
constexpr uint32_t kDescriptorSignature = 0x08074B50;
constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kEndRecordSize = 22;
constexpr uint16_t kFlagEncrypted = 0x0001;
constexpr uint16_t kFlagDescriptor = 0x0008;
// DEFLATE cannot expand data by more than about 1032 to 1.
constexpr uint64_t kMaxInflateRatio = 1032;

// The name as SamePath sees it: upper case, backslashes, up to the first zero.
std::string FoldName(const char* name, size_t length) {
  std::string folded;
  folded.reserve(length);
  for (size_t i = 0; i < length && name[i] != '\0'; ++i) {
    char c = name[i];
    if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    if (c == '/') c = '\\';
    folded.push_back(c);
  }
  return folded;
}

}  // namespace

struct ReferencePackage::MemberInfo {
  size_t header = 0;  // position of the local header
  uint16_t flags = 0;
  uint16_t method = 0;
  uint32_t compressedSize = 0;
  uint32_t uncompressedSize = 0;
  std::string name;  // as stored (cut where the file ends)
  bool nameWhole = false;  // the whole stored name lies inside the file
  size_t dataAt = 0;
  size_t next = 0;       // where the next local header would start
  bool damaged = false;  // header, name, extra field or data run past the end
};

void ReferencePackage::Reset() {
  isDirectory = false;
  path.clear();
  archiveBytes.clear();
  archiveBytes.shrink_to_fit();
  hasArchive = false;
  memberCount = 0;
  memberTable.clear();
  indexBuilt = false;
  centralSizes_.clear();
  centralHeaders_.clear();
  centralLoaded_ = false;
  nameIndex_.clear();
}

int32_t ReferencePackage::OpenDirectory(const char* directory) {
  DirScanner scanner;
  bool found = false;
  for (bool more = scanner.First(directory); more && !found; more = scanner.Next())
    found = scanner.Current().directory;
  if (!found) return -1;
  Reset();
  isDirectory = true;
  path = directory;
  EnsureTrailingBackslash(path);
  return 1;
}

int32_t ReferencePackage::OpenZip(const char* file) {
  if (file == nullptr || file[0] == '\0') return -1;
  std::unique_ptr<platform::File> handle = platform::File::OpenRead(file);
  if (!handle) return -1;
  uint8_t* data = nullptr;
  int32_t size = 0;
  if (ReadWholeStream(std::move(handle), &data, &size) < 0) return -3;
  Reset();
  path = CapText(file);
  archiveBytes.assign(data, data + size);
  std::free(data);
  hasArchive = true;
  return size;
}

// The central directory gives the sizes of members that carry them in a trailing
// data descriptor, and where the members behind a damaged one start. A damaged
// directory just gives nothing more.
void ReferencePackage::LoadCentralDirectory() {
  if (centralLoaded_) return;
  centralLoaded_ = true;
  ByteReader r(archiveBytes.data(), archiveBytes.size(), path);
  if (r.Size() < kEndRecordSize) return;
  const uint8_t* data = r.Data();
  size_t lowest = r.Size() - kEndRecordSize > 0xFFFF ? r.Size() - kEndRecordSize - 0xFFFF : 0;
  size_t end = r.Size() - kEndRecordSize;
  while (GetU32LE(data + end) != kEndRecordSignature) {
    if (end == lowest) return;
    --end;
  }
  uint32_t entries = GetU16LE(data + end + 10);
  uint64_t directorySize = GetU32LE(data + end + 12);
  uint64_t directoryAt = GetU32LE(data + end + 16);
  if (directoryAt + directorySize > end) return;

  size_t limit = size_t(directoryAt + directorySize);
  size_t pos = size_t(directoryAt);
  for (uint32_t i = 0; i < entries; ++i) {
    if (!r.Fits(pos, kCentralHeaderSize) || pos + kCentralHeaderSize > limit) break;
    const uint8_t* h = data + pos;
    if (GetU32LE(h) != kCentralHeaderSignature) break;
    uint32_t header = GetU32LE(h + 42);
    if (GetU16LE(h + 8) & kFlagDescriptor)
      centralSizes_[header] = CentralSizes{GetU32LE(h + 20), GetU32LE(h + 24)};
    centralHeaders_.push_back(header);
    uint64_t variable = uint64_t(GetU16LE(h + 28)) + GetU16LE(h + 30) + GetU16LE(h + 32);
    if (variable > limit - pos - kCentralHeaderSize) break;
    pos += kCentralHeaderSize + size_t(variable);
  }
  std::sort(centralHeaders_.begin(), centralHeaders_.end());
}

size_t ReferencePackage::NextListedHeader(size_t pos) {
  LoadCentralDirectory();
  auto it = std::upper_bound(centralHeaders_.begin(), centralHeaders_.end(), pos);
  return it == centralHeaders_.end() ? archiveBytes.size() : *it;
}

bool ReferencePackage::ReadHeader(size_t pos, MemberInfo& info) {
  const uint8_t* data = archiveBytes.data();
  size_t size = archiveBytes.size();
  if (pos > size || size - pos < 4 || GetU32LE(data + pos) != kLocalHeaderSignature) return false;
  info = MemberInfo();
  info.header = pos;
  if (size - pos < kLocalHeaderSize) {
    info.damaged = true;
    return true;
  }
  ByteReader r(data, size, path);
  r.Seek(pos + 6, "general purpose flags");  // inside: 30 header bytes are there
  info.flags = r.U16LE("general purpose flags");
  info.method = r.U16LE("compression method");
  r.Skip(8, "modification time and CRC-32");
  info.compressedSize = r.U32LE("compressed size");
  info.uncompressedSize = r.U32LE("uncompressed size");
  size_t nameLength = r.U16LE("file name length");
  size_t extraLength = r.U16LE("extra field length");

  size_t nameFits = nameLength < r.Remaining() ? nameLength : r.Remaining();
  info.name.assign(reinterpret_cast<const char*>(r.Here()), nameFits);
  info.nameWhole = nameFits == nameLength;

  bool sizesFromDirectory = false;
  if (info.flags & kFlagDescriptor) {
    LoadCentralDirectory();
    auto it = centralSizes_.find(uint32_t(pos));
    if (it != centralSizes_.end() && pos <= UINT32_MAX) {
      info.compressedSize = it->second.compressedSize;
      info.uncompressedSize = it->second.uncompressedSize;
      sizesFromDirectory = true;
    }
  }

  uint64_t dataAt = uint64_t(pos) + kLocalHeaderSize + nameLength + extraLength;
  uint64_t dataEnd = dataAt + info.compressedSize;
  if (dataEnd > size) {
    info.damaged = true;
    return true;
  }
  info.dataAt = size_t(dataAt);
  info.next = size_t(dataEnd);
  uint32_t behind = r.Fits(info.next, 4) ? GetU32LE(data + info.next) : 0;
  bool descriptorHere = behind == kDescriptorSignature;
  // Some writers set the flag but give the sizes in both headers and write no
  // descriptor; then the next header follows the data directly.
  bool headerBehind = behind == kLocalHeaderSignature || behind == kCentralHeaderSignature ||
                      behind == kEndRecordSignature;
  // Without the directory's sizes a descriptor is only stepped over when its
  // signature shows where it is (the writer filled in the local sizes too).
  if ((sizesFromDirectory && !headerBehind) || ((info.flags & kFlagDescriptor) && descriptorHere)) {
    // Step over the descriptor: 12 bytes, or 16 (24 for large members) behind
    // its optional signature; the candidate followed by a header wins.
    size_t step = 12;
    if (descriptorHere) {
      step = 16;
      for (size_t candidate : {size_t(16), size_t(24)}) {
        size_t at = info.next + candidate;
        if (at == size) step = candidate;
        if (at <= size && size - at >= 4) {
          uint32_t signature = GetU32LE(data + at);
          if (signature == kLocalHeaderSignature || signature == kCentralHeaderSignature) {
            step = candidate;
            break;
          }
        }
      }
    }
    info.next = size - info.next < step ? size : info.next + step;
  }
  return true;
}

void ReferencePackage::ReportDamage(const std::string& member) const {
  ShowError("File '%s' in '%s' runs past the end of the archive.", member.c_str(), path.c_str());
}

int32_t ReferencePackage::Extract(const MemberInfo& info, uint8_t** data, int32_t* size) {
  if (info.method != 0 && (info.method < 6 || info.method > 9)) {
    ShowError("Unsupported compression method (type %d).", info.method);
    return -1;
  }
  if (info.flags & kFlagEncrypted) {
    ShowError("Cannot decompress encrypted file '%s'.", path.c_str());
    return -1;
  }
  // Sizes that the member's data cannot hold are refused before anything is allocated.
  uint64_t most =
      info.method == 0 ? info.compressedSize : info.compressedSize * kMaxInflateRatio + 1024;
  if (info.uncompressedSize > most || info.uncompressedSize > uint32_t(INT32_MAX - kReadPadding)) {
    ShowError("File '%s' in '%s' has impossible sizes.", info.name.c_str(), path.c_str());
    return -1;
  }
  int32_t length = int32_t(info.uncompressedSize);
  uint8_t* buffer = static_cast<uint8_t*>(AllocZeroed(length + kReadPadding));
  const uint8_t* source = archiveBytes.data() + info.dataAt;
  if (info.method == 0) {
    if (length > 0) std::memcpy(buffer, source, size_t(length));
  } else {
    z_stream stream;
    std::memset(&stream, 0, sizeof stream);
    bool ok = inflateInit2(&stream, -MAX_WBITS) == Z_OK;
    if (ok) {
      stream.next_in = source;
      stream.avail_in = info.compressedSize;
      stream.next_out = buffer;
      stream.avail_out = uInt(length);
      int result = inflate(&stream, Z_FINISH);
      // A stream that ends properly with nothing in it is an empty member; a
      // member that declares bytes must give at least one.
      ok = result == Z_STREAM_END && (stream.total_out > 0 || length == 0);
      inflateEnd(&stream);
    }
    if (!ok) {
      ShowError("Decompression of file '%s' failed.", path.c_str());
      std::free(buffer);
      return -1;
    }
  }
  *data = buffer;
  *size = length;
  return int32_t(info.next);
}

int32_t ReferencePackage::ReadDirectoryMember(const char* name, uint8_t** data, int32_t* size) {
  return ReadWholeFile(JoinPath(path.c_str(), name), data, size);
}

int32_t ReferencePackage::ReadZipMember(int32_t start, const char* name, uint8_t** data,
                                        int32_t* size) {
  if (archiveBytes.size() < kLocalHeaderSize) {
    ShowError("Compressed file '%s' is too short.", path.c_str());
    return -1;
  }
  MemberInfo info;
  bool wanted = name[0] == '\0';
  // Lookups from the start go through the name table, which gives the same
  // first match as the walk.
  if (start == 0 && !wanted) {
    BuildIndex();
    auto it = nameIndex_.find(FoldName(name, std::strlen(name)));
    if (it != nameIndex_.end() && ReadHeader(it->second, info)) {
      if (!info.damaged) return Extract(info, data, size);
      ReportDamage(info.name);
      return -1;
    }
    ShowError("File '%s' not found in '%s'.", name, path.c_str());
    return -1;
  }

  size_t pos = start < 0 ? archiveBytes.size() : size_t(start);
  while (ReadHeader(pos, info)) {
    if (info.damaged) {
      ReportDamage(info.name);
      return -1;
    }
    if (wanted || SamePath(info.name.c_str(), name)) return Extract(info, data, size);
    pos = info.next;
  }
  if (!wanted) ShowError("File '%s' not found in '%s'.", name, path.c_str());
  return -1;
}

int32_t ReferencePackage::ReadMember(int32_t start, const char* name, uint8_t** data,
                                     int32_t* size) {
  *data = nullptr;
  *size = 0;
  if (isDirectory) return ReadDirectoryMember(name, data, size);
  if (!hasArchive) return -1;
  return ReadZipMember(start, name, data, size);
}

int32_t ReferencePackage::ReadMemberIfPresent(const char* name, uint8_t** data, int32_t* size) {
  *data = nullptr;
  *size = 0;
  if (!isDirectory && hasArchive && name[0] != '\0' && archiveBytes.size() >= kLocalHeaderSize) {
    BuildIndex();
    if (nameIndex_.find(FoldName(name, std::strlen(name))) == nameIndex_.end()) return -2;
  }
  return ReadMember(0, name, data, size);
}

void ReferencePackage::ReadRequiredMember(const char* name, uint8_t** data, int32_t* size) {
  int32_t result = ReadMember(0, name, data, size);
  if (result >= 0) return;
  if (isDirectory && result == -2)
    ShowError("File '%s' not found in '%s'.", name, path.c_str());
  if (isDirectory && result == -3) FatalReadError(result, name);
  ExitFailure();
}

int32_t ReferencePackage::MemberName(uint32_t header, char* out) const {
  out[0] = '\0';
  ByteReader r(archiveBytes.data(), archiveBytes.size(), path);
  if (!r.Fits(header, kLocalHeaderSize)) return -1;
  size_t length = GetU16LE(r.Data() + header + 26);
  if (!r.Fits(header + kLocalHeaderSize, length)) return -1;
  size_t kept = length < size_t(kMaxTextLength) ? length : size_t(kMaxTextLength);
  std::memcpy(out, r.Data() + header + kLocalHeaderSize, kept);
  out[kept] = '\0';
  return int32_t(length);
}

int32_t ReferencePackage::CountMembers() {
  if (!hasArchive) return -1;
  BuildIndex();
  return memberCount;
}

// Walks the local headers from the start. A member that runs past the end is
// kept when its whole name is there, so that reading it reports the damage; the
// walk goes on at the next member the central directory names, so one damaged
// member hides no other.
bool ReferencePackage::BuildIndex() {
  if (indexBuilt) return true;
  if (!hasArchive) return false;
  memberTable.clear();
  nameIndex_.clear();
  MemberInfo info;
  size_t pos = 0;
  while (ReadHeader(pos, info)) {
    if (!info.damaged || info.nameWhole) {
      memberTable.push_back(uint32_t(pos));
      nameIndex_.emplace(FoldName(info.name.data(), info.name.size()), uint32_t(pos));
    }
    pos = info.damaged ? NextListedHeader(pos) : info.next;
  }
  memberCount = int32_t(memberTable.size());
  indexBuilt = true;
  return true;
}

int32_t ReferencePackage::ListMembers(const char* pattern, std::vector<std::string>* list) {
  if (list != nullptr) list->clear();
  int32_t count = 0;
  if (isDirectory) {
    std::string prefix = DirectoryPart(pattern);
    DirScanner scanner;
    for (bool more = scanner.First(JoinPath(path.c_str(), pattern)); more; more = scanner.Next()) {
      if (!scanner.IsOrdinaryFile()) continue;
      ++count;
      if (list != nullptr) list->push_back(prefix + scanner.Name());
    }
    return count;
  }
  if (!BuildIndex()) return -1;
  char name[kTextBufferSize];
  for (uint32_t header : memberTable) {
    // The rest of the program holds names of at most 255 characters; longer
    // ones could never be read back, so they are not listed.
    if (MemberName(header, name) >= kMaxTextLength) continue;
    if (!MatchWildcard(pattern, name)) continue;
    ++count;
    if (list != nullptr) list->push_back(name);
  }
  return count;
}

namespace {

// The ordinary files below a package folder, by name relative to it.
void ListFolderFiles(const std::string& root, const std::string& prefix, std::vector<std::string>& names) {
  DirScanner scanner;
  std::vector<std::string> folders;
  for (bool more = scanner.First(JoinPath(root.c_str(), (prefix + "*").c_str())); more; more = scanner.Next()) {
    const platform::DirEntry& entry = scanner.Current();
    if (entry.hidden || entry.system) continue;
    if (!entry.directory) {
      names.push_back(prefix + entry.name);
    } else if (entry.name != "." && entry.name != "..") {
      folders.push_back(prefix + entry.name + "\\");
    }
  }
  for (const std::string& folder : folders) ListFolderFiles(root, folder, names);
}

}  // namespace

int32_t ReferencePackage::ListEveryMember(const char* pattern, std::vector<std::string>* list) {
  if (!isDirectory) return ListMembers(pattern, list);
  std::vector<std::string> names;
  ListFolderFiles(path, "", names);
  if (list != nullptr) list->clear();
  int32_t count = 0;
  for (const std::string& name : names) {
    if (!MatchWildcard(pattern, name.c_str())) continue;
    ++count;
    if (list != nullptr) list->push_back(name);
  }
  return count;
}

void LocateRefPackage() {
  auto tryIn = [](const std::string& directory) {
    return RefPackage.OpenDirectory((directory + "KORBAS").c_str()) >= 0 ||
           RefPackage.OpenZip((directory + "KORBAS").c_str()) >= 0 ||
           RefPackage.OpenZip((directory + "KORBAS.ZIP").c_str()) >= 0;
  };
  bool given = !BuildOptions.refDir.empty();
  if (given) {
    std::string directory = BuildOptions.refDir;
    EnsureTrailingBackslash(directory);
    if (tryIn(directory)) return;
  }
  const char* instead = nullptr;
  if (tryIn("")) {
    instead = "  Using KORBAS from current directory instead.\n";
  } else if (tryIn(ProgramDirectory)) {
    instead = "  Using KORBAS from program directory instead.\n";
  }
  if (instead != nullptr) {
    if (given)
      ShowMessage("WARNING! %s\n%s\n", "KORBAS not found in specified directory.", instead);
    return;
  }
  if (given) FatalError("KORBAS not found in specified directory.");
  FatalError("Could not find KORBAS.");
}
