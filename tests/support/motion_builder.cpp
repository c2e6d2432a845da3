// Builders for motion tests.
#include "tests/support/motion_builder.h"

#include "motion/motion_data.h"

namespace testing_support {

namespace {

// Appends the low byte first, so 0x11223344 goes out as 44 33 22 11.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// The length takes one byte and no terminator follows, so the text may have at most 255
// characters.
void PutString(std::vector<uint8_t>& out, const std::string& text) {
  out.push_back(uint8_t(text.size()));
  out.insert(out.end(), text.begin(), text.end());
}

// Fills the section with zeros to a multiple of four bytes, then writes its length over the
// placeholder in its second integer. The length counts the 8 header bytes and the padding: the
// default name, maker and design take 19 + 1 + 8 bytes, which gives 36.
void PadSection(std::vector<uint8_t>& out, size_t start) {
  while ((out.size() - start) % 4 != 0) out.push_back(0);
  uint32_t length = uint32_t(out.size() - start);
  for (int i = 0; i < 4; ++i) out[start + 4 + i] = uint8_t(length >> (8 * i));
}

}  // namespace

std::vector<uint8_t> BuildOmtn(const OmtnImage& image) {
  std::vector<uint8_t> out = {'O', 'M', 'T', 'N'};
  for (int i = 4; i < 28; ++i) out.push_back(image.reservedSeed ? uint8_t(image.reservedSeed + i) : 0);
  // The 16-bit keyframe count, low byte first, replaces two bytes of the fill, so it must be
  // written after the loop.
  out[20] = uint8_t(image.keyframes.size());
  out[21] = uint8_t(image.keyframes.size() >> 8);

  size_t start = out.size();
  Put32(out, 1);
  Put32(out, 0);
  PutString(out, image.name);
  PutString(out, image.maker);
  PutString(out, image.design);
  PadSection(out, start);

  start = out.size();
  Put32(out, 2);
  Put32(out, 0);
  out.push_back(uint8_t(image.joints.size()));
  out.push_back(uint8_t(image.joints.size() >> 8));
  for (const std::string& joint : image.joints) PutString(out, joint);
  PadSection(out, start);

  Put32(out, 3);
  // This section holds only 32-bit values and needs no padding, so its length is known beforehand:
  // 2 keyframes of 3 joints give 8 + 2 * (16 + 12) = 64.
  Put32(out, uint32_t(8 + image.keyframes.size() * (16 + 4 * image.joints.size())));
  uint32_t reserved = image.reservedSeed;
  // Every frame needs one value more than there are joints; at() throws on a shorter one.
  for (const std::vector<int32_t>& frame : image.keyframes) {
    Put32(out, uint32_t(frame.at(0)));
    // With a seed, the three reserved integers count on through all keyframes, so no two
    // neighbours are equal and a mix-up shows.
    for (int i = 0; i < 3; ++i) Put32(out, reserved ? reserved++ : 0);
    for (size_t j = 1; j <= image.joints.size(); ++j) Put32(out, uint32_t(frame.at(j)));
  }
  return out;
}

// Every id must have a row in the model's table, since the row found is dereferenced directly.
std::vector<std::string> JointNamesFor(int32_t model, const std::vector<int32_t>& ids) {
  std::vector<std::string> names;
  for (int32_t id : ids) names.push_back(FindJointRow(JointTableFor(model), id)->name);
  return names;
}

void FillMotion(MotionData& motion, const std::string& name, int32_t model,
                const std::vector<int32_t>& ids, const std::vector<std::vector<int32_t>>& frames) {
  motion.Reset();
  motion.motionName = name;
  std::vector<std::string> names = JointNamesFor(model, ids);
  motion.jointCount = int16_t(names.size());
  for (size_t p = 0; p < names.size(); ++p) motion.jointNames[p] = names[p];
  motion.ResolveJoints(name.c_str());
  motion.ReserveKeyframes(int32_t(frames.size()));
  motion.keyframeCount = int32_t(frames.size());
  for (size_t k = 0; k < frames.size(); ++k) {
    // A reference, so the values below land in the motion itself.
    KeyframeRecord& record = motion.Keyframe(int32_t(k));
    // The gap comes first in a frame, so joint p is read from p + 1 and stored p places after the
    // record header.
    record.Gap() = frames[k].at(0);
    for (size_t p = 0; p < names.size(); ++p)
      record.ints[kRecordHeaderInts + p] = ToMicroradians(frames[k].at(p + 1));
  }
}

// Looks the joint up by id, not by its place in the motion, and turns the stored microradians back
// into degrees.
std::vector<int32_t> JointAngles(const MotionData& motion, int32_t id) {
  std::vector<int32_t> angles;
  for (int32_t k = 0; k < motion.keyframeCount; ++k)
    angles.push_back(ToDegrees(motion.GetJointValue(k, id)));
  return angles;
}

std::vector<int32_t> Positions(const MotionData& motion) {
  std::vector<int32_t> positions;
  for (int32_t k = 0; k < motion.keyframeCount; ++k) positions.push_back(motion.KeyframePosition(k));
  return positions;
}

}  // namespace testing_support
