// Actions of a realistic size, generated: a motion of head and legs, an LED
// pattern and a WAVE sound each, with scripts naming them. The build benchmark and
// the tests of large builds share them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

struct GeneratedActionSizes {
  int32_t keyframes = 500;
  int32_t ledEvents = 2000;
  int32_t samples = 8000;
  bool allJoints = false;  // every ERS-210 joint, each on a curve of its own
};

// An ERS-210 motion, distinct for each seed.
// With `allJoints`, all 20 joints of the ERS-210, no two curves alike.
std::vector<uint8_t> GeneratedMotion(int32_t seed, int32_t keyframes, bool allJoints = false);
// An ERS-210 LED pattern: the usual leading events, then `events` LED changes.
std::vector<uint8_t> GeneratedLedPattern(int32_t seed, int32_t events);
// An 8-bit mono WAVE file at 8000 Hz.
std::vector<uint8_t> GeneratedWave(int32_t seed, int32_t samples);

// Writes `count` actions "Act00000".. into `folder` (which must exist); every
// tenth repeats the one before, so some records are shared. Returns the number of
// bytes written.
uint64_t WriteGeneratedActions(const std::string& folder, int32_t count, const GeneratedActionSizes& sizes = {});

}  // namespace testing_support
