// The LEDs of each robot model (identifier, display name, LED group) and the table
// that maps one model's LEDs onto another's.
#pragma once

#include <cstdint>

constexpr int kLedNameSize = 16;

// A table row; tables end with a row whose identifier is -1.
struct LedInfo {
  int32_t identifier;
  char name[kLedNameSize];  // zero-padded, may be empty
  int32_t chunkType;        // the LED group's chunk type; 0 for none
};

extern const LedInfo LedTable210[];
extern const LedInfo LedTable220[];
extern const LedInfo LedTable310[];

// The table of model 210, 220 or 310; null for any other number.
const LedInfo* LedTableFor(int32_t model);
// Rows before the end row.
int32_t LedTableRows(const LedInfo* table);

// LED groups filed under their own chunk types.
constexpr int32_t kLedGroupMode = 0x3000;
constexpr int32_t kLedGroupEyes = 0x3030;
constexpr int32_t kLedGroupTail = 0x3050;
constexpr int32_t kLedGroupFace1 = 0x3060;
constexpr int32_t kLedGroupFace2 = 0x3020;
constexpr int32_t kLedGroupFace3 = 0x3003;
constexpr int32_t kLedGroupTailFan = 0x3070;
constexpr int32_t kLedGroupHeadlight = 0x3002;

// One mapping row: the source model's LED plays the target LED's part. The table
// ends with a row whose source model is not positive.
struct LedMapping {
  int32_t targetModel;
  int32_t sourceModel;
  int32_t targetIdentifier;
  int32_t sourceIdentifier;
};

extern const LedMapping LedMappingTable[];
