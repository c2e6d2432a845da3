// Record lengths through the readers the build and the tool already use; a record
// they refuse leaves its figure unknown instead of ending the listing.
#include "index/action_length.h"

#include <algorithm>

#include "archive/oda_archive.h"
#include "led/led_data.h"
#include "motion/motion_data.h"
#include "sound/sound_content.h"
#include "support/messages.h"

namespace {

// Lengths pass up from these three readers through RecordMs, EntryMs and ActionMs, with -1 for
// unknown all the way. A motion without keyframes is known to last 0 ms; a refused image is left
// to RecordMs to catch.
int64_t MotionMs(const char* name, const uint8_t* data, int32_t size) {
  MotionData motion;
  motion.LoadImage(name, data, size);
  if (motion.keyframeCount == 0) return 0;
  // Frames 0 up to the last keyframe's.
  const int64_t frames = int64_t(motion.KeyframePosition(motion.keyframeCount - 1)) + 1;
  // The sum is made in 64 bits, so a last position of 2147483647 cannot overflow.
  return frames < 0 ? -1 : int64_t(double(frames) * kMsPerFrame);
}

int64_t LedMs(const char* name, const uint8_t* data, int32_t size) {
  LedData led;
  if (led.LoadImage(name, data, size) < 0) return -1;
  return led.LengthMs();
}

int64_t SoundMs(const char* name, const uint8_t* data, int32_t size) {
  std::string error;
  if (IsWaveImage(data, size_t(size))) {
    WaveContent wave;
    if (!ReadWaveContent(name, data, size_t(size), wave, error) || wave.bytesPerSecond == 0) return -1;
    return wave.LengthMs();
  }
  if (IsMidiImage(data, size_t(size))) {
    MidiContent midi;
    if (!ReadMidiContent(name, data, size_t(size), midi, error)) return -1;
    // A set top bit in a MIDI division means SMPTE time, not ticks per quarter note, so no length
    // is given.
    return midi.division == 0 || (midi.division & 0x8000) != 0 ? -1 : midi.LengthMs();
  }
  return -1;
}

}  // namespace

// Kinds are 0 motion, 1 sound and 2 LED, the order of archives_. Failures are remembered as well,
// so later changes to an archive go unnoticed for names already asked.
int64_t ActionLengths::RecordMs(int kind, const char* name) {
  auto known = known_[kind].find(name);
  if (known != known_[kind].end()) return known->second;
  int64_t ms = -1;
  const OdaArchive* archive = archives_[kind];
  const int32_t at = archive == nullptr ? -1 : archive->FindRecord(name);
  // Only raw elements hold the image bytes the readers take.
  if (at >= 0 && archive->Element(at)->kind() == kKindRaw) {
    const auto* raw = static_cast<const RawElement*>(archive->Element(at));
    int64_t (*read)(const char*, const uint8_t*, int32_t) = kind == 0 ? MotionMs : kind == 1 ? SoundMs : LedMs;
    if (!RunQuietly([&] { ms = read(name, raw->data, raw->byteCount); })) ms = -1;
  }
  known_[kind][name] = ms;
  return ms;
}

int64_t ActionLengths::EntryMs(const MwcEntry& entry) {
  const uint32_t kind = ChunkKind(entry.chunkType);
  if (kind < kChunkKindMotion || kind > kChunkKindLed) return -1;
  // Needs the kind constants to be one, two and three times kChunkKindMotion, giving 0, 1 and 2.
  const int64_t ms = RecordMs(int(kind / kChunkKindMotion) - 1, entry.name);
  return ms < 0 ? -1 : ms * std::max(entry.repeatCount, 1);
}

// An action without entries lasts 0 ms.
int64_t ActionLengths::ActionMs(const MwcChunk& chunk) {
  int64_t longest = 0;
  for (const auto& entry : chunk.entries) {
    const int64_t ms = EntryMs(*entry);
    if (ms < 0) return -1;
    longest = std::max(longest, ms);
  }
  return longest;
}
