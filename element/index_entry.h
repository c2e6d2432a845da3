// One entry of the action index: which archive record to play, as which chunk
// type, how often and from where. Elements point back to the entry they came
// from, so it lives beside the element base.
#pragma once

#include <cstdint>

constexpr int kMaxRecordNameLength = 254;

struct MwcEntry {
  char magic[4] = {'C', 'M', 'A', 'C'};
  uint32_t chunkType = 0;
  int32_t repeatCount = 0;
  int32_t start = 0;
  uint32_t extra = 0;    // carried, not interpreted
  int16_t extraA = 1;    // carried, not interpreted
  int16_t extraB = 0;    // carried, not interpreted
  uint8_t nameLength = 0;
  char name[kMaxRecordNameLength + 1] = {};
};
