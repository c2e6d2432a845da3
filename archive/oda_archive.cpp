// ODA archives: reading and writing the "ODAR" layout, record lookup by name and
// by content, and the cache of reference archives taken from KORBAS.
#include "archive/oda_archive.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "refpkg/ref_package.h"
#include "support/byte_reader.h"
#include "support/bytes.h"
#include "support/file_io.h"
#include "support/messages.h"
#include "support/text.h"

OdaArchive MotionArchive;
OdaArchive LedArchive;
OdaArchive AudioArchive;
OdaArchiveCache OdaCache;

namespace {

constexpr int32_t kKeptEntrySize = 140;  // tag, name, offset, size
constexpr uint8_t kOdaMagic[4] = {'O', 'D', 'A', 'R'};

void SetHeaderCount(uint8_t* header, size_t count) {
  for (int i = 0; i < 4; ++i) header[8 + i] = uint8_t(uint32_t(count) >> (8 * i));
}

}  // namespace

RawElement::~RawElement() { std::free(data); }

void RawElement::write(std::vector<uint8_t>& out) const {
  if (byteCount > 0) PutBytes(out, data, size_t(byteCount));
}

void RawElement::SetData(const char tag[4], const uint8_t* bytes, int32_t count) {
  std::memcpy(tagBytes, tag, 4);
  std::free(data);
  data = static_cast<uint8_t*>(AllocZeroed(count + kReadPadding));
  if (count > 0) std::memcpy(data, bytes, size_t(count));
  byteCount = count;
}

void OdaArchive::ResetArchive() {
  std::memset(header, 0, sizeof header);
  entries_.clear();
  elements_.clear();
  serials_.clear();
  byName_.clear();
  bySize_.clear();
}

int32_t OdaArchive::IndexOfSerial(uint64_t serial) const {
  auto it = std::lower_bound(serials_.begin(), serials_.end(), serial);
  if (it == serials_.end() || *it != serial) return -1;
  return int32_t(it - serials_.begin());
}

// Adds record i, the newest one, to the lookup tables.
void OdaArchive::IndexRecord(size_t i) {
  byName_[entries_[i].name].push_back(serials_[i]);
  bySize_[entries_[i].size].push_back(serials_[i]);
}

void OdaArchive::RebuildSizeIndex() {
  bySize_.clear();
  for (size_t i = 0; i < entries_.size(); ++i) bySize_[entries_[i].size].push_back(serials_[i]);
}

int32_t OdaArchive::FindRecord(const char* name) const {
  auto it = byName_.find(name);
  if (it == byName_.end() || it->second.empty()) return -1;
  return IndexOfSerial(it->second.front());
}

void OdaArchive::AddRecord(const char* name, DataElement* element) {
  // The name field holds 127 characters and its end; a longer name could never
  // be found again under the name the index uses.
  if (std::strlen(name) > size_t(kMaxOdaRecordName))
    FatalError("Record name '%s' is longer than %d characters.", name, kMaxOdaRecordName);
  OdaIndexEntry entry;
  std::memcpy(entry.tag, element->tag(), 4);
  CopyText(entry.name, sizeof entry.name, name);
  entry.size = uint32_t(element->size());
  entry.offset = kOdaNotWritten;
  entries_.push_back(entry);
  elements_.emplace_back(element);
  serials_.push_back(nextSerial_++);
  IndexRecord(entries_.size() - 1);
  SetHeaderCount(header, entries_.size());
}

bool OdaArchive::RemoveRecord(const char* name) {
  int32_t i = FindRecord(name);
  if (i < 0) return false;
  uint64_t serial = serials_[size_t(i)];

  auto named = byName_.find(name);
  named->second.erase(named->second.begin());
  if (named->second.empty()) byName_.erase(named);
  auto sized = bySize_.find(entries_[size_t(i)].size);
  if (sized != bySize_.end()) {
    auto& list = sized->second;
    auto at = std::lower_bound(list.begin(), list.end(), serial);
    if (at != list.end() && *at == serial) list.erase(at);
    if (list.empty()) bySize_.erase(sized);
  }

  entries_.erase(entries_.begin() + i);
  elements_.erase(elements_.begin() + i);
  serials_.erase(serials_.begin() + i);
  SetHeaderCount(header, entries_.size());
  return true;
}

bool OdaArchive::ConvertRecord(const char* name, const char* model) {
  int32_t i = FindRecord(name);
  if (i < 0) return false;
  elements_[size_t(i)]->convert(model);
  return true;
}

MwcEntry* OdaArchive::FindEqualRecord(const DataElement* candidate) const {
  auto it = bySize_.find(uint32_t(candidate->size()));
  if (it == bySize_.end()) return nullptr;
  for (uint64_t serial : it->second) {
    int32_t i = IndexOfSerial(serial);
    if (i >= 0 && elements_[size_t(i)]->equals(candidate)) return elements_[size_t(i)]->source;
  }
  return nullptr;
}

int32_t OdaArchive::ReadArchive(const char* name, const uint8_t* image, int32_t size) {
  ResetArchive();
  ByteReader r(image, size > 0 ? size_t(size) : 0, name);
  if (!r.Has(4) || std::memcmp(image, kOdaMagic, 4) != 0)
    FatalError("File '%s' is not ODA format.", name);
  r.Bytes(header, sizeof header, "ODA header");
  if (GetU32LE(header + 4) != kOdaVersion) FatalError("File '%s' has incorrect ODA version.", name);

  int32_t count = int32_t(GetU32LE(header + 8));
  int32_t entrySize = int32_t(GetU32LE(header + 12));
  r.Seek(8, "record count");
  if (count < 0) r.FailWith("record count", "is negative");
  if (count > 0) {
    r.Seek(12, "index entry size");
    if (entrySize < kKeptEntrySize) r.FailWith("index entry size", "is smaller than 140 bytes");
    r.Seek(kOdaHeaderSize, "index table");
    if (uint64_t(count) * uint64_t(entrySize) > r.Remaining()) r.Fail("index table");
  }

  entries_.reserve(size_t(count));
  for (int32_t i = 0; i < count; ++i) {
    size_t at = size_t(kOdaHeaderSize) + size_t(i) * size_t(entrySize);
    r.Seek(at, "index entry");
    OdaIndexEntry entry;
    r.Bytes(entry.tag, 4, "record tag");
    r.Bytes(entry.name, kOdaNameSize, "record name");
    // A name that fills the whole field is cut to keep it a text.
    entry.name[kOdaNameSize - 1] = '\0';
    entry.offset = r.U32LE("record offset");
    entry.size = r.U32LE("record size");
    if (uint64_t(entry.offset) + entry.size > r.Size()) {
      r.Seek(at + 4 + kOdaNameSize, "record offset");
      r.FailWith(FormatText("record '%s'", entry.name), "lies outside the file");
    }
    entries_.push_back(entry);
  }

  for (size_t i = 0; i < entries_.size(); ++i) {
    auto raw = std::make_unique<RawElement>();
    // Sizes are bounded by the image, itself held in a 32-bit count.
    raw->SetData(entries_[i].tag, image + entries_[i].offset, int32_t(entries_[i].size));
    elements_.push_back(std::move(raw));
    serials_.push_back(nextSerial_++);
    IndexRecord(i);
  }
  return count;
}

namespace {

// Header and index table as written, with offsets counted from the records' sizes now.
void LayOutArchive(uint8_t* header, std::vector<OdaIndexEntry>& entries,
                   const std::vector<std::unique_ptr<DataElement>>& elements,
                   const char* path, std::vector<uint8_t>& head, std::vector<uint8_t>& table) {
  std::memcpy(header, kOdaMagic, 4);
  for (int i = 0; i < 4; ++i) header[4 + i] = uint8_t(kOdaVersion >> (8 * i));
  SetHeaderCount(header, entries.size());
  for (int i = 0; i < 4; ++i) header[12 + i] = uint8_t(uint32_t(kOdaEntrySize) >> (8 * i));
  head.assign(header, header + kOdaHeaderSize);

  uint64_t offset = uint64_t(entries.size()) * kOdaEntrySize + kOdaHeaderSize;
  table.clear();
  table.reserve(entries.size() * kOdaEntrySize);
  for (size_t i = 0; i < entries.size(); ++i) {
    int32_t size = elements[i]->size();
    if (size < 0 || offset + uint64_t(size) > UINT32_MAX)
      FatalError("Archive '%s' is too large to be written.", path);
    entries[i].offset = uint32_t(offset);
    entries[i].size = uint32_t(size);
    offset += uint64_t(size);
    PutBytes(table, entries[i].tag, 4);             // tag
    PutBytes(table, entries[i].name, kOdaNameSize);  // name, zero-filled
    PutU32LE(table, entries[i].offset);             // offset from the file's start
    PutU32LE(table, entries[i].size);               // size in bytes
    PutU32LE(table, 0);                             // reserved
  }
}

// A record whose element writes another byte count than it declared would shift
// every later record away from its index entry.
void CheckRecordSize(size_t written, uint32_t size, const char* name) {
  if (written != size)
    FatalError("Record '%s' produced %zu bytes instead of %u.", name, written, size);
}

}  // namespace

std::vector<uint8_t> OdaArchive::BuildImage() {
  std::vector<uint8_t> image;
  std::vector<uint8_t> table;
  LayOutArchive(header, entries_, elements_, name.c_str(), image, table);
  RebuildSizeIndex();
  PutBytes(image, table.data(), table.size());
  for (size_t i = 0; i < entries_.size(); ++i) {
    size_t before = image.size();
    elements_[i]->write(image);
    CheckRecordSize(image.size() - before, entries_[i].size, entries_[i].name);
  }
  return image;
}

void OdaArchive::WriteArchive(const char* path) {
  std::unique_ptr<OutputFile> file = CreateOutputFile(path, "wb");
  std::vector<uint8_t> head;
  std::vector<uint8_t> table;
  LayOutArchive(header, entries_, elements_, path, head, table);
  RebuildSizeIndex();

  size_t written = file->TryWrite(head.data(), head.size());
  if (written < head.size())
    ExitWithMessage("ERROR %d writing ODA header to file '%s'.  Halted.\n\n", int(written), path);
  written = file->TryWrite(table.data(), table.size());
  if (written < table.size())
    ExitWithMessage("ERROR %d writing ODA index table to file '%s'.  Halted.\n\n", int(written),
                    path);
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < entries_.size(); ++i) {
    bytes.clear();
    elements_[i]->write(bytes);
    CheckRecordSize(bytes.size(), entries_[i].size, entries_[i].name);
    if (file->TryWrite(bytes.data(), bytes.size()) < bytes.size())
      ExitWithMessage("ERROR %d writing ODA record %d to file '%s'.  Halted.\n\n", 1, int(i),
                      path);
  }
  file->Close();
}

OdaArchive* OdaArchiveCache::LoadReferenceArchive(const char* path) {
  for (int32_t i = 0; i < used; ++i) {
    if (SamePath(archives[i].name.c_str(), path)) return &archives[i];
  }
  if (used >= kSlots) {
    ShowMessage("ODA cache overflow.\n");
    return nullptr;
  }
  FileBlock member;
  if (RefPackage.ReadMember(0, path, member) < 0) ExitFailure();
  OdaArchive& archive = archives[used];
  archive.name = path;
  archive.ReadArchive(path, member.data, member.size);
  ++used;
  return &archive;
}

int32_t OdaArchiveCache::ReadReferenceRecord(const char* archivePath, const char* recordName,
                                             const uint8_t** data, int32_t* size) {
  OdaArchive* archive = LoadReferenceArchive(archivePath);
  if (archive == nullptr) return -1;
  int32_t i = archive->FindRecord(recordName);
  if (i < 0) return -1;
  DataElement* element = archive->Element(i);
  if (element->kind() == kKindRaw) {
    const RawElement* raw = static_cast<const RawElement*>(element);
    *data = raw->data;
    *size = raw->byteCount;
  } else {
    *size = 0;
  }
  return i;
}

void OdaArchiveCache::Reset() {
  for (OdaArchive& archive : archives) {
    archive.ResetArchive();
    archive.name.clear();
  }
  used = 0;
}

void ResetArchives() {
  MotionArchive.ResetArchive();
  LedArchive.ResetArchive();
  AudioArchive.ResetArchive();
  OdaCache.Reset();
}
