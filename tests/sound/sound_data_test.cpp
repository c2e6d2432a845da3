// Sound clips: tags, loading with its warning, copies, the start setter and equality.
#include "sound/sound_data.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/support/test_helpers.h"

using testing_support::EndsFatally;
using testing_support::TempDir;
using testing_support::WriteHostFile;

namespace {

// The text is built from the stored size, not up to a zero byte, so binary contents compare whole.
// A sound without a block and one with a zero-byte block both give an empty string.
std::string Contents(const SoundData& sound) {
  if (sound.Data() == nullptr) return "";
  return std::string(reinterpret_cast<const char*>(sound.Data()), size_t(sound.size()));
}

}  // namespace

TEST(SoundData, NewSoundIsEmptyWithStartZero) {
  PtrArray<SoundData> sounds;
  SoundData* sound = AddNewSound(sounds);
  ASSERT_EQ(1, sounds.count);
  EXPECT_EQ(sound, sounds.Get(0));
  EXPECT_EQ(kKindSound, sound->kind());
  EXPECT_EQ(nullptr, sound->Data());
  EXPECT_EQ(0, sound->size());
  EXPECT_EQ(0, sound->start);
  EXPECT_EQ(nullptr, sound->source);
  EXPECT_EQ(kNotSet, sound->chunkType);
  EXPECT_EQ(kNotSet, sound->repeatCount);
  EXPECT_FALSE(sound->convert("210"));
  delete sound;
}

// Only the exact four bytes "RIFF" give "WAVE". Text, lower case, three bytes or nothing at all
// give "MIDI", so that tag does not prove the contents are MIDI.
TEST(SoundData, TagFromFirstFourBytes) {
  const struct { const char* contents; const char* tag; } kCases[] = {
      {"RIFF\x24\0\0\0WAVEfmt ", "WAVE"},
      {"MThd\0\0\0\x06", "MIDI"},
      {"hello, a text file", "MIDI"},
      {"", "MIDI"},
      {"RIF", "MIDI"},
      {"riff....", "MIDI"},
  };
  TempDir dir;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.contents);
    // This std::string ends at the first zero byte, just as strlen counts below: the first case
    // writes 5 bytes and the second 4.
    WriteHostFile(dir.File("clip.bin"), std::string(c.contents));
    SoundData sound;
    EXPECT_EQ(int32_t(std::strlen(c.contents)),
              sound.LoadFile((dir.Backslashed() + "\\clip.bin").c_str()));
    EXPECT_STREQ(c.tag, sound.tag());
  }
  SoundData empty;
  EXPECT_STREQ("MIDI", empty.tag());
}

TEST(SoundData, LoadKeepsBytesAndWriteGivesThemBack) {
  TempDir dir;
  // The length 8 is given because the zero byte at index 4 would otherwise end the string.
  std::string bytes("RIFF\0\x01\x02\xff", 8);
  WriteHostFile(dir.File("a.wav"), bytes);
  SoundData sound;
  sound.SetStart(40);
  sound.repeatCount = 3;
  ASSERT_EQ(8, sound.LoadFile((dir.Backslashed() + "\\a.wav").c_str()));
  EXPECT_EQ(bytes, Contents(sound));
  // Reset before the read clears the start but keeps the repeat count.
  EXPECT_EQ(0, sound.start);
  EXPECT_EQ(3, sound.repeatCount);
  // One byte is already there, so write must append and leave it alone: 1 + 8 = 9 bytes.
  std::vector<uint8_t> out{0x55};
  sound.write(out);
  ASSERT_EQ(9u, out.size());
  EXPECT_EQ(bytes, std::string(out.begin() + 1, out.end()));
}

TEST(SoundData, MissingFileWarnsAndLeavesSoundEmpty) {
  TempDir dir;
  WriteHostFile(dir.File("old.mid"), std::string("MThd"));
  SoundData sound;
  std::string path = dir.Backslashed() + "\\old.mid";
  // A good load and a start come first, so that the checks at the end show the failed load
  // dropping old contents, not a sound that was empty all along.
  ASSERT_EQ(4, sound.LoadFile(path.c_str()));
  sound.SetStart(12);
  std::string missing = dir.Backslashed() + "\\gone.wav";
  std::string output;
  int32_t result = 0;
  // The warning must let the program go on. The lambda hands the result out by reference, and as
  // it begins at 0, the -1 can only come from the call.
  EXPECT_FALSE(EndsFatally([&] { result = sound.LoadFile(missing.c_str()); }, &output));
  EXPECT_EQ(-1, result);
  EXPECT_EQ("WARNING!  Unable to open sound file '" + missing + "'.\n\n", output);
  EXPECT_EQ(nullptr, sound.Data());
  EXPECT_EQ(0, sound.size());
  EXPECT_EQ(0, sound.start);
}

TEST(SoundData, StartSetterStoresNegativesAsZero) {
  const struct { int32_t value; int32_t stored; } kCases[] = {
      {-1, 0}, {INT32_MIN, 0}, {0, 0}, {7, 7}, {2147483647, 2147483647}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    SoundData sound;
    sound.SetStart(c.value);
    EXPECT_EQ(c.stored, sound.start);
  }
}

TEST(SoundData, CopyDataOwnsACopyAndAdoptDataTakesTheBlock) {
  uint8_t block[] = {'M', 'T', 'h', 'd', 0, 9};
  SoundData copy;
  copy.SetStart(5);
  // A null block is refused before anything is reset, so the start of 5 survives; the good copy
  // that follows sets it to 0.
  EXPECT_EQ(-1, copy.CopyData("snd", nullptr, 6));
  EXPECT_EQ(5, copy.start);  // unchanged without a block
  ASSERT_EQ(6, copy.CopyData("snd", block, 6));
  EXPECT_NE(block, copy.Data());
  block[5] = 1;  // the reference archive's block may change or go
  EXPECT_EQ(9, copy.Data()[5]);
  EXPECT_EQ(0, copy.start);

  SoundData adopted;
  EXPECT_EQ(-1, adopted.AdoptData(nullptr, 3));
  // The block comes from malloc because the sound takes it over: Data() is the same pointer
  // afterwards, and the test does not free it.
  uint8_t* owned = static_cast<uint8_t*>(std::malloc(4));
  std::memcpy(owned, "RIFF", 4);
  ASSERT_EQ(4, adopted.AdoptData(owned, 4));
  EXPECT_EQ(owned, adopted.Data());
  EXPECT_STREQ("WAVE", adopted.tag());
}

TEST(SoundData, EqualityLooksOnlyAtTheBytes) {
  const uint8_t a[] = {1, 2, 3, 4};
  const uint8_t b[] = {1, 2, 3, 5};
  SoundData first, same, changed, shorter, empty1, empty2, emptyBlock;
  first.CopyData("", a, 4);
  same.CopyData("", a, 4);
  same.SetStart(40);  // start, repeat count and source do not count
  same.repeatCount = 2;
  changed.CopyData("", b, 4);
  // These bytes are a prefix of the first sound's, so a comparison over the common length alone
  // would find them equal; the sizes must count too.
  shorter.CopyData("", a, 3);
  // A size of 0 with a non-null pointer is expected to differ from a sound that was never given a
  // block, though neither holds any bytes.
  emptyBlock.CopyData("", a, 0);
  DataElement base;
  const struct {
    const char* what;
    const SoundData* x;
    const DataElement* y;
    bool equal;
  } kCases[] = {
      {"same bytes", &first, &same, true},
      {"one byte changed", &first, &changed, false},
      {"shorter", &first, &shorter, false},
      {"two empty sounds", &empty1, &empty2, true},
      {"empty against data", &empty1, &first, false},
      {"empty against zero-byte block", &empty1, &emptyBlock, false},
      {"null", &first, nullptr, false},
      {"other kind", &first, &base, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.equal, c.x->equals(c.y));
  }
}
