// What a MIDI sound holds, for people to read: tracks, length in ticks and in
// milliseconds. The build stores sounds unchanged and never needs this.
#pragma once

#include <cstdint>

struct MidiInfo {
  uint16_t format = 0;
  uint16_t tracks = 0;
  uint16_t division = 0;  // ticks per quarter note; bit 15 set for SMPTE time
  int64_t ticks = 0;      // the longest track
  int64_t lengthMs = 0;   // 0 for SMPTE time
};

bool IsMidiImage(const uint8_t* data, int32_t size);
// Walks every track's events; a cut or damaged image ends the run naming `name`,
// the offset and the field.
MidiInfo ReadMidiInfo(const char* name, const uint8_t* data, int32_t size);
