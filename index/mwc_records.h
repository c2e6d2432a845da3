// The index's in-memory records: one chunk per action, one entry per archive
// record it plays, and the chunk-type bits that tell which archive holds a record.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "element/index_entry.h"

constexpr uint32_t kChunkKindMask = 0xF000;
constexpr uint32_t kChunkKindMotion = 0x1000;
constexpr uint32_t kChunkKindSound = 0x2000;
constexpr uint32_t kChunkKindLed = 0x3000;

inline uint32_t ChunkKind(uint32_t chunkType) { return chunkType & kChunkKindMask; }
inline bool IsMotionChunk(uint32_t chunkType) { return ChunkKind(chunkType) == kChunkKindMotion; }
inline bool IsSoundChunk(uint32_t chunkType) { return ChunkKind(chunkType) == kChunkKindSound; }
inline bool IsLedChunk(uint32_t chunkType) { return ChunkKind(chunkType) == kChunkKindLed; }

struct MwcChunk {
  char magic[4] = {'M', 'C', 'I', 'D'};
  int32_t MWCID = 0;
  // The action's entries in play order; the chunk owns them.
  std::vector<std::unique_ptr<MwcEntry>> entries;
  int32_t entryCount() const { return int32_t(entries.size()); }
};
