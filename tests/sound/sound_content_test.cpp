// The samples of WAVE files and the notes of MIDI files, as the sound pictures read them.
#include "index/timing.h"
#include "sound/sound_content.h"

#include <gtest/gtest.h>

#include <bit>

#include "tests/support/sound_builder.h"

using testing_support::BuildMidi;
using testing_support::BuildWave;
using testing_support::MidiEvent;
using testing_support::WaveImage;

namespace {

TEST(WaveContent, SamplesOfEachFormat) {
  const struct {
    const char* name;
    WaveImage image;
    std::vector<double> expected;  // per frame, channel 0 then 1
  } kCases[] = {
      {"8-bit mono", {1, 1, 8000, 8, {128, 255, 0, 192}}, {0, 127 / 128.0, -1, 0.5}},
      {"16-bit stereo", {1, 2, 44100, 16, {0, 16384, -32768, 32767}}, {0, 0.5, -1, 32767 / 32768.0}},
      {"24-bit", {1, 1, 8000, 24, {0x400000, -0x800000}}, {0.5, -1}},
      {"float", {3, 1, 8000, 32, {std::bit_cast<uint32_t>(0.25f), std::bit_cast<uint32_t>(-2.0f)}}, {0.25, -1}},
      {"odd chunk ahead", {1, 1, 8000, 16, {-16384}, true}, {-0.5}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> file = BuildWave(c.image);
    WaveContent wave;
    std::string error;
    ASSERT_TRUE(ReadWaveContent("T.WAV", file.data(), file.size(), wave, error)) << error;
    // A frame holds one sample per channel: the stereo case has 4 values in 2 frames. The loop
    // below asks for samples by frame, so this must hold first.
    ASSERT_EQ(int64_t(c.expected.size() / c.image.channels), wave.frameCount);
    EXPECT_EQ(c.image.rate, uint32_t(wave.sampleRate));
    for (size_t i = 0; i < c.expected.size(); ++i) {
      EXPECT_DOUBLE_EQ(c.expected[i], wave.Sample(int64_t(i / c.image.channels), int32_t(i % c.image.channels)))
          << i;
    }
  }
}

// The header as dump shows it, for sample formats drawn or not.
TEST(WaveContent, HeaderOfEachFormat) {
  const struct {
    const char* name;
    WaveImage image;
    uint32_t bytesPerSecond, dataBytes;
    // 400 frames at 4000 Hz are 100 ms. The extensible case has no known samples, so its 2 bytes
    // at 8000 bytes a second give 0.25 ms; the ADPCM case has a byte rate of 0 as well, hence no
    // length.
    double lengthMs;  // samples at the rate, else data at the byte rate, -1 for neither
    bool known;
    int64_t frames;
  } kCases[] = {
      {"16-bit stereo", {1, 2, 4000, 16, std::vector<int64_t>(800, 0)}, 16000, 1600, 100, true, 400},
      {"float", {3, 1, 1000, 32, {0, 0, 0}}, 4000, 12, 3, true, 3},
      {"ADPCM", {2, 1, 8000, 4, {1, 2, 3, 4}}, 0, 2, -1, false, 0},
      {"extensible, no sub-format", {0xFFFE, 1, 8000, 8, {1, 2}}, 8000, 2, 0.25, false, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> file = BuildWave(c.image);
    WaveContent wave;
    std::string error;
    // A format whose samples are not known still reads as true; SamplesKnown() and a frame count
    // of 0 tell it apart.
    ASSERT_TRUE(ReadWaveContent("T.WAV", file.data(), file.size(), wave, error)) << error;
    EXPECT_EQ(c.image.format, wave.formatTag);
    EXPECT_EQ(c.image.channels, wave.channels);
    EXPECT_EQ(c.image.rate, wave.sampleRate);
    EXPECT_EQ(c.image.bits, wave.bitsPerSample);
    EXPECT_EQ(c.bytesPerSecond, wave.bytesPerSecond);
    EXPECT_EQ(c.dataBytes, wave.dataBytes);
    EXPECT_DOUBLE_EQ(c.lengthMs, WaveMs(wave));
    EXPECT_EQ(c.known, wave.SamplesKnown());
    EXPECT_EQ(c.frames, wave.frameCount);
  }
}

TEST(WaveContent, RefusedFilesSayWhy) {
  std::vector<uint8_t> notWave = BuildWave({});
  // Offset 8 is the form type, after "RIFF" and the size, so the file is still RIFF but no longer
  // WAVE.
  notWave[8] = 'X';
  const std::vector<uint8_t> whole = BuildWave({1, 1, 8000, 8, {1, 2}});
  // 12 bytes of RIFF header, 8 of chunk header and 16 of format body make 36, so the cut falls
  // where the data chunk would begin.
  const std::vector<uint8_t> noData(whole.begin(), whole.begin() + 36);
  std::vector<uint8_t> shortFormat = whole;
  // The low byte of the format chunk's size, which follows the 4-byte id at 0xC.
  shortFormat[16] = 14;
  const struct {
    const char* name;
    std::vector<uint8_t> file;
    const char* message;
  } kCases[] = {
      {"not WAVE", notWave, "File 'T.WAV' is not a RIFF WAVE file."},
      {"no data", noData, "File 'T.WAV' has no data chunk."},
      {"short format", shortFormat, "T.WAV: format chunk at offset 0xC is shorter than 16 bytes."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    WaveContent wave;
    std::string error;
    EXPECT_FALSE(ReadWaveContent("T.WAV", c.file.data(), c.file.size(), wave, error));
    EXPECT_NE(std::string::npos, error.find(c.message)) << error;
  }
}

// The number before each event is its delta from the event before it in the same track, so track 2
// adds up to 120 + 120 + 120 + 240 = 600 ticks. {67, 70}, {64, 0} and {67, 0} carry no status byte
// and reuse 0x91. The system exclusive message ends running status, so A4 spells out 0x91 again.
std::vector<uint8_t> TwoTrackTune() {
  // Track 1: tempo 250000 at 0 and 1000000 at tick 240. Track 2: C4 0-120 (note
  // off), E4 and G4 by running status ended with velocity 0, A4 never ended.
  return BuildMidi(1, 120,
                   {{{0, {0xFF, 0x51, 3, 0x03, 0xD0, 0x90}}, {240, {0xFF, 0x51, 3, 0x0F, 0x42, 0x40}}},
                    {{0, {0x90, 60, 100}},
                     {120, {0x80, 60, 0}},
                     {0, {0x91, 64, 80}},
                     {0, {67, 70}},
                     {120, {64, 0}},
                     {120, {67, 0}},
                     {0, {0xF0, 2, 0x01, 0xF7}},
                     {0, {0xC1, 5}},
                     {0, {0x91, 69, 90}},
                     {240, {0xFF, 0x01, 2, 'h', 'i'}}}});
}

TEST(MidiContent, NotesAndTempo) {
  const std::vector<uint8_t> file = TwoTrackTune();
  MidiContent midi;
  std::string error;
  ASSERT_TRUE(ReadMidiContent("T.MID", file.data(), file.size(), midi, error)) << error;
  // Channels count from 1, so status 0x91 is channel 2. A4 has no note off and is closed at the
  // last tick, 600. E4 and G4 start on the same tick and are expected in file order.
  const struct {
    int32_t channel, note, velocity;
    int64_t from, to;
  } kNotes[] = {{1, 60, 100, 0, 120}, {2, 64, 80, 120, 240}, {2, 67, 70, 120, 360}, {2, 69, 90, 360, 600}};
  ASSERT_EQ(std::size(kNotes), midi.notes.size());
  for (size_t i = 0; i < midi.notes.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(kNotes[i].channel, midi.notes[i].channel);
    EXPECT_EQ(kNotes[i].note, midi.notes[i].note);
    EXPECT_EQ(kNotes[i].velocity, midi.notes[i].velocity);
    EXPECT_EQ(kNotes[i].from, midi.notes[i].from);
    EXPECT_EQ(kNotes[i].to, midi.notes[i].to);
  }
  EXPECT_EQ(600, midi.endTick);
  // 240 ticks at 250 ms a quarter note of 120 ticks, then 1 s a quarter note.
  EXPECT_DOUBLE_EQ(250, midi.TickMilliseconds(120));
  EXPECT_DOUBLE_EQ(500, midi.TickMilliseconds(240));
  // The first 240 ticks take 500 ms, and the other 360 are 3 quarter notes of 1 s each.
  EXPECT_DOUBLE_EQ(3500, midi.TickMilliseconds(600));
}

// The length dump shows: unknown (-1) where the division is no count of ticks per quarter note.
TEST(MidiContent, LengthInMilliseconds) {
  // With no tempo event the default of 500 ms a quarter note holds: 1920 / 480 = 4 quarter notes,
  // 2000 ms. A division with its top bit set, as in 0xE728, means time code. The tick count is
  // expected in every case, even where the length is -1.
  const std::vector<std::vector<MidiEvent>> plain = {{{1920, {0xFF, 0x01, 1, 'x'}}}};
  const struct {
    const char* name;
    std::vector<uint8_t> file;
    int64_t ticks;
    double lengthMs;
  } kCases[] = {
      {"tempo changes", TwoTrackTune(), 600, 3500},
      {"default tempo", BuildMidi(0, 480, plain), 1920, 2000},
      {"time code", BuildMidi(0, 0xE728, plain), 1920, -1},
      {"no division", BuildMidi(0, 0, plain), 1920, -1},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    MidiContent midi;
    std::string error;
    ASSERT_TRUE(ReadMidiContent("T.MID", c.file.data(), c.file.size(), midi, error)) << error;
    EXPECT_EQ(c.ticks, midi.endTick);
    EXPECT_DOUBLE_EQ(c.lengthMs, MidiMs(midi));
  }
}

// Every shorter length of a valid file is read or refused with a message naming
// it, never read past its end (the sanitizer build checks that).
TEST(SoundContent, EveryTruncationEndsCleanly) {
  const std::vector<uint8_t> wave = BuildWave({1, 2, 8000, 16, {1, 2, 3, 4, 5, 6}, true});
  const std::vector<uint8_t> midi = TwoTrackTune();
  for (size_t length = 0; length < wave.size(); ++length) {
    // A vector of exactly this length ends where its data ends, so the sanitizer can catch a read
    // past it; passing a shorter length over the whole file would hide one.
    std::vector<uint8_t> cut(wave.begin(), wave.begin() + long(length));
    WaveContent content;
    std::string error;
    if (!ReadWaveContent("T.WAV", cut.data(), cut.size(), content, error)) {
      EXPECT_NE(std::string::npos, error.find("T.WAV")) << length << ": " << error;
    }
  }
  for (size_t length = 0; length < midi.size(); ++length) {
    std::vector<uint8_t> cut(midi.begin(), midi.begin() + long(length));
    MidiContent content;
    std::string error;
    if (!ReadMidiContent("T.MID", cut.data(), cut.size(), content, error)) {
      EXPECT_NE(std::string::npos, error.find("T.MID")) << length << ": " << error;
    }
  }
}

}  // namespace
