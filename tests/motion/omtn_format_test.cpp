// OMTN motion files and images: layout, round trips and refusal of damaged data.
#include "motion/omtn_format.h"

#include <gtest/gtest.h>

#include <random>

#include "motion/motion_data.h"
#include "support/bytes.h"
#include "tests/support/motion_builder.h"
#include "tests/support/test_helpers.h"

using testing_support::BuildOmtn;
using testing_support::OmtnImage;
using testing_support::SendStdoutToStderr;
using testing_support::TempDir;
using testing_support::WriteHostFile;

namespace {

using Bytes = std::vector<uint8_t>;

// The shared sample, whose byte offsets the damage tests rely on. It builds to 200 bytes: a
// 28-byte header, then names at 28, joints at 64 and keyframes at 120. The joint count sits at 72
// and the first joint name's length byte at 74. Each keyframe list holds one leading value and
// then one value per joint, in microradians, so 17453 is one degree. Changing a name or the number
// of joints or keyframes moves these offsets and breaks the hard-coded ones below.
OmtnImage TwoJointImage() {
  OmtnImage image;
  image.joints = {"PRM:/r1/c1-Joint2:j1", "PRM:/r1/c1/c2-Joint2:j2"};
  image.keyframes = {{0, 0, 17453}, {9, -349065, 17453}, {4, 401425, -1}};
  return image;
}

Bytes Written(const MotionData& motion) {
  Bytes out;
  motion.write(out);
  return out;
}

// The bounds-checked at() makes a wrong offset in a damage case throw instead of silently writing
// outside the image.
void SetByte(Bytes& data, size_t at, uint8_t value) { data.at(at) = value; }
void TruncateTo(Bytes& data, size_t length) { data.resize(length); }

// Accepted (0) or refused with a message (1); a crash or a size mismatch (2) is neither.
bool ExitedCleanly(int status) {
  // ExitedWithCode builds a predicate over the raw exit status, and it is false for a process
  // killed by a signal, so a crash fails both halves.
  return testing::ExitedWithCode(0)(status) || testing::ExitedWithCode(1)(status);
}

TEST(OmtnFormat, LayoutOfASmallMotion) {
  MotionData motion;
  Bytes image = BuildOmtn(TwoJointImage());
  ASSERT_EQ(3, motion.LoadImage("test", image.data(), int32_t(image.size())));
  EXPECT_EQ(200, motion.size());
  Bytes out = Written(motion);
  ASSERT_EQ(200u, out.size());
  // Each length counts the section's own 8-byte header, so offset plus length gives the next
  // section: 28 + 36 = 64, 64 + 56 = 120, and 120 + 80 = 200, the end of the image.
  const struct {
    size_t offset;
    uint32_t id;
    uint32_t length;
  } kSections[] = {{28, 1, 36}, {64, 2, 56}, {120, 3, 80}};
  for (const auto& s : kSections) {
    SCOPED_TRACE(s.id);
    EXPECT_EQ(s.id, GetU32LE(out.data() + s.offset));
    EXPECT_EQ(s.length, GetU32LE(out.data() + s.offset + 4));
  }
  EXPECT_EQ(image, out);
  EXPECT_EQ("a_stand#stand_test", motion.motionName);
  EXPECT_EQ("", motion.makerName);
  EXPECT_EQ("DRX-910", motion.designCode);
  // A stored record is six integers, 24 bytes: index 0 holds the leading value, 1 to 3 the
  // reserved integers, and joints start at 4. Three records take 72 bytes, which with the 8-byte
  // header makes the section's 80.
  EXPECT_EQ(ToMicroradians(-20), motion.GetJointValue(1, 4));
  EXPECT_EQ(9, motion.GetJointValue(1, 0));
}

TEST(OmtnFormat, RoundTripKeepsHeaderAndReservedIntegers) {
  OmtnImage image = TwoJointImage();
  image.maker = "Studio";
  // A nonzero seed makes the reserved integers recognisable, so a reader or writer that zeroed
  // them would fail the byte comparison.
  image.reservedSeed = 0x11223344;
  Bytes bytes = BuildOmtn(image);
  MotionData fromImage;
  fromImage.LoadImage("x", bytes.data(), int32_t(bytes.size()));
  EXPECT_EQ(bytes, Written(fromImage));

  TempDir dir;
  WriteHostFile(dir.File("WAVE.MTN"), bytes);
  MotionData fromFile;
  // The file was stored as WAVE.MTN but is asked for in lower case with a backslash, so on a
  // case-sensitive host this passes only if the loader resolves both.
  EXPECT_EQ(3, fromFile.LoadFile((dir.Backslashed() + "\\wave.mtn").c_str()));
  EXPECT_EQ(bytes, Written(fromFile));
  // The file load derives chunkType from the "a_" prefix while the image load leaves it at
  // kNotSet, so equality here also requires equals() to disregard that field.
  EXPECT_TRUE(fromFile.equals(&fromImage));
}

TEST(OmtnFormat, SizeMatchesWriteForEveryShape) {
  // Name and design lengths vary together so that the unpadded names section, 11 + n + n % 3
  // bytes, hits every remainder modulo 4: n = 0, 1, 3 and 4 give 11, 13, 14 and 16. A size() that
  // miscounts padding therefore fails in some round.
  for (size_t nameLength = 0; nameLength < 9; ++nameLength) {
    for (int joints = 0; joints <= 3; ++joints) {
      for (int keyframes : {0, 1, 5}) {
        SCOPED_TRACE(testing::Message() << nameLength << " " << joints << " " << keyframes);
        OmtnImage image;
        image.name = std::string(nameLength, 'n');
        image.design = std::string(nameLength % 3, 'd');
        const char* kNames[] = {"PRM:/r2/c1-Joint2:j1", "PRM:/r2/c1/c2-Joint2:j2", "X"};
        for (int j = 0; j < joints; ++j) image.joints.push_back(kNames[j]);
        // One leading value plus one per joint, so a motion without joints still has a value in
        // each keyframe.
        for (int k = 0; k < keyframes; ++k) image.keyframes.push_back(std::vector<int32_t>(size_t(joints) + 1, k));
        Bytes bytes = BuildOmtn(image);
        MotionData motion;
        testing::internal::CaptureStdout();
        motion.LoadImage("x", bytes.data(), int32_t(bytes.size()));
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(int32_t(bytes.size()), motion.size());
        EXPECT_EQ(bytes, Written(motion));
      }
    }
  }
  // A motion far larger than a file's: 16000 keyframes of 28 joints.
  MotionData big;
  // 28 joints and 16000 keyframes are the largest counts the loader accepts. A record is then 32
  // integers, 128 bytes, and the records alone take 2,048,000 bytes.
  big.jointCount = 28;
  big.ReserveKeyframes(16000);
  big.keyframeCount = 16000;
  EXPECT_EQ(int32_t(Written(big).size()), big.size());
}

TEST(OmtnFormat, EmptyMakerAndWiderNameSection) {
  Bytes bytes = BuildOmtn(TwoJointImage());
  // Widen the names section by 8 zero bytes: the reader finds the joints where stated.
  bytes.insert(bytes.begin() + 64, 8, 0);
  // The low byte of the names section's length goes from 36 to 44 to cover the inserted bytes,
  // which puts the joints section at 72. Writing recomputes the lengths, so the extra bytes are
  // gone from the output.
  bytes[32] = 44;
  MotionData motion;
  motion.LoadImage("x", bytes.data(), int32_t(bytes.size()));
  EXPECT_EQ("DRX-910", motion.designCode);
  EXPECT_EQ(2, motion.jointCount);
  EXPECT_EQ(3, motion.keyframeCount);
  EXPECT_EQ(BuildOmtn(TwoJointImage()), Written(motion));
}

TEST(OmtnFormat, KeyframesSectionLengthIsNotUsed) {
  const Bytes valid = BuildOmtn(TwoJointImage());
  for (uint32_t length : {0u, 8u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(length);
    Bytes bytes = valid;
    // Offset 124 is the length field of the keyframes section at 120. The reader has to size the
    // records from the keyframe and joint counts, and the writer has to restore the true length,
    // 80.
    SetU32LE(bytes, 124, length);
    MotionData motion;
    EXPECT_EQ(3, motion.LoadImage("x", bytes.data(), int32_t(bytes.size())));
    EXPECT_EQ(valid, Written(motion));
  }
}

TEST(OmtnFormat, ServoGroupFromNameWhenLoadingFiles) {
  // The prefix match is case-sensitive, as "H_x" shows, and an unknown prefix or an empty name
  // leaves the type unset.
  const struct {
    const char* name;
    int32_t chunkType;
  } kCases[] = {{"a_x", 0x1010}, {"m_x", 0x1020}, {"h_x", 0x1030}, {"l_x", 0x1040},
                {"t_x", 0x1050}, {"e_x", 0x1060}, {"H_x", kNotSet},  {"x_y", kNotSet},
                {"", kNotSet}};
  TempDir dir;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    OmtnImage image = TwoJointImage();
    image.name = c.name;
    Bytes bytes = BuildOmtn(image);
    WriteHostFile(dir.File("M.MTN"), bytes);
    MotionData fromFile;
    fromFile.LoadFile((dir.Backslashed() + "\\M.MTN").c_str());
    EXPECT_EQ(c.chunkType, fromFile.chunkType);
    MotionData fromImage;
    fromImage.LoadImage("M", bytes.data(), int32_t(bytes.size()));
    // The same bytes loaded as an image get no servo group, whatever the name's prefix.
    EXPECT_EQ(kNotSet, fromImage.chunkType);
  }
}

TEST(OmtnFormat, MotionBuiltInMemoryReadsBack) {
  MotionData made;
  testing_support::FillMotion(made, "l_sit#sit_new", 310, {10, 11}, {{0, 1, 2}, {7, 3, 4}});
  Bytes out = Written(made);
  ASSERT_EQ(0, memcmp("OMTN", out.data(), 4));
  // Byte 20 is the low byte of the header's keyframe count, here the two keyframes passed to
  // FillMotion.
  EXPECT_EQ(2, out[20]);
  MotionData back;
  back.LoadImage("x", out.data(), int32_t(out.size()));
  EXPECT_TRUE(back.equals(&made));
}

TEST(OmtnFormat, WriteShortString) {
  Bytes out;
  EXPECT_EQ(0, WriteShortString("", out));
  EXPECT_EQ((Bytes{0}), out);
  std::string longText(300, 'q');
  testing::internal::CaptureStdout();
  // The return value counts the characters written and leaves out the length byte, which cannot
  // express more than 255.
  EXPECT_EQ(255, WriteShortString(longText.c_str(), out));
  EXPECT_EQ("Attempting to write string which is > 255 characters.  Truncated.\n",
            testing::internal::GetCapturedStdout());
  // The vector is appended to, not replaced: one byte from the empty string, then a length byte
  // and 255 characters. That puts the second length byte at index 1.
  ASSERT_EQ(257u, out.size());
  EXPECT_EQ(255, out[1]);
}

// Damaged images: each gives its message and exit code 1, from an image and from a file.
TEST(OmtnFormat, DamagedDataIsRefused) {
  // The messages are regular expressions, with ".*" standing for the varying temporary directory.
  // The numbers follow from the sample: 0xFF in the high byte of the 16-bit joint count 2 gives
  // 0xFF02, or -254; four 24-byte records from 128 would end at 224, past 200; bytes 0x81 and 0x3E
  // make 0x3E81, or 16001; and a 1 in the second byte of the names length turns 36 into 292.
  const struct {
    const char* what;
    void (*damage)(Bytes&);
    const char* imageMessage;
    const char* fileMessage;
  } kCases[] = {
      {"lower-case signature", [](Bytes& b) { SetByte(b, 0, 'o'); },
       "ERROR!  Invalid motion signature in image 'IMG'\\.  Halted",
       "ERROR!  Invalid motion signature in file '.*M\\.MTN'\\.  Halted"},
      {"names section id", [](Bytes& b) { SetByte(b, 28, 2); },
       "ERROR!  Invalid motion image 'IMG'\\.  Halted", "ERROR!  Invalid motion file '.*M\\.MTN'\\.  Halted"},
      {"joints section id", [](Bytes& b) { SetByte(b, 64, 1); },
       "ERROR!  Invalid motion image 'IMG'\\.  Halted", "ERROR!  Invalid motion file '.*M\\.MTN'\\."},
      {"keyframes section id", [](Bytes& b) { SetByte(b, 120, 0); },
       "ERROR!  Invalid motion image 'IMG'\\.  Halted", "ERROR!  Invalid motion file '.*M\\.MTN'\\."},
      {"joint count 40", [](Bytes& b) { SetByte(b, 72, 40); },
       "ERROR!  Invalid motion frame record size!  Halted",
       "ERROR!  .*M\\.MTN: joint count 40 at offset 0x48 is outside 0 to 28\\.  Halted"},
      {"negative joint count", [](Bytes& b) { SetByte(b, 73, 0xFF); },
       "ERROR!  IMG: joint count -254 at offset 0x48 is outside 0 to 28\\.  Halted",
       "ERROR!  .*M\\.MTN: joint count -254 at offset 0x48 is outside 0 to 28\\."},
      {"more keyframes than records", [](Bytes& b) { SetByte(b, 20, 4); },
       "ERROR!  IMG: 4 keyframe records at offset 0x80 run past end of file\\.  Halted",
       "ERROR!  .*M\\.MTN: 4 keyframe records at offset 0x80 run past end of file\\."},
      {"keyframe count above 16000", [](Bytes& b) { SetByte(b, 20, 0x81); SetByte(b, 21, 0x3E); },
       "ERROR!  IMG: keyframe count 16001 is above 16000\\.  Halted",
       "ERROR!  .*M\\.MTN: keyframe count 16001 is above 16000\\."},
      {"names section past end", [](Bytes& b) { SetByte(b, 33, 1); },
       "ERROR!  IMG: motion section 1 at offset 0x1C runs past end of file\\.  Halted",
       "ERROR!  .*M\\.MTN: motion section 1 at offset 0x1C runs past end of file\\."},
      {"joints section past end", [](Bytes& b) { SetByte(b, 69, 1); },
       "ERROR!  IMG: motion section 2 at offset 0x40 runs past end of file\\.",
       "ERROR!  .*M\\.MTN: motion section 2 at offset 0x40 runs past end of file\\."},
      {"string past the end", [](Bytes& b) { SetByte(b, 36, 250); },
       "ERROR!  IMG: motion name at offset 0x24 runs past end of file\\.",
       "ERROR!  .*M\\.MTN: motion name at offset 0x24 runs past end of file\\."},
      {"joint name of 32 characters", [](Bytes& b) {
         // The claimed text would end at 75 + 32 = 107, still inside the joints section that ends
         // at 120, so the 31-character limit has to catch it and not the end-of-data check.
         b[74] = 32;  // the first joint name, 20 characters long, claims 32
       },
       "ERROR!  IMG: joint name at offset 0x4A is longer than 31 characters\\.",
       "ERROR!  .*M\\.MTN: joint name at offset 0x4A is longer than 31 characters\\."},
      {"header only", [](Bytes& b) { TruncateTo(b, 28); },
       "ERROR!  IMG: motion section header at offset 0x1C runs past end of file\\.",
       "ERROR!  .*M\\.MTN: motion section header at offset 0x1C runs past end of file\\."},
      {"short header", [](Bytes& b) { TruncateTo(b, 27); },
       "ERROR!  IMG: motion header at offset 0x0 runs past end of file\\.",
       "^ERROR 27 reading motion file '.*M\\.MTN'\\.  Halted\\.\n\n$"},
  };
  TempDir dir;
  std::string path = dir.Backslashed() + "\\M.MTN";
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Bytes bytes = BuildOmtn(TwoJointImage());
    c.damage(bytes);
    // EXPECT_EXIT matches its pattern against stderr, hence the redirection first. A load that
    // returned instead of exiting would also fail the test, because the statement must end the
    // child process.
    EXPECT_EXIT(
        {
          SendStdoutToStderr();
          MotionData motion;
          motion.LoadImage("IMG", bytes.data(), int32_t(bytes.size()));
        },
        testing::ExitedWithCode(1), c.imageMessage);
    WriteHostFile(dir.File("M.MTN"), bytes);
    EXPECT_EXIT(
        {
          SendStdoutToStderr();
          MotionData motion;
          motion.LoadFile(path.c_str());
        },
        testing::ExitedWithCode(1), c.fileMessage);
  }
  // The pattern is anchored at both ends, so any additional output before or after the message
  // fails it.
  EXPECT_EXIT(
      {
        SendStdoutToStderr();
        MotionData motion;
        motion.LoadFile((dir.Backslashed() + "\\NONE.MTN").c_str());
      },
      testing::ExitedWithCode(1), "^ERROR!  Unable to open motion file '.*NONE\\.MTN'\\.  Halted\\.\n\n$");
}

TEST(OmtnFormat, TextsLongerThanTheirFieldsAreRefused) {
  OmtnImage image = TwoJointImage();
  image.name = std::string(255, 'a');
  Bytes bytes = BuildOmtn(image);
  EXPECT_EXIT(
      {
        SendStdoutToStderr();
        MotionData motion;
        motion.LoadImage("IMG", bytes.data(), int32_t(bytes.size()));
      },
      testing::ExitedWithCode(1), "IMG: motion name at offset 0x24 is longer than 254 characters\\.");
  // The longest accepted name is 254 characters, one less than a length byte can state, and it
  // must survive the round trip unchanged.
  image.name = std::string(254, 'a');
  bytes = BuildOmtn(image);
  MotionData motion;
  motion.LoadImage("IMG", bytes.data(), int32_t(bytes.size()));
  EXPECT_EQ(bytes, Written(motion));
}

// Found by the fuzz suite: a zero byte inside a text was kept, so size() and
// equals() saw bytes that the writer drops.
TEST(OmtnFormat, TextsEndAtAZeroByte) {
  OmtnImage image = TwoJointImage();
  // The explicit length is needed because building a string from a literal alone stops at the
  // first zero: 18 characters, the zero and "old" make 22.
  image.name = std::string("a_stand#stand_test\0old", 22);
  image.maker = std::string("\0x", 2);
  image.joints[1] += std::string("\0\0\0", 3);
  Bytes bytes = BuildOmtn(image);
  MotionData motion;
  motion.LoadImage("IMG", bytes.data(), int32_t(bytes.size()));
  EXPECT_EQ("a_stand#stand_test", motion.motionName);
  EXPECT_EQ("", motion.makerName);
  EXPECT_EQ("PRM:/r1/c1/c2-Joint2:j2", motion.jointNames[1]);
  Bytes clean = BuildOmtn(TwoJointImage());
  // The output equals the image built from the undamaged texts, so nothing after a zero byte
  // reaches the file or is counted by size().
  EXPECT_EQ(clean, Written(motion));
  EXPECT_EQ(int32_t(clean.size()), motion.size());
}

TEST(OmtnFormat, EveryShorterLengthEndsCleanly) {
  const Bytes full = BuildOmtn(TwoJointImage());
  TempDir dir;
  std::string path = dir.Backslashed() + "\\CUT.MTN";
  for (size_t length = 0; length < full.size(); ++length) {
    SCOPED_TRACE(length);
    // An exactly sized copy, so any read past its end is caught.
    Bytes cut(full.begin(), full.begin() + long(length));
    // Length 0 passes a null pointer on purpose, and it must be refused like any other cut. Even
    // losing just the last of the 200 bytes counts as an error, since the third record is then
    // incomplete.
    EXPECT_EXIT(
        {
          SendStdoutToStderr();
          MotionData motion;
          motion.LoadImage("CUT", cut.empty() ? nullptr : cut.data(), int32_t(cut.size()));
        },
        testing::ExitedWithCode(1), "ERROR");
    WriteHostFile(dir.File("CUT.MTN"), cut);
    EXPECT_EXIT(
        {
          SendStdoutToStderr();
          MotionData motion;
          motion.LoadFile(path.c_str());
        },
        testing::ExitedWithCode(1), "ERROR");
  }
}

TEST(OmtnFormat, RandomDamageEndsCleanly) {
  const Bytes full = BuildOmtn(TwoJointImage());
  // A fixed seed makes the sequence the same on each run, so the round number in the trace is
  // enough to reproduce a failure.
  std::mt19937 random(20261216);
  for (int round = 0; round < 200; ++round) {
    Bytes bytes = full;
    int changes = 1 + int(random() % 6);
    for (int i = 0; i < changes; ++i) bytes[random() % bytes.size()] = uint8_t(random());
    // The new length runs from 0 to 199, so an empty image is possible and is passed as a null
    // pointer below.
    if (round % 4 == 0) bytes.resize(random() % bytes.size());
    // These rounds are odd-numbered and the cuts fall on multiples of four, so a fully random
    // image always keeps its 200 bytes.
    if (round % 10 == 9) {
      for (uint8_t& b : bytes) b = uint8_t(random());
    }
    SCOPED_TRACE(round);
    // Either outcome is allowed, so the pattern is empty and the exit code decides: a refusal
    // exits with 1 inside LoadImage, while an accepted image goes on to the size comparison.
    EXPECT_EXIT(
        {
          SendStdoutToStderr();
          testing::internal::CaptureStdout();
          MotionData motion;
          motion.LoadImage("RND", bytes.empty() ? nullptr : bytes.data(), int32_t(bytes.size()));
          Bytes out;
          motion.write(out);
          // What was accepted writes exactly its size.
          std::exit(int32_t(out.size()) == motion.size() ? 0 : 2);
        },
        ExitedCleanly, "");
  }
}

}  // namespace
