// Builders for action-file tests: OACT and OATN records assembled byte by byte,
// and a folder of element files (motion, sound, LED) to name in them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "element/action_def.h"

namespace testing_support {

struct OactImage {
  std::string name = "Wave";
  std::string motion;  // file names; empty = none
  std::string sound;
  std::string led;
  int32_t soundStart = 0;
  size_t size = 2128;  // bytes of the record, at least the fields' end
};
std::vector<uint8_t> BuildOact(const OactImage& image);

// One chunk or item frame: length, type, body.
std::vector<uint8_t> Frame(uint16_t type, const std::vector<uint8_t>& body);
std::vector<uint8_t> TextBytes(const std::string& text);

class OatnBuilder {
 public:
  OatnBuilder();
  OatnBuilder& Header(const std::string& name);
  // An element chunk with a file-name item (none when the name is empty) and
  // optionally a start item.
  OatnBuilder& Element(const std::string& file, std::optional<int32_t> start = std::nullopt);
  OatnBuilder& Chunk(uint16_t type, const std::vector<uint8_t>& body);
  OatnBuilder& End();
  std::vector<uint8_t> Build() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Element files for the model 210 written into a folder (host path): walk.mtn
// (motion "a_stand#stand_walk", 3 keyframes), hello.wav ("RIFF" data, 12 bytes),
// tune.mid ("MThd" data) and blink.led (two LED events, end tick 60).
void WriteElementFiles(const std::string& hostDir);
std::vector<uint8_t> ElementMotionBytes();
std::vector<uint8_t> ElementWaveBytes();
std::vector<uint8_t> ElementMidiBytes();
std::vector<uint8_t> ElementLedBytes();

// An action whose elements are deleted with it.
struct OwnedAction : ActionDef {
  OwnedAction() = default;
  ~OwnedAction();
  void Clear();
};

}  // namespace testing_support
