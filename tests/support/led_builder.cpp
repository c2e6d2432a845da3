// LED files built and read back byte by byte for the LED tests.
#include "tests/support/led_builder.h"

namespace testing_support {

// Splits the number into 7-bit groups, highest first, and sets the top bit on all but the last:
// 200 becomes 0x81 0x48. The loop body runs once even for 0, which gives the single byte 0x00.
Bytes VarLen(uint32_t value) {
  Bytes groups;
  do {
    groups.insert(groups.begin(), uint8_t(value & 0x7F));
    value >>= 7;
  } while (value != 0);
  for (size_t i = 0; i + 1 < groups.size(); ++i) groups[i] |= 0x80;
  return groups;
}

// The length takes one byte, so the text must stay within 127 characters to keep it a valid
// variable-length number.
Bytes MetaEvent(uint8_t type, const std::string& text) {
  Bytes out;
  out.reserve(4 + text.size());
  for (uint8_t b : {uint8_t(0x00), uint8_t(0xFF), type, uint8_t(text.size())}) out.push_back(b);
  for (char c : text) out.push_back(uint8_t(c));
  return out;
}

std::vector<Bytes> StandardHeaderEvents(int32_t model) {
  std::vector<Bytes> events = {MetaEvent(0x03, "untitled"), {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}};
  if (model != 0) events.push_back(MetaEvent(0x01, "MODEL=" + std::to_string(model)));
  return events;
}

// One 0x90 serves the whole run of events, and each later event is only delta, identifier and
// value. Identifier 60 value 5 at tick 10 and 61 value 7 at tick 30, with end tick 40 and no
// header events, give 0A 90 3C 05 14 3D 07 0A FF 2F 00.
Bytes BuildLedTrack(const LedFileImage& image) {
  Bytes track;
  for (const Bytes& event : image.headerEvents) track.insert(track.end(), event.begin(), event.end());
  auto append = [&track](const Bytes& bytes) {
    for (uint8_t b : bytes) track.push_back(b);
  };
  if (image.events.empty()) {
    append(VarLen(uint32_t(image.endTick)));
  } else {
    int32_t last = image.events.front().tick;
    append(VarLen(uint32_t(last)));
    track.push_back(0x90);
    for (size_t i = 0; i < image.events.size(); ++i) {
      const LedFileEvent& event = image.events[i];
      // Ticks must not fall, nor may endTick lie before the last event: a negative difference
      // turns into a huge unsigned delta of five bytes, which TakeVarLen rejects.
      if (i > 0) append(VarLen(uint32_t(event.tick - last)));
      if (event.repeatStatus) track.push_back(0x90);
      track.push_back(uint8_t(event.identifier));
      track.push_back(uint8_t(event.value));
      last = event.tick;
    }
    append(VarLen(uint32_t(image.endTick - last)));
  }
  // These bytes stand between the final delta and the end event, so they do not move the end tick.
  track.insert(track.end(), size_t(image.statusBeforeEnd), 0x90);
  append({0xFF, 0x2F, 0x00});
  return track;
}

Bytes WrapLedTrack(const Bytes& track, uint16_t format, uint16_t tracks) {
  Bytes file = {'M', 'T', 'h', 'd', 0, 0, 0, 6,
                uint8_t(format >> 8), uint8_t(format), uint8_t(tracks >> 8), uint8_t(tracks), 0, 120,
                'M', 'T', 'r', 'k'};
  uint32_t n = uint32_t(track.size());
  // The track length is stored high byte first: 300 bytes give 00 00 01 2C.
  for (int shift = 24; shift >= 0; shift -= 8) file.push_back(uint8_t(n >> shift));
  file.insert(file.end(), track.begin(), track.end());
  return file;
}

Bytes BuildLedFile(const LedFileImage& image) {
  Bytes file = WrapLedTrack(BuildLedTrack(image), image.format, image.tracks);
  // Bytes 12 and 13 hold the division, which WrapLedTrack sets to 120.
  file[12] = uint8_t(image.division >> 8);
  file[13] = uint8_t(image.division);
  return file;
}

namespace {

// Accepts at most four bytes, or 28 bits of value. On failure pos may already have moved, so the
// callers give up on the file.
bool TakeVarLen(const Bytes& data, size_t& pos, size_t end, uint32_t& value) {
  value = 0;
  for (int i = 0; i < 4; ++i) {
    if (pos >= end) return false;
    uint8_t b = data[pos++];
    value = value << 7 | (b & 0x7F);
    if ((b & 0x80) == 0) return true;
  }
  return false;
}

}  // namespace

// The result's ok stays false until the end-of-track event is found to finish exactly at the end
// of the file. An early return keeps what was read so far, so check ok before using the rest.
ParsedLedFile ParseLedFile(const Bytes& file) {
  ParsedLedFile parsed;
  if (file.size() < 22 || file[0] != 'M' || file[1] != 'T' || file[2] != 'h' || file[3] != 'd') return parsed;
  parsed.trackLength = uint32_t(file[18]) << 24 | uint32_t(file[19]) << 16 | uint32_t(file[20]) << 8 | file[21];
  if (parsed.trackLength != file.size() - 22) return parsed;
  size_t end = file.size();
  size_t pos = 22;
  // Leading events: delta 0 and a meta event or a program change.
  for (;;) {
    if (pos + 3 > end) return parsed;
    // Leaving the loop here or at an LED event does not move pos, so the delta is read again below
    // as the first LED delta.
    if (file[pos] != 0x00) break;
    if (file[pos + 1] == 0xFF && file[pos + 2] == 0x2F) {
      parsed.ok = pos + 4 == end;
      return parsed;
    }
    size_t size;
    if (file[pos + 1] == 0xFF) {
      if (pos + 4 > end) return parsed;
      size = 4 + file[pos + 3];
    } else if (file[pos + 1] == 0xC0) {
      size = 3;
    } else {
      break;
    }
    if (pos + size > end) return parsed;
    parsed.leadingEvents.emplace_back(file.begin() + long(pos), file.begin() + long(pos + size));
    pos += size;
  }
  uint32_t delta;
  if (!TakeVarLen(file, pos, end, delta)) return parsed;
  int64_t tick = delta;
  if (pos >= end) return parsed;
  // A pattern without LED events has only a delta before its end, and that delta is the end tick.
  if (file[pos] == 0xFF) {
    parsed.endTick = int32_t(tick);
    parsed.ok = pos + 3 == end && file[pos + 1] == 0x2F && file[pos + 2] == 0x00;
    return parsed;
  }
  if (file[pos++] != 0x90) return parsed;
  for (;;) {
    if (pos >= end) return parsed;
    bool repeat = false;
    // The first event's status byte is already consumed, so a 0x90 here is an extra one, as
    // BuildLedTrack writes for repeatStatus.
    if (file[pos] == 0x90) {
      repeat = true;
      ++pos;
    }
    if (pos >= end) return parsed;
    if (file[pos] == 0xFF) break;
    if (pos + 2 > end) return parsed;
    LedFileEvent event{file[pos], file[pos + 1], int32_t(tick), repeat};
    pos += 2;
    parsed.events.push_back(event);
    if (!TakeVarLen(file, pos, end, delta)) return parsed;
    // The delta read after an event belongs to whatever follows, so after the last event the sum
    // is the end tick.
    tick += delta;
  }
  parsed.endTick = int32_t(tick);
  parsed.ok = pos + 3 == end && file[pos + 1] == 0x2F && file[pos + 2] == 0x00;
  return parsed;
}

// Two events might read "60@10=5 61@30=7"; an empty list gives an empty string.
std::string DescribeEvents(const std::vector<LedFileEvent>& events) {
  std::string text;
  for (const LedFileEvent& event : events) {
    if (!text.empty()) text += ' ';
    text += std::to_string(event.identifier) + "@" + std::to_string(event.tick) + "=" + std::to_string(event.value);
  }
  return text;
}

}  // namespace testing_support
