// ODA archives: reading and writing the "ODAR" layout, record lookup by name and
// by content, and the cache of reference archives taken from KORBAS.
#include "archive/oda_archive.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// Inlined: the hash is a header of the distribution's package, in both builds.
#define XXH_INLINE_ALL
#include <xxhash.h>

#include "led/led_data.h"
#include "motion/motion_data.h"
#include "refpkg/ref_package.h"
#include "sound/sound_data.h"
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

// Content fingerprints run over every byte of every record a build links, so they
// take the distribution's fast hash rather than a byte-at-a-time one.
class Hasher {
 public:
  Hasher() { XXH3_64bits_reset(&state_); }
  Hasher& Bytes(const void* data, size_t size) {
    if (size > 0) XXH3_64bits_update(&state_, data, size);
    return *this;
  }
  Hasher& Word(uint32_t word) { return Bytes(&word, sizeof word); }
  // With its length, so that two texts in a row cannot be cut differently.
  Hasher& Text(const std::string& text) { return Word(uint32_t(text.size())).Bytes(text.data(), text.size()); }
  uint64_t Digest() const { return XXH3_64bits_digest(&state_); }

 private:
  XXH3_state_t state_;
};

// A fingerprint of exactly what MotionData::equals compares, so equal motions
// always share it.
uint64_t MotionFingerprint(const MotionData& motion) {
  Hasher hash;
  hash.Word(uint32_t(motion.jointCount)).Word(uint32_t(motion.keyframeCount));
  hash.Text(motion.motionName).Text(motion.makerName).Text(motion.designCode);
  int32_t joints = std::clamp<int32_t>(motion.jointCount, 0, kMaxJoints);
  for (int32_t p = 0; p < joints; ++p) hash.Text(motion.jointNames[size_t(p)]);
  int32_t frames = std::min<int32_t>(motion.keyframeCount, int32_t(motion.keyframes.size()));
  for (int32_t k = 0; k < frames; ++k)
    hash.Bytes(motion.keyframes[size_t(k)].ints, sizeof(int32_t) * size_t(kRecordHeaderInts + joints));
  return hash.Digest();
}

// Likewise for LedData::equals: the header up to the track length, the header
// events and the event bytes.
uint64_t LedFingerprint(const LedData& led) {
  Hasher hash;
  hash.Word(uint32_t(led.headerEventCount)).Word(uint32_t(led.eventLength));
  hash.Bytes(led.fileHeader.data(), size_t(kLedTrackLengthOffset));
  int32_t events = std::clamp<int32_t>(led.headerEventCount, 0, kMaxHeaderEvents);
  for (int32_t i = 0; i < events; ++i) {
    const std::vector<uint8_t>& block = led.headerEvents[size_t(i)];
    hash.Word(uint32_t(block.size())).Bytes(block.data(), block.size());
  }
  size_t used = std::min(size_t(std::max(led.eventLength, 0)), led.eventBuffer.size());
  return hash.Bytes(led.eventBuffer.data(), used).Digest();
}

// A sound is equal to another with the same bytes.
uint64_t SoundFingerprint(const SoundData& sound) {
  const uint8_t* data = sound.Data();
  int32_t size = data == nullptr ? 0 : sound.size();
  return XXH3_64bits(data, size_t(std::max(size, 0)));
}

// Elements whose equality rule is not mirrored here all get 0 and are told apart
// by `equals` alone.
uint64_t Fingerprint(const DataElement* element) {
  if (element == nullptr || element->kind() == kKindRaw) return 0;
  if (const auto* motion = dynamic_cast<const MotionData*>(element)) return MotionFingerprint(*motion);
  if (const auto* led = dynamic_cast<const LedData*>(element)) return LedFingerprint(*led);
  if (const auto* sound = dynamic_cast<const SoundData*>(element)) return SoundFingerprint(*sound);
  return 0;
}

}  // namespace

uint64_t OdaArchive::ContentKey(uint32_t size, uint64_t fingerprint) {
  return XXH3_64bits_withSeed(&size, sizeof size, fingerprint);
}

uint64_t OdaArchive::EqualityKey(const DataElement* element) {
  return ContentKey(uint32_t(element->size()), Fingerprint(element));
}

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
  records_.clear();
  tree_.assign(1, 0);
  liveCount_ = 0;
  byName_.clear();
  byContent_.clear();
}

void OdaArchive::TreeAdd(size_t position, int32_t delta) {
  for (; position < tree_.size(); position += position & (~position + 1)) tree_[position] += delta;
}

int32_t OdaArchive::TreePrefix(size_t position) const {
  int32_t sum = 0;
  for (; position > 0; position &= position - 1) sum += tree_[position];
  return sum;
}

size_t OdaArchive::SlotOf(int32_t index) const {
  if (size_t(liveCount_) == records_.size()) return size_t(index);
  // The largest position whose prefix holds at most `index` live records.
  size_t position = 0;
  size_t step = 1;
  while (step * 2 < tree_.size()) step *= 2;
  int32_t rest = index;
  for (; step > 0; step /= 2) {
    if (position + step < tree_.size() && tree_[position + step] <= rest) {
      position += step;
      rest -= tree_[position];
    }
  }
  return position;
}

int32_t OdaArchive::IndexOfSlot(size_t slot) const {
  if (size_t(liveCount_) == records_.size()) return int32_t(slot);
  return TreePrefix(slot + 1) - 1;
}

void OdaArchive::AppendRecord(const OdaIndexEntry& entry, std::unique_ptr<DataElement> element) {
  uint32_t slot = uint32_t(records_.size());
  uint64_t fingerprint = Fingerprint(element.get());
  records_.push_back(Record{entry, std::move(element), true, fingerprint});
  // The new tree node covers the slots (p - lowbit(p), p]; all before p are known.
  size_t position = records_.size();
  size_t low = position & (~position + 1);
  tree_.push_back(1 + TreePrefix(position - 1) - TreePrefix(position - low));
  ++liveCount_;
  byName_[entry.name].push_back(slot);
  byContent_[ContentKey(entry.size, fingerprint)].push_back(slot);
  SetHeaderCount(header, size_t(liveCount_));
}

void OdaArchive::Compact() {
  if (size_t(liveCount_) != records_.size()) {
    std::vector<Record> live;
    live.reserve(size_t(liveCount_));
    for (Record& record : records_) {
      if (record.live) live.push_back(std::move(record));
    }
    records_.swap(live);
  }
  tree_.assign(records_.size() + 1, 0);
  for (size_t position = 1; position < tree_.size(); ++position) {
    tree_[position] += 1;
    size_t parent = position + (position & (~position + 1));
    if (parent < tree_.size()) tree_[parent] += tree_[position];
  }
  byName_.clear();
  byContent_.clear();
  for (uint32_t slot = 0; slot < records_.size(); ++slot) {
    const Record& record = records_[slot];
    byName_[record.entry.name].push_back(slot);
    byContent_[ContentKey(record.entry.size, record.fingerprint)].push_back(slot);
  }
}

int32_t OdaArchive::FindRecord(const char* name) const {
  auto it = byName_.find(name);
  if (it == byName_.end() || it->second.empty()) return -1;
  return IndexOfSlot(it->second.front());
}

void OdaArchive::AddRecord(const char* name, DataElement* element) {
  std::unique_ptr<DataElement> owned(element);
  // The name field holds 127 characters and its end; a longer name could never
  // be found again under the name the index uses.
  if (std::strlen(name) > size_t(kMaxOdaRecordName))
    FatalError("Record name '%s' is longer than %d characters.", name, kMaxOdaRecordName);
  OdaIndexEntry entry;
  std::memcpy(entry.tag, element->tag(), 4);
  CopyText(entry.name, sizeof entry.name, name);
  entry.size = uint32_t(element->size());
  entry.offset = kOdaNotWritten;
  AppendRecord(entry, std::move(owned));
}

bool OdaArchive::RemoveRecord(const char* name) {
  auto named = byName_.find(name);
  if (named == byName_.end() || named->second.empty()) return false;
  uint32_t slot = named->second.front();
  named->second.erase(named->second.begin());
  if (named->second.empty()) byName_.erase(named);

  Record& record = records_[slot];
  record.live = false;
  record.element.reset();
  TreeAdd(size_t(slot) + 1, -1);
  --liveCount_;
  SetHeaderCount(header, size_t(liveCount_));
  // Packing costs one pass over the slots, paid for by as many removals.
  size_t dead = records_.size() - size_t(liveCount_);
  if (dead > 1024 && dead > size_t(liveCount_)) Compact();
  return true;
}

bool OdaArchive::ConvertRecord(const char* name, const char* model, bool* converted) {
  auto named = byName_.find(name);
  if (named == byName_.end() || named->second.empty()) return false;
  uint32_t slot = named->second.front();
  Record& record = records_[slot];
  bool result = record.element->convert(model);
  if (converted != nullptr) *converted = result;
  // The content changed, so the record moves to the bucket of its new fingerprint.
  uint64_t fingerprint = Fingerprint(record.element.get());
  if (fingerprint != record.fingerprint) {
    std::vector<uint32_t>& old = byContent_[ContentKey(record.entry.size, record.fingerprint)];
    auto at = std::lower_bound(old.begin(), old.end(), slot);
    if (at != old.end() && *at == slot) old.erase(at);
    record.fingerprint = fingerprint;
    std::vector<uint32_t>& now = byContent_[ContentKey(record.entry.size, fingerprint)];
    now.insert(std::lower_bound(now.begin(), now.end(), slot), slot);
  }
  return true;
}

MwcEntry* OdaArchive::FindEqualRecord(const DataElement* candidate) const {
  uint32_t size = uint32_t(candidate->size());
  auto it = byContent_.find(EqualityKey(candidate));
  if (it == byContent_.end()) return nullptr;
  for (uint32_t slot : it->second) {
    const Record& record = records_[slot];
    if (record.live && record.entry.size == size && record.element->equals(candidate))
      return record.element->source;
  }
  return nullptr;
}

std::vector<OdaIndexEntry> ReadOdaTable(const char* name, const uint8_t* image, size_t size, uint64_t fileSize,
                                        uint8_t header[kOdaHeaderSize]) {
  ByteReader r(image, size, name);
  if (!r.Has(4) || std::memcmp(image, kOdaMagic, 4) != 0)
    FatalError("File '%s' is not ODA format.", name);
  r.Bytes(header, kOdaHeaderSize, "ODA header");
  if (GetU32LE(header + 4) != kOdaVersion) FatalError("File '%s' has incorrect ODA version.", name);

  int32_t count = int32_t(GetU32LE(header + 8));
  int32_t entrySize = int32_t(GetU32LE(header + 12));
  if (count < 0) r.FailAt(8, "record count", "is negative");
  if (count > 0) {
    if (entrySize < kKeptEntrySize) r.FailAt(12, "index entry size", "is smaller than 140 bytes");
    if (uint64_t(count) * uint64_t(entrySize) > std::max<uint64_t>(fileSize, kOdaHeaderSize) - kOdaHeaderSize)
      r.FailAt(kOdaHeaderSize, "index table");
  }

  std::vector<OdaIndexEntry> entries;
  entries.reserve(size_t(count));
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
    if (uint64_t(entry.offset) + entry.size > fileSize)
      r.FailAt(at + 4 + kOdaNameSize, FormatText("record '%s'", entry.name), "lies outside the file");
    entries.push_back(entry);
  }
  return entries;
}

uint64_t OdaTableBytes(const uint8_t* header) {
  return kOdaHeaderSize + uint64_t(GetU32LE(header + 8)) * GetU32LE(header + 12);
}

int32_t OdaArchive::ReadArchive(const char* name, const uint8_t* image, int32_t size) {
  ResetArchive();
  const size_t length = size > 0 ? size_t(size) : 0;
  const std::vector<OdaIndexEntry> entries = ReadOdaTable(name, image, length, length, header);
  const int32_t count = int32_t(entries.size());

  records_.reserve(entries.size());
  for (const OdaIndexEntry& entry : entries) {
    auto raw = std::make_unique<RawElement>();
    // Sizes are bounded by the image, itself held in a 32-bit count.
    raw->SetData(entry.tag, image + entry.offset, int32_t(entry.size));
    records_.push_back(Record{entry, std::move(raw), true, 0});
  }
  liveCount_ = int32_t(records_.size());
  Compact();
  return count;
}

namespace {

// A record whose element writes another byte count than it declared would shift
// every later record away from its index entry.
void CheckRecordSize(size_t written, uint32_t size, const char* name) {
  if (written != size)
    FatalError("Record '%s' produced %zu bytes instead of %u.", name, written, size);
}

}  // namespace

// Header and index table as written, with offsets counted from the records' sizes now.
void OdaArchive::WriteLayout(const char* path, std::vector<uint8_t>& head,
                             std::vector<uint8_t>& table) {
  std::memcpy(header, kOdaMagic, 4);
  for (int i = 0; i < 4; ++i) header[4 + i] = uint8_t(kOdaVersion >> (8 * i));
  SetHeaderCount(header, size_t(liveCount_));
  for (int i = 0; i < 4; ++i) header[12 + i] = uint8_t(uint32_t(kOdaEntrySize) >> (8 * i));
  head.assign(header, header + kOdaHeaderSize);

  uint64_t offset = uint64_t(liveCount_) * kOdaEntrySize + kOdaHeaderSize;
  table.clear();
  table.reserve(size_t(liveCount_) * kOdaEntrySize);
  for (Record& record : records_) {
    if (!record.live) continue;
    OdaIndexEntry& entry = record.entry;
    int32_t size = record.element->size();
    if (size < 0 || offset + uint64_t(size) > UINT32_MAX)
      FatalError("Archive '%s' is too large to be written.", path);
    entry.offset = uint32_t(offset);
    entry.size = uint32_t(size);
    // Taking the size may bring an element's stored form up to date.
    record.fingerprint = Fingerprint(record.element.get());
    offset += uint64_t(size);
    PutBytes(table, entry.tag, 4);              // tag
    PutBytes(table, entry.name, kOdaNameSize);  // name, zero-filled
    PutU32LE(table, entry.offset);              // offset from the file's start
    PutU32LE(table, entry.size);                // size in bytes
    PutU32LE(table, 0);                         // reserved
  }
  // The sizes may have changed, so the lookup tables are made again.
  Compact();
}

std::vector<uint8_t> OdaArchive::BuildImage() {
  std::vector<uint8_t> image;
  std::vector<uint8_t> table;
  WriteLayout(name.c_str(), image, table);
  PutBytes(image, table.data(), table.size());
  for (const Record& record : records_) {
    size_t before = image.size();
    record.element->write(image);
    CheckRecordSize(image.size() - before, record.entry.size, record.entry.name);
  }
  return image;
}

void OdaArchive::WriteArchive(const char* path) {
  std::unique_ptr<OutputFile> file = CreateOutputFile(path, "wb");
  std::vector<uint8_t> head;
  std::vector<uint8_t> table;
  WriteLayout(path, head, table);

  size_t written = file->TryWrite(head.data(), head.size());
  if (written < head.size()) FatalWriteError(int(written), "ODA header", path);
  written = file->TryWrite(table.data(), table.size());
  if (written < table.size()) FatalWriteError(int(written), "ODA index table", path);
  std::vector<uint8_t> bytes;
  for (size_t i = 0; i < records_.size(); ++i) {
    bytes.clear();
    records_[i].element->write(bytes);
    CheckRecordSize(bytes.size(), records_[i].entry.size, records_[i].entry.name);
    if (file->TryWrite(bytes.data(), bytes.size()) < bytes.size())
      FatalWriteError(1, FormatText("ODA record %d", int(i)), path);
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
  RefPackage.ReadRequiredMember(path, &member.data, &member.size);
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
