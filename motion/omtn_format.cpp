// Reading and writing motions in the OMTN format: a 28-byte header, then the
// names, joints and keyframes sections, each led by {id, length}.
#include "motion/omtn_format.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "motion/motion_data.h"
#include "support/byte_reader.h"
#include "support/bytes.h"
#include "support/file_io.h"
#include "support/messages.h"
#include "support/text.h"

namespace {

constexpr uint32_t kSectionHeaderSize = 8;

size_t RoundUp4(size_t n) { return (n + 3) & ~size_t(3); }

size_t ShortStringLength(const std::string& text) {
  return std::min<size_t>(text.size(), kMaxShortString);
}

int32_t WrittenJointCount(const MotionData& motion) {
  return std::clamp<int32_t>(motion.jointCount, 0, kMaxJoints);
}

size_t NamesSectionLength(const MotionData& motion) {
  size_t text = 3 + ShortStringLength(motion.motionName) + ShortStringLength(motion.makerName) +
                ShortStringLength(motion.designCode);
  return kSectionHeaderSize + RoundUp4(text);
}

size_t JointsSectionLength(const MotionData& motion) {
  size_t text = 2;
  for (int32_t p = 0; p < WrittenJointCount(motion); ++p)
    text += 1 + ShortStringLength(motion.jointNames[size_t(p)]);
  return kSectionHeaderSize + RoundUp4(text);
}

size_t RecordSize(int32_t joints) { return 4 * size_t(kRecordHeaderInts + joints); }

size_t KeyframesSectionLength(const MotionData& motion) {
  return kSectionHeaderSize + size_t(motion.keyframeCount) * RecordSize(WrittenJointCount(motion));
}

void PadTo(std::vector<uint8_t>& out, size_t end) {
  if (out.size() < end) out.resize(end, 0);
}

// Messages of the two readers: a file names its path, an image its name.
struct LoadSource {
  const char* name;
  bool fromFile;
};

[[noreturn]] void InvalidMotion(const LoadSource& from) {
  if (from.fromFile) FatalError("Invalid motion file '%s'.", from.name);
  FatalError("Invalid motion image '%s'.", from.name);
}

// One section header; returns the section's stated length.
uint32_t ReadSectionHeader(ByteReader& r, const LoadSource& from, uint32_t expectedId) {
  uint32_t id = r.U32LE("motion section header");
  uint32_t length = r.U32LE("motion section length");
  if (id != expectedId) InvalidMotion(from);
  return length;
}

// A section the reader skips to the end of; that end must lie within the data.
size_t ReadSectionEnd(ByteReader& r, const LoadSource& from, uint32_t expectedId) {
  size_t start = r.Pos();
  uint32_t length = ReadSectionHeader(r, from, expectedId);
  if (length > r.Size() - start) r.FailAt(start, FormatText("motion section %u", expectedId));
  return start + length;
}

std::string ReadText(ByteReader& r, const char* field, size_t limit) {
  size_t at = r.Pos();
  size_t length = r.U8(field);
  if (!r.Has(length)) r.FailAt(at, field);
  const uint8_t* text = r.Take(length, field);
  // Longer texts do not fit the motion's fields; cutting them would change the motion.
  if (length > limit) r.FailAt(at, field, FormatText("is longer than %zu characters", limit));
  // A text ends at a zero byte, as everywhere else the program uses it; keeping
  // what follows would make size() count bytes that the writer never writes.
  const void* zero = memchr(text, '\0', length);
  if (zero != nullptr) length = size_t(static_cast<const uint8_t*>(zero) - text);
  return std::string(reinterpret_cast<const char*>(text), length);
}

}  // namespace

int32_t ServoGroupOfName(const std::string& name, int32_t unchanged) {
  switch (name.empty() ? '\0' : name[0]) {
    case 'a':
      return kServoGroupAll;
    case 'm':
      return kServoGroupMouth;
    case 'h':
      return kServoGroupHead;
    case 'l':
      return kServoGroupLegs;
    case 't':
      return kServoGroupTail;
    case 'e':
      return kServoGroupEars;
    default:
      return unchanged;
  }
}

int32_t WriteShortString(const char* text, std::vector<uint8_t>& out) {
  size_t n = strlen(text);
  if (n > kMaxShortString) {
    ShowMessage("Attempting to write string which is > 255 characters.  Truncated.\n");
    n = kMaxShortString;
  }
  PutU8(out, uint8_t(n));
  PutBytes(out, text, n);
  return int32_t(n);
}

int32_t MotionData::LoadFile(const char* path) {
  FileBlock file;
  int32_t result = file.Read(path);
  if (result == -2) FatalError("Unable to open motion file '%s'.", path);
  if (result < 0) FatalMotionReadError(0, path);
  if (file.size < kOmtnHeaderSize) {
    FatalMotionReadError(file.size, path);
  }
  int32_t count = Load(path, file.data, size_t(file.size), true);
  chunkType = ServoGroupOfName(motionName, chunkType);
  return count;
}

int32_t MotionData::LoadImage(const char* name, const uint8_t* data, int32_t size) {
  return Load(name, data, size < 0 ? 0 : size_t(size), false);
}

int32_t MotionData::Load(const char* name, const uint8_t* data, size_t size, bool fromFile) {
  const LoadSource from{name, fromFile};
  ByteReader r(data, size, name);
  r.Bytes(header.data(), kOmtnHeaderSize, "motion header");
  int32_t count = GetU16LE(header.data() + kKeyframeCountOffset);
  if (memcmp(header.data(), "OMTN", 4) != 0) {
    if (fromFile) FatalError("Invalid motion signature in file '%s'.", name);
    FatalError("Invalid motion signature in image '%s'.", name);
  }
  if (count > kMaxKeyframes) {
    FatalError("%s: keyframe count %d is above %d.", name, count, kMaxKeyframes);
  }

  size_t sectionEnd = ReadSectionEnd(r, from, 1);
  motionName = ReadText(r, "motion name", kMaxMotionText);
  makerName = ReadText(r, "maker name", kMaxMotionText);
  designCode = ReadText(r, "design code", kMaxMotionText);
  r.Seek(sectionEnd, "motion joints section");

  sectionEnd = ReadSectionEnd(r, from, 2);
  size_t countAt = r.Pos();
  int32_t joints = int16_t(r.U16LE("joint count"));
  // A record slot holds 28 joint values; more would not fit.
  if (joints > kMaxJoints && !fromFile) FatalError("Invalid motion frame record size!");
  if (joints < 0 || joints > kMaxJoints) {
    r.FailAt(countAt, FormatText("joint count %d", joints),
             FormatText("is outside 0 to %d", kMaxJoints));
  }
  for (std::string& jointName : jointNames) jointName.clear();
  jointCount = int16_t(joints);
  for (int32_t p = 0; p < joints; ++p)
    jointNames[size_t(p)] = ReadText(r, "joint name", kMaxJointName);
  ResolveJoints(name);
  r.Seek(sectionEnd, "motion keyframes section");

  // The keyframes section's length is not used: the header's count says how many
  // records follow.
  ReadSectionHeader(r, from, 3);
  size_t recordSize = RecordSize(joints);
  if (size_t(count) > r.Remaining() / recordSize)
    r.FailAt(r.Pos(), FormatText("%d keyframe records", count), "run past end of file");
  keyframeCapacity = count + 16;
  keyframes.assign(size_t(keyframeCapacity), KeyframeRecord());
  keyframeCount = count;
  // Every record was checked to fit above, so they are taken in one piece.
  const uint8_t* records = r.Take(size_t(count) * recordSize, "keyframe record");
  for (int32_t k = 0; k < count; ++k, records += recordSize) {
    int32_t* ints = keyframes[size_t(k)].ints;
    for (int32_t i = 0; i < kRecordHeaderInts + joints; ++i) ints[i] = int32_t(GetU32LE(records + 4 * i));
  }
  return count;
}

void MotionData::write(std::vector<uint8_t>& out) const {
  std::array<uint8_t, kOmtnHeaderSize> head = header;
  // A loaded motion has the signature already; one built in memory gets it here.
  memcpy(head.data(), "OMTN", 4);
  head[kKeyframeCountOffset] = uint8_t(keyframeCount);
  head[kKeyframeCountOffset + 1] = uint8_t(keyframeCount >> 8);
  PutBytes(out, head.data(), head.size());

  size_t start = out.size();
  size_t length = NamesSectionLength(*this);
  PutU32LE(out, 1);  // section id: names
  PutU32LE(out, uint32_t(length));
  WriteShortString(motionName.c_str(), out);
  WriteShortString(makerName.c_str(), out);
  WriteShortString(designCode.c_str(), out);
  PadTo(out, start + length);

  int32_t joints = WrittenJointCount(*this);
  start = out.size();
  length = JointsSectionLength(*this);
  PutU32LE(out, 2);  // section id: joints
  PutU32LE(out, uint32_t(length));
  PutU16LE(out, uint16_t(joints));
  for (int32_t p = 0; p < joints; ++p) WriteShortString(jointNames[size_t(p)].c_str(), out);
  PadTo(out, start + length);

  PutU32LE(out, 3);  // section id: keyframes
  PutU32LE(out, uint32_t(KeyframesSectionLength(*this)));
  // Keyframes are most of a motion: sized once and stored in place, not a byte at
  // a time.
  const size_t perRecord = size_t(kRecordHeaderInts + joints);
  size_t at = out.size();
  out.resize(at + size_t(std::max(keyframeCount, 0)) * perRecord * 4);
  uint8_t* bytes = out.data();
  for (int32_t k = 0; k < keyframeCount; ++k) {
    const int32_t* ints = keyframes[size_t(k)].ints;
    for (size_t i = 0; i < perRecord; ++i, at += 4) {
      const uint32_t v = uint32_t(ints[i]);
      bytes[at] = uint8_t(v);
      bytes[at + 1] = uint8_t(v >> 8);
      bytes[at + 2] = uint8_t(v >> 16);
      bytes[at + 3] = uint8_t(v >> 24);
    }
  }
}

int32_t MotionData::size() const {
  return int32_t(kOmtnHeaderSize + NamesSectionLength(*this) + JointsSectionLength(*this) +
                 KeyframesSectionLength(*this));
}
