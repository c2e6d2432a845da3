// Damaged and hostile LED data: cut and padded files, random bytes and patterns
// too long for memory end with a message, never a crash.
#include <gtest/gtest.h>

#include <random>

#include "led/led_data.h"
#include "led/led_timeline.h"
#include "tests/led/led_test_support.h"
#include "tests/support/test_helpers.h"

using namespace led_test;
using testing_support::BuildLedFile;
using testing_support::BuildLedTrack;
using testing_support::EndsFatally;
using testing_support::WrapLedTrack;

namespace {

class LedDamagedInputTest : public LedTest {};

LedFileImage SampleImage() {
  LedFileImage image;
  image.events = {{63, 0x7F, 0}, {62, 0x40, 0}, {63, 0, 200}, {62, 0, 20000, true}, {72, 9, 20000}};
  image.endTick = 20100;
  return image;
}

// Loads an image in-process; `fatal` tells whether the run would have ended.
struct Outcome {
  bool fatal = false;
  int32_t result = 0;
  std::string output;
};

Outcome LoadImageOf(const Bytes& data, size_t size) {
  Outcome outcome;
  LedData led;
  outcome.fatal = EndsFatally([&] { outcome.result = led.LoadImage("CUT.LED", data.data(), int32_t(size)); },
                              &outcome.output);
  if (!outcome.fatal && outcome.result >= 0) {
    // An accepted pattern writes back what it read.
    EXPECT_EQ(Bytes(data.begin(), data.begin() + long(size)), Written(led));
  }
  return outcome;
}

TEST_F(LedDamagedInputTest, ImageCutAtEveryLengthIsRefused) {
  Bytes file = BuildLedFile(SampleImage());
  for (size_t size = 0; size < file.size(); ++size) {
    SCOPED_TRACE(size);
    Outcome outcome = LoadImageOf(file, size);
    EXPECT_TRUE(outcome.fatal);
    EXPECT_EQ("ERROR!  Unable to read LED image 'CUT.LED'  Halted.\n\n", outcome.output);
  }
  // Bytes behind the track are not read.
  Bytes padded = file;
  padded.insert(padded.end(), {0, 0xFF, 7});
  LedData led;
  std::string output;
  ASSERT_FALSE(EndsFatally([&] { EXPECT_EQ(int32_t(file.size()), led.LoadImage("PAD.LED", padded.data(), int32_t(padded.size()))); }, &output));
  EXPECT_EQ("", output);
  EXPECT_EQ(file, Written(led));
  EXPECT_FALSE(LoadImageOf(file, file.size()).fatal);
}

TEST_F(LedDamagedInputTest, FileCutAtEveryLengthEndsTheRunOrIsRefused) {
  Bytes file = BuildLedFile(SampleImage());
  testing_support::TempDir dir;
  std::string path = dir.Backslashed() + "\\CUT.LED";
  for (size_t size = 0; size < file.size(); ++size) {
    SCOPED_TRACE(size);
    testing_support::WriteHostFile(dir.File("CUT.LED"), Bytes(file.begin(), file.begin() + long(size)));
    LedData led;
    std::string output;
    EXPECT_TRUE(EndsFatally([&] { led.LoadFile(path.c_str()); }, &output));
    EXPECT_EQ("ERROR!  Unable to read LED file '" + path + "'  Halted.\n\n", output);
  }
  // Bytes behind the track of a file are not read.
  Bytes longer = file;
  longer.insert(longer.end(), {1, 2, 3});
  testing_support::WriteHostFile(dir.File("CUT.LED"), longer);
  LedData led;
  EXPECT_EQ(int32_t(file.size()), led.LoadFile(path.c_str()));
  EXPECT_EQ(file, Written(led));
}

// The track cut short with its length kept consistent: the check of the events
// reports it and the pattern is refused, a leading event cut in its middle included.
TEST_F(LedDamagedInputTest, TrackCutAtEveryLengthIsReportedOrRead) {
  Bytes track = BuildLedTrack(SampleImage());
  for (size_t size = 0; size <= track.size(); ++size) {
    SCOPED_TRACE(size);
    Bytes file = WrapLedTrack(Bytes(track.begin(), track.begin() + long(size)));
    Outcome outcome = LoadImageOf(file, file.size());
    if (size == track.size() || size == track.size() - 1) {
      // The end of track's own length byte is not looked at.
      EXPECT_FALSE(outcome.fatal);
      EXPECT_EQ(int32_t(file.size()), outcome.result);
    } else {
      EXPECT_FALSE(outcome.fatal);
      EXPECT_EQ(-1, outcome.result);
      EXPECT_FALSE(outcome.output.empty());
    }
  }
}

TEST_F(LedDamagedInputTest, RandomBytesNeverCrash) {
  const uint32_t kSeed = 20261216;
  std::mt19937 random(kSeed);
  SCOPED_TRACE(testing::Message() << "seed " << kSeed);
  int accepted = 0;
  for (int round = 0; round < 3000; ++round) {
    SCOPED_TRACE(round);
    std::uniform_int_distribution<int> byte(0, 255);
    std::uniform_int_distribution<int> length(0, 48);
    Bytes body(size_t(length(random)));
    // Mostly bytes a track is made of, so the walk gets past the first event.
    const uint8_t kLikely[] = {0x00, 0x90, 0xFF, 0x2F, 0x3C, 0x3E, 0x48, 0x81, 0x01, 0x03, 0xC0};
    for (uint8_t& b : body) b = random() % 3 == 0 ? uint8_t(byte(random)) : kLikely[random() % sizeof kLikely];
    Bytes file = round % 10 == 0 ? body : WrapLedTrack(body);
    Outcome outcome = LoadImageOf(file, file.size());
    if (!outcome.fatal && outcome.result >= 0) ++accepted;
    if (!outcome.fatal && outcome.result < 0) {
      EXPECT_FALSE(outcome.output.empty());
    }
  }
  EXPECT_GT(accepted, 0);
}

TEST_F(LedDamagedInputTest, EverySingleByteChangeIsHandled) {
  Bytes file = BuildLedFile(SampleImage());
  for (size_t at = 0; at < file.size(); ++at) {
    for (uint8_t value : {0x00, 0x2F, 0x7F, 0x80, 0x90, 0xC0, 0xFF}) {
      SCOPED_TRACE(testing::Message() << at << "=" << int(value));
      Bytes changed = file;
      changed[at] = value;
      Outcome outcome = LoadImageOf(changed, changed.size());
      if (!outcome.fatal && outcome.result < 0) {
        EXPECT_FALSE(outcome.output.empty());
      }
    }
  }
}

// One byte per LED and tick: a pattern that would need more than 64 MiB is
// refused before memory runs out.
TEST_F(LedDamagedInputTest, LinearFormTooLongIsRefused) {
  LedFileImage image;
  image.events = {{60, 1, 0}, {62, 1, 0}, {64, 1, 0}};
  image.endTick = 30000000;  // 3 x 30 million bytes
  LedData led;
  LoadBuilt(led, image);
  std::string output;
  EXPECT_TRUE(EndsFatally([&] { led.Normalize(); }, &output));
  EXPECT_NE(std::string::npos, output.find("too long to edit")) << output;

  image.endTick = 20000000;  // 60 million bytes fit
  LedData fits;
  LoadBuilt(fits, image);
  EXPECT_FALSE(EndsFatally([&] { fits.Linearize(0); }));
  EXPECT_TRUE(EndsFatally([&] { fits.ChannelFor(72); }, &output));
  EXPECT_NE(std::string::npos, output.find("too long to edit")) << output;
}

TEST_F(LedDamagedInputTest, TimesBeyondThePatternLimitAreRefused) {
  LedData led;
  ASSERT_TRUE(led.MakeEmpty());
  std::string output;
  EXPECT_TRUE(EndsFatally([&] { led.SetLedAt(60, 1, kMaxLedTick + 1, false); }, &output));
  EXPECT_NE(std::string::npos, output.find("beyond the longest pattern")) << output;
  EXPECT_FALSE(EndsFatally([&] { led.SetLedAt(60, 1, kMaxLedTick, false); }));
  EXPECT_EQ(kMaxLedTick, led.StartDelay());
  EXPECT_TRUE(EndsFatally([&] { led.ChannelFor(255); }, &output));
  EXPECT_TRUE(EndsFatally([&] { led.ChannelFor(-1); }, &output));
}

}  // namespace
