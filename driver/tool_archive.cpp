// Inspection commands for reference packages (cat, list) and the ODA part of dump.
#include "driver/tool_archive.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "archive/oda_archive.h"
#include "driver/tool.h"
#include "refpkg/ref_package.h"
#include "support/file_io.h"
#include "support/messages.h"

namespace {

// Opens a package folder or ZIP file given on the command line, or ends the run.
void OpenPackage(const char* argument) {
  std::string path = argument;
  // A folder given as "dir/" would otherwise be listed as an empty name.
  while (path.size() > 1 && (path.back() == '/' || path.back() == '\\')) path.pop_back();
  if (RefPackage.OpenDirectory(path.c_str()) >= 0) return;
  int32_t result = RefPackage.OpenZip(path.c_str());
  if (result == -3) FatalReadError(result, path.c_str());
  if (result < 0) FatalError("Unable to open file '%s'.", path.c_str());
}

}  // namespace

namespace {

int WriteOut(const uint8_t* data, size_t size) {
  if (size > 0 && fwrite(data, 1, size, stdout) != size) return 1;
  return fflush(stdout) == 0 ? 0 : 1;
}

}  // namespace

int RunCat(int argc, const char* const* argv) {
  if (argc != 3) {
    return ShowToolError("Usage: vortanex-tool cat PACKAGE MEMBER\n       vortanex-tool cat ARCHIVE RECORD\n");
  }
  // An ODA archive gives its records as a package gives its members.
  FileBlock archiveFile;
  if (archiveFile.Read(argv[1]) >= 0 && IsOdaImage(archiveFile.data, archiveFile.size)) {
    OdaArchive archive;
    archive.ReadArchive(argv[1], archiveFile.data, archiveFile.size);
    int32_t record = archive.FindRecord(argv[2]);
    if (record < 0) FatalError("Record '%s' not found in '%s'.", argv[2], argv[1]);
    std::vector<uint8_t> bytes;
    archive.Element(record)->write(bytes);
    return WriteOut(bytes.data(), bytes.size());
  }
  OpenPackage(argv[1]);
  FileBlock member;
  RefPackage.ReadRequiredMember(argv[2], &member.data, &member.size);
  return WriteOut(member.data, size_t(member.size));
}

int RunList(int argc, const char* const* argv) {
  if (argc != 2 && argc != 3) {
    return ShowToolError("Usage: vortanex-tool list PACKAGE [PATTERN]\n");
  }
  OpenPackage(argv[1]);
  std::vector<std::string> names;
  const char* pattern = argc == 3 ? argv[2] : "*";
  if (RefPackage.ListEveryMember(pattern, &names) < 0) ExitFailure();
  for (const std::string& name : names) printf("%s\n", name.c_str());
  if (names.empty()) {
    ShowMessage("No member of '%s' matches '%s'.\n", argv[1], pattern);
    return 1;
  }
  return 0;
}

bool IsOdaImage(const uint8_t* data, int32_t size) {
  return size >= 4 && std::memcmp(data, "ODAR", 4) == 0;
}

int DumpOdaArchive(const char* name, const uint8_t* data, int32_t size) {
  OdaArchive archive;
  archive.ReadArchive(name, data, size);
  for (int32_t i = 0; i < archive.count(); ++i) {
    const OdaIndexEntry& entry = archive.Entry(i);
    size_t tagLength = 4;
    while (tagLength > 0 && entry.tag[tagLength - 1] == '\0') --tagLength;
    fwrite(entry.tag, 1, tagLength, stdout);
    printf("\t%s\t%u\t%u\n", entry.name, entry.offset, entry.size);
  }
  return 0;
}
