// ODA archives ("ODAR"): a 64-byte header, a table of 144-byte index entries and
// the records' bytes; the in-memory archive, the raw record element and the cache
// of reference archives read from KORBAS.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "element/data_element.h"

constexpr int32_t kOdaHeaderSize = 64;
constexpr int32_t kOdaEntrySize = 144;
constexpr uint32_t kOdaVersion = 0x00030000;
constexpr int kOdaNameSize = 128;  // the name field, its ending zero included
constexpr int kMaxOdaRecordName = kOdaNameSize - 1;
constexpr uint32_t kOdaNotWritten = 0xFFFFFFFF;

// The part of an index entry kept in memory; the four zero bytes behind it are
// added when the entry is written.
struct OdaIndexEntry {
  char tag[4] = {};
  char name[kOdaNameSize] = {};
  uint32_t offset = kOdaNotWritten;
  uint32_t size = 0;
};

// A record as read from an archive: never converted, never shared.
class RawElement : public DataElement {
 public:
  RawElement() = default;
  RawElement(const RawElement&) = delete;
  RawElement& operator=(const RawElement&) = delete;
  ~RawElement() override;

  int32_t kind() const override { return kKindRaw; }
  const char* tag() const override { return tagBytes; }
  void write(std::vector<uint8_t>& out) const override;
  int32_t size() const override { return byteCount; }

  // Takes a copy of `count` bytes (kept with 16 zero bytes behind them).
  void SetData(const char tag[4], const uint8_t* bytes, int32_t count);

  char tagBytes[5] = {};    // four tag bytes and an end for safety
  uint8_t* data = nullptr;  // byteCount bytes, then 16 zero bytes
  int32_t byteCount = 0;
};

// The header and index table of an archive `fileSize` bytes long whose first
// `size` bytes are at `image` (the whole file, or at least OdaTableBytes of it),
// every entry checked against the file's length; `name` is used in messages. A
// malformed table ends the run with a message.
std::vector<OdaIndexEntry> ReadOdaTable(const char* name, const uint8_t* image, size_t size, uint64_t fileSize,
                                        uint8_t header[kOdaHeaderSize]);
// The bytes the header and table take, as the header says (its first
// kOdaHeaderSize bytes are at `header`): what ReadOdaTable needs of the file.
uint64_t OdaTableBytes(const uint8_t* header);

class OdaArchive {
 public:
  OdaArchive() { ResetArchive(); }
  OdaArchive(const OdaArchive&) = delete;
  OdaArchive& operator=(const OdaArchive&) = delete;
  ~OdaArchive() = default;

  // Empties the archive: header zeroed, every entry and element released.
  void ResetArchive();

  // Index of the first record named exactly `name` (case matters), or -1.
  int32_t FindRecord(const char* name) const;
  // Appends a record; the archive takes ownership of `element`.
  void AddRecord(const char* name, DataElement* element);
  // Removes (and destroys) the first record of that name; false if there is none.
  bool RemoveRecord(const char* name);
  // Converts the named record's element from `model`; false if there is none.
  // `converted`, when given, gets what the element's conversion answered. Every
  // change to an archived element's content goes through here, so the lookup by
  // content follows it.
  bool ConvertRecord(const char* name, const char* model, bool* converted = nullptr);
  // The `source` of the first record of the candidate's size whose element
  // `equals` the candidate, or null.
  MwcEntry* FindEqualRecord(const DataElement* candidate) const;
  // What FindEqualRecord looks candidates up by: elements that are `equals` share
  // it, so a caller keeping its own table of elements can find twins the same way.
  static uint64_t EqualityKey(const DataElement* element);

  // Fills the archive from a file image; `name` is used in messages. Returns
  // the record count; a malformed image ends the run with a message.
  int32_t ReadArchive(const char* name, const uint8_t* image, int32_t size);
  // The file image: header, index table with the offsets and sizes of now, records.
  // Updates the in-memory offsets and sizes as the write does.
  std::vector<uint8_t> BuildImage();
  // Writes the archive to `path`; write failures end the run with their messages.
  void WriteArchive(const char* path);

  // Records in index order.
  int32_t count() const { return liveCount_; }
  const OdaIndexEntry& Entry(int32_t i) const { return records_[SlotOf(i)].entry; }
  const char* RecordName(int32_t i) const { return records_[SlotOf(i)].entry.name; }
  DataElement* Element(int32_t i) const { return records_[SlotOf(i)].element.get(); }

  std::string name;                // path inside the package (reference archives)
  uint8_t header[kOdaHeaderSize];  // file layout; its count is kept live

 private:
  // Removed records stay in their slot, marked dead, until enough of them gather
  // to pack the slots again; a tree of live counts over the slots turns slots
  // into record indexes and back in logarithmic time.
  struct Record {
    OdaIndexEntry entry;
    std::unique_ptr<DataElement> element;
    bool live = true;
    uint64_t fingerprint = 0;  // of the element's content when added or converted
  };
  size_t SlotOf(int32_t index) const;
  int32_t IndexOfSlot(size_t slot) const;
  void AppendRecord(const OdaIndexEntry& entry, std::unique_ptr<DataElement> element);
  static uint64_t ContentKey(uint32_t size, uint64_t fingerprint);
  void TreeAdd(size_t position, int32_t delta);
  int32_t TreePrefix(size_t position) const;
  // Drops dead slots and rebuilds the tree and the lookup tables.
  void Compact();
  void WriteLayout(const char* path, std::vector<uint8_t>& head, std::vector<uint8_t>& table);

  std::vector<Record> records_;
  std::vector<int32_t> tree_;  // Fenwick tree over records_ (1-based) of live flags
  int32_t liveCount_ = 0;
  // Live slots of each name, in index order (rarely more than one).
  std::unordered_map<std::string, std::vector<uint32_t>> byName_;
  // Slots by entry size and content fingerprint, in index order (dead ones are
  // skipped), so a search for an equal record asks `equals` only of likely twins.
  std::unordered_map<uint64_t, std::vector<uint32_t>> byContent_;
};

// The archives the build writes as MOTION.ODA, LED.ODA and AUDIO.ODA.
extern OdaArchive MotionArchive;
extern OdaArchive LedArchive;
extern OdaArchive AudioArchive;

// Up to sixteen archives of the reference package, each read once on first use.
class OdaArchiveCache {
 public:
  static constexpr int kSlots = 16;

  // The cached archive of that package path (SamePath), read on first use; null
  // (after "ODA cache overflow.\n") when all slots are taken. A missing member
  // ends the run after the package's message.
  OdaArchive* LoadReferenceArchive(const char* path);
  // Index of the named record in the archive at `archivePath`, or -1. For a raw
  // record, `data` and `size` get its bytes (owned by the cache); else size = 0.
  int32_t ReadReferenceRecord(const char* archivePath, const char* recordName, const uint8_t** data,
                              int32_t* size);
  // Empties every slot (for tests).
  void Reset();

  OdaArchive archives[kSlots];
  int32_t used = 0;
};

extern OdaArchiveCache OdaCache;

inline int32_t ReadReferenceRecord(const char* archivePath, const char* recordName,
                                   const uint8_t** data, int32_t* size) {
  return OdaCache.ReadReferenceRecord(archivePath, recordName, data, size);
}

// Empties the three output archives and the reference cache (for tests).
void ResetArchives();
