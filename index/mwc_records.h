// The index's in-memory records: one chunk per action, one entry per archive
// record it plays, and the chunk-type bits that tell which archive holds a record.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

constexpr uint32_t kChunkKindMask = 0xF000;
constexpr uint32_t kChunkKindMotion = 0x1000;
constexpr uint32_t kChunkKindSound = 0x2000;
constexpr uint32_t kChunkKindLed = 0x3000;

inline uint32_t ChunkKind(uint32_t chunkType) { return chunkType & kChunkKindMask; }
inline bool IsMotionChunk(uint32_t chunkType) { return ChunkKind(chunkType) == kChunkKindMotion; }
inline bool IsSoundChunk(uint32_t chunkType) { return ChunkKind(chunkType) == kChunkKindSound; }
inline bool IsLedChunk(uint32_t chunkType) { return ChunkKind(chunkType) == kChunkKindLed; }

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

struct MwcChunk {
  char magic[4] = {'M', 'C', 'I', 'D'};
  int32_t MWCID = 0;
  // The action's entries in play order; the chunk owns them.
  std::vector<std::unique_ptr<MwcEntry>> entries;
  int32_t entryCount() const { return int32_t(entries.size()); }
};
