// Builders for LED tests: LED files assembled byte by byte from events at ticks
// (independent of the pattern's writer), and a reader of written files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

using Bytes = std::vector<uint8_t>;

// The MIDI variable-length form of a number.
Bytes VarLen(uint32_t value);
// A leading event: delta 0, 0xFF, type, length, text.
Bytes MetaEvent(uint8_t type, const std::string& text);
// Track name "untitled", tempo 500000 and "MODEL=<model>" (none for model 0).
std::vector<Bytes> StandardHeaderEvents(int32_t model);

struct LedFileEvent {
  int32_t identifier;
  int32_t value;
  int32_t tick;             // absolute; events are given in file order
  bool repeatStatus = false;  // a 0x90 ahead of this event (for the first, a second one)
};

struct LedFileImage {
  std::vector<Bytes> headerEvents = StandardHeaderEvents(210);
  std::vector<LedFileEvent> events;
  int32_t endTick = 0;  // the end of track; with no events, its delta
  int32_t statusBeforeEnd = 0;  // 0x90 bytes right before the end-of-track event
  uint16_t format = 0;
  uint16_t tracks = 1;
  uint16_t division = 120;
};

// The track bytes behind the 22-byte file header.
Bytes BuildLedTrack(const LedFileImage& image);
// A whole file: "MThd" header, "MTrk" with the track's length, the track.
Bytes BuildLedFile(const LedFileImage& image);
// The file header for a given track.
Bytes WrapLedTrack(const Bytes& track, uint16_t format = 0, uint16_t tracks = 1);

// A written LED file taken apart again: the leading events, the LED events with
// absolute ticks, and the end-of-track tick. `ok` is false for a malformed file.
struct ParsedLedFile {
  bool ok = false;
  uint32_t trackLength = 0;
  std::vector<Bytes> leadingEvents;
  std::vector<LedFileEvent> events;
  int32_t endTick = 0;
};
ParsedLedFile ParseLedFile(const Bytes& file);

// Events as "id@tick=value" words, for readable comparisons.
std::string DescribeEvents(const std::vector<LedFileEvent>& events);

}  // namespace testing_support
