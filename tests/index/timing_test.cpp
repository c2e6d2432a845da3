// The one definition of time: frames, LED ticks through a pattern's own tempo and
// division, sound samples, starts, and when entries and actions end.
#include "index/timing.h"

#include <gtest/gtest.h>

#include "motion/motion_data.h"
#include "sound/sound_content.h"
#include "tests/led/led_test_support.h"
#include "tests/support/motion_builder.h"
#include "tests/support/sound_builder.h"

using namespace led_test;
using testing_support::StandardHeaderEvents;

namespace {

// Checks how motions, LED patterns and sounds are each timed in milliseconds: by frames, by ticks,
// and by sample frames at the file's rate. Starts count in half frames, so start 16 is 125 ms and
// a 100 ms record placed there ends at 225. Data that can't be timed yields kUnknownMs, which
// passes unchanged through repeats and start offsets.
TEST(Timing, FramesStartsAndEntries) {
  EXPECT_DOUBLE_EQ(15.625, FramesMs(1));
  EXPECT_DOUBLE_EQ(7.8125, StartMs(1));
  EXPECT_DOUBLE_EQ(0, StartMs(-40));  // a negative start plays from the beginning
  const struct {
    int32_t start;
    double recordMs;
    int32_t repeat;
    double entryMs, endMs;
  } kCases[] = {
      {0, 100, 3, 300, 300},
      {16, 100, 1, 100, 225},
      {16, 100, 0, 100, 225},    // a repeat below 1 plays once
      {16, 100, -5, 100, 225},
      {8, kUnknownMs, 2, kUnknownMs, kUnknownMs},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "start " << c.start << ", repeat " << c.repeat);
    EXPECT_DOUBLE_EQ(c.entryMs, EntryMs(c.recordMs, c.repeat));
    EXPECT_DOUBLE_EQ(c.endMs, EntryEndMs(c.start, c.recordMs, c.repeat));
  }
}

class TimingLed : public LedTest {};

// A pattern's ticks go by its own division and tempo event, not the defaults.
TEST_F(TimingLed, TicksFollowThePatternsTempoAndDivision) {
  const struct {
    const char* name;
    uint16_t division;
    std::vector<Bytes> header;
    double tickMs, lengthMs;  // the pattern ends at tick 240
  } kCases[] = {
      {"the system's timing", 120, StandardHeaderEvents(210), 500.0 / 120, 1000},
      {"division 480, 1 s a quarter", 480,
       {testing_support::MetaEvent(0x03, "x"), Bytes{0x00, 0xFF, 0x51, 0x03, 0x0F, 0x42, 0x40}}, 1000.0 / 480, 500},
      {"no tempo event", 240, {}, 500.0 / 240, 500},
      {"time code", 0xE728, StandardHeaderEvents(210), kUnknownMs, kUnknownMs},
  };
  // A tick is the quarter note's length over the division. The tempo bytes 0F 42 40 are 1,000,000
  // microseconds, so at division 480 the 240 ticks last 500 ms; without a tempo event a quarter is
  // 500 ms. A division with its top bit set, such as 0xE728, is time code and has no quarter
  // notes.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    LedFileImage image;
    image.headerEvents = c.header;
    image.division = c.division;
    image.events = {{0x3c, 255, 0}};
    image.endTick = 240;
    LedData led;
    LoadBuilt(led, image);
    EXPECT_DOUBLE_EQ(c.tickMs, LedTickMs(led));
    EXPECT_DOUBLE_EQ(c.lengthMs, LedMs(led));
  }
}

TEST(Timing, MotionsAndSounds) {
  MotionData motion;
  EXPECT_DOUBLE_EQ(0, MotionMs(motion));
  // Keyframes at frames 0 and 63: 64 frames.
  testing_support::FillMotion(motion, "a_x#x_y", 210, {4}, {{0, 0}, {62, 10}});
  EXPECT_DOUBLE_EQ(1000, MotionMs(motion));

  const struct {
    const char* name;
    testing_support::WaveImage image;
    double ms;
  } kCases[] = {
      {"8000 Hz, 1200 samples", {1, 1, 8000, 8, std::vector<int64_t>(1200, 128)}, 150},
      {"stereo 16-bit: frames, not samples", {1, 2, 4000, 16, std::vector<int64_t>(800, 0)}, 100},
      {"0 Hz", {1, 1, 0, 8, std::vector<int64_t>(10, 128)}, kUnknownMs},
  };
  // A stereo frame is two samples, so 800 values at 4000 Hz are 400 frames, or 100 ms. A rate of 0
  // gives kUnknownMs instead of a division by zero.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> file = testing_support::BuildWave(c.image);
    WaveContent wave;
    std::string error;
    ASSERT_TRUE(ReadWaveContent("T.WAV", file.data(), file.size(), wave, error)) << error;
    EXPECT_DOUBLE_EQ(c.ms, WaveMs(wave));
    EXPECT_DOUBLE_EQ(c.ms, RecordMs(kChunkKindSound | 0x10, "T.WAV", file.data(), int32_t(file.size())));
  }
  // The bytes stop one letter into the first chunk's id, so no format or data can be read.
  const std::vector<uint8_t> cut = {'R', 'I', 'F', 'F', 9, 0, 0, 0, 'W', 'A', 'V', 'E', 'f'};
  EXPECT_DOUBLE_EQ(kUnknownMs, RecordMs(kChunkKindSound | 0x10, "CUT.WAV", cut.data(), int32_t(cut.size())));
}

}  // namespace
