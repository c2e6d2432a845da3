// Builders for motion tests: OMTN images assembled byte by byte (independent of the
// writer) and motions filled in memory from joint ids and angles in degrees.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class MotionData;

namespace testing_support {

struct OmtnImage {
  std::string name = "a_stand#stand_test";
  std::string maker;
  std::string design = "DRX-910";
  std::vector<std::string> joints;
  // Each keyframe: gap, then one value (microradians) per joint.
  std::vector<std::vector<int32_t>> keyframes;
  uint32_t reservedSeed = 0;  // non-zero fills header and reserved integers with a pattern
};

std::vector<uint8_t> BuildOmtn(const OmtnImage& image);

// Joint names of a model's table for the ids, in the given order.
std::vector<std::string> JointNamesFor(int32_t model, const std::vector<int32_t>& ids);

// Fills a motion with joints of a model and keyframes {gap, degrees per joint}.
void FillMotion(MotionData& motion, const std::string& name, int32_t model,
                const std::vector<int32_t>& ids, const std::vector<std::vector<int32_t>>& frames);

// Angles (degrees) of a joint over all keyframes.
std::vector<int32_t> JointAngles(const MotionData& motion, int32_t id);
// Keyframe positions.
std::vector<int32_t> Positions(const MotionData& motion);

}  // namespace testing_support
