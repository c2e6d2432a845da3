// The header of a RIFF WAVE sound: chunks walked through the bounds-checked reader.
#include "sound/wave_info.h"

#include <cstring>

#include "support/byte_reader.h"

// Recognizes a RIFF WAVE image and collects its format fields and sample byte count. ReadWaveInfo
// skips the 12-byte header without looking at its tags, so telling a WAVE from other data is left
// to IsWaveImage.
bool IsWaveImage(const uint8_t* data, int32_t size) {
  return size >= 12 && memcmp(data, "RIFF", 4) == 0 && memcmp(data + 8, "WAVE", 4) == 0;
}

WaveInfo ReadWaveInfo(const char* name, const uint8_t* data, int32_t size) {
  ByteReader r(data, size_t(size), name);
  r.Skip(12, "RIFF header");
  WaveInfo info;
  bool format = false;
  bool samples = false;
  while (r.Remaining() >= 8 && !(format && samples)) {
    char id[4];
    r.Bytes(id, 4, "chunk id");
    // The size field is still unread, so the chunk body begins 4 bytes further on; start - 4 later
    // names that field in errors.
    const size_t start = r.Pos() + 4;
    const uint32_t length = r.U32LE("chunk size");
    if (memcmp(id, "fmt ", 4) == 0) {
      if (length < 16) r.FailWith("fmt chunk size", "is below 16");
      info.formatTag = r.U16LE("format tag");
      info.channels = r.U16LE("channel count");
      info.sampleRate = r.U32LE("sample rate");
      info.bytesPerSecond = r.U32LE("byte rate");
      r.Skip(2, "block align");
      info.bitsPerSample = r.U16LE("bits per sample");
      format = true;
    } else if (memcmp(id, "data", 4) == 0) {
      if (!r.Fits(start, length)) r.FailAt(start - 4, "data chunk size", "runs past end of file");
      info.dataBytes = length;
      samples = true;
    }
    // Chunks are padded to an even length.
    const uint64_t next = uint64_t(start) + length + (length & 1u);
    // Only a data chunk may get here without failing, when just its pad byte is absent: start 44
    // and length 5 give next 50 in a 49-byte file.
    if (next > r.Size()) {
      if (!samples || memcmp(id, "data", 4) != 0) r.FailAt(start - 4, "chunk size", "runs past end of file");
      break;
    }
    // Seeking from the chunk's start also passes unread bytes, such as the last 2 of an 18-byte
    // fmt chunk.
    r.Seek(size_t(next), "next chunk");
  }
  if (!format) r.FailWith("fmt chunk", "is missing");
  if (!samples) r.FailWith("data chunk", "is missing");
  return info;
}
