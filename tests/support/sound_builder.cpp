// WAVE and MIDI files built for the sound tests and fuzz seeds.
#include "tests/support/sound_builder.h"

#include <cstring>

#include "support/bytes.h"
#include "tests/support/led_builder.h"

namespace testing_support {

namespace {

// Builds WAVE and MIDI files in memory as byte vectors. Each chunk's length comes before its data,
// so BuildWave collects the RIFF body and BuildMidi each track's events in a separate vector, then
// write the size and append the bytes. RIFF numbers go out little-endian, MIDI numbers big-endian.
// Tags are four characters with no terminator.
void PutTag(std::vector<uint8_t>& out, const char* tag) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(tag[i]));
}

}  // namespace

std::vector<uint8_t> BuildWave(const WaveImage& image) {
  std::vector<uint8_t> body;
  PutTag(body, "WAVE");
  if (image.listChunk) {
    PutTag(body, "LIST");
    // The size leaves out the pad byte, yet the RIFF size below counts it, being taken from the
    // whole body.
    PutU32LE(body, 3);
    body.insert(body.end(), {'a', 'b', 'c', 0});  // three bytes and the pad byte
  }
  PutTag(body, "fmt ");
  PutU32LE(body, 16);
  PutU16LE(body, image.format);
  PutU16LE(body, image.channels);
  PutU32LE(body, image.rate);
  // Bytes for one sample of every channel: 2 channels of 16 bits give 4.
  const uint16_t block = uint16_t(image.channels * image.bits / 8);
  PutU32LE(body, image.rate * block);  // byte rate
  PutU16LE(body, block);
  PutU16LE(body, image.bits);
  PutTag(body, "data");
  PutU32LE(body, uint32_t(image.samples.size() * image.bits / 8));
  for (int64_t sample : image.samples) {
    // Low byte first: at 16 bits, -2 becomes FE FF. The unsigned cast keeps the sign out of the
    // shift.
    for (int shift = 0; shift < image.bits; shift += 8) body.push_back(uint8_t(uint64_t(sample) >> shift));
  }
  std::vector<uint8_t> out;
  PutTag(out, "RIFF");
  PutU32LE(out, uint32_t(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

std::vector<uint8_t> BuildMidi(uint16_t format, uint16_t division,
                               const std::vector<std::vector<MidiEvent>>& tracks) {
  std::vector<uint8_t> out;
  PutTag(out, "MThd");
  PutU32BE(out, 6);
  PutU16BE(out, format);
  PutU16BE(out, uint16_t(tracks.size()));
  PutU16BE(out, division);
  for (const auto& track : tracks) {
    std::vector<uint8_t> events;
    for (const MidiEvent& event : track) {
      Bytes delta = VarLen(event.delta);
      events.insert(events.end(), delta.begin(), delta.end());
      events.insert(events.end(), event.bytes.begin(), event.bytes.end());
    }
    // Delta 0 and the end-of-track event, added before the length is taken so that it counts them.
    events.insert(events.end(), {0x00, 0xFF, 0x2F, 0x00});
    PutTag(out, "MTrk");
    PutU32BE(out, uint32_t(events.size()));
    out.insert(out.end(), events.begin(), events.end());
  }
  return out;
}

}  // namespace testing_support
