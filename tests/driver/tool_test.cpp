// The inspection tool as a command-line program: what each command writes to
// standard output and what to standard error, the version, model names.
#include "driver/tool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/byte_surgery.h"
#include "tests/support/program_runs.h"
#include "tests/support/sound_builder.h"
#include "tests/support/test_helpers.h"

using namespace testing_support;

namespace {

// Runs the tool with standard output and standard error captured apart, and compares both streams
// and the exit code with tables of expected results. Most runs go through RunToolApart; the
// redirect test uses a real shell command, and the last test calls the sound readers directly
// through EndsCleanly. Inputs are the bundled examples, or copies of them cut short or renamed in
// a TempDir.
const std::string kExamples = VORTANEX_SOURCE_DIR "/examples/";

// Every command, used well and badly: data on standard output, every message on
// standard error, so a redirect never takes in a message.
TEST(Tool, MessagesNeverReachStandardOutput) {
  TempDir dir;
  const std::string actions = kExamples + "actions/";
  // In each row just one stream holds something: a success writes only data and a failure only a
  // message, so a command that fails may not have printed part of its data first. Models are given
  // both as "210" and as "ERS-210", since both forms have to work.
  const struct {
    std::vector<std::string> words;
    int code;
    bool output;  // standard output holds something
    bool errors;  // standard error holds something
  } kCases[] = {
      {{"--version"}, 0, true, false},
      {{"help", "dump"}, 0, true, false},
      {{"help", "nothing"}, 1, false, true},
      {{"nothing"}, 1, false, true},
      {{"dump", actions + "wave.mtn"}, 0, true, false},
      {{"dump", actions + "none.mtn"}, 1, false, true},
      {{"dump"}, 1, false, true},
      {{"cat", kExamples + "KORBAS", "ACTION.REQ"}, 0, true, false},
      {{"cat", kExamples + "KORBAS", "NONE"}, 1, false, true},
      {{"list", kExamples + "KORBAS", "*.REQ"}, 0, true, false},
      {{"list", kExamples + "NONE.ZIP"}, 1, false, true},
      {{"convert", "--from", "210", "--to", "ERS-310", actions + "blink.led", dir.File("out.led")}, 0, true, false},
      {{"convert", "--from", "210", "--to", "410", actions + "blink.led", dir.File("out.led")}, 1, false, true},
      {{"convert", "--from", "ERS-210", "--to", "220", actions + "wave.mtn", dir.File("out.mtn")}, 0, true, false},
      {{"edit", "--model", "ERS-210", actions + "wave.mtn", dir.File("e.mtn"), "-e", "MTN_DUMP"}, 0, true, false},
      {{"edit", "--model", "210", actions + "wave.mtn", dir.File("e.mtn"), "-e", "MTN_NONE"}, 1, false, true},
      {{"edit", "--model", "210"}, 1, false, true},
      {{"action", "--model", "210", "--refdir", kExamples, actions + "from210/TAILWAG.UAC"}, 0, true, false},
      {{"action", "--model", "210", "--refdir", kExamples, actions + "NONE.UAC"}, 1, false, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    // The two streams must be captured separately here; a merged capture could not tell a message
    // from data.
    ToolRun run = RunToolApart(c.words);
    EXPECT_EQ(c.code, run.code);
    EXPECT_EQ(c.output, !run.output.empty()) << run.output;
    EXPECT_EQ(c.errors, !run.errors.empty()) << run.errors;
  }
  // The whole output is compared, line break included, so a new version string has to be changed
  // here as well.
  EXPECT_EQ("vortanex-tool (Kestrix Action Compiler) 2.01b\n", RunToolApart({"--version"}).output);
}

// A user's redirect of cat: the member's bytes, or an empty file and the message
// on the terminal.
TEST(Tool, RedirectedCatHoldsOnlyTheMember) {
  TempDir dir;
  const struct {
    const char* member;
    int code;
    std::string bytes;
  } kCases[] = {
      {"ACTION.REQ", 0, ReadHostFile(kExamples + "KORBAS/ACTION.REQ")},
      {"210\\NONE", 1, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.member);
    std::string errors;
    // The order of the redirects matters. 2>&1 first sends the messages to where standard output
    // points, which is the captured stream, and only then does > move standard output to the file.
    // The other way round both would land in the file. The single quotes also keep the backslash
    // in 210\NONE from the shell.
    int code = RunCommand("'" VORTANEX_TOOL_BINARY "' cat '" + kExamples + "KORBAS' '" + c.member + "' 2>&1 > '" +
                              dir.File("member") + "'",
                          errors);
    EXPECT_EQ(c.code, code);
    // The shell creates the file before the tool starts, so it exists and is empty when the member
    // is not found.
    EXPECT_EQ(c.bytes, ReadHostFile(dir.File("member")));
    EXPECT_EQ(c.code != 0, !errors.empty()) << errors;
  }
}

}  // namespace

namespace {

// dump of every kind of file a build reads, from the bundled examples, and of
// damaged ones: the reader's message on standard error and exit code 1.
TEST(Tool, DumpShowsEveryKindOfFile) {
  TempDir dir;
  const std::string actions = kExamples + "actions/";
  const std::string wave = ReadHostFile(actions + "hello.wav");
  // The fmt chunk starts at offset 12 (0xC) and takes 8 bytes of header and 16 of data, so it ends
  // at 36. A cut at 30 falls inside it.
  WriteHostFile(dir.File("cut.wav"), wave.substr(0, 30));
  // A cut at 36 falls just behind the fmt chunk: all that is there is whole, but no data chunk
  // follows.
  WriteHostFile(dir.File("nodata.wav"), wave.substr(0, 36));
  WriteHostFile(dir.File("cut.alb"), ReadHostFile(actions + "PICKS.ALB").substr(0, 100));
  WriteHostFile(dir.File("SHORT.ACT"), ReadHostFile(actions + "SIT.ACT").substr(0, 200));
  // The length is given because the text holds a zero byte; without it the string would end after
  // two bytes.
  WriteHostFile(dir.File("blob.bin"), std::string("\x01\x02\0\x03", 4));
  const std::string tune = ReadHostFile(actions + "tune.mid");
  // The track chunk begins at 8 + 6 = 14 (0xE), behind the header chunk. With 5 bytes gone from
  // the end of the file, its stated length reaches past what is left.
  WriteHostFile(dir.File("cut.mid"), tune.substr(0, tune.size() - 5));
  // A MIDI file is told by its events; one that is both by its name.
  WriteHostFile(dir.File("tune.bin"), tune);
  // The LED example is also a valid MIDI file. Under a .mid name it is dumped as a sound, under
  // .bin as an LED pattern.
  WriteHostFile(dir.File("blink.mid"), ReadHostFile(actions + "blink.led"));
  WriteHostFile(dir.File("blink.bin"), ReadHostFile(actions + "blink.led"));
  // The tempo event ff 51 03 holds 0x07a120 = 500000 microseconds per quarter note. As MIDI the
  // same file is 30 ticks at 120 a quarter, so 0.25 * 500 = 125 ms, the length expected for
  // blink.mid.
  const std::string blinkDump =
      "00 ff 03 08 75 6e 74 69 74 6c 65 64\n00 ff 51 03 07 a1 20\n00 ff 01 09 4d 4f 44 45 4c 3d 32 31 30\n"
      "2 LED's used\n\n  Time: 0x3e  0x3f  \n ------ ----  ----  \n     0: 0xff  0xff  \n     8: 0x00  0x00  \n";
  // 1920 ticks at 480 a quarter are 4 quarter notes, and at 500 ms each they last 2000 ms.
  const std::string tuneDump = "kind=MIDI\nformat=0\ntracks=1\ndivision=480\nticks=1920\nlength_ms=2000\n";
  // Four samples of 4 bits fill 2 bytes and last 4 / 8000 s, half a millisecond, which is shown as
  // length_ms=0. Format 2 is printed without a name, unlike 1 (PCM).
  const std::vector<uint8_t> adpcm = testing_support::BuildWave({2, 1, 8000, 4, {1, 2, 3, 4}});
  WriteHostFile(dir.File("adpcm.wav"), adpcm);
  // The output is compared whole, while for the errors a part is enough, because the full message
  // can hold the TempDir's path.
  const struct {
    std::string file;
    int code;
    std::string output;
    std::string errors;  // a part of standard error
  } kCases[] = {
      {actions + "SIT.ACT", 0, "name=SitDown\nmotion\ta_stand#sit_down\t2\nsound\tMIDI\t0\n", ""},
      {actions + "WAVE.UAC", 0, "name=Wave\nmotion\ta_stand#stand_wave\t5\nsound\tWAVE\t10\nled\t8\t170\n", ""},
      {actions + "PICKS.ALB", 0, "kind=OALB\nentries=2\nSIT.ACT\nDANCE.ACT\n", ""},
      {actions + "hello.wav", 0,
       "kind=WAVE\nformat=1 (PCM)\nchannels=1\nrate=8000\nbits=8\ndata_bytes=1200\nlength_ms=150\n", ""},
      {actions + "tune.mid", 0, tuneDump, ""},
      {dir.File("tune.bin"), 0, tuneDump, ""},
      {actions + "blink.led", 0, blinkDump, ""},
      {dir.File("blink.bin"), 0, blinkDump, ""},
      {dir.File("blink.mid"), 0, "kind=MIDI\nformat=0\ntracks=1\ndivision=120\nticks=30\nlength_ms=125\n", ""},
      {dir.File("adpcm.wav"), 0, "kind=WAVE\nformat=2\nchannels=1\nrate=8000\nbits=4\ndata_bytes=2\nlength_ms=0\n", ""},
      {kExamples + "KORBAS/ACTION.REQ", 0, "Stand\nBark Yip\nStretch\n", ""},
      {dir.File("cut.mid"), 1, "", "cut.mid: chunk 'MTrk' at offset 0xE runs past end of file.  Halted."},
      {dir.File("cut.wav"), 1, "", "cut.wav: chunk 'fmt ' at offset 0xC runs past end of file.  Halted."},
      {dir.File("nodata.wav"), 1, "", "nodata.wav' has no data chunk.  Halted."},
      {dir.File("cut.alb"), 1, "", "cut.alb"},
      {dir.File("SHORT.ACT"), 1, "", "Action file 'SHORT.ACT' invalid."},
      {dir.File("blob.bin"), 1, "",
       "is of no kind this tool can dump (ODA archive, LED pattern, OMTN motion, MWC index, MWC text "
       "index, action record, album, WAV sound, action list, action script, required action list).  Halted."},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    ToolRun run = RunToolApart({"dump", c.file});
    EXPECT_EQ(c.code, run.code);
    EXPECT_EQ(c.output, run.output);
    // An empty expected part is found in any text, so for the rows that succeed this check says
    // nothing; the next one demands that their standard error is empty.
    EXPECT_NE(std::string::npos, run.errors.find(c.errors)) << run.errors;
    EXPECT_EQ(c.errors.empty(), run.errors.empty()) << run.errors;
  }
}

// Every cut of a WAV or MIDI sound is read or refused with a message, never read past.
TEST(Tool, EveryCutOfASoundEndsCleanly) {
  for (const char* file : {"hello.wav", "tune.mid"}) {
    const std::string sound = ReadHostFile(kExamples + "actions/" + file);
    const uint8_t* data = reinterpret_cast<const uint8_t*>(sound.data());
    // Lengths from 0 up to 79 are tried, or up to one less than the file's size if that is
    // smaller, so the cuts fall in and just behind the headers.
    for (size_t length = 0; length < std::min<size_t>(sound.size(), 80); ++length) {
      SCOPED_TRACE(std::string(file) + " " + std::to_string(length));
      // A cut may end in two ways: the function returns, or it stops with one message line that
      // names the file and ends in "Halted." and two line breaks. Anything else, a crash included,
      // fails.
      EXPECT_TRUE(EndsCleanly(
          [&] {
            // The same checks of kind that guard a dump come first, so a cut too short to be
            // recognised is simply left alone.
            if (IsWaveData(data, int32_t(length))) DumpWaveFile("CUT", data, int32_t(length));
            if (IsMidiSoundFile("CUT.MID", data, int32_t(length))) DumpMidiFile("CUT.MID", data, int32_t(length));
          },
          "(^|\n)ERROR!  (CUT(\\.MID)?: |File 'CUT' )[^\n]*  Halted\\.\n\n$"));
    }
  }
}

}  // namespace
