// A sound clip of an action: the bytes of a MIDI or RIFF WAVE file kept untouched,
// with its start offset and repeat count for the index entry.
#pragma once

#include <cstdint>
#include <vector>

#include "element/data_element.h"
#include "element/ptr_array.h"

class SoundData : public DataElement {
 public:
  SoundData() { Reset(); }
  SoundData(const SoundData&) = delete;
  SoundData& operator=(const SoundData&) = delete;
  ~SoundData() override { Reset(); }

  int32_t kind() const override { return kKindSound; }
  // "WAVE" for data that begins with "RIFF", else "MIDI" (an empty sound too).
  const char* tag() const override;
  void write(std::vector<uint8_t>& out) const override;
  int32_t size() const override { return dataSize; }
  bool equals(const DataElement* other) const override;

  // Releases the data; start and source go back to 0 and null, chunkType and
  // repeatCount stay.
  void Reset();
  // Reads the whole file. Returns its size, or -1 (with a warning) when it cannot
  // be opened; a file that opens but cannot be read whole ends the run.
  int32_t LoadFile(const char* path);
  // Keeps a copy of the block (the record name is not used). -1 without a block.
  int32_t CopyData(const char* recordName, const uint8_t* block, int32_t blockSize);
  // Takes ownership of a malloc'ed block. -1 without a block.
  int32_t AdoptData(uint8_t* block, int32_t blockSize);
  // Negative starts are stored as 0.
  void SetStart(int32_t value) { start = value < 0 ? 0 : value; }

  const uint8_t* Data() const { return data; }

 private:
  int32_t dataSize = 0;     // byte count of data
  uint8_t* data = nullptr;  // the whole file as read, or null when empty
};

// A new empty sound appended to the action's sound list.
SoundData* AddNewSound(PtrArray<SoundData>& sounds);
