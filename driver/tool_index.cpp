// dump for MWC indexes (binary or text) and action-name lists: the kind is told
// from the first bytes and the first line, never from the file's name.
#include "driver/tool_index.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "archive/oda_archive.h"
#include "catalogue/action_lists.h"
#include "index/mwc_file.h"
#include "index/timing.h"
#include "reference/script_reference.h"
#include "support/file_io.h"
#include "support/messages.h"
#include "support/text.h"

namespace {

bool IsBlank(uint8_t c) { return c == ' ' || c == '\t'; }
bool IsDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// The first line that holds more than blanks, without its line end; empty when the
// data holds a zero byte, which no text file of ours has.
std::string FirstTextLine(const uint8_t* data, int32_t size) {
  if (size <= 0 || memchr(data, '\0', size_t(size)) != nullptr) return "";
  int32_t pos = 0;
  while (pos < size) {
    int32_t end = pos;
    while (end < size && data[end] != '\n' && data[end] != '\r') ++end;
    std::string line(reinterpret_cast<const char*>(data + pos), size_t(end - pos));
    if (line.find_first_not_of(" \t") != std::string::npos) return line;
    pos = end + 1;
  }
  return "";
}

// Skips blanks, a sign and digits; false when there are no digits.
bool SkipNumber(const std::string& line, size_t& pos) {
  while (pos < line.size() && IsBlank(uint8_t(line[pos]))) ++pos;
  if (pos < line.size() && (line[pos] == '-' || line[pos] == '+')) ++pos;
  size_t digits = pos;
  while (pos < line.size() && IsDigit(uint8_t(line[pos]))) ++pos;
  return pos > digits;
}

// The archive of that name in the index's folder, when one is there and reads.
bool ReadArchiveBeside(const char* indexPath, const char* name, OdaArchive& archive) {
  const std::string path = JoinPath(DirectoryPart(indexPath), name);
  FileBlock file;
  if (file.Read(path.c_str()) < 0) return false;
  return RunQuietly([&] { archive.ReadArchive(path.c_str(), file.data, file.size); });
}

// One line per entry under a line naming the columns, each chunk type named; with
// the build's archives beside the index, when each entry ends and its action's length.
void PrintMwcText(const char* path, const MwcFile& index) {
  OdaArchive motions, leds, sounds;
  const bool motionsRead = ReadArchiveBeside(path, "MOTION.ODA", motions);
  const bool ledsRead = ReadArchiveBeside(path, "LED.ODA", leds);
  const bool soundsRead = ReadArchiveBeside(path, "AUDIO.ODA", sounds);
  const bool lengths = motionsRead || ledsRead || soundsRead;
  ActionLengths measure(motionsRead ? &motions : nullptr, ledsRead ? &leds : nullptr,
                        soundsRead ? &sounds : nullptr);
  printf("MWCID\tCHUNK TYPE\tKIND\tREPEAT\tSTART\tEXTRA\tEXTRA A\tEXTRA B\tRECORD%s\n",
         lengths ? "\tENTRY MS\tACTION MS" : "");
  for (int32_t c = 0; c < index.ChunkCount(); ++c) {
    const MwcChunk& chunk = *index.Chunk(c);
    const std::string actionMs = lengths ? WholeMsText(measure.ActionMs(chunk)) : "";
    for (const auto& entry : chunk.entries) {
      printf("%d\t0x%04x\t%s\t%d\t%d\t0x%08x\t%d\t%d\t%s", chunk.MWCID, entry->chunkType,
             ChunkTypeName(int32_t(entry->chunkType)).c_str(), entry->repeatCount, entry->start, entry->extra,
             entry->extraA, entry->extraB, entry->name);
      if (lengths) printf("\t%s\t%s", WholeMsText(measure.EntryEndMs(*entry)).c_str(), actionMs.c_str());
      printf("\n");
    }
  }
}

}  // namespace

bool IsMwcImage(const uint8_t* data, int32_t size) {
  return size >= 4 && memcmp(data, "MWCM", 4) == 0;
}

bool IsMwcTextImage(const uint8_t* data, int32_t size) {
  std::string line = FirstTextLine(data, size);
  size_t pos = 0;
  if (!SkipNumber(line, pos)) return false;
  while (pos < line.size() && IsBlank(uint8_t(line[pos]))) ++pos;
  return pos < line.size() && line[pos] == ',';
}

bool IsActionListImage(const uint8_t* data, int32_t size) {
  std::string line = FirstTextLine(data, size);
  size_t pos = line.find_first_not_of(" \t");
  if (pos == std::string::npos) return false;
  while (pos < line.size() && !IsBlank(uint8_t(line[pos]))) ++pos;
  if (!SkipNumber(line, pos)) return false;
  // The MWCID stands alone: "0x1010," is no list's number.
  return pos == line.size() || IsBlank(uint8_t(line[pos]));
}

int DumpMwcIndex(const char* path, const uint8_t* data, int32_t size) {
  MwcFile index;
  index.ReadIndex(path, data, size);
  PrintMwcText(path, index);
  return 0;
}

int DumpMwcText(const char* path, const uint8_t* data, int32_t size) {
  MwcFile index;
  index.name = path;
  index.ReadIndexText(data, size);
  PrintMwcText(path, index);
  return 0;
}

int DumpActionList(const char* path, const uint8_t* data, int32_t size) {
  ActionNameList list;
  ReadActionListImage(list, path, data, size);
  for (int32_t i = 0; i < list.Count(); ++i) {
    const ActionNameEntry& entry = list.Entry(i);
    printf("%s\t%d\t%d\t%s\n", entry.names.c_str(), entry.MWCID, entry.secondNumber,
           entry.text.c_str());
  }
  return 0;
}
