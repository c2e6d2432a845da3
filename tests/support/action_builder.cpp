// Action record and element file builders for the action tests.
#include "tests/support/action_builder.h"

#include <algorithm>

#include "led/led_data.h"
#include "motion/motion_data.h"
#include "sound/sound_data.h"
#include "tests/support/led_action_builder.h"
#include "tests/support/motion_builder.h"
#include "tests/support/test_helpers.h"

namespace testing_support {

namespace {

// Writes no terminator: the zero after the text comes from the zero-filled record. Text is cut at
// the record's end, not at the next field, so a motion name must stay below 1320 - 1060 = 260
// bytes to keep its zero.
void PutField(std::vector<uint8_t>& out, size_t offset, const std::string& text) {
  for (size_t i = 0; i < text.size() && offset + i < out.size(); ++i) out[offset + i] = uint8_t(text[i]);
}

}  // namespace

std::vector<uint8_t> BuildOact(const OactImage& image) {
  // Small sizes give records that stop early, but never below 4 bytes, so the magic is whole.
  std::vector<uint8_t> out(std::max<size_t>(image.size, 4), 0);
  PutField(out, 0, "OACT");
  PutField(out, 28, image.name);
  PutField(out, 1060, image.motion);
  PutField(out, 1320, image.sound);
  PutField(out, 1580, image.led);
  // The start is written whole or not at all: its four bytes at 2120 need a record of at least
  // 2124.
  if (out.size() >= 2124) {
    uint32_t start = uint32_t(image.soundStart);
    for (int i = 0; i < 4; ++i) out[2120 + size_t(i)] = uint8_t(start >> (8 * i));
  }
  return out;
}

// Length and type are little-endian 16-bit values, and the length counts the body without this
// 4-byte head: a 3-byte body of type 0x0102 begins 03 00 02 01. A body above 65535 bytes keeps
// only the low 16 bits of its length.
std::vector<uint8_t> Frame(uint16_t type, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> out(4 + body.size());
  out[0] = uint8_t(body.size());
  out[1] = uint8_t(body.size() >> 8);
  out[2] = uint8_t(type);
  out[3] = uint8_t(type >> 8);
  std::copy(body.begin(), body.end(), out.begin() + 4);
  return out;
}

std::vector<uint8_t> TextBytes(const std::string& text) {
  return std::vector<uint8_t>(text.begin(), text.end());
}

OatnBuilder::OatnBuilder() : bytes_(TextBytes("OATN")) {}

// An item frame inside a chunk frame: the name "Wave" makes an item of 4 + 4 bytes, so the chunk's
// length is 8.
OatnBuilder& OatnBuilder::Header(const std::string& name) {
  return Chunk(0x0000, Frame(0x0002, TextBytes(name)));
}

OatnBuilder& OatnBuilder::Element(const std::string& file, std::optional<int32_t> start) {
  std::vector<uint8_t> body;
  if (!file.empty()) body = Frame(0x0102, TextBytes(file));
  // An absent start writes no item, while a start of 0 writes one with four zero bytes.
  if (start) {
    std::vector<uint8_t> value;
    for (int i = 0; i < 4; ++i) value.push_back(uint8_t(uint32_t(*start) >> (8 * i)));
    std::vector<uint8_t> item = Frame(0x0104, value);
    body.insert(body.end(), item.begin(), item.end());
  }
  return Chunk(0x0100, body);
}

OatnBuilder& OatnBuilder::Chunk(uint16_t type, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> frame = Frame(type, body);
  bytes_.insert(bytes_.end(), frame.begin(), frame.end());
  return *this;
}

OatnBuilder& OatnBuilder::End() { return Chunk(0xFFFF, std::vector<uint8_t>()); }

std::vector<uint8_t> ElementMotionBytes() {
  OmtnImage image;
  image.name = "a_stand#stand_walk";
  image.joints = JointNamesFor(210, {4, 5});
  image.keyframes = {{1, 0, 0}, {10, 100000, -100000}, {5, 0, 0}};
  return BuildOmtn(image);
}

std::vector<uint8_t> ElementWaveBytes() { return TextBytes("RIFF\4\0\0\0WAVE"); }
std::vector<uint8_t> ElementMidiBytes() { return TextBytes(std::string("MThd\0\0\0\6", 8)); }

std::vector<uint8_t> ElementLedBytes() {
  const std::vector<LedRow> rows = {{0, 60, 127}, {30, 60, 0}};
  return LedFileFor(210, rows, 60);
}

void WriteElementFiles(const std::string& hostDir) {
  WriteHostFile(hostDir + "/walk.mtn", ElementMotionBytes());
  WriteHostFile(hostDir + "/hello.wav", ElementWaveBytes());
  WriteHostFile(hostDir + "/tune.mid", ElementMidiBytes());
  WriteHostFile(hostDir + "/blink.led", ElementLedBytes());
}

OwnedAction::~OwnedAction() { Clear(); }

void OwnedAction::Clear() {
  for (int32_t i = 0; i < motions.count; ++i) delete motions.Get(i);
  for (int32_t i = 0; i < sounds.count; ++i) delete sounds.Get(i);
  for (int32_t i = 0; i < leds.count; ++i) delete leds.Get(i);
  // With the counts at 0, the destructor's own Clear finds nothing to delete a second time after
  // an explicit call.
  motions.count = sounds.count = leds.count = 0;
  name.clear();
}

}  // namespace testing_support
