// The one definition of time. Record lengths go through the readers the build
// and the tool already use; a record they refuse leaves its length unknown
// instead of ending the run.
#include "index/timing.h"

#include <algorithm>
#include <cstdio>

#include "archive/oda_archive.h"
#include "motion/motion_data.h"
#include "sound/sound_content.h"
#include "support/bytes.h"
#include "support/messages.h"

namespace {

// Turns motion frames, LED ticks, sound samples and index starts into milliseconds and builds the
// lengths of records, entries and actions from them. A length is a double in which a negative
// value means unknown, so the later steps test for that before they multiply or add. RecordMs
// picks a reader by chunk type and runs it under RunQuietly. ActionLengths finds an entry's record
// in the archive of its kind, keeps the result by name, and takes the latest end as the action's
// length.
constexpr uint8_t kMetaStatus = 0xFF;
constexpr uint8_t kMetaTempo = 0x51;
constexpr int kDivisionOffset = 12;  // in the MIDI file header

double MotionRecordMs(const char* name, const uint8_t* data, int32_t size) {
  MotionData motion;
  motion.LoadImage(name, data, size);
  return MotionMs(motion);
}

double LedRecordMs(const char* name, const uint8_t* data, int32_t size) {
  LedData led;
  // LoadImage returns a negative value when the events do not validate; a bad header goes to
  // FatalError, which is why RecordMs calls this under RunQuietly.
  if (led.LoadImage(name, data, size) < 0) return kUnknownMs;
  return LedMs(led);
}

double SoundRecordMs(const char* name, const uint8_t* data, int32_t size) {
  std::string error;
  if (IsWaveImage(data, size_t(size))) {
    WaveContent wave;
    return ReadWaveContent(name, data, size_t(size), wave, error) ? WaveMs(wave) : kUnknownMs;
  }
  if (IsMidiImage(data, size_t(size))) {
    MidiContent midi;
    return ReadMidiContent(name, data, size_t(size), midi, error) ? MidiMs(midi) : kUnknownMs;
  }
  return kUnknownMs;
}

}  // namespace

std::string StartUnitNote() {
  char text[160];
  snprintf(text, sizeof text,
           "a start counts %g ms a unit (half a motion frame), an assumption: no rule gives the index's start a "
           "unit of time", kMsPerStartUnit);
  return text;
}

double FramesMs(double frames) { return frames * kMsPerFrame; }

double StartMs(int32_t start) { return std::max(start, 0) * kMsPerStartUnit; }

int32_t PlayCount(int32_t repeatCount) { return std::max(repeatCount, 1); }

double LedTickMs(const LedData& led) {
  const uint16_t division = GetU16BE(led.fileHeader.data() + kDivisionOffset);
  // The top bit of a MIDI division marks time code, where the field does not count ticks per
  // quarter note.
  if (division == 0 || (division & 0x8000) != 0) return kUnknownMs;
  // The loop does not stop at a match, so the last tempo event among the header events wins.
  uint32_t tempo = kLedMicrosecondsPerQuarter;
  for (int32_t i = 0; i < led.headerEventCount; ++i) {
    const std::vector<uint8_t>& block = led.headerEvents[size_t(i)];
    // delta 0, 0xFF, 0x51, length 3, three bytes of microseconds per quarter note
    if (block.size() == 7 && block[1] == kMetaStatus && block[2] == kMetaTempo && block[3] == 3)
      tempo = uint32_t(block[4]) << 16 | uint32_t(block[5]) << 8 | block[6];
  }
  // With 500000 us and a division of 120 this is 500 / 120, about 4.17 ms a tick.
  return tempo / 1000.0 / division;
}

double MotionMs(const MotionData& motion) {
  if (motion.keyframeCount == 0) return 0;
  const int32_t last = motion.KeyframePosition(motion.keyframeCount - 1);
  // Positions count from 0, so a last keyframe at 63 means 64 frames, which is 1000 ms.
  return last < 0 ? kUnknownMs : FramesMs(double(last) + 1);
}

double LedMs(LedData& led) {
  const double tickMs = LedTickMs(led);
  return tickMs < 0 ? kUnknownMs : led.EndTick() * tickMs;
}

double WaveMs(const WaveContent& wave) {
  if (wave.sampleRate == 0) return kUnknownMs;
  // The cast comes first so that the product is formed in floating point: 22050 frames at 44100 Hz
  // give 500 ms.
  if (wave.SamplesKnown()) return double(wave.frameCount) * 1000 / wave.sampleRate;
  return wave.bytesPerSecond == 0 ? kUnknownMs : double(wave.dataBytes) * 1000 / wave.bytesPerSecond;
}

double MidiMs(const MidiContent& midi) {
  if (midi.division == 0 || (midi.division & 0x8000) != 0) return kUnknownMs;
  return midi.TickMilliseconds(midi.endTick);
}

double RecordMs(uint32_t chunkType, const char* name, const uint8_t* data, int32_t size) {
  double (*read)(const char*, const uint8_t*, int32_t) = IsMotionChunk(chunkType) ? MotionRecordMs
                                                         : IsLedChunk(chunkType)  ? LedRecordMs
                                                         : IsSoundChunk(chunkType) ? SoundRecordMs
                                                                                   : nullptr;
  double ms = kUnknownMs;
  if (read == nullptr || data == nullptr) return ms;
  // The reader may be cut short, so a false result puts ms back to unknown.
  if (!RunQuietly([&] { ms = read(name, data, size); })) ms = kUnknownMs;
  return ms;
}

double EntryMs(double recordMs, int32_t repeatCount) {
  return recordMs < 0 ? kUnknownMs : recordMs * PlayCount(repeatCount);
}

// A start of 64 units is 500 ms, so a record of 1000 ms played twice ends at 2500 ms.
double EntryEndMs(int32_t start, double recordMs, int32_t repeatCount) {
  const double ms = EntryMs(recordMs, repeatCount);
  return ms < 0 ? kUnknownMs : StartMs(start) + ms;
}

std::string WholeMsText(double ms) { return ms < 0 ? "-" : std::to_string(int64_t(ms)); }

double ActionLengths::RecordOfEntryMs(const MwcEntry& entry) {
  const uint32_t kind = ChunkKind(entry.chunkType);
  if (kind < kChunkKindMotion || kind > kChunkKindLed) return kUnknownMs;
  // The slot indexes archives_ and known_ alike, with motions at 0; the constructor's order of
  // archives has to follow the order of the chunk kinds.
  const size_t slot = kind / kChunkKindMotion - 1;
  auto known = known_[slot].find(entry.name);
  if (known != known_[slot].end()) return known->second;
  double ms = kUnknownMs;
  const OdaArchive* archive = archives_[slot];
  const int32_t at = archive == nullptr ? -1 : archive->FindRecord(entry.name);
  if (at >= 0 && archive->Element(at)->kind() == kKindRaw) {
    const auto* raw = static_cast<const RawElement*>(archive->Element(at));
    ms = RecordMs(entry.chunkType, entry.name, raw->data, raw->byteCount);
  }
  // Unknown lengths are remembered too, so a missing or unreadable record is tried once per kind
  // and name.
  known_[slot][entry.name] = ms;
  return ms;
}

double ActionLengths::EntryEndMs(const MwcEntry& entry) {
  // The leading :: is needed because the member of the same name would hide the free function.
  return ::EntryEndMs(entry.start, RecordOfEntryMs(entry), entry.repeatCount);
}

double ActionLengths::ActionMs(const MwcChunk& chunk) {
  // Entries overlap, so the latest end counts and not the sum: ends at 500 and 2500 ms give 2500.
  // An action without entries lasts 0.
  double latest = 0;
  for (const auto& entry : chunk.entries) {
    const double end = EntryEndMs(*entry);
    if (end < 0) return kUnknownMs;
    latest = std::max(latest, end);
  }
  return latest;
}
