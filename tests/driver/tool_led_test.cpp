// `vortanex-tool` on LED files seen from outside: dump, convert and edit, the
// help requests, and every written file read back by an independent MIDI reader.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/tool.h"
#include "led/led_data.h"
#include "support/build_options.h"
#include "tests/support/led_action_builder.h"
#include "tests/support/program_runs.h"
#include "tests/support/test_helpers.h"

using testing_support::LedFileFor;
using testing_support::HostFileExists;
using testing_support::LedRow;
using testing_support::LedRows;
using testing_support::RunCommand;
using testing_support::TempDir;
using testing_support::ToolRun;
using testing_support::WriteHostFile;

namespace {

// Drives dump, convert, edit and help on small LED files and compares the text, the exit code and
// the events written. LedFileFor makes an input from rows of tick, identifier and value. Results
// are read back twice: by Rows through the program's own LedData, and by ExpectMido through a
// Python MIDI library, so that a mistake shared by the program's reader and writer would still
// show. Rows changes the global BuildOptions, which the fixture resets after each test. Most runs
// stay in this process, and one test also calls DumpLedFile directly.
ToolRun Tool(const std::string& arguments) { return testing_support::RunToolInProcess(arguments); }

// The file as a MIDI reader of its own sees it: "format tracks division", then
// "tick note velocity" per note and "end tick". False when mido is missing.
bool ReadWithMido(const std::string& path, std::string* text) {
  // One interpreter run both looks for mido and reads the file.
  static const char kScript[] =
      "import sys\n"
      "try:\n"
      "    import mido\n"
      "except ImportError:\n"
      "    sys.exit(3)\n"
      "f = mido.MidiFile(sys.argv[1])\n"
      "print(f.type, len(f.tracks), f.ticks_per_beat)\n"
      "tick = 0\n"
      "for m in f.tracks[0]:\n"
      "    tick += m.time\n"
      "    if m.type == 'note_on':\n"
      "        print(tick, m.note, m.velocity)\n"
      "    elif m.type == 'end_of_track':\n"
      "        print('end', tick)\n";
  // The script stands between double quotes on a shell command line, so it must not contain a
  // double quote, dollar sign, backquote or backslash, and the path must have no spaces. Exit code
  // 3 is reserved for the missing library; any other failure ends the check on the next lines,
  // with Python's error message in the text.
  int code = RunCommand("/usr/bin/python3 -c \"" + std::string(kScript) + "\" " + path + " 2>&1", *text);
  if (code == 3) return false;
  EXPECT_EQ(0, code) << *text;
  return true;
}

// What ReadWithMido should print for a pattern.
std::string MidoText(const std::vector<LedRow>& rows, int32_t endTick) {
  // Format 0, one track and 120 ticks to the beat are the same for every pattern written here.
  std::string text = "0 1 120\n";
  for (const LedRow& row : rows) {
    text += std::to_string(row.tick) + " " + std::to_string(row.identifier) + " " +
            std::to_string(row.value) + "\n";
  }
  return text + "end " + std::to_string(endTick) + "\n";
}

class ToolLed : public testing::Test {
 protected:
  void TearDown() override { ResetBuildOptions(); }
  std::string Write(const char* name, int32_t model, const std::vector<LedRow>& rows, int32_t end) {
    WriteHostFile(dir.File(name), LedFileFor(model, rows, end));
    return dir.File(name);
  }
  // Loads a written LED file in this process, for the build's target model.
  std::vector<LedRow> Rows(const std::string& path, int32_t model) {
    // The model must be set before the load, since the same identifier can mean a different LED on
    // another model.
    BuildOptions.platformNumber = model;
    BuildOptions.platformName = std::to_string(model);
    LedData led;
    EXPECT_LT(0, led.LoadFile(path.c_str())) << path;
    return LedRows(led);
  }
  void ExpectMido(const std::string& path, const std::vector<LedRow>& rows, int32_t endTick) {
    std::string text;
    // The skip returns from this helper, not from the calling test, so the call comes last there.
    // Failures recorded before it still count.
    if (!ReadWithMido(path, &text)) GTEST_SKIP() << "python3-mido is not installed; the MIDI read-back is not checked";
    EXPECT_EQ(MidoText(rows, endTick), text);
  }
  TempDir dir;
};

}  // namespace

TEST_F(ToolLed, DumpShowsHeaderEventsThenTheTable) {
  // The table counts in coarser steps than the file: 3.75 ticks make one, so the event at tick 75
  // appears at time 20.
  std::string in = Write("a.led", 210, {{0, 60, 0x7F}, {75, 60, 0}}, 75);
  ToolRun run = Tool("dump " + in);
  EXPECT_EQ(0, run.code);
  EXPECT_EQ(
      "00 ff 03 08 75 6e 74 69 74 6c 65 64\n"
      "00 ff 51 03 07 a1 20\n"
      "00 ff 01 09 4d 4f 44 45 4c 3d 32 31 30\n"
      "1 LED's used\n\n"
      "  Time: 0x3c  \n"
      " ------ ----  \n"
      "     0: 0x7f  \n"
      "    20: 0x00  \n",
      run.output);
}

TEST_F(ToolLed, DumpOfAPatternWithoutEvents) {
  std::string in = Write("a.led", 310, {}, 0);
  ToolRun run = Tool("dump " + in);
  EXPECT_EQ(0, run.code);
  EXPECT_NE(std::string::npos, run.output.find("0 LED's used\n\n  Time: \n ------ \n     0: \n")) << run.output;
}

TEST_F(ToolLed, DumpOfDamagedFilesEndsWithExitCode1) {
  std::vector<uint8_t> file = LedFileFor(210, {{0, 60, 0x7F}, {75, 60, 0}}, 75);
  // Cut inside the header, inside the events, and an unknown LED identifier.
  std::vector<std::vector<uint8_t>> damaged = {
      std::vector<uint8_t>(file.begin(), file.begin() + 10),
      std::vector<uint8_t>(file.begin(), file.end() - 5),
  };
  damaged.push_back(file);
  // A MIDI track ends with a four-byte end event. Before it come the last note's value, at size -
  // 5, and its identifier, at size - 6. The second cut above removes five bytes and so loses that
  // value as well as the end event.
  damaged.back()[file.size() - 6] = 73;  // the second event's identifier
  for (size_t i = 0; i < damaged.size(); ++i) {
    SCOPED_TRACE(i);
    WriteHostFile(dir.File("bad.led"), damaged[i]);
    // The first by the program itself, for its exit code.
    ToolRun run = i == 0 ? testing_support::RunToolProgram("dump " + dir.File("bad.led")) : Tool("dump " + dir.File("bad.led"));
    EXPECT_EQ(1, run.code) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("bad.led")) << run.output;
  }
}

TEST_F(ToolLed, DumpOfEveryCutEndsCleanly) {
  // MIDI stores waiting times in groups of seven bits, so the wait of 200 ticks takes two bytes
  // and the one of 299800 takes three. Some of the cuts therefore fall inside a number, not just
  // between events.
  std::vector<uint8_t> file = LedFileFor(220, {{0, 96, 1}, {200, 97, 2}, {300000, 96, 0}}, 300100);
  for (size_t length = 0; length < file.size(); ++length) {
    SCOPED_TRACE(length);
    std::vector<uint8_t> cut(file.begin(), file.begin() + ptrdiff_t(length));
    int code = -1;
    std::string output;
    // If the reader halts, code keeps its -1, so either a halt or a returned 1 is accepted. Length
    // 0 is among the cuts.
    bool fatal = testing_support::EndsFatally(
        [&] { code = DumpLedFile("cut.led", cut.data(), int32_t(cut.size())); }, &output);
    // A cut image is refused, by the reader's message or the tool's.
    EXPECT_TRUE(fatal || code == 1) << output;
    EXPECT_NE(std::string::npos, output.find("cut.led")) << output;
  }
}

// The tool reads an LED file as a build does: bytes behind the track are not
// read, and a file of another MIDI format is named in a warning.
TEST_F(ToolLed, CommandsReadLedFilesAsABuildDoes) {
  std::vector<uint8_t> padded = LedFileFor(210, {{0, 60, 0x7F}, {75, 60, 0}}, 75);
  std::vector<uint8_t> formatOne = padded;
  // The format is a two-byte number at offset 8 of a MIDI header, high byte first, so offset 9
  // turns 0 into 1. The copy is taken before the padding is added, which keeps the two
  // peculiarities apart.
  formatOne[9] = 1;
  padded.insert(padded.end(), {0, 0xFF, 0x90});
  WriteHostFile(dir.File("padded.led"), padded);
  WriteHostFile(dir.File("one.led"), formatOne);
  const std::string warning = "WARNING!  LED file '" + dir.File("one.led") +
                              "' is a MIDI file of format 1 with 1 tracks; only its first track is read.\n";
  for (const char* command : {"dump IN", "convert --from 210 --to 310 IN OUT", "edit --model 210 IN OUT -e LED_DUMP"}) {
    for (const char* file : {"padded.led", "one.led"}) {
      SCOPED_TRACE(std::string(command) + " " + file);
      std::string arguments = command;
      arguments.replace(arguments.find("IN"), 2, dir.File(file));
      if (arguments.find("OUT") != std::string::npos) arguments.replace(arguments.find("OUT"), 3, dir.File("b.led"));
      ToolRun run = Tool(arguments);
      EXPECT_EQ(0, run.code) << run.output;
      // Both sides are truth values: the warning must appear for one.led and must be absent for
      // padded.led. The std::string makes this a comparison of text, not of pointers.
      EXPECT_EQ(file == std::string("one.led"), run.output.find(warning) != std::string::npos) << run.output;
      EXPECT_NE(std::string::npos, run.output.find(arguments[0] == 'c' ? "Converted" : "1 LED's used")) << run.output;
    }
  }
}

TEST_F(ToolLed, ConvertMapsOntoTheTargetAndReadsBack) {
  // Right and Left Eye 1 on the 210 both become the 310's red horn, with the larger value.
  std::string in = Write("a.led", 210, {{0, 63, 40}, {0, 62, 90}, {30, 63, 0}, {60, 62, 0}}, 60);
  std::string out = dir.File("b.led");
  ToolRun run = Tool("convert --from 210 --to 310 " + in + " " + out);
  EXPECT_EQ(0, run.code) << run.output;
  const std::vector<LedRow> kExpected = {{0, 62, 90}, {60, 62, 0}};
  EXPECT_EQ(kExpected, Rows(out, 310));
  std::string text = testing_support::ReadHostFile(out);
  EXPECT_NE(std::string::npos, text.find("MODEL=310"));
  ExpectMido(out, kExpected, 60);
}

TEST_F(ToolLed, ConvertRefusals) {
  std::string in = Write("a.led", 210, {{0, 63, 40}}, 10);
  const struct { const char* arguments; const char* message; } kCases[] = {
      {"--from 300 --to 310", "unknown source model '300'"},
      {"--from 210 --to 311", "Unknown target model '311'"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.arguments);
    ToolRun run = Tool(std::string("convert ") + c.arguments + " " + in + " " + dir.File("b.led"));
    EXPECT_EQ(1, run.code);
    EXPECT_NE(std::string::npos, run.output.find(c.message)) << run.output;
    EXPECT_FALSE(HostFileExists(dir.File("b.led")));
  }
}

TEST_F(ToolLed, EditRunsLedStatements) {
  std::string in = Write("a.led", 210, {{0, 60, 0x7F}, {75, 60, 0}}, 75);
  WriteHostFile(dir.File("cmds.txt"), "# right eye on\nLED_SET 10 -210eye1r 127\n\nled_mirror -START 20\n");
  std::string out = dir.File("b.led");
  // LED_SET at time 10 lands on tick 38, from 10 * 3.75 = 37.5, and the mirror from time 20 on
  // starts after the input's tick 75. The mode value 300 comes back as 44, which is 300 - 256.
  // LEDs still lit at the end, 72 and 60, get a 0 at the last tick, 77.
  ToolRun run = Tool("edit --model 210 " + in + " " + out + " -f " + dir.File("cmds.txt") +
                     " -e 'LED_SET 0 -210mode 300'");
  EXPECT_EQ(0, run.code) << run.output;
  EXPECT_EQ("", run.output);
  // The mirror moved 60's off onto 61, so 60 stays on to the end of the track.
  const std::vector<LedRow> kExpected = {{0, 72, 44}, {0, 60, 127}, {38, 62, 127},
                                         {76, 62, 0}, {77, 72, 0},  {77, 60, 0}};
  EXPECT_EQ(kExpected, Rows(out, 210));
  ExpectMido(out, kExpected, 77);
}

TEST_F(ToolLed, EditDumpPrintsTheTable) {
  std::string in = Write("a.led", 220, {{0, 96, 1}, {15, 96, 0}}, 15);
  ToolRun run = Tool("edit --model 220 " + in + " " + dir.File("b.led") + " -e LED_DUMP");
  EXPECT_EQ(0, run.code);
  EXPECT_EQ("1 LED's used\n\n  Time: 0x60  \n ------ ----  \n     0: 0x01  \n     4: 0x00  \n", run.output);
}

TEST_F(ToolLed, EditErrorsWriteNothing) {
  std::string in = Write("a.led", 210, {{0, 60, 0x7F}}, 75);
  const struct { std::string arguments; std::string output; } kCases[] = {
      {"-e 'LED_SET 5'", "\nERROR in '-e', line 1!  Expecting LED identifier\n"},
      {"-e 'LED_DUMP' -e 'LED_MIRROR -FOO'", "\nERROR in '-e', line 2!  Unexpected operand '-FOO'\n"},
      {"-e 'MTN_SET 0 -neck 4'", "\nERROR in '-e', line 1!  Unknown keyword 'MTN_SET'\n"},
      {"-e 'LED_REPEAT 2'", "\nERROR in '-e', line 1!  Unknown keyword 'LED_REPEAT'\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.arguments);
    ToolRun run = Tool("edit --model 210 " + in + " " + dir.File("b.led") + " " + c.arguments);
    EXPECT_EQ(1, run.code);
    // The output is compared by its end, because LED_DUMP has already printed a table before the
    // bad second statement. The size test comes first: without it the unsigned subtraction would
    // wrap around on a short output.
    EXPECT_TRUE(run.output.size() >= c.output.size() &&
                run.output.compare(run.output.size() - c.output.size(), c.output.size(), c.output) == 0)
        << run.output;
    EXPECT_FALSE(HostFileExists(dir.File("b.led")));
  }
}

TEST_F(ToolLed, HelpRequests) {
  const struct { const char* arguments; int code; const char* expected; } kCases[] = {
      {"--help", 0, "Usage: vortanex-tool COMMAND [ARGUMENTS]\n"},
      {"-h", 0, "Usage: vortanex-tool COMMAND [ARGUMENTS]\n"},
      {"help", 0, "Usage: vortanex-tool COMMAND [ARGUMENTS]\n"},
      {"help dump", 0, "Usage: vortanex-tool dump [--model MODEL] FILE\n"},
      {"dump --help", 0, "Usage: vortanex-tool dump [--model MODEL] FILE\n"},
      {"convert -h", 0, "Usage: vortanex-tool convert --from MODEL --to MODEL IN OUT\n"},
      {"edit --model 210 a b -e LED_DUMP --help", 0, "Usage: vortanex-tool edit --model MODEL"},
      {"help nothing", 1, "Unknown command 'nothing'"},
      {"nothing", 1, "Unknown command 'nothing'"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.arguments);
    ToolRun run = Tool(c.arguments);
    EXPECT_EQ(c.code, run.code);
    // Position 0 means the text must open the output, so a usage text that follows an error
    // message would not pass. The expected strings are just beginnings; what follows them is free.
    EXPECT_EQ(0u, run.output.find(c.expected)) << run.output;
  }
  // A statement that reads "-h" is a statement, not a help request.
  std::string in = Write("a.led", 210, {}, 0);
  ToolRun run = Tool("edit --model 210 " + in + " " + dir.File("b.led") + " -e -h");
  EXPECT_EQ(1, run.code);
  EXPECT_NE(std::string::npos, run.output.find("Unknown keyword '-h'")) << run.output;
  // The full list names the LED files.
  run = Tool("help");
  EXPECT_NE(std::string::npos, run.output.find("LED_ statements")) << run.output;
}
