// A Standard MIDI File walked event by event through the bounds-checked reader,
// for its tracks and its length.
#include "sound/midi_info.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "support/byte_reader.h"

namespace {

// The walk reads the header, goes through the track chunks to find the longest one in ticks, and
// gathers tempo changes from all of them on the way. Only when every track is read are these
// changes sorted and the ticks turned into milliseconds, because a tempo in one track governs the
// others too. Reads go through one reader over the whole image, so the track's own end has to be
// checked separately after each event.
constexpr uint32_t kDefaultTempo = 500000;  // microseconds per quarter note

// Seven bits a byte, high part first, with the top bit set on all but the last: 0x81 0x48 gives 1
// * 128 + 72 = 200.
uint32_t VariableLength(ByteReader& r, const char* field) {
  uint32_t value = 0;
  for (int i = 0; i < 4; ++i) {
    uint8_t byte = r.U8(field);
    value = value << 7 | (byte & 0x7Fu);
    if ((byte & 0x80) == 0) return value;
  }
  r.FailWith(field, "is longer than 4 bytes");
}

}  // namespace

bool IsMidiImage(const uint8_t* data, int32_t size) { return size >= 4 && memcmp(data, "MThd", 4) == 0; }

MidiInfo ReadMidiInfo(const char* name, const uint8_t* data, int32_t size) {
  ByteReader r(data, size_t(size), name);
  MidiInfo info;
  r.Skip(4, "MThd");
  const uint32_t headerLength = r.U32BE("header length");
  if (headerLength < 6) r.FailWith("header length", "is below 6");
  const size_t afterHeader = r.Pos() + headerLength;
  info.format = r.U16BE("format");
  info.tracks = r.U16BE("track count");
  info.division = r.U16BE("division");
  if (!r.Fits(afterHeader, 0)) r.FailAt(4, "header length");
  r.Seek(afterHeader, "header");
  std::vector<std::pair<int64_t, uint32_t>> tempos;  // tick, microseconds per quarter
  for (uint16_t track = 0; track < info.tracks; ++track) {
    char id[4];
    r.Bytes(id, 4, "track id");
    const uint32_t length = r.U32BE("track length");
    const size_t end = r.Pos() + length;
    if (!r.Fits(r.Pos(), length)) r.FailAt(r.Pos() - 4, "track length");
    if (memcmp(id, "MTrk", 4) != 0) {
      // Chunks of other kinds are passed over, as MIDI readers do.
      r.Seek(end, "chunk");
      // Undoes the loop's increment, so that only MTrk chunks count towards the header's track
      // count. At track 0 the unsigned counter wraps to 65535 and the increment brings it back to
      // 0.
      --track;
      continue;
    }
    int64_t tick = 0;
    uint8_t status = 0;
    bool ended = false;
    while (r.Pos() < end && !ended) {
      tick += VariableLength(r, "delta time");
      uint8_t byte = r.U8("event status");
      if (byte >= 0x80) {
        status = byte;
      } else {
        if (status == 0 || status >= 0xF0) r.FailAt(r.Pos() - 1, "event status", "has no running status");
        // The byte just read is already the event's first data byte, so it is put back for the
        // skip below to count.
        r.Seek(r.Pos() - 1, "running status");
      }
      if (status == 0xFF) {
        const uint8_t type = r.U8("meta type");
        const uint32_t metaLength = VariableLength(r, "meta length");
        const uint8_t* meta = r.Take(metaLength, "meta data");
        if (type == 0x51 && metaLength == 3) tempos.emplace_back(tick, uint32_t(meta[0]) << 16 | meta[1] << 8 | meta[2]);
        ended = type == 0x2F;
        status = 0;
      } else if (status == 0xF0 || status == 0xF7) {
        r.Skip(VariableLength(r, "sysex length"), "sysex data");
        status = 0;
      } else {
        const uint8_t kind = status & 0xF0;
        r.Skip(kind == 0xC0 || kind == 0xD0 ? 1 : 2, "event data");
      }
      if (r.Pos() > end) r.FailAt(end, "track end", "lies inside an event");
    }
    r.Seek(end, "track end");
    info.ticks = std::max(info.ticks, tick);
  }
  if ((info.division & 0x8000) == 0 && info.division != 0) {
    // Tracks are read one after another, so their changes arrive out of tick order. Stability lets
    // the later of two changes on one tick win.
    std::stable_sort(tempos.begin(), tempos.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    // Each stretch between tempo changes at its own tempo.
    double microseconds = 0;
    int64_t at = 0;
    uint32_t tempo = kDefaultTempo;
    for (const auto& [tick, next] : tempos) {
      if (tick >= info.ticks) break;
      microseconds += double(tick - at) * tempo / info.division;
      at = tick;
      tempo = next;
    }
    // The last tempo holds to the end: 960 ticks at division 480 and the default tempo make
    // 1000000 microseconds, or 1000 ms.
    microseconds += double(info.ticks - at) * tempo / info.division;
    info.lengthMs = int64_t(microseconds / 1000);
  }
  return info;
}
