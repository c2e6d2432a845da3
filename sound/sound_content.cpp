// The header and samples of a RIFF WAVE sound and the notes of a MIDI sound, read
// through the bounds-checked reader without ever letting it end the run: every step asks first.
#include "sound/sound_content.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <map>

#include "support/byte_reader.h"
#include "support/bytes.h"
#include "support/text.h"

namespace {

// Both readers walk their image chunk by chunk, ask for room before each read, and on a fault fill
// `error` and return false, leaving what was read so far in the result. The WAVE reader stops at
// the first data chunk and keeps a pointer into the caller's bytes, from which samples are decoded
// on request. The MIDI reader goes through all chunks, pairs note starts with their releases, and
// sorts the tempo changes that the conversion from ticks to milliseconds later relies on.
constexpr int32_t kDefaultTempo = 500000;
constexpr uint16_t kWavePcm = 1;
constexpr uint16_t kWaveFloat = 3;
constexpr uint16_t kWaveExtensible = 0xFFFE;
constexpr size_t kMaxVarLenBytes = 4;

// The house message for a field that does not fit, or a reason of the caller's.
std::string FieldFault(const ByteReader& r, size_t offset, const char* field,
                       const char* reason = "runs past end of file") {
  return std::string(r.Name()) + ": " + field + " at offset 0x" + FormatText("%zX", offset) + " " + reason + ".";
}

// Must come before each read that could pass the end. It moves nothing, so the message gives the
// offset where the missing field would start.
bool Need(const ByteReader& r, size_t n, const char* field, std::string& error) {
  if (r.Has(n)) return true;
  error = FieldFault(r, r.Pos(), field);
  return false;
}

// The value is built from seven bits a byte, so 0x83 0x60 gives 3 * 128 + 96 = 480, and four bytes
// hold at most 0x0FFFFFFF. An overlong value is reported at its first byte, which is why the
// position is kept.
bool TakeVarLen(ByteReader& r, const char* field, int64_t& value, std::string& error) {
  value = 0;
  const size_t at = r.Pos();
  for (size_t i = 0; i < kMaxVarLenBytes; ++i) {
    if (!Need(r, 1, field, error)) return false;
    const uint8_t byte = r.U8(field);
    value = value << 7 | (byte & 0x7F);
    if (!(byte & 0x80)) return true;
  }
  error = FieldFault(r, at, field, "is longer than four bytes");
  return false;
}

}  // namespace

bool IsWaveImage(const uint8_t* data, size_t size) {
  return size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0;
}

bool IsMidiImage(const uint8_t* data, size_t size) { return size >= 4 && std::memcmp(data, "MThd", 4) == 0; }

// A channel count of 0 is refused here, which also keeps the frame count's division away from
// zero. Float counts only through the flag that ReadWaveContent sets.
bool WaveContent::SamplesKnown() const {
  const bool pcm = sampleFormat == kWavePcm &&
                   (bitsPerSample == 8 || bitsPerSample == 16 || bitsPerSample == 24 || bitsPerSample == 32);
  return channels >= 1 && (pcm || floatSamples);
}

// Both indexes start at 0 and are not checked: call it only when SamplesKnown() holds, with a
// frame below frameCount and a channel below channels. In 16-bit stereo, frame 3 of channel 1 lies
// at byte (3 * 2 + 1) * 2 = 14.
double WaveContent::Sample(int64_t frame, int32_t channel) const {
  const int32_t bytes = bitsPerSample / 8;
  const uint8_t* p = samples + (frame * channels + channel) * bytes;
  if (floatSamples) {
    // The file's IEEE bits, assembled in file order.
    return std::clamp(double(std::bit_cast<float>(GetU32LE(p))), -1.0, 1.0);
  }
  switch (bytes) {
    // 8-bit samples are unsigned with silence at 128, so 0 gives -1 and 255 gives 127 / 128. The
    // wider ones are signed.
    case 1: return (p[0] - 128) / 128.0;
    case 2: return int16_t(GetU16LE(p)) / 32768.0;
    // The three bytes go into the top of the word so that their sign bit becomes bit 31. FF FF FF
    // turns into -256, which is -1 in 24 bits, and the divisor of the 32-bit case fits.
    case 3: return int32_t(uint32_t(p[0]) << 8 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 24) / 2147483648.0;
    default: return int32_t(GetU32LE(p)) / 2147483648.0;
  }
}

// The caller's data must outlive `wave`, whose samples point into it.
bool ReadWaveContent(const char* name, const uint8_t* data, size_t size, WaveContent& wave, std::string& error) {
  ByteReader r(data, size, name);
  wave = WaveContent();
  if (!Need(r, 12, "RIFF header", error)) return false;
  if (!IsWaveImage(data, size)) {
    error = FormatText("File '%s' is not a RIFF WAVE file.", name);
    return false;
  }
  r.Skip(12, "RIFF header");
  bool haveFormat = false;
  while (r.Remaining() > 0) {
    const size_t chunkAt = r.Pos();
    if (!Need(r, 8, "chunk header", error)) return false;
    char id[4];
    r.Bytes(id, 4, "chunk id");
    const uint32_t length = r.U32LE("chunk length");
    if (!r.Has(length)) {
      error = FieldFault(r, chunkAt, FormatText("chunk '%.4s'", id));
      return false;
    }
    if (std::memcmp(id, "fmt ", 4) == 0) {
      if (length < 16) {
        error = FieldFault(r, chunkAt, "format chunk", "is shorter than 16 bytes");
        return false;
      }
      wave.formatTag = r.U16LE("format tag");
      wave.sampleFormat = wave.formatTag;
      wave.channels = r.U16LE("channel count");
      wave.sampleRate = r.U32LE("sample rate");
      wave.bytesPerSecond = r.U32LE("byte rate");
      r.Skip(2, "block size");
      wave.bitsPerSample = r.U16LE("bits per sample");
      // The sub-format's first two bytes lie behind the 16 basic bytes and 8 more of extension, so
      // at least 26 are needed. A shorter chunk keeps the extensible tag as its sample format,
      // which SamplesKnown() then refuses.
      if (wave.formatTag == kWaveExtensible && length >= 26) {
        r.Skip(8, "extension");
        wave.sampleFormat = r.U16LE("sub-format");
      }
      // Goes to the chunk's end however much of it was read, so extra format bytes are never taken
      // for a chunk header.
      r.Seek(chunkAt + 8 + length, "format chunk");
      haveFormat = true;
    } else if (std::memcmp(id, "data", 4) == 0) {
      if (!haveFormat) {
        error = FieldFault(r, chunkAt, "data chunk", "comes before the format chunk");
        return false;
      }
      // Has to be set before SamplesKnown() is asked below, since that looks at this flag.
      wave.floatSamples = wave.sampleFormat == kWaveFloat && wave.bitsPerSample == 32;
      wave.samples = r.Here();
      wave.dataBytes = length;
      // Samples of other kinds stay uncounted: their frame size is not known here.
      if (wave.SamplesKnown()) {
        // A cut frame at the end is dropped: 10 bytes of 16-bit stereo make 10 / 4 = 2 frames.
        wave.frameCount = int64_t(length / (size_t(wave.channels) * size_t(wave.bitsPerSample / 8)));
      }
      return true;
    } else {
      r.Skip(length, "chunk");
    }
    // RIFF chunks start at even offsets, and the pad byte is not part of the length. A file that
    // ends without its last pad byte is accepted.
    if (length % 2 != 0 && r.Remaining() > 0) r.Skip(1, "chunk padding");
  }
  error = FormatText("File '%s' has no data chunk.", name);
  return false;
}

double MidiContent::TickMilliseconds(int64_t tick) const {
  if (division & 0x8000) {
    // Time code: frames per second (as a negative byte) times ticks per frame.
    const int32_t fps = -int8_t(division >> 8);
    const int32_t perFrame = division & 0xFF;
    return fps > 0 && perFrame > 0 ? tick * 1000.0 / (fps * perFrame) : 0;
  }
  // A division of 0 falls back to 120, so the divisions below stay defined.
  const int32_t ticksPerQuarter = division > 0 ? division : 120;
  // Each stretch between tempo changes at its own tempo, summed in microseconds.
  double microseconds = 0;
  int64_t at = 0;
  int32_t tempo = kDefaultTempo;
  for (const auto& [changeTick, changeTempo] : tempos) {
    // Stopping here needs the changes in tick order. With division 480 and a change to 250000 at
    // tick 960, tick 1440 lies at 1000 + 250 = 1250 ms.
    if (changeTick >= tick) break;
    microseconds += double(changeTick - at) * tempo / ticksPerQuarter;
    at = changeTick;
    tempo = changeTempo;
  }
  microseconds += double(tick - at) * tempo / ticksPerQuarter;
  return microseconds / 1000;
}

bool ReadMidiContent(const char* name, const uint8_t* data, size_t size, MidiContent& midi, std::string& error) {
  ByteReader r(data, size, name);
  midi = MidiContent();
  if (!Need(r, 14, "MIDI header", error)) return false;
  if (!IsMidiImage(data, size)) {
    error = FormatText("File '%s' is not a MIDI file.", name);
    return false;
  }
  r.Skip(4, "MIDI header");
  const uint32_t headerLength = r.U32BE("header length");
  if (headerLength < 6 || !r.Has(headerLength)) {
    error = FieldFault(r, 4, "header length", "does not fit the file");
    return false;
  }
  const size_t headerEnd = r.Pos() + headerLength;
  midi.format = r.U16BE("format");
  midi.tracks = r.U16BE("track count");
  midi.division = r.U16BE("division");
  r.Seek(headerEnd, "header");

  // A note can be struck again before its release, so one key may hold several open notes. Indexes
  // are kept because the note list moves its elements as it grows.
  std::multimap<std::pair<int32_t, int32_t>, size_t> sounding;  // (channel, note) -> note index
  // Runs to the end of the data and takes every MTrk chunk it meets; the header's track count is
  // only stored.
  while (r.Remaining() > 0) {
    const size_t chunkAt = r.Pos();
    if (!Need(r, 8, "chunk header", error)) return false;
    char id[4];
    r.Bytes(id, 4, "chunk id");
    const uint32_t length = r.U32BE("chunk length");
    if (!r.Has(length)) {
      error = FieldFault(r, chunkAt, FormatText("chunk '%.4s'", id));
      return false;
    }
    if (std::memcmp(id, "MTrk", 4) != 0) {
      r.Skip(length, "chunk");
      continue;
    }
    // A reader that ends with the track, so no event runs into the next chunk.
    ByteReader track(data, r.Pos() + length, name);
    // The track's reader starts from the beginning of the image too, so offsets in its messages
    // are offsets in the file.
    track.Seek(r.Pos(), "track");
    // The outer reader moves past the track at once, so leaving the event loop early still
    // continues at the next chunk.
    r.Skip(length, "track");
    int64_t tick = 0;
    uint8_t status = 0;
    // Open notes belong to one track; a release in the next must not close them.
    sounding.clear();
    while (track.Remaining() > 0) {
      int64_t delta = 0;
      if (!TakeVarLen(track, "delta time", delta, error)) return false;
      tick += delta;
      if (!Need(track, 1, "event", error)) return false;
      const size_t eventAt = track.Pos();
      uint8_t byte = track.U8("event");
      if (byte == 0xFF) {
        if (!Need(track, 1, "meta type", error)) return false;
        const uint8_t type = track.U8("meta type");
        int64_t metaLength = 0;
        if (!TakeVarLen(track, "meta length", metaLength, error)) return false;
        if (!Need(track, size_t(metaLength), "meta data", error)) return false;
        if (type == 0x51 && metaLength == 3) {
          const uint8_t* p = track.Here();
          // The tempo is a 24-bit number, high byte first: 07 A1 20 is 500000.
          midi.tempos.push_back({tick, p[0] << 16 | p[1] << 8 | p[2]});
        }
        track.Skip(size_t(metaLength), "meta data");
        if (type == 0x2F) break;  // end of track
        continue;
      }
      if (byte == 0xF0 || byte == 0xF7) {
        int64_t sysexLength = 0;
        if (!TakeVarLen(track, "system exclusive length", sysexLength, error)) return false;
        if (!Need(track, size_t(sysexLength), "system exclusive data", error)) return false;
        track.Skip(size_t(sysexLength), "system exclusive data");
        continue;
      }
      if (byte & 0x80) {
        status = byte;
        if (!Need(track, 1, "event data", error)) return false;
        // With a new status the first data byte is fetched here; under running status `byte`
        // already is that data byte. Both ways meet below with the same meaning.
        byte = track.U8("event data");
      } else if (status == 0) {
        error = FieldFault(track, eventAt, "event", "has no status byte");
        return false;
      }
      const uint8_t kind = status & 0xF0;
      const int32_t channel = (status & 0x0F) + 1;
      if (kind == 0xC0 || kind == 0xD0) continue;  // one data byte, already taken
      if (!Need(track, 1, "event data", error)) return false;
      const uint8_t second = track.U8("event data");
      const int32_t note = byte & 0x7F;
      // A note-on with velocity 0 counts as a release, so 90 3C 00 ends note 60 on channel 1.
      if (kind == 0x90 && second > 0) {
        sounding.insert({{channel, note}, midi.notes.size()});
        midi.notes.push_back({channel, note, second, tick, tick});
      } else if (kind == 0x80 || kind == 0x90) {
        auto it = sounding.find({channel, note});
        // A release that matches no open note is ignored.
        if (it != sounding.end()) {
          midi.notes[it->second].to = tick;
          sounding.erase(it);
        }
      }
    }
    // Notes never released last until the track's final tick.
    for (const auto& [key, index] : sounding) midi.notes[index].to = tick;
    midi.endTick = std::max(midi.endTick, tick);
  }
  // Changes from different tracks are merged by tick. Those on the same tick keep file order, so
  // the last one holds from there on.
  std::stable_sort(midi.tempos.begin(), midi.tempos.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  return true;
}
