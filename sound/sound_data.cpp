// Sound clips: loading, copying and comparing the untouched bytes of a sound file.
#include "sound/sound_data.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "support/file_io.h"
#include "support/messages.h"

// Manages one malloc'ed block of sound bytes. LoadFile, CopyData and AdoptData each call Reset to
// free the old block before they store the new pointer and size. write and equals work on those
// raw bytes, while tag looks only at the first four.
const char* SoundData::tag() const {
  if (data != nullptr && dataSize >= 4 && std::memcmp(data, "RIFF", 4) == 0) return "WAVE";
  return "MIDI";
}

void SoundData::write(std::vector<uint8_t>& out) const {
  if (dataSize > 0) out.insert(out.end(), data, data + dataSize);
}

bool SoundData::equals(const DataElement* other) const {
  if (other == nullptr || other->kind() != kKindSound) return false;
  const SoundData* that = static_cast<const SoundData*>(other);
  if (dataSize != that->dataSize) return false;
  // No block and a zero-length block count as different: a sound after Reset and one after
  // CopyData with size 0 both have size 0, yet compare unequal.
  if ((data == nullptr) != (that->data == nullptr)) return false;
  if (data == nullptr) return true;
  return std::memcmp(data, that->data, size_t(dataSize)) == 0;
}

void SoundData::Reset() {
  std::free(data);
  data = nullptr;
  dataSize = 0;
  start = 0;
  source = nullptr;
}

int32_t SoundData::LoadFile(const char* path) {
  // Clearing first leaves the sound empty, not holding its old data, when the file cannot be
  // opened.
  Reset();
  uint8_t* block = nullptr;
  int32_t blockSize = 0;
  int32_t result = ReadWholeFile(path, &block, &blockSize);
  if (result == -3) {
    std::free(block);
    FatalError("Unable to read sound file '%s'.", path);
  }
  if (result < 0) {
    std::free(block);
    ShowWarning("Unable to open sound file '%s'.", path);
    return -1;
  }
  data = block;
  dataSize = blockSize;
  return dataSize;
}

int32_t SoundData::CopyData(const char* recordName, const uint8_t* block, int32_t blockSize) {
  (void)recordName;
  if (block == nullptr || blockSize < 0) return -1;
  // AllocZeroed gives a live block even for size 0, so the copy is never "empty"
  // by accident when the record had no bytes.
  uint8_t* copy = static_cast<uint8_t*>(AllocZeroed(blockSize));
  if (blockSize > 0) std::memcpy(copy, block, size_t(blockSize));
  // This must follow the copy, since block may point into the data that Reset frees.
  Reset();
  data = copy;
  dataSize = blockSize;
  return dataSize;
}

int32_t SoundData::AdoptData(uint8_t* block, int32_t blockSize) {
  // On -1 the old data stays and the caller still owns the block.
  if (block == nullptr || blockSize < 0) return -1;
  Reset();
  data = block;
  dataSize = blockSize;
  return dataSize;
}

SoundData* AddNewSound(PtrArray<SoundData>& sounds) {
  SoundData* sound = new (std::nothrow) SoundData();
  if (sound == nullptr) FatalOutOfMemory();
  sounds.Add(sound);
  return sound;
}
