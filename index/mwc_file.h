// The MWC index ("MWCM"): which archive records make up each action, its binary
// and comma-separated text forms, the changes linking makes, and the cache of
// reference indexes read from KORBAS.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "index/mwc_records.h"

class DataElement;

constexpr int32_t kMwcHeaderSize = 16;
constexpr int32_t kMwcChunkHeaderSize = 12;
constexpr int32_t kMwcEntryHeaderSize = 25;
constexpr uint32_t kMwcVersion = 1;
constexpr int32_t kIndexGrowth = 256;
constexpr int32_t kTextChunkReserve = 32;
constexpr int kMwcCacheSize = 8;

class MwcFile {
 public:
  MwcFile() = default;
  MwcFile(const MwcFile&) = delete;
  MwcFile& operator=(const MwcFile&) = delete;

  // Back to a new index: no name, zero header, no chunk array.
  void Reset();

  // Fills the index from a binary image; `name` is used in messages. Malformed
  // images end the run. Returns the chunk count.
  int32_t ReadIndex(const char* name, const uint8_t* image, int32_t size);
  // Fills the index from the text form; messages name the index's own name.
  int32_t ReadIndexText(const uint8_t* image, int32_t size);
  // The binary image; empty when the index has no chunk array at all.
  std::vector<uint8_t> BuildImage() const;
  // The text form, "\n" ending each line.
  std::string BuildText() const;
  void WriteIndex(const char* path) const;
  void WriteIndexText(const char* path) const;

  int32_t FindChunkIndex(int32_t mwcid) const;
  MwcChunk* GetChunk(int32_t mwcid) const;
  int32_t FindIdByRecordName(const char* recordName) const;
  // Entries of one kind in chunk order; empty when the chunk is missing or holds
  // none. Motions leave out a name already taken; sounds and LEDs keep repeats.
  std::vector<MwcEntry*> MotionEntries(int32_t mwcid) const;
  std::vector<MwcEntry*> SoundEntries(int32_t mwcid) const;
  std::vector<MwcEntry*> LedEntries(int32_t mwcid) const;

  // Appends a chunk without looking for one of the same MWCID; returns its position.
  int32_t AddChunk(int32_t mwcid, int32_t reserve);
  // Appends an entry to the chunk at `position`; null for a position holding no chunk.
  MwcEntry* AddEntry(const DataElement* element, int32_t position, uint32_t defaultChunkType,
                     const char* recordName);
  // Removes the chunk and the archive records its entries name, except records that
  // an entry of another chunk still names.
  bool RemoveChunk(int32_t mwcid);
  // Converts every record the chunk's entries name, once each, in all three output
  // archives.
  bool ConvertChunk(int32_t mwcid, const char* model);
  // The same over a whole phase: records already in `converted` are left alone and
  // those converted here are added, so a record two actions share is converted
  // once. Motions the target cannot play are added to `failedMotions`.
  bool ConvertChunk(int32_t mwcid, const char* model, std::unordered_set<std::string>& converted,
                    std::vector<std::string>& failedMotions);
  // Removes every entry, in every chunk, that names the record, and the chunks left
  // without entries; returns how many entries.
  int32_t RemoveEntriesNaming(const char* recordName);

  int32_t ChunkCount() const { return int32_t(chunks.size()); }
  MwcChunk* Chunk(int32_t position) const { return chunks[size_t(position)].get(); }

  std::string name;                // package path of a reference index
  char magic[4] = {};              // header: "MWCM" once read or written
  uint32_t version = 0;
  int32_t totalEntryCount = 0;     // as kept in memory, written as it is
  bool hasChunkArray = false;      // a new index writes an empty file

 private:
  // The chunks naming one record: (chunk serial, entries naming it there), by serial.
  struct NameUse {
    std::vector<std::pair<uint64_t, int32_t>> chunks;
    int32_t uses = 0;  // entries naming it, over all chunks
  };
  void AppendChunk(std::unique_ptr<MwcChunk> chunk);
  // Drops the chunk at `position` from the chunk list and the lookup by MWCID.
  void EraseChunkAt(int32_t position);
  void NoteEntry(uint64_t serial, const MwcEntry& entry) const;
  void BuildLookups() const;
  void InvalidateLookups() { lookupsValid = false; }
  int32_t PositionOfSerial(uint64_t serial) const;

  std::vector<std::unique_ptr<MwcChunk>> chunks;
  // Every chunk gets a serial number, rising in chunk order, so a serial's position
  // is found by binary search and removing a chunk renumbers nothing. Entries are
  // added through AddEntry so that the record lookups stay right.
  mutable std::vector<uint64_t> chunkSerials;
  mutable uint64_t nextSerial = 0;
  mutable std::unordered_map<int32_t, std::vector<uint64_t>> chunkById;
  mutable std::unordered_map<std::string, NameUse> recordNames;
  mutable bool lookupsValid = true;
};

struct MwcCacheSlots {
  MwcFile indexes[kMwcCacheSize];
  int used = 0;
};

// Reference indexes read so far, each read once on first use.
extern MwcCacheSlots MwcCache;
// The build's index: a cached reference index or one made during the run.
extern MwcFile* ActionIndex;

MwcFile* LoadReferenceIndex(const char* path);
MwcFile* LoadReferenceIndexText(const char* path);
// The model's built-in index from KORBAS (binary first, else text), or null after
// "No list of builtin actions available for %s platform.\n".
MwcFile* GetBuiltinIndex(const char* model);

// One line of the text form, without its line end.
std::string FormatIndexLine(const MwcChunk& chunk, const MwcEntry& entry);

// Empties the cache and drops ActionIndex, for tests.
void ResetIndexes();
// Empties the cache of reference indexes only, for a package that is closed.
void ResetReferenceIndexes();
