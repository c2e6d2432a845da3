// Generated actions of a realistic size.
#include "tests/support/generated_actions.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "motion/joint_tables.h"
#include "motion/motion_data.h"
#include "support/bytes.h"
#include "tests/support/led_builder.h"

namespace testing_support {

namespace {

using Bytes = std::vector<uint8_t>;

// Replaces the file at path and returns the byte count for the caller's running total. A stream
// that failed to open stays failed through the write, so the one check after it covers both cases
// and ends the process with status 1.
uint64_t WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    std::exit(1);
  }
  return bytes.size();
}

}  // namespace

Bytes GeneratedMotion(int32_t seed, int32_t keyframes, bool allJoints) {
  // The shorter list leaves out ids 7 to 9, 22 and 23, which gives 15 joints against 20.
  static const std::vector<int32_t> kSome = {4, 5, 6, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};
  static const std::vector<int32_t> kAll = {4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
  const std::vector<int32_t>& kIds = allJoints ? kAll : kSome;
  MotionData motion;
  motion.motionName = "a_stand#stand_bench";
  motion.designCode = "DRX-910";
  motion.jointCount = int16_t(std::size(kIds));
  // The found row is dereferenced at once, so each id listed above must have a row in
  // JointTable210.
  for (size_t p = 0; p < std::size(kIds); ++p)
    motion.jointNames[p] = FindJointRow(JointTable210, kIds[p])->name;
  motion.ResolveJoints("bench");
  motion.ReserveKeyframes(keyframes);
  motion.keyframeCount = keyframes;
  // In keyframes 0 to 3 the first joint's curve value is replaced by the seed's base-20 digits in
  // degrees, lowest first: seed 4567 gives 7, 8, 11 and 0.
  for (int32_t k = 0; k < keyframes; ++k) {
    KeyframeRecord& record = motion.Keyframe(k);
    record.Gap() = k == 0 ? 0 : 3;
    // Angles run from -15 to 21 degrees with all joints and from -10 to 19 otherwise. Seed 1,
    // keyframe 2, p 3 gives 34 - 15 = 19 or 28 - 10 = 18. In the shorter form 5 p repeats modulo
    // 30, so the second and eighth joints move alike.
    for (size_t p = 0; p < std::size(kIds); ++p) {
      // All joints: 7 p modulo 37 differs for every joint, so no two curves coincide.
      int32_t degrees = allJoints ? int32_t((seed * 7 + k * 3 + int32_t(p) * 7) % 37) - 15
                                  : int32_t((seed * 7 + k * 3 + int32_t(p) * 5) % 30) - 10;
      record.ints[kRecordHeaderInts + p] = ToMicroradians(degrees);
    }
    // The first keyframes carry the seed's digits, so no two seeds give one motion.
    if (k < 4) record.ints[kRecordHeaderInts] = ToMicroradians(seed / (k == 0 ? 1 : k == 1 ? 20 : k == 2 ? 400 : 8000) % 20);
  }
  Bytes out;
  motion.write(out);
  return out;
}

Bytes GeneratedLedPattern(int32_t seed, int32_t events) {
  static const uint8_t kLeds[] = {60, 61, 62, 63, 64, 65, 84, 86};
  // The bytes 8 and 9 are text lengths and must match the characters behind them.
  Bytes track = {0x00, 0xFF, 0x03, 8, 'u', 'n', 't', 'i', 't', 'l', 'e', 'd',  // track name
                 0x00, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20,                        // tempo
                 0x00, 0xFF, 0x01, 9, 'M', 'O', 'D', 'E', 'L', '=', '2', '1', '0'};
  // Four bytes per event, since a delta of 4 fits in one. The first three values are the seed's
  // base-128 digits, lowest first: seed 300 gives 44, 2, 0.
  for (int32_t i = 0; i < events; ++i) {
    track.push_back(i == 0 ? 0 : 4);  // delta time
    track.push_back(0x90);
    track.push_back(kLeds[(seed + i) % std::size(kLeds)]);
    // The first values carry the seed's digits, so no two seeds give one pattern.
    track.push_back(uint8_t(i < 3 ? seed / (i == 0 ? 1 : i == 1 ? 128 : 16384) % 128 : (seed * 13 + i * 7) % 128));
  }
  // The delta of 0 ends the track on the last event's tick, 7996 for 2000 events.
  track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
  return WrapLedTrack(track);
}

Bytes GeneratedWave(int32_t seed, int32_t samples) {
  Bytes out;
  PutBytes(out, "RIFF", 4);
  // The RIFF size leaves out its own first 8 bytes: 44 header bytes less 8, plus one byte per
  // sample.
  PutU32LE(out, uint32_t(36 + samples));
  PutBytes(out, "WAVEfmt ", 8);
  PutU32LE(out, 16);
  PutU16LE(out, 1);
  PutU16LE(out, 1);
  PutU32LE(out, 8000);
  PutU32LE(out, 8000);
  PutU16LE(out, 1);
  PutU16LE(out, 8);
  PutBytes(out, "data", 4);
  PutU32LE(out, uint32_t(samples));
  // Samples stay within 128 to 191. Seed 3 steps by 4 and starts again at 128 after 16 samples.
  // The seed bytes then overwrite offsets 44 to 47, so samples must be at least 4.
  for (int32_t i = 0; i < samples; ++i) PutU8(out, uint8_t(128 + (i * (seed % 17 + 1)) % 64));
  // The first samples carry the seed, so no two seeds give one sound.
  for (int i = 0; i < 4; ++i) out[size_t(44 + i)] = uint8_t(uint32_t(seed) >> (8 * i));
  return out;
}

uint64_t WriteGeneratedActions(const std::string& folder, int32_t count, const GeneratedActionSizes& sizes) {
  uint64_t bytes = 0;
  for (int32_t i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%05d", i);
    const std::string id = name;
    // Action 9 takes seed 8, so its motion, pattern and sound have the same bytes as action 8's
    // under file names of their own.
    const int32_t seed = i % 10 == 9 ? i - 1 : i;
    bytes += WriteBytes(folder + "/m" + id + ".mtn", GeneratedMotion(seed, sizes.keyframes, sizes.allJoints));
    bytes += WriteBytes(folder + "/l" + id + ".led", GeneratedLedPattern(seed, sizes.ledEvents));
    bytes += WriteBytes(folder + "/s" + id + ".wav", GeneratedWave(seed, sizes.samples));
    const std::string script =
        "ACTION Act" + id + "\r\nMOTION m" + id + ".mtn\r\nLED l" + id + ".led\r\nSOUND s" + id + ".wav\r\n";
    bytes += WriteBytes(folder + "/A" + id + ".UAC", Bytes(script.begin(), script.end()));
  }
  return bytes;
}

}  // namespace testing_support
