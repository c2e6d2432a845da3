// The LED file: reading and writing the one-track MIDI form, the header events,
// delta times, the check of the LED events and the lookups in the LED tables.
#include "led/led_data.h"

#include <cstring>
#include <new>

#include "element/index_entry.h"
#include "led/led_timeline.h"
#include "support/build_options.h"
#include "support/bytes.h"
#include "support/file_io.h"
#include "support/messages.h"

namespace {

// Every offset into the event data is shown as a file position.
constexpr int32_t kShownOffset = kLedFileHeaderSize;

constexpr uint8_t kMetaStatus = 0xFF;
constexpr uint8_t kProgramChange = 0xC0;
constexpr uint8_t kMetaText = 0x01;
constexpr uint8_t kMetaEndOfTrack = 0x2F;

// The track length stays 0 here; write() computes it from the current contents and does not take
// it from the stored header.
const uint8_t kDefaultFileHeader[kLedFileHeaderSize] = {
    'M', 'T', 'h', 'd', 0, 0, 0, 6,  // header chunk of 6 bytes
    0, 0,                            // format 0
    0, 1,                            // one track
    0, kLedTicksPerQuarter,          // ticks per quarter note
    'M', 'T', 'r', 'k', 0, 0, 0, 0,  // track length, set when written
};

// The tempo of 500000 is stored as the bytes 07 A1 20. MakeEmpty has the name and tempo split off
// as header events, which leaves just the end of track in the event buffer.
const uint8_t kDefaultTrack[] = {
    0x00, 0xFF, 0x03, 0x08, 'u', 'n', 't', 'i', 't', 'l', 'e', 'd',  // track name
    0x00, 0xFF, 0x51, 0x03,                                          // tempo
    uint8_t(kLedMicrosecondsPerQuarter >> 16), uint8_t(kLedMicrosecondsPerQuarter >> 8 & 0xFF),
    uint8_t(kLedMicrosecondsPerQuarter & 0xFF),
    0x00, 0xFF, 0x2F, 0x00,                                          // end of track
};

// Matches only a text event with delta time 0; the size is tested before the bytes are read.
bool IsTextEvent(const uint8_t* bytes, size_t size) {
  return size > 2 && bytes[0] == 0x00 && bytes[1] == kMetaStatus && bytes[2] == kMetaText;
}

}  // namespace

int32_t LedData::TargetModel() { return BuildOptions.platformNumber; }

// Swapping with an empty vector releases the memory, which clear() need not do. The file header is
// left alone, so Load and MakeEmpty fill it after this call.
void LedData::Clear() {
  std::vector<uint8_t>().swap(eventBuffer);
  channels.clear();
  for (std::vector<uint8_t>& block : headerEvents) std::vector<uint8_t>().swap(block);
  headerEventCount = 0;
  eventLength = 0;
  firstEventOffset = -1;
  cursorOffset = -1;
  cursorTime = -1;
  source = nullptr;
  channelCount = 0;
  stepCount = 0;
  linear = false;
  channelOfIdentifier.fill(-1);
  identifierOfChannel.fill(0);
  linearEnd = 0;
  convertedFor = 0;
}

// To be called before eventBuffer or eventLength is read, since in linear form the current values
// are in the channels.
void LedData::EnsureEventForm() const {
  // The linear form is a working copy of the events; bringing the events up to
  // date does not change the pattern.
  if (linear) const_cast<LedData*>(this)->Flatten();
}

// Adds the file header, the header events and the event data. A pattern from MakeEmpty with its
// MODEL text has 22 + 12 + 7 + 13 + 4 = 58 bytes.
int32_t LedData::size() const {
  EnsureEventForm();
  int32_t total = kLedFileHeaderSize + eventLength;
  for (int32_t i = 0; i < headerEventCount; ++i) total += int32_t(headerEvents[size_t(i)].size());
  return total;
}

void LedData::write(std::vector<uint8_t>& out) const {
  EnsureEventForm();
  uint32_t trackLength = uint32_t(size() - kLedFileHeaderSize);
  // Copies the stored header only up to the length field, which is then written fresh because
  // edits change the track's size.
  PutBytes(out, fileHeader.data(), kLedTrackLengthOffset);
  PutU32BE(out, trackLength);  // track length
  for (int32_t i = 0; i < headerEventCount; ++i) {
    const std::vector<uint8_t>& block = headerEvents[size_t(i)];
    PutBytes(out, block.data(), block.size());
  }
  PutBytes(out, eventBuffer.data(), size_t(eventLength));
}

bool LedData::equals(const DataElement* other) const {
  if (other == nullptr || other->kind() != kKindLed) return false;
  const LedData* led = static_cast<const LedData*>(other);
  if (headerEventCount != led->headerEventCount || eventLength != led->eventLength) return false;
  // A pattern in linear form compares as unequal; it is not flattened for the comparison.
  if (linear || led->linear) return false;
  // The whole file header as read, the track length included.
  if (memcmp(fileHeader.data(), led->fileHeader.data(), kLedFileHeaderSize) != 0) return false;
  for (int32_t i = 0; i < headerEventCount; ++i) {
    if (headerEvents[size_t(i)] != led->headerEvents[size_t(i)]) return false;
  }
  return memcmp(eventBuffer.data(), led->eventBuffer.data(), size_t(eventLength)) == 0;
}

// Sets the used length and grows the buffer with 256 spare bytes when needed; it does not shrink
// it. Use eventLength, not the buffer's size, as the end of the data. Growing can move the buffer,
// so earlier pointers into it are lost.
uint8_t* LedData::SetEventLength(int32_t n) {
  if (n < 0) FatalError("Invalid LED data length %d.", n);
  if (size_t(n) > eventBuffer.size()) {
    try {
      eventBuffer.resize(size_t(n) + 256);
    } catch (const std::bad_alloc&) {
      FatalOutOfMemory();
    }
  }
  eventLength = n;
  return eventBuffer.data();
}

int32_t LedData::LoadFile(const char* path) {
  Clear();
  FileBlock file;
  int32_t result = file.Read(path);
  // A file that cannot be opened is a warning and -1, while a failure during reading is fatal.
  if (result == -2) {
    ShowWarning("Unable to open LED file '%s'.", path);
    return -1;
  }
  if (result < 0) FatalError("Unable to read LED file '%s'", path);
  return LoadFileData(path, file.data, file.size);
}

int32_t LedData::LoadFileData(const char* path, const uint8_t* data, int32_t size) {
  Clear();
  // Null data or a negative size becomes size 0, which Load refuses as shorter than the header.
  return Load(path, data, size < 0 || data == nullptr ? 0 : size_t(size), true);
}

int32_t LedData::LoadImage(const char* name, const uint8_t* data, int32_t size) {
  Clear();
  return Load(name, data, size < 0 || data == nullptr ? 0 : size_t(size), false);
}

// Checks the size before it touches the data, and relies on FatalError not returning. The flag
// fromFile only selects the wording of messages. The result is the pattern's size, or -1 with the
// pattern cleared when the events are invalid.
int32_t LedData::Load(const char* name, const uint8_t* data, size_t size, bool fromFile) {
  const char* shortRead = fromFile ? "Unable to read LED file '%s'" : "Unable to read LED image '%s'";
  if (size < size_t(kLedFileHeaderSize)) FatalError(shortRead, name);
  if (memcmp(data, "MThd", 4) != 0) {
    if (fromFile) FatalError("Invalid LED control file '%s'.", name);
    FatalError("Invalid LED image '%s'.", name);
  }
  memcpy(fileHeader.data(), data, kLedFileHeaderSize);
  uint32_t trackLength = GetU32BE(data + kLedTrackLengthOffset);
  size_t available = size - kLedFileHeaderSize;
  // Bytes behind the track are not read.
  if (trackLength > available) FatalError(shortRead, name);
  uint16_t format = GetU16BE(data + 8);
  uint16_t tracks = GetU16BE(data + 10);
  if (format != 0 || tracks != 1) {
    ShowWarning("LED file '%s' is a MIDI file of format %u with %u tracks; only its first track is read.",
                name, unsigned(format), unsigned(tracks));
  }
  // The cast cannot overflow: the length was checked against the available bytes, and those come
  // from an int32_t size.
  SetEventLength(int32_t(trackLength));
  if (trackLength > 0) memcpy(eventBuffer.data(), data + kLedFileHeaderSize, trackLength);
  // Leading events leave the buffer before validation, so the offsets in Validate's messages count
  // from the data that remains.
  SplitHeaderEvents();
  if (!Validate(name)) {
    Clear();
    return -1;
  }
  return this->size();
}

bool LedData::MakeEmpty() {
  Clear();
  memcpy(fileHeader.data(), kDefaultFileHeader, kLedFileHeaderSize);
  memcpy(SetEventLength(int32_t(sizeof kDefaultTrack)), kDefaultTrack, sizeof kDefaultTrack);
  SplitHeaderEvents();
  // False for a target other than 210, 220 or 310; the empty pattern then exists but has no MODEL
  // text.
  return SetModelText(TargetModel());
}

// Replaces the first text event, whatever it says, or adds one when there is none. It looks in the
// header events first and in the event data only when their table is full.
bool LedData::SetModelText(int32_t model) {
  if (model != 210 && model != 220 && model != 310) return false;
  uint8_t text[13] = {0x00, kMetaStatus, kMetaText, 9, 'M', 'O', 'D', 'E', 'L', '='};
  // The three digits complete the nine characters of the text: 310 gives 3, then 31 % 10 = 1, then
  // 0.
  text[10] = uint8_t('0' + model / 100);
  text[11] = uint8_t('0' + model / 10 % 10);
  text[12] = uint8_t('0' + model % 10);
  for (int32_t i = 0; i < headerEventCount; ++i) {
    std::vector<uint8_t>& block = headerEvents[size_t(i)];
    if (IsTextEvent(block.data(), block.size())) {
      block.assign(text, text + sizeof text);
      return true;
    }
  }
  if (headerEventCount < kMaxHeaderEvents) {
    headerEvents[size_t(headerEventCount++)].assign(text, text + sizeof text);
    return true;
  }
  // The header event table is full: the surplus leading events stay in the event
  // data, and so does the MODEL text.
  EnsureEventForm();
  if (!HasEventBuffer()) SetEventLength(0);
  int32_t pos = 0;
  while (pos < eventLength && !IsEndOfTrack(pos)) {
    int32_t at = pos;
    // A delay, an LED status byte or the end of the data closes the run of leading events; a text
    // behind that point is not looked for.
    if (TakeVarLen(at) != 0 || at >= eventLength || eventBuffer[size_t(at)] == kLedStatus) break;
    int32_t step = LeadingEventSize(pos, false);
    if (step == 0) break;
    if (IsTextEvent(&eventBuffer[size_t(pos)], size_t(step))) {
      // The new text may differ in length from the old one, so the cached offset of the first LED
      // event is dropped afterwards.
      ReplaceBytes(pos, step, text, int32_t(sizeof text));
      firstEventOffset = -1;
      return true;
    }
    pos += step;
  }
  // With its delta time of 0, the text can go in front without shifting any event in time; the
  // cached offsets no longer fit and are reset.
  InsertBytes(0, text, int32_t(sizeof text));
  firstEventOffset = -1;
  cursorOffset = cursorTime = -1;
  return true;
}

// Returns the full size of a leading event, delta time included, or 0 when it does not fit in the
// data. A tempo event has 1 delta byte, 3 bytes up to its length and 3 data bytes, so 7. An
// unknown status is taken as 3 bytes.
int32_t LedData::LeadingEventSize(int32_t pos, bool report) const {
  int32_t at = pos;
  TakeVarLen(at);
  if (at >= eventLength) return 0;
  uint8_t status = eventBuffer[size_t(at)];
  int32_t size;
  if (status == kProgramChange) {
    size = at - pos + 2;
  } else if (status == kMetaStatus) {
    if (at + 2 >= eventLength) return 0;
    size = at - pos + 3 + eventBuffer[size_t(at) + 2];
  } else {
    if (report) ShowMessage("Unknown LED block flag %02x at ofs=%02x\n", status, pos + kShownOffset);
    size = 3;
  }
  return size <= eventLength - pos ? size : 0;
}

// Moves the known leading events out of the buffer into headerEvents. Unknown ones, and those
// beyond kMaxHeaderEvents, stay in the data, where FirstEventOffset steps over them.
void LedData::SplitHeaderEvents() {
  int32_t pos = 0;
  while (pos < eventLength && !IsEndOfTrack(pos)) {
    int32_t at = pos;
    if (TakeVarLen(at) != 0 || at >= eventLength || eventBuffer[size_t(at)] == kLedStatus) break;
    uint8_t status = eventBuffer[size_t(at)];
    int32_t step = LeadingEventSize(pos, true);
    if (step == 0) break;
    bool known = status == kProgramChange || status == kMetaStatus;
    if (known && headerEventCount < kMaxHeaderEvents) {
      // The copy has to come before ReplaceBytes, which closes the gap over these bytes. The next
      // event then lies at the same pos, so the loop continues without advancing.
      headerEvents[size_t(headerEventCount++)].assign(&eventBuffer[size_t(pos)],
                                                      &eventBuffer[size_t(pos + step)]);
      ReplaceBytes(pos, step, nullptr, 0);
      continue;
    }
    pos += step;
  }
  firstEventOffset = -1;
  cursorOffset = cursorTime = -1;
}

// Gives the offset of the first LED event's delta time, or of the end of track in an empty
// pattern; -1 when neither is found. The result is cached, so code that moves leading bytes must
// set firstEventOffset to -1. Callers bring the events up to date first, because this method does
// not.
int32_t LedData::FirstEventOffset() {
  if (!HasEventBuffer()) return -1;
  if (firstEventOffset >= 0) return firstEventOffset;
  int32_t pos = 0;
  while (pos < eventLength) {
    int32_t at = pos;
    // A nonzero delta time ends the search because it is the pattern's start delay, even if the
    // byte after it is not an LED status.
    if (IsEndOfTrack(pos) || TakeVarLen(at) != 0 || at >= eventLength ||
        eventBuffer[size_t(at)] == kLedStatus) {
      firstEventOffset = pos;
      return pos;
    }
    int32_t step = LeadingEventSize(pos, true);
    if (step == 0) return -1;
    pos += step;
  }
  return -1;
}

// Returns -1 when no first event can be located and 0 for a pattern that holds only its end of
// track.
int32_t LedData::StartDelay() {
  EnsureEventForm();
  if (!HasEventBuffer()) return -1;
  int32_t p = FirstEventOffset();
  if (p < 0) return -1;
  if (IsEndOfTrack(p)) return 0;
  return ReadVarLen(p);
}

void LedData::SetStartDelay(int32_t ticks) {
  EnsureEventForm();
  if (!HasEventBuffer() || ticks < 0) return;
  int32_t p = FirstEventOffset();
  // Also covers p = -1, since IsEndOfTrack is true for an offset outside the data.
  if (IsEndOfTrack(p)) return;
  if (ticks > kMaxLedTick) FatalError("LED time %d is beyond the longest pattern (%d ticks).", ticks, kMaxLedTick);
  // Later events store their distance from the one before, so changing the first delta time moves
  // the whole pattern. Going from 100 to 200 takes a second byte, which ReplaceVarLen makes room
  // for.
  ReplaceVarLen(p, ticks);
}

// An offset outside the data counts as the end, which stops the walks; one or two leftover bytes
// do not. The delta time must be 0, and the length byte behind the three compared bytes is not
// tested.
bool LedData::IsEndOfTrack(int32_t offset) const {
  if (offset < 0 || offset >= eventLength) return true;
  if (eventLength - offset < 3) return false;
  const uint8_t* p = &eventBuffer[size_t(offset)];
  return p[0] == 0x00 && p[1] == kMetaStatus && p[2] == kMetaEndOfTrack;
}

// The offset is a copy, so the caller's position stays put, unlike with TakeVarLen.
int32_t LedData::ReadVarLen(int32_t offset) const { return TakeVarLen(offset); }

// Reads seven bits a byte, high group first, and moves position past them: 81 48 gives 1 * 128 +
// 72 = 200. It also stops at kMaxVarLenBytes or the end of the data without signalling it, so a
// caller that cares must check the top bit of the last byte read.
int32_t LedData::TakeVarLen(int32_t& position) const {
  if (!HasEventBuffer() || position < 0) return -1;
  int32_t value = 0;
  for (int i = 0; i < kMaxVarLenBytes && position < eventLength; ++i) {
    uint8_t b = eventBuffer[size_t(position++)];
    value = value << 7 | (b & 0x7F);
    if ((b & 0x80) == 0) break;
  }
  return value;
}

int32_t LedData::VarLenSize(int32_t offset) const {
  if (!HasEventBuffer() || offset < 0) return 0;
  int32_t at = offset;
  TakeVarLen(at);
  return at - offset;
}

// Collects groups of seven bits from the low end and writes them in reverse, with the top bit set
// on all but the last: 300 becomes 82 2C. The loop body runs at least once, so 0 takes one byte.
int32_t LedData::EncodeVarLen(int32_t value, uint8_t out[kMaxVarLenBytes + 1]) {
  uint32_t v = uint32_t(value);
  uint8_t groups[5];
  int32_t n = 0;
  do {
    groups[n++] = uint8_t(v & 0x7F);
    v >>= 7;
  } while (v != 0 && n < 5);
  for (int32_t i = 0; i < n; ++i) out[i] = uint8_t(groups[n - 1 - i] | (i + 1 < n ? 0x80 : 0));
  return n;
}

// Replaces count bytes with newCount others: a count of 0 inserts, a newCount of 0 deletes and
// allows null bytes. The source must not lie in eventBuffer, which may move when it grows.
void LedData::ReplaceBytes(int32_t offset, int32_t count, const uint8_t* bytes, int32_t newCount) {
  int32_t oldLength = eventLength;
  if (newCount > count) SetEventLength(oldLength + newCount - count);
  // Taken after the growth, which may have moved the buffer. The tail is shifted with memmove
  // because its old and new places can overlap.
  uint8_t* data = eventBuffer.data();
  memmove(data + offset + newCount, data + offset + count, size_t(oldLength - offset - count));
  if (newCount > 0) memcpy(data + offset, bytes, size_t(newCount));
  eventLength = oldLength + newCount - count;
}

void LedData::ReplaceVarLen(int32_t offset, int32_t value) {
  if (!HasEventBuffer() || offset < 0 || value < 0 || offset >= eventLength) return;
  uint8_t encoded[kMaxVarLenBytes + 1];
  int32_t n = EncodeVarLen(value, encoded);
  ReplaceBytes(offset, VarLenSize(offset), encoded, n);
}

// Walks the LED events and hands each to visit with its tick and the delta time behind it. Returns
// true for an empty pattern. With report set, unknown identifiers are reported and the walk goes
// on; otherwise the first one ends it. Events visited before a failure have already been
// delivered. The visitor must not change the length of the data, since the walk holds offsets into
// it.
template <class Visit>
bool LedData::ScanEvents(const char* name, bool report, Visit visit) {
  EnsureEventForm();
  int32_t p = FirstEventOffset();
  if (p < 0) {
    if (report) ShowMessage("LED terminator incorrect in '%s' at ofs=%02x.\n", name, eventLength + kShownOffset);
    return false;
  }
  if (IsEndOfTrack(p)) return true;
  // A delta time that is longer than four bytes, runs past the data or takes the
  // pattern past kMaxLedTick ends the walk: -1, and pos stays on it.
  int64_t tick = 0;
  auto readDelta = [&](int32_t& pos) -> int32_t {
    int32_t at = pos;
    int32_t value = TakeVarLen(at);
    // A set top bit on the last byte means the number was cut off by the byte limit or the end of
    // the data. The sum is formed in 64 bits, so it cannot overflow before the comparison.
    bool ended = at > pos && (eventBuffer[size_t(at - 1)] & 0x80) == 0;
    if (!ended || tick + value > kMaxLedTick) return -1;
    pos = at;
    return value;
  };
  int32_t delay = readDelta(p);
  if (delay < 0 || p >= eventLength || eventBuffer[size_t(p)] != kLedStatus) {
    if (report) ShowMessage("Invalid LED data deliminter in '%s' at ofs=%02x.\n", name, p + kShownOffset);
    return false;
  }
  tick = delay;
  ++p;
  bool valid = true;
  bool broken = false;  // the walk stopped inside an event
  while (p < eventLength && eventBuffer[size_t(p)] != kMetaStatus) {
    // The status byte may be repeated or left out between events, so it is skipped wherever an
    // identifier could stand.
    if (eventBuffer[size_t(p)] == kLedStatus) {
      ++p;
      continue;
    }
    if (eventLength - p < 2) {
      broken = true;
      break;
    }
    LedEvent event;
    event.offset = p;
    event.tick = int32_t(tick);
    event.identifier = eventBuffer[size_t(p)];
    event.value = eventBuffer[size_t(p) + 1];
    if (FindLed(report ? name : "", event.identifier, p) == nullptr) {
      valid = false;
      if (!report) return false;
    }
    p += 2;
    event.delta = readDelta(p);
    if (event.delta < 0) {
      broken = true;
      break;
    }
    tick += event.delta;
    // Called once the following delta time has been read, so visit gets a complete event; an event
    // with a bad delta time is not delivered.
    visit(event);
  }
  if (broken || eventLength - p < 2 || eventBuffer[size_t(p)] != kMetaStatus ||
      eventBuffer[size_t(p) + 1] != kMetaEndOfTrack) {
    if (report) ShowMessage("LED terminator incorrect in '%s' at ofs=%02x.\n", name, p + kShownOffset);
    return false;
  }
  return valid;
}

bool LedData::Validate(const char* name) {
  return ScanEvents(name, true, [](const LedEvent&) {});
}

// Flattens a linear pattern first, so the offsets refer to current data. For an invalid pattern
// the list holds the events before the fault; the scan's result is not passed on.
std::vector<LedEvent> ListLedEvents(LedData& led) {
  std::vector<LedEvent> events;
  led.ScanEvents("", false, [&events](const LedEvent& event) { events.push_back(event); });
  return events;
}

int32_t LedData::EndTick() {
  std::vector<LedEvent> events = ListLedEvents(*this);
  if (events.empty()) return 0;
  // The last delta time leads to the end of track: a last event at tick 30 followed by a delta
  // time of 60 ends the pattern at 90.
  return events.back().tick + events.back().delta;
}

const LedInfo* LedData::FindLed(const char* name, int32_t identifier, int32_t offset) {
  // The target's table comes first, so its row wins when several models share an identifier; the
  // others let patterns for another model be recognised before conversion.
  const LedInfo* tables[] = {LedTableFor(TargetModel()), LedTable210, LedTable220, LedTable310};
  for (const LedInfo* table : tables) {
    if (table == nullptr) continue;
    for (const LedInfo* row = table; row->identifier != -1; ++row) {
      if (row->identifier == identifier) return row;
    }
  }
  if (name != nullptr && name[0] != '\0') {
    ShowMessage("Unknown LED identifier '%02x' in '%s', ofs=%02x.\n", identifier, name, offset + kShownOffset);
  }
  return nullptr;
}

namespace {

// Adds a positive chunk type not listed yet, while the list has room.
void AddPartCode(int32_t out[33], int32_t& count, int32_t chunkType) {
  if (chunkType <= 0 || count >= 32) return;
  for (int32_t i = 0; i < count; ++i) {
    if (out[i] == chunkType) return;
  }
  out[count++] = chunkType;
}

}  // namespace

bool LedData::ModelPartCodes(int32_t out[33]) {
  const LedInfo* table = LedTableFor(TargetModel());
  if (table == nullptr) return false;
  int32_t count = 0;
  for (const LedInfo* row = table; row->identifier != -1; ++row) AddPartCode(out, count, row->chunkType);
  // AddPartCode stops at 32 entries, so the closing -1 fits into the 33.
  out[count] = -1;
  return true;
}

// Lists the chunk types of the LEDs the pattern uses, without repeats and in order of identifier.
// The list is ended at once, so it reads as empty when the scan fails and false is returned.
bool LedData::UsedPartCodes(int32_t out[33]) {
  out[0] = -1;
  bool used[kMaxLedIdentifier + 1] = {};
  bool valid = ScanEvents("", false, [&used](const LedEvent& event) {
    if (event.identifier <= kMaxLedIdentifier) used[event.identifier] = true;
  });
  if (!valid) return false;
  int32_t count = 0;
  for (int32_t id = 0; id <= kMaxLedIdentifier; ++id) {
    if (!used[id]) continue;
    const LedInfo* row = FindLed("", id, 0);
    if (row != nullptr) AddPartCode(out, count, row->chunkType);
  }
  out[count] = -1;
  return true;
}

int32_t LedGroupOf(const LedData& led) {
  // The ERS-310 fold regroups a pattern through its own chunk type, since the
  // entry belongs to the index the pattern was imported from.
  if (led.chunkType != kNotSet) return led.chunkType;
  // Without a type of its own, the pattern takes that of its index entry; with neither it has no
  // group.
  return led.source != nullptr ? int32_t(led.source->chunkType) : kNotSet;
}

// The returned pointer is the one stored in the list, so the caller can fill the pattern in place
// but must not delete it while it is listed.
LedData* AddNewLed(PtrArray<LedData>& leds) {
  LedData* led = new (std::nothrow) LedData();
  if (led == nullptr) FatalOutOfMemory();
  leds.Add(led);
  return led;
}
