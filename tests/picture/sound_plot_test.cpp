// The sound picture: a waveform's columns and a tune's notes in milliseconds.
#include "picture/sound_plot.h"

#include <gtest/gtest.h>

#include "tests/support/sound_builder.h"

using testing_support::BuildMidi;
using testing_support::BuildWave;

namespace {

TEST(SoundPlot, WaveColumnsJoinUp) {
  // Stereo, 16-bit: the left channel steps up, the right one stays at -0.5.
  const std::vector<uint8_t> file =
      BuildWave({1, 2, 4000, 16, {0, -16384, 8192, -16384, 16384, -16384, 32767, -16384}});
  SoundPicture picture;
  std::string error;
  ASSERT_TRUE(BuildSoundPicture("T.WAV", file.data(), file.size(), 2, picture, error)) << error;
  EXPECT_TRUE(picture.wave);
  EXPECT_DOUBLE_EQ(1.0, picture.durationMs);
  ASSERT_EQ(2u, picture.envelope.size());
  // Column 0 holds frames 0 and 1, and reaches to frame 2 where column 1 begins.
  const std::vector<std::pair<double, double>> left = {{0, 0.5}, {0.5, 32767 / 32768.0}};
  const std::vector<std::pair<double, double>> right = {{-0.5, -0.5}, {-0.5, -0.5}};
  EXPECT_EQ(left, picture.envelope[0]);
  EXPECT_EQ(right, picture.envelope[1]);
  EXPECT_NE(std::string::npos, RenderSoundSvg(picture, 2).find("<title>channel 2 of 2: 4 samples at 4000 Hz, 1 ms"));
}

TEST(SoundPlot, NotesInMilliseconds) {
  // 240 ticks a quarter note at 600000 us: a tick lasts 2.5 ms.
  const std::vector<uint8_t> file =
      BuildMidi(0, 240, {{{0, {0xFF, 0x51, 3, 0x09, 0x27, 0xC0}}, {24, {0x92, 61, 50}}, {48, {0x82, 61, 0}}}});
  SoundPicture picture;
  std::string error;
  ASSERT_TRUE(BuildSoundPicture("T.MID", file.data(), file.size(), 100, picture, error)) << error;
  EXPECT_FALSE(picture.wave);
  ASSERT_EQ(1u, picture.notes.size());
  EXPECT_EQ(3, picture.notes[0].channel);
  EXPECT_DOUBLE_EQ(60, picture.notes[0].fromMs);
  EXPECT_DOUBLE_EQ(180, picture.notes[0].toMs);
  EXPECT_NE(std::string::npos, RenderSoundSvg(picture, 100).find(
                                   "<title>note C#4 (61), velocity 50, channel 3, 60 ms to 180 ms</title>"));
  // The bar lies on the line of its pitch, as the axis labels it: C#4, not D4.
  const std::string svg = RenderSoundSvg(picture, 100);
  const PlotArea area = SoundPlotArea(picture, 100, 0);
  const size_t bar = svg.rfind("<rect", svg.find("<title>note C#4"));
  ASSERT_NE(std::string::npos, bar);
  const double y = std::stod(svg.substr(svg.find("y=\"", bar) + 3));
  const double height = std::stod(svg.substr(svg.find("height=\"", bar) + 8));
  EXPECT_NEAR(area.Y(61), y + height / 2, 0.1);
  EXPECT_FALSE(BuildSoundPicture("T.MID", file.data(), 13, 100, picture, error));
  EXPECT_EQ("T.MID: MIDI header at offset 0x0 runs past end of file.", error);
}

// The reader takes any WAVE header; the picture refuses samples it cannot decode.
TEST(SoundPlot, RefusesSamplesOfUnknownKinds) {
  const struct {
    const char* name;
    testing_support::WaveImage image;
    const char* message;
  } kCases[] = {
      {"ADPCM", {2, 1, 8000, 4, {1, 2}}, "File 'T.WAV' holds samples of a kind not drawn (format 2, 1 channels, 4 bits)."},
      {"12-bit", {1, 1, 8000, 12, {1, 2}}, "File 'T.WAV' holds samples of a kind not drawn (format 1, 1 channels, 12 bits)."},
      {"no channels", {1, 0, 8000, 16, {}}, "File 'T.WAV' holds samples of a kind not drawn (format 1, 0 channels, 16 bits)."},
      {"0 Hz", {1, 1, 0, 8, {1, 2}}, "File 'T.WAV' gives a sample rate of 0 Hz; its samples have no time to be drawn over."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> file = BuildWave(c.image);
    SoundPicture picture;
    std::string error;
    EXPECT_FALSE(BuildSoundPicture("T.WAV", file.data(), file.size(), 100, picture, error));
    EXPECT_EQ(c.message, error);
  }
}

// A long title shrinks to fit the picture's width instead of being cut.
TEST(SoundPlot, TitleFitsANarrowPicture) {
  const std::vector<uint8_t> file = BuildWave({1, 1, 8000, 8, std::vector<int64_t>(12000, 128)});
  SoundPicture picture;
  std::string error;
  ASSERT_TRUE(BuildSoundPicture("A_LONG_SOUND_NAME.WAV", file.data(), file.size(), 36, picture, error)) << error;
  const std::string svg = RenderSoundSvg(picture, 200);
  const size_t at = svg.find("WAVE sound: 1 channel, 8000 Hz, 8-bit, 1500 ms</text>");
  ASSERT_NE(std::string::npos, at) << svg;
  const size_t open = svg.rfind("<text", at);
  const int size = std::stoi(svg.substr(svg.find("font-size=\"", open) + 11));
  // DejaVu Sans glyphs average about 0.6 of the font size.
  EXPECT_LE(0.6 * size * 46, 200 + 30);
}

}  // namespace
