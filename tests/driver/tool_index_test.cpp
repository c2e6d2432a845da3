// vortanex-tool dump of MWC indexes, text indexes and action lists, told apart by
// their content.
#include "driver/tool_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/byte_surgery.h"
#include "tests/support/mwc_builder.h"
#include "tests/support/program_runs.h"
#include "tests/support/test_helpers.h"

using testing_support::ReadHostFile;
using testing_support::TempDir;
using testing_support::WriteHostFile;

namespace {

// Checks that dump recognizes a binary index, a text index and an action list by their bytes, and
// what it prints for good and bad ones. TwoChunkIndex and kIndexText hold the same two records, so
// one expected text, kIndexDump, serves both forms and the three must change together. Dump runs
// the tool on a file of the test's folder, hands back the output and returns the exit code. One
// test compiles a small project first, because lengths are shown when the archives lie beside the
// index; the last calls the detection functions directly.
std::vector<uint8_t> TwoChunkIndex() {
  return testing_support::MwcImage()
      .Chunk(24001, {{0x1010, 2, 16, "walk_mtn24001", 0xABCDEF01, -1, 3}})
      .Chunk(29001, {{0x3050, 2, 16, "led29001", 0xABCDEF01, -1, 3}})
      .Build();
}

const char kIndexText[] =
    "24001, 0x1010, 2, 0x00000010, 0xabcdef01, -1, 3, walk_mtn24001\n"
    "29001, 0x3050, 2, 0x00000010, 0xabcdef01, -1, 3, led29001\n";

// What dump shows of either form: the columns named, each chunk type named.
const char kIndexDump[] =
    "MWCID\tCHUNK TYPE\tKIND\tREPEAT\tSTART\tEXTRA\tEXTRA A\tEXTRA B\tRECORD\n"
    "24001\t0x1010\tmotion all\t2\t16\t0xabcdef01\t-1\t3\twalk_mtn24001\n"
    "29001\t0x3050\tLED tail\t2\t16\t0xabcdef01\t-1\t3\tled29001\n";

// `byProgram` runs the program itself, for the exit code it ends with.
int Dump(const TempDir& dir, const std::string& file, std::string& output, bool byProgram = false) {
  std::string arguments = "dump '" + dir.File(file) + "'";
  testing_support::ToolRun run =
      byProgram ? testing_support::RunToolProgram(arguments) : testing_support::RunToolInProcess(arguments);
  output = run.output;
  return run.code;
}

}  // namespace

TEST(ToolIndex, DumpTellsTheKindFromTheContent) {
  TempDir dir;
  WriteHostFile(dir.File("index.bin"), TwoChunkIndex());
  std::string csv = kIndexText;
  // Turns the line ends into CR LF. After the insert at position n the line feed stands at n + 1,
  // so the search goes on at n + 2; a step of 1 would find the same line feed again and never end.
  for (size_t at = 0; (at = csv.find('\n', at)) != std::string::npos; at += 2) csv.insert(at, "\r");
  WriteHostFile(dir.File("ERS-210.MWC"), csv);
  // Tabs in a row count as one separator, while the two spaces inside the name are kept. The last
  // line has no name and still prints its final tab, with nothing after it.
  WriteHostFile(dir.File("list.txt"), "WALK\t\t24001\t0\tWALK\r\nSIT 100 2 sit  down\r\nRUN -1 0\r\n");

  const struct {
    const char* file;
    std::string expected;
  } kCases[] = {
      {"index.bin", kIndexDump},
      {"ERS-210.MWC", kIndexDump},
      {"list.txt", "WALK\t24001\t0\tWALK\nSIT\t100\t2\tsit  down\nRUN\t-1\t0\t\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    std::string output;
    EXPECT_EQ(0, Dump(dir, c.file, output));
    EXPECT_EQ(c.expected, output);
  }
}

// The lengths beside a real build's index: a motion of 64 frames (1000 ms: the
// example's last keyframe at 33 moved to 63) played three times, a 30-tick pattern
// (125 ms) twice, a 150 ms sound started 8 script units (16 stored, 125 ms) late, so
// ending at 275 ms; a start of 2000 units (15625 ms) makes the sound the longest
// entry of a second action. The built-in
// action's records are not in the build's archives. A damaged LED.ODA leaves the
// LED figures and the action's unknown, the rest still shown.
TEST(ToolIndex, DumpShowsActionLengthsBesideTheArchives) {
  TempDir dir;
  // The path is made absolute because the compiler runs in the temporary folder, where a relative
  // one would lead elsewhere.
  const std::string examples = std::filesystem::absolute(VORTANEX_SOURCE_DIR "/examples").string() + "/";
  testing_support::MakeHostDir(dir.File("d"));
  testing_support::MakeHostDir(dir.File("out"));
  for (const char* file : {"wave.mtn", "blink.led", "hello.wav"})
    WriteHostFile(dir.File(std::string("d/") + file), ReadHostFile(examples + "actions/" + file));
  WriteHostFile(dir.File("d/LONG.UAC"),
                "ACTION Long\r\nMOTION wave.mtn\r\nMTN_INSERT 33 30\r\nMTN_REPEAT 3\r\n"
                "LED blink.led\r\nLED_REPEAT 2\r\nSOUND hello.wav\r\nSOUND_START 8\r\n");
  // The script's 1000 units are stored as 2000, which is 15625 ms, and the 150 ms sound then ends
  // at 15775. The motion is unedited here: its last keyframe at 33 makes 34 frames, and 34 * 1000
  // / 64 gives the 531 ms expected below.
  WriteHostFile(dir.File("d/LATE.UAC"), "ACTION Late\r\nMOTION wave.mtn\r\nSOUND hello.wav\r\nSOUND_START 1000\r\n");
  std::string output;
  ASSERT_FALSE(testing_support::RunCompilerInFolder(dir.Path(), "210 -REFDIR " + examples + " -OUTDIR out -CSV d",
                                                    &output))
      << output;
  testing_support::MakeHostDir(dir.File("bad"));
  for (const char* file : {"ERS-210.MWC", "MOTION.ODA", "AUDIO.ODA"})
    WriteHostFile(dir.File(std::string("bad/") + file), ReadHostFile(dir.File(std::string("out/") + file)));
  WriteHostFile(dir.File("bad/LED.ODA"), ReadHostFile(dir.File("out/LED.ODA")).substr(0, 100));

  // An action lasts as long as its longest entry: 3000 out of 3000, 250 and 275. One unknown entry
  // makes the whole action's length unknown, shown as a dash, so in the bad folder the first
  // action loses its total while the second, which has no LED entry, keeps 15775.
  const struct {
    const char* file;
    std::vector<std::string> rows;  // first word of the kind, repeat, entry ms, action ms
  } kCases[] = {
      {"out/ERS-210.MWC",
       {"motion 3 3000 3000", "LED 2 250 3000", "sound 1 275 3000", "motion 1 - -", "motion 1 531 15775",
        "sound 1 15775 15775"}},
      {"out/ERS-210.CSV",
       {"motion 3 3000 3000", "LED 2 250 3000", "sound 1 275 3000", "motion 1 - -", "motion 1 531 15775",
        "sound 1 15775 15775"}},
      {"bad/ERS-210.MWC", {"motion 3 3000 -", "LED 2 - -", "sound 1 275 -", "sound 1 15775 15775"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    ASSERT_EQ(0, Dump(dir, c.file, output));
    std::istringstream lines(output);
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ("MWCID\tCHUNK TYPE\tKIND\tREPEAT\tSTART\tEXTRA\tEXTRA A\tEXTRA B\tRECORD\tENTRY MS\tACTION MS", line);
    std::vector<std::string> rows;
    while (std::getline(lines, line)) {
      std::vector<std::string> cells;
      std::istringstream fields(line);
      for (std::string cell; std::getline(fields, cell, '\t');) cells.push_back(cell);
      ASSERT_EQ(11u, cells.size()) << line;
      // The kind is cut at its first space, so "motion all" becomes "motion". The rows are
      // searched for below, not compared in order, and further rows in the output do no harm.
      rows.push_back(cells[2].substr(0, cells[2].find(' ')) + " " + cells[3] + " " + cells[9] + " " + cells[10]);
    }
    for (const std::string& row : c.rows)
      EXPECT_NE(rows.end(), std::find(rows.begin(), rows.end(), row)) << row << "\n" << output;
  }
}

TEST(ToolIndex, DumpOfBadFilesGivesTheReadersMessage) {
  TempDir dir;
  // The first record's name has 13 characters and starts at 0x35, which is 53, so it would end at
  // 66, past the 60 bytes kept.
  std::vector<uint8_t> cut = testing_support::TruncateTo(TwoChunkIndex(), 60);
  WriteHostFile(dir.File("cut.mwc"), cut);
  WriteHostFile(dir.File("ACTION.EXT"), "WALK 24001 0 walk\r\nSIT 100 2 sit");
  WriteHostFile(dir.File("bad.csv"), "5, 0x1010, 1, 0, 0, 1, 0, a\n6\n");
  const struct {
    const char* file;
    std::string expected;
    bool byProgram;
  } kCases[] = {
      {"cut.mwc", "ERROR!  " + dir.File("cut.mwc") + ": record name at offset 0x35 runs past end of file.  Halted.\n\n", true},
      {"ACTION.EXT", "ERROR!  Incorrect action count in '" + dir.File("ACTION.EXT") + "'.  Halted.\n\n", false},
      {"bad.csv", "ERROR!  Line 2 of '" + dir.File("bad.csv") + "' is not a valid MWC entry.  Halted.\n\n", false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    std::string output;
    EXPECT_EQ(1, Dump(dir, c.file, output, c.byProgram));
    EXPECT_EQ(c.expected, output);
  }
}

TEST(ToolIndex, Detection) {
  // At most one answer is true for a text. Blank space at the start is skipped, and a number
  // followed by a comma means a text index, even with a space before the comma. A number followed
  // by other fields is an action whose name is numeric. A lone word, empty data or a null byte
  // matches nothing; the explicit length 4 keeps that null in the string.
  const struct {
    std::string text;
    bool mwc, csv, list;
  } kCases[] = {
      {"MWCM", true, false, false},
      {"\r\n  24001, 0x1010, walk\r\n", false, true, false},
      {"-1 ,1\n", false, true, false},
      {"WALK 24001 0 walk\n", false, false, true},
      {"123\t5\t0\tnumeric name\n", false, false, true},
      {"WALK\n", false, false, false},
      {"", false, false, false},
      {std::string("A 1\0", 4), false, false, false},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    std::vector<uint8_t> data = testing_support::Bytes(c.text);
    int32_t size = int32_t(data.size());
    EXPECT_EQ(c.mwc, IsMwcImage(data.data(), size));
    EXPECT_EQ(c.csv, IsMwcTextImage(data.data(), size));
    EXPECT_EQ(c.list, IsActionListImage(data.data(), size));
  }
}
