// The MWC index: binary and text readers and writers, queries by MWCID and record
// name, chunk and entry changes, and the cache of reference indexes.
#include "index/mwc_file.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "element/data_element.h"
#include "archive/oda_archive.h"
#include "refpkg/ref_package.h"
#include "support/byte_reader.h"
#include "support/bytes.h"
#include "support/file_io.h"
#include "support/messages.h"
#include "support/text.h"

// Keeps the index as an ordered list of chunks, with lookup tables from MWCID and from record name
// to chunks. The tables hold serial numbers instead of positions, and a binary search turns a
// serial into its present position. The readers fill the list first and leave the tables stale;
// the first query that needs them rebuilds them. After that, adding and removing keep list, tables
// and total count in step. Removal also reaches into the three output archives, since a record may
// be played by several chunks. Reference indexes live in a fixed set of slots and are handed out
// as pointers.
MwcCacheSlots MwcCache;
// May point into the cache or at an index allocated with new. ResetIndexes tells the two apart by
// address before it deletes.
MwcFile* ActionIndex = nullptr;

namespace {

// Cuts the name to the field and ends it with a zero. The stored length is counted again with
// strlen because the source may hold a zero byte: "ab", zero, "c" with length 4 is kept as "ab"
// with nameLength 2.
void CopyRecordName(MwcEntry& entry, const char* source, size_t length) {
  if (length > size_t(kMaxRecordNameLength)) length = kMaxRecordNameLength;
  memcpy(entry.name, source, length);
  entry.name[length] = '\0';
  entry.nameLength = uint8_t(strlen(entry.name));
}

// --- text form ---------------------------------------------------------------

bool IsLineBlank(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// The 99 is larger than any base used here, so one comparison against the base rejects both
// foreign characters and digits too large for it.
int DigitValue(uint8_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 99;
}

// Reads an unsigned number as C does (decimal, "0x" hexadecimal, leading-"0" octal,
// a sign allowed), confined to [pos, end). Numbers that do not fit 32 bits saturate.
// Without digits nothing is consumed and false is returned.
bool ReadLineNumber(const uint8_t* text, size_t& pos, size_t end, uint32_t& value) {
  // Works on a copy of the cursor, so that a failed read, even one past blanks and a sign, leaves
  // `pos` untouched.
  size_t p = pos;
  while (p < end && (text[p] == ' ' || text[p] == '\t')) ++p;
  bool negative = false;
  if (p < end && (text[p] == '-' || text[p] == '+')) negative = text[p++] == '-';
  if (p >= end || DigitValue(text[p]) > 9) return false;
  int base = 10;
  if (text[p] == '0') {
    // A lone "0" also takes this way and reads as 0. An "0x" without a hexadecimal digit behind it
    // stays octal too: the "0" is consumed and the cursor stops at the "x".
    base = 8;
    if (p + 1 < end && (text[p + 1] == 'x' || text[p + 1] == 'X')) {
      // The writer pads short hexadecimal values with blanks behind the "0x".
      size_t digits = p + 2;
      while (digits < end && text[digits] == ' ') ++digits;
      // With "0x  21" the scan passes both blanks, finds the 2 and reads 0x21 from there.
      if (digits < end && DigitValue(text[digits]) < 16) {
        base = 16;
        p = digits;
      }
    }
  }
  uint64_t magnitude = 0;
  for (; p < end && DigitValue(text[p]) < base; ++p) {
    magnitude = magnitude * uint64_t(base) + uint64_t(DigitValue(text[p]));
    // Holding the value just above the 32-bit range keeps the 64-bit product from overflowing
    // however many digits follow, and still marks the number as too large.
    if (magnitude > 0xFFFFFFFFu) magnitude = UINT64_C(0x100000000);
  }
  uint32_t result = magnitude > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(magnitude);
  // Negation wraps modulo 2^32, so "-1" gives 0xFFFFFFFF, which turns back into -1 when the caller
  // casts it to a signed type.
  value = negative ? uint32_t(0u - result) : result;
  pos = p;
  return true;
}

// Moves the cursor only if a comma is found behind the blanks. The comma is therefore optional,
// and fields parted by blanks alone read the same.
void SkipComma(const uint8_t* text, size_t& pos, size_t end) {
  size_t p = pos;
  while (p < end && (text[p] == ' ' || text[p] == '\t')) ++p;
  if (p < end && text[p] == ',') pos = p + 1;
}

}  // namespace

// --- the index ---------------------------------------------------------------

void MwcFile::Reset() {
  // Empty tables match an empty chunk list, so the lookups count as valid afterwards. `nextSerial`
  // is left running, which does no harm because serials need only rise within the list.
  name.clear();
  memset(magic, 0, sizeof magic);
  version = 0;
  totalEntryCount = 0;
  hasChunkArray = false;
  chunks.clear();
  chunks.shrink_to_fit();
  chunkSerials.clear();
  chunkById.clear();
  recordNames.clear();
  lookupsValid = true;
}

// Takes ownership of the chunk and puts it last. From an empty list the first growth reserves 256
// slots; a full list of 300 grows to 600.
void MwcFile::AppendChunk(std::unique_ptr<MwcChunk> chunk) {
  // At least 256 more slots, but never fewer than already held: a fixed step would
  // copy the whole array again every 256 actions.
  if (chunks.size() >= chunks.capacity())
    chunks.reserve(chunks.size() + std::max<size_t>(kIndexGrowth, chunks.size()));
  // While the lookups are stale nothing is noted, as BuildLookups will walk the whole list anyway.
  // While they are valid, `chunkSerials` must gain its element here so that it stays parallel to
  // `chunks`.
  if (lookupsValid) {
    uint64_t serial = nextSerial++;
    chunkSerials.push_back(serial);
    chunkById[chunk->MWCID].push_back(serial);
    for (const std::unique_ptr<MwcEntry>& entry : chunk->entries) NoteEntry(serial, *entry);
  }
  chunks.push_back(std::move(chunk));
}

// Counts one more entry naming the record, both in total and for its chunk. The entry's name must
// be final by now, because it is the key.
void MwcFile::NoteEntry(uint64_t serial, const MwcEntry& entry) const {
  NameUse& use = recordNames[entry.name];
  ++use.uses;
  // INT32_MIN sorts before any real count, so the search lands on the pair of this serial if there
  // is one. With (3,1) and (7,2) held, serial 7 becomes (7,3), and serial 5 is inserted between
  // them.
  auto at = std::lower_bound(use.chunks.begin(), use.chunks.end(), std::make_pair(serial, INT32_MIN));
  if (at != use.chunks.end() && at->first == serial)
    ++at->second;
  else
    use.chunks.insert(at, {serial, 1});
}

// Const so that queries can call it; the tables are mutable. Chunks get new serials in list order,
// which leaves each vector in the tables sorted without a sort, as the binary searches require.
void MwcFile::BuildLookups() const {
  chunkSerials.clear();
  chunkById.clear();
  recordNames.clear();
  for (const std::unique_ptr<MwcChunk>& chunk : chunks) {
    uint64_t serial = nextSerial++;
    chunkSerials.push_back(serial);
    chunkById[chunk->MWCID].push_back(serial);
    for (const std::unique_ptr<MwcEntry>& entry : chunk->entries) NoteEntry(serial, *entry);
  }
  lookupsValid = true;
}

// Expects a serial that is still listed; for another one the result is merely the place where it
// would go. With serials 4, 6 and 9, serial 9 is at position 2, and at 1 once 6 is removed.
int32_t MwcFile::PositionOfSerial(uint64_t serial) const {
  return int32_t(std::lower_bound(chunkSerials.begin(), chunkSerials.end(), serial) -
                 chunkSerials.begin());
}

int32_t MwcFile::ReadIndex(const char* fileName, const uint8_t* image, int32_t size) {
  // Reset clears the name as well, so it is saved around the call. The cache finds its slots by
  // that name.
  std::string keptName = name;
  Reset();
  name = keptName;
  hasChunkArray = true;

  ByteReader reader(image, size > 0 ? size_t(size) : 0, fileName);
  if (!reader.Has(kMwcHeaderSize) || memcmp(image, "MWCM", 4) != 0)
    FatalError("File '%s' is not MWC format.", fileName);
  reader.Bytes(magic, 4, "magic");
  version = reader.U32LE("version");
  if (version != kMwcVersion) FatalError("File '%s' has incorrect MWC version.", fileName);
  int32_t chunkCount = reader.S32LE("chunk count");
  // The stored total is taken as it stands and not compared with the entries read below.
  totalEntryCount = reader.S32LE("total entry count");
  if (chunkCount < 0) FatalError("File '%s' is not MWC format.", fileName);
  // Bounds the count by what the remaining bytes could hold before memory is reserved for it: 100
  // bytes left allow at most 8 chunk headers of 12 bytes. Dividing avoids the overflow a
  // multiplication could bring.
  if (size_t(chunkCount) > reader.Remaining() / kMwcChunkHeaderSize) reader.Fail("chunk count");
  chunks.reserve(size_t(chunkCount));

  for (int32_t c = 0; c < chunkCount; ++c) {
    auto chunk = std::make_unique<MwcChunk>();
    if (!reader.Has(kMwcChunkHeaderSize)) reader.Fail("chunk header");
    reader.Bytes(chunk->magic, 4, "chunk magic");
    if (memcmp(chunk->magic, "MCID", 4) != 0) FatalError("File '%s' is not MWC format.", fileName);
    chunk->MWCID = reader.S32LE("MWCID");
    int32_t entryCount = reader.S32LE("entry count");
    if (entryCount < 0) FatalError("File '%s' is not MWC format.", fileName);
    // The same bound for entries, using the 25 fixed bytes that even an entry with an empty name
    // takes up.
    if (size_t(entryCount) > reader.Remaining() / kMwcEntryHeaderSize) reader.Fail("entry count");
    chunk->entries.reserve(size_t(entryCount));
    for (int32_t e = 0; e < entryCount; ++e) {
      auto entry = std::make_unique<MwcEntry>();
      if (!reader.Has(kMwcEntryHeaderSize)) reader.Fail("entry");
      reader.Bytes(entry->magic, 4, "entry magic");
      if (memcmp(entry->magic, "CMAC", 4) != 0) FatalError("File '%s' is not MWC format.", fileName);
      entry->chunkType = reader.U32LE("chunk type");
      entry->repeatCount = reader.S32LE("repeat count");
      entry->start = reader.S32LE("start");
      entry->extra = reader.U32LE("extra");
      entry->extraA = int16_t(reader.U16LE("extraA"));
      entry->extraB = int16_t(reader.U16LE("extraB"));
      uint8_t nameLength = reader.U8("name length");
      // Consumes the full stored length even if CopyRecordName then cuts the name, so the next
      // entry is read from the right place.
      const uint8_t* nameBytes = reader.Take(nameLength, "record name");
      CopyRecordName(*entry, reinterpret_cast<const char*>(nameBytes), nameLength);
      chunk->entries.push_back(std::move(entry));
    }
    chunks.push_back(std::move(chunk));
  }
  InvalidateLookups();
  return ChunkCount();
}

// Goes through the text line by line. Each line gives an id, up to six numbers and a record name;
// neighbouring lines with the same id form one chunk.
int32_t MwcFile::ReadIndexText(const uint8_t* image, int32_t size) {
  std::string keptName = name;
  Reset();
  name = keptName;
  memcpy(magic, "MWCM", 4);
  version = kMwcVersion;
  hasChunkArray = true;
  // Entries go straight into their chunks; the lookups are built on first use.
  InvalidateLookups();

  const size_t length = size > 0 ? size_t(size) : 0;
  int32_t lastId = -1;
  MwcChunk* current = nullptr;
  int32_t lineNumber = 0;
  for (size_t pos = 0; pos < length;) {
    // Lines end with CR LF, LF or a lone CR.
    size_t end = pos;
    while (end < length && image[end] != '\n' && image[end] != '\r') ++end;
    size_t next = end + 1;
    if (end + 1 < length && image[end] == '\r' && image[end + 1] == '\n') ++next;
    // Blank and skipped lines are counted too, so the number in a message is the line's number in
    // the file.
    ++lineNumber;
    if (memchr(image + pos, '\0', end - pos) != nullptr)
      FatalError("File '%s' is not MWC format.", name.c_str());
    size_t p = pos;
    pos = next;
    while (p < end && IsLineBlank(image[p])) ++p;
    if (p == end) continue;

    uint32_t idValue = 0;
    if (!ReadLineNumber(image, p, end, idValue))
      FatalError("Line %d of '%s' is not a valid MWC entry.", lineNumber, name.c_str());
    // The cast makes ids above 2147483647 negative, and such lines are passed over by the check
    // below.
    int32_t id = int32_t(idValue);
    // Lines with a negative id stand for nothing.
    if (id < 0) continue;
    SkipComma(image, p, end);

    auto entry = std::make_unique<MwcEntry>();
    uint32_t values[6] = {0, 0, 0, 0, 0, 0};
    // Missing numbers stay 0. In "5, walk" none of the six reads finds a digit, the cursor stays
    // at the "w", and "walk" is left to be the name.
    for (uint32_t& value : values) {
      while (p < end && (image[p] == ' ' || image[p] == '\t')) ++p;
      if (p >= end) break;
      // A field without digits reads as 0 and leaves the cursor where it is.
      ReadLineNumber(image, p, end, value);
      SkipComma(image, p, end);
    }
    entry->chunkType = values[0];
    entry->repeatCount = int32_t(values[1]);
    entry->start = int32_t(values[2]);
    entry->extra = values[3];
    entry->extraA = int16_t(values[4]);
    entry->extraB = int16_t(values[5]);
    while (p < end && IsLineBlank(image[p])) ++p;
    size_t nameStart = p;
    while (p < end && !IsLineBlank(image[p])) ++p;
    // The name ends at the first blank, and whatever follows it on the line is ignored. A line
    // without a name ends the run.
    if (p == nameStart)
      FatalError("Line %d of '%s' is not a valid MWC entry.", lineNumber, name.c_str());
    CopyRecordName(*entry, reinterpret_cast<const char*>(image + nameStart), p - nameStart);

    // Only the previous id is compared, so ids 5, 5, 7, 5 make three chunks, two of them with id
    // 5. Skipped negative lines do not change `lastId` and do not split a chunk.
    if (current == nullptr || id != lastId) {
      lastId = id;
      auto chunk = std::make_unique<MwcChunk>();
      chunk->MWCID = id;
      chunk->entries.reserve(kTextChunkReserve);
      // This pointer stays good while the list grows, since growth moves the owning pointers and
      // not the chunks themselves.
      current = chunk.get();
      AppendChunk(std::move(chunk));
    }
    current->entries.push_back(std::move(entry));
    ++totalEntryCount;
  }
  InvalidateLookups();
  return ChunkCount();
}

// Writes the fixed magic and version rather than the fields read. An index that was never read or
// given a chunk yields no bytes, not even a header.
std::vector<uint8_t> MwcFile::BuildImage() const {
  std::vector<uint8_t> out;
  if (!hasChunkArray) return out;
  PutBytes(out, "MWCM", 4);
  PutU32LE(out, kMwcVersion);
  PutU32LE(out, uint32_t(ChunkCount()));    // chunk count
  PutU32LE(out, uint32_t(totalEntryCount));  // total entry count, as kept
  for (const std::unique_ptr<MwcChunk>& chunk : chunks) {
    PutBytes(out, "MCID", 4);
    PutU32LE(out, uint32_t(chunk->MWCID));
    PutU32LE(out, uint32_t(chunk->entryCount()));
    for (const std::unique_ptr<MwcEntry>& entry : chunk->entries) {
      // The length is taken from the name itself, so a name changed since it was stored is still
      // written with a matching length byte.
      size_t nameLength = strlen(entry->name);
      entry->nameLength = uint8_t(nameLength);
      PutBytes(out, "CMAC", 4);
      PutU32LE(out, entry->chunkType);
      PutU32LE(out, uint32_t(entry->repeatCount));
      PutU32LE(out, uint32_t(entry->start));
      PutU32LE(out, entry->extra);
      PutU16LE(out, uint16_t(entry->extraA));
      PutU16LE(out, uint16_t(entry->extraB));
      PutU8(out, entry->nameLength);
      PutBytes(out, entry->name, nameLength);  // no terminator in the file
    }
  }
  return out;
}

// Field order and number forms match what ReadIndexText parses. `start` is printed as unsigned
// hexadecimal: -1 becomes 0xffffffff and is cast back to -1 on reading.
std::string FormatIndexLine(const MwcChunk& chunk, const MwcEntry& entry) {
  // The fields before the name need at most 78 characters with their separators, so the extra 128
  // leave room for them and the terminator.
  char line[kMaxRecordNameLength + 128];
  snprintf(line, sizeof line, "%5d, 0x%4x, %d, 0x%08x, 0x%08x, %d, %d, %s", chunk.MWCID,
           entry.chunkType, entry.repeatCount, uint32_t(entry.start), entry.extra, entry.extraA,
           entry.extraB, entry.name);
  return line;
}

// A chunk without entries produces no line, so unlike the binary form the text does not preserve
// it.
std::string MwcFile::BuildText() const {
  std::string text;
  for (const std::unique_ptr<MwcChunk>& chunk : chunks) {
    for (const std::unique_ptr<MwcEntry>& entry : chunk->entries) {
      text += FormatIndexLine(*chunk, *entry);
      text += '\n';
    }
  }
  return text;
}

void MwcFile::WriteIndex(const char* path) const {
  std::unique_ptr<OutputFile> out = CreateOutputFile(path, "wb");
  out->Write(BuildImage());
  out->Close();
}

void MwcFile::WriteIndexText(const char* path) const {
  // Text mode lets the C library write the platform's line ends, CR LF on Windows, and
  // ReadIndexText accepts those.
  std::unique_ptr<OutputFile> out = CreateOutputFile(path, "w");
  std::string text = BuildText();
  out->Write(text.data(), text.size());
  out->Close();
}

// Several chunks may share an MWCID. Their serials are kept in rising order, so the front one
// belongs to the earliest chunk. Returns -1 if there is none.
int32_t MwcFile::FindChunkIndex(int32_t mwcid) const {
  if (!lookupsValid) BuildLookups();
  auto found = chunkById.find(mwcid);
  if (found == chunkById.end() || found->second.empty()) return -1;
  return PositionOfSerial(found->second.front());
}

// Negative ids give null without a search. The chunk stays owned by the index, and the pointer is
// good until that chunk is removed or the index is reset.
MwcChunk* MwcFile::GetChunk(int32_t mwcid) const {
  if (mwcid < 0) return nullptr;
  int32_t position = FindChunkIndex(mwcid);
  return position < 0 ? nullptr : chunks[size_t(position)].get();
}

// If several actions play the record, the id of the earliest chunk in the list is returned; -1
// means that no entry names it.
int32_t MwcFile::FindIdByRecordName(const char* recordName) const {
  if (!lookupsValid) BuildLookups();
  auto found = recordNames.find(recordName);
  if (found == recordNames.end() || found->second.chunks.empty()) return -1;
  return chunks[size_t(PositionOfSerial(found->second.chunks.front().first))]->MWCID;
}

namespace {

// Filters by kind first, so a name counts as taken only through an earlier entry of the same kind.
// The results point into the chunk and do not own the entries.
std::vector<MwcEntry*> EntriesOfKind(const MwcChunk* chunk, uint32_t kind, bool distinctNames) {
  std::vector<MwcEntry*> result;
  if (chunk == nullptr) return result;
  std::unordered_set<std::string> taken;
  for (const std::unique_ptr<MwcEntry>& entry : chunk->entries) {
    if (ChunkKind(entry->chunkType) != kind) continue;
    if (distinctNames && !taken.insert(entry->name).second) continue;
    result.push_back(entry.get());
  }
  return result;
}

}  // namespace

std::vector<MwcEntry*> MwcFile::MotionEntries(int32_t mwcid) const {
  return EntriesOfKind(GetChunk(mwcid), kChunkKindMotion, true);
}

std::vector<MwcEntry*> MwcFile::SoundEntries(int32_t mwcid) const {
  return EntriesOfKind(GetChunk(mwcid), kChunkKindSound, false);
}

std::vector<MwcEntry*> MwcFile::LedEntries(int32_t mwcid) const {
  return EntriesOfKind(GetChunk(mwcid), kChunkKindLed, false);
}

int32_t MwcFile::AddChunk(int32_t mwcid, int32_t reserve) {
  // From here on BuildImage writes a header even if the chunk never receives an entry.
  hasChunkArray = true;
  auto chunk = std::make_unique<MwcChunk>();
  chunk->MWCID = mwcid;
  if (reserve > 0) chunk->entries.reserve(size_t(reserve));
  AppendChunk(std::move(chunk));
  return ChunkCount() - 1;
}

// For type, repeat count and start, a value set on the element wins, then the one of its source
// entry, then the default. An element with repeat count 3 and no start, whose source has 1 and 50,
// gives 3 and 50.
MwcEntry* MwcFile::AddEntry(const DataElement* element, int32_t position,
                            uint32_t defaultChunkType, const char* recordName) {
  if (position < 0 || position >= ChunkCount()) return nullptr;
  MwcChunk* chunk = chunks[size_t(position)].get();
  chunk->entries.push_back(std::make_unique<MwcEntry>());
  MwcEntry* entry = chunk->entries.back().get();

  bool typeSet = element != nullptr && element->chunkType != kNotSet;
  bool repeatSet = element != nullptr && element->repeatCount != kNotSet;
  bool startSet = element != nullptr && element->start != kNotSet;
  entry->chunkType = typeSet ? uint32_t(element->chunkType) : defaultChunkType;
  entry->repeatCount = repeatSet ? element->repeatCount : 1;
  entry->start = startSet ? element->start : 0;
  if (entry->chunkType == uint32_t(kNotSet))
    ShowMessage("WARNING!  Chunk type not defined for '%s'\n", recordName);
  entry->extra = 0;
  entry->extraA = 1;
  entry->extraB = 0;
  CopyRecordName(*entry, recordName, strlen(recordName));

  // An imported element keeps the values of the entry it came from where it set none.
  const MwcEntry* source = element != nullptr ? element->source : nullptr;
  if (source != nullptr) {
    if (!typeSet) entry->chunkType = source->chunkType;
    if (!repeatSet) entry->repeatCount = source->repeatCount;
    if (!startSet) entry->start = source->start;
    // These three have no counterpart read from the element, so a source entry always replaces the
    // defaults set above.
    entry->extra = source->extra;
    entry->extraA = source->extraA;
    entry->extraB = source->extraB;
  }
  ++totalEntryCount;
  // The chunk is already in the lookups, so its new entry must be noted here. With stale lookups
  // `chunkSerials` cannot be relied on, and the later rebuild picks the entry up.
  if (lookupsValid) NoteEntry(chunkSerials[size_t(position)], *entry);
  return entry;
}

// Works in three steps whose order matters: settle the archive records while the use counts still
// include this chunk, then take its uses out of the name table, then free the chunk. If several
// chunks share the id, the first one goes.
bool MwcFile::RemoveChunk(int32_t mwcid) {
  int32_t position = FindChunkIndex(mwcid);
  if (position < 0) return false;
  MwcChunk* chunk = chunks[size_t(position)].get();
  uint64_t serial = chunkSerials[size_t(position)];

  // Entries of this chunk naming a record, by record name.
  auto ownUses = [&](const NameUse& use) {
    auto at = std::lower_bound(use.chunks.begin(), use.chunks.end(), std::make_pair(serial, INT32_MIN));
    return at != use.chunks.end() && at->first == serial ? at->second : 0;
  };
  auto ownsEntry = [chunk](const MwcEntry* entry) {
    for (const std::unique_ptr<MwcEntry>& own : chunk->entries) {
      if (own.get() == entry) return true;
    }
    return false;
  };
  OdaArchive* archives[] = {&MotionArchive, &AudioArchive, &LedArchive};
  std::unordered_set<std::string> keptDone;
  for (const std::unique_ptr<MwcEntry>& entry : chunk->entries) {
    const NameUse& use = recordNames[entry->name];
    // True when no other chunk names the record. With 2 uses in all and 2 of them here it is
    // removed; with 3 in all and 2 here it stays.
    if (use.uses <= ownUses(use)) {
      for (OdaArchive* archive : archives) archive->RemoveRecord(entry->name);
      continue;
    }
    // Another action still plays the record: it stays, and an archived element that
    // points at an entry about to go points at the other action's entry instead.
    if (!keptDone.insert(entry->name).second) continue;
    // The first entry with this name in the earliest other chunk. The first holder that is not
    // this chunk settles the search, hence the break that ends the outer loop.
    MwcEntry* survivor = nullptr;
    for (const auto& holder : use.chunks) {
      if (holder.first == serial) continue;
      for (const std::unique_ptr<MwcEntry>& other : chunks[size_t(PositionOfSerial(holder.first))]->entries) {
        if (strcmp(other->name, entry->name) == 0) {
          survivor = other.get();
          break;
        }
      }
      break;
    }
    for (OdaArchive* archive : archives) {
      int32_t record = archive->FindRecord(entry->name);
      if (record < 0) continue;
      DataElement* element = archive->Element(record);
      // `source` is a bare pointer into a chunk. It has to be redirected before the chunk is
      // freed, or it would dangle; one that points at another chunk's entry is left alone.
      if (element != nullptr && element->source != nullptr && ownsEntry(element->source))
        element->source = survivor;
    }
  }

  for (const std::unique_ptr<MwcEntry>& entry : chunk->entries) {
    auto found = recordNames.find(entry->name);
    if (found == recordNames.end()) continue;
    NameUse& use = found->second;
    auto at = std::lower_bound(use.chunks.begin(), use.chunks.end(), std::make_pair(serial, INT32_MIN));
    // A chunk's uses of a name are subtracted in one go, so a second entry with the same name
    // finds nothing left and is passed over here or by the check above.
    if (at == use.chunks.end() || at->first != serial) continue;
    use.uses -= at->second;
    use.chunks.erase(at);
    if (use.chunks.empty()) recordNames.erase(found);
  }
  EraseChunkAt(position);
  return true;
}

// Needs valid lookups and does not touch `recordNames`, so callers must have taken the chunk's
// names out first. `chunk` refers into the list, which is why its id and entry count are used
// before the list is changed.
void MwcFile::EraseChunkAt(int32_t position) {
  const MwcChunk& chunk = *chunks[size_t(position)];
  uint64_t serial = chunkSerials[size_t(position)];
  std::vector<uint64_t>& sameId = chunkById[chunk.MWCID];
  sameId.erase(std::lower_bound(sameId.begin(), sameId.end(), serial));
  if (sameId.empty()) chunkById.erase(chunk.MWCID);

  totalEntryCount -= chunk.entryCount();
  chunks.erase(chunks.begin() + position);
  chunkSerials.erase(chunkSerials.begin() + position);
}

bool MwcFile::ConvertChunk(int32_t mwcid, const char* model) {
  // An LED pattern has one entry per LED group; converting its record once per
  // entry would map the already converted LEDs again.
  std::unordered_set<std::string> converted;
  // Collected because the other overload asks for it, and dropped on return; callers that want the
  // names of unplayable motions pass their own list.
  std::vector<std::string> failedMotions;
  return ConvertChunk(mwcid, model, converted, failedMotions);
}

// Returns false only if the chunk is missing. The entry's kind is not consulted: all three
// archives are asked to convert the name.
bool MwcFile::ConvertChunk(int32_t mwcid, const char* model,
                           std::unordered_set<std::string>& converted,
                           std::vector<std::string>& failedMotions) {
  MwcChunk* chunk = GetChunk(mwcid);
  if (chunk == nullptr) return false;
  for (const std::unique_ptr<MwcEntry>& entry : chunk->entries) {
    // The name is marked before any conversion, so a repeat in this chunk, or in a later one
    // handed the same set, is skipped.
    if (!converted.insert(entry->name).second) continue;
    // Through the archive, so that its lookup by content sees the converted motion.
    bool playable = true;
    // The order of the tests matters: the element is looked up only after ConvertRecord has
    // reported success and cleared `playable`.
    if (MotionArchive.ConvertRecord(entry->name, model, &playable) && !playable &&
        MotionArchive.Element(MotionArchive.FindRecord(entry->name))->kind() == kKindMotion)
      failedMotions.push_back(entry->name);
    AudioArchive.ConvertRecord(entry->name, model);
    LedArchive.ConvertRecord(entry->name, model);
  }
  return true;
}

// Changes the index alone and leaves the archives as they are, unlike RemoveChunk. The name table
// leads straight to the chunks concerned, so the others are not scanned.
int32_t MwcFile::RemoveEntriesNaming(const char* recordName) {
  if (!lookupsValid) BuildLookups();
  auto found = recordNames.find(recordName);
  if (found == recordNames.end()) return 0;
  int32_t removed = 0;
  std::vector<int32_t> emptied;
  for (const auto& holder : found->second.chunks) {
    int32_t position = PositionOfSerial(holder.first);
    if (position < 0) continue;
    auto& entries = chunks[size_t(position)]->entries;
    // remove_if moves the kept entries forward in their order, so the play order of the rest does
    // not change.
    auto kept = std::remove_if(entries.begin(), entries.end(), [&](const auto& entry) {
      return std::strcmp(entry->name, recordName) == 0;
    });
    removed += int32_t(entries.end() - kept);
    entries.erase(kept, entries.end());
    if (entries.empty()) emptied.push_back(position);
  }
  // Subtracted here for the entries themselves. EraseChunkAt later takes off the count of an
  // emptied chunk, which is 0, so nothing is counted twice.
  totalEntryCount -= removed;
  // Comes after the loop, which iterates inside this table element. The emptied chunks held no
  // other name, so no further element of the table refers to their serials.
  recordNames.erase(found);
  // A chunk left without entries goes, as an action linked without elements has
  // none; later positions first, so the earlier ones stay where they are.
  std::sort(emptied.begin(), emptied.end());
  for (auto at = emptied.rbegin(); at != emptied.rend(); ++at) EraseChunkAt(*at);
  return removed;
}

// --- reference indexes ---------------------------------------------------------

namespace {

// Returns the slot itself, so repeated requests for a path share one index and see each other's
// changes. `text` matters only on the first read.
MwcFile* LoadCachedIndex(const char* path, bool text) {
  for (int i = 0; i < MwcCache.used; ++i) {
    if (SamePath(MwcCache.indexes[i].name.c_str(), path)) return &MwcCache.indexes[i];
  }
  // Slots are not reused one by one; when all 8 are taken, a new path gives null until the cache
  // is reset.
  if (MwcCache.used >= kMwcCacheSize) {
    ShowMessage("MWC cache overflow.\n");
    return nullptr;
  }
  uint8_t* data = nullptr;
  int32_t size = 0;
  RefPackage.ReadRequiredMember(path, &data, &size);
  MwcFile& slot = MwcCache.indexes[MwcCache.used++];
  slot.Reset();
  // Set before reading because ReadIndexText names the index by it in its messages, and both
  // readers carry it over their own reset.
  slot.name = CapText(path, kMaxRecordNameLength);
  // The member's block has zero bytes behind its data, as the text reader wants.
  if (text)
    slot.ReadIndexText(data, size);
  else
    slot.ReadIndex(path, data, size);
  std::free(data);
  return &slot;
}

// Compares addresses over all slots, used or not. Slots are part of a global array and must not be
// passed to delete.
bool IsCacheSlot(const MwcFile* index) {
  for (const MwcFile& slot : MwcCache.indexes) {
    if (&slot == index) return true;
  }
  return false;
}

}  // namespace

MwcFile* LoadReferenceIndex(const char* path) { return LoadCachedIndex(path, false); }

MwcFile* LoadReferenceIndexText(const char* path) { return LoadCachedIndex(path, true); }

// For a model "ABC" this looks for "ABC\ERS-ABC.MWC" and then "ABC\ERS-ABC.CSV". Null can also
// mean that the cache is full.
MwcFile* GetBuiltinIndex(const char* model) {
  std::string binary = FormatText("%s\\ERS-%s.MWC", model, model);
  if (RefPackage.ListMembers(binary.c_str(), nullptr) > 0) return LoadReferenceIndex(binary.c_str());
  std::string text = FormatText("%s\\ERS-%s.CSV", model, model);
  if (RefPackage.ListMembers(text.c_str(), nullptr) > 0) return LoadReferenceIndexText(text.c_str());
  ShowMessage("No list of builtin actions available for %s platform.\n", model);
  return nullptr;
}

void ResetIndexes() {
  // The ownership test comes first: only an index outside the cache was allocated on its own. The
  // pointer is then cleared before the slots it may refer to are emptied.
  if (ActionIndex != nullptr && !IsCacheSlot(ActionIndex)) delete ActionIndex;
  ActionIndex = nullptr;
  ResetReferenceIndexes();
}

// Slots are emptied in place, so a pointer obtained earlier still refers to a slot but now sees an
// empty index. ActionIndex is not changed, even if it points at one.
void ResetReferenceIndexes() {
  for (MwcFile& slot : MwcCache.indexes) slot.Reset();
  MwcCache.used = 0;
}
