// The reference package KORBAS: finding it at start-up and reading its members,
// from a folder or from a ZIP file (stored or deflated members).
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class ReferencePackage {
 public:
  ReferencePackage() = default;
  ReferencePackage(const ReferencePackage&) = delete;
  ReferencePackage& operator=(const ReferencePackage&) = delete;
  ~ReferencePackage() { Reset(); }

  // 1 when the path names an existing folder (the package becomes that folder), else -1.
  int32_t OpenDirectory(const char* path);
  // -1 for an empty path or a file that cannot be opened, -3 for a short read,
  // else the file's size; the whole file is kept in memory.
  int32_t OpenZip(const char* path);

  // Finds a member by name (case and "/" against "\" ignored; an empty name takes
  // the first member at `start`) and hands out a new zero-padded block the caller
  // frees. For a ZIP: the offset behind the member, or -1 after a printed reason.
  // For a folder: the file's size, or silently -2 (no such file) or -3 (short read).
  int32_t ReadMember(int32_t start, const char* name, uint8_t** data, int32_t* size);
  // As ReadMember from the first member, except that a missing member prints
  // nothing in either form and gives -2, as a folder's missing file does, so
  // that the caller's own message is the only one.
  int32_t ReadMemberIfPresent(const char* name, uint8_t** data, int32_t* size);
  // Reads a member the build cannot go on without; a failure ends the run. A
  // package folder reports nothing itself, so its missing files are named here.
  void ReadRequiredMember(const char* name, uint8_t** data, int32_t* size);

  // Number of members matching the wildcard pattern; with `list`, their names too
  // (ZIP: stored names in archive order; folder: DirectoryPart(pattern) + name).
  // A damaged ZIP member is listed when its whole name is there; reading it
  // then reports the damage. -1 without archive bytes.
  int32_t ListMembers(const char* pattern, std::vector<std::string>* list);
  // Every member of the package, in the folders of a package folder too, whose whole
  // name ("210\\ACTION.EXT") matches the pattern, as a ZIP lists them; -1 where a
  // ZIP's directory cannot be read.
  int32_t ListEveryMember(const char* pattern, std::vector<std::string>* list);
  // Copies the name of the member whose local header is at `header` into `out`
  // (room for 256 bytes; longer names are cut) and returns the stored length, or -1.
  int32_t MemberName(uint32_t header, char* out) const;
  // Members of the table BuildIndex makes; -1 without archive bytes.
  int32_t CountMembers();
  // Records the position of every member's local header, once; false without
  // archive bytes.
  bool BuildIndex();

  // Back to the empty state (no package, nothing in memory).
  void Reset();

  bool isDirectory = false;
  std::string path;                   // folder (with trailing backslash) or ZIP file
  std::vector<uint8_t> archiveBytes;  // the whole ZIP file
  bool hasArchive = false;
  int32_t memberCount = 0;            // members in the table, set by BuildIndex
  std::vector<uint32_t> memberTable;  // local header positions, built by BuildIndex
  bool indexBuilt = false;

 private:
  struct MemberInfo;
  struct CentralSizes {
    uint32_t compressedSize;
    uint32_t uncompressedSize;
  };
  // Reads the local header at `pos`; false when no member starts there.
  bool ReadHeader(size_t pos, MemberInfo& info);
  int32_t Extract(const MemberInfo& info, uint8_t** data, int32_t* size);
  void LoadCentralDirectory();
  // The first local header position behind pos that the central directory
  // names; the archive size when there is none.
  size_t NextListedHeader(size_t pos);
  int32_t ReadDirectoryMember(const char* name, uint8_t** data, int32_t* size);
  int32_t ReadZipMember(int32_t start, const char* name, uint8_t** data, int32_t* size);
  void ReportDamage(const std::string& member) const;

  // Sizes of data-descriptor members by local header position, from the central directory.
  std::unordered_map<uint32_t, CentralSizes> centralSizes_;
  // Every local header position the central directory names, in order.
  std::vector<uint32_t> centralHeaders_;
  bool centralLoaded_ = false;
  // First member position for each name folded to upper case and backslashes.
  std::unordered_map<std::string, uint32_t> nameIndex_;
};

extern ReferencePackage RefPackage;

// Finds and opens KORBAS (the -REFDIR folder, the current folder, the program's
// folder) or ends the run.
void LocateRefPackage();
