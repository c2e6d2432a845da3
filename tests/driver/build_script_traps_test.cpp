// Scripts a new user writes, built from files on disk as the program builds them:
// a motion made from nothing, a script for another model taken in by -CONVERT and
// by FROM, and files that never reach their action's name. Each ends with what the
// user meant, or with a message that says why not.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "archive/oda_archive.h"
#include "led/led_data.h"
#include "led/led_timeline.h"
#include "motion/motion_convert.h"
#include "motion/motion_data.h"
#include "support/build_options.h"
#include "tests/motion/motion_command_test_support.h"
#include "tests/support/action_builder.h"
#include "tests/support/program_runs.h"
#include "tests/support/test_helpers.h"

using namespace testing_support;
using motion_test::Angles;
using motion_test::Positions;

namespace {

const std::string kExamples = std::filesystem::absolute(VORTANEX_SOURCE_DIR "/examples").string();

// A nod with a tail wag, eyes and a sound, written for the ERS-210.
const char* const kNodWag210 =
    "ACTION NodWag\n"
    "MOTION NEW\n"
    "MTN_SERVOADD -head -tail\n"
    "MTN_SET 0 -neck 0 -tail_horz 0\n"
    "MTN_SET 16 -neck -30 -tail_horz 30\n"
    "MTN_SET 32 -neck 0 -tail_horz -30\n"
    "LED NEW\n"
    "LED_SET 0 -210eye1r 255 -210eye1l 255\n"
    "LED_MIRROR\n"
    "SOUND hello.wav\n";

// (MWCID, chunk type, record name) of each index line.
struct IndexLine {
  int mwcid;
  int chunkType;
  std::string record;
};

std::vector<IndexLine> IndexLines(const std::string& csv) {
  std::vector<IndexLine> lines;
  std::istringstream in(csv);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t name = line.rfind(", ");
    if (name == std::string::npos) continue;
    lines.push_back({std::stoi(line), std::stoi(line.substr(line.find(", ") + 2), nullptr, 16),
                     line.substr(name + 2)});
  }
  return lines;
}

// The record of an archive file, as the archive reader hands it out.
std::vector<uint8_t> ArchiveRecord(const std::string& archivePath, const std::string& record) {
  const std::string image = ReadHostFile(archivePath);
  OdaArchive archive;
  archive.ReadArchive("archive", reinterpret_cast<const uint8_t*>(image.data()), int32_t(image.size()));
  const int32_t at = archive.FindRecord(record.c_str());
  if (at < 0) return {};
  const auto* raw = static_cast<const RawElement*>(archive.Element(at));
  return std::vector<uint8_t>(raw->data, raw->data + raw->byteCount);
}

class BuildScriptTrapsTest : public testing::Test {
 protected:
  // The compiler in-process from the temporary folder into "out"; its messages.
  std::string Build(const std::string& arguments) {
    MakeHostDir(dir.File("out"));
    std::string output;
    EXPECT_FALSE(RunCompilerInFolder(dir.Path(), arguments + " -CSV -REFDIR " + kExamples + " -OUTDIR out", &output))
        << output;
    return output;
  }
  std::string Out(const std::string& name) const { return ReadHostFile(dir.File("out/" + name)); }
  void CopyExample(const std::string& name, const std::string& to) {
    std::filesystem::copy_file(kExamples + "/actions/" + name, dir.File(to));
  }
  // The index lines of one action.
  std::vector<IndexLine> Lines(int model, int mwcid) const {
    std::vector<IndexLine> lines;
    for (const IndexLine& line : IndexLines(Out("ERS-" + std::to_string(model) + ".CSV"))) {
      if (line.mwcid == mwcid) lines.push_back(line);
    }
    return lines;
  }
  // The action's one motion, read back from MOTION.ODA.
  void ReadMotion(int model, int mwcid, MotionData& motion) {
    for (const IndexLine& line : Lines(model, mwcid)) {
      if ((line.chunkType & 0xF000) != 0x1000) continue;
      const std::vector<uint8_t> bytes = ArchiveRecord(dir.File("out/MOTION.ODA"), line.record);
      ASSERT_FALSE(bytes.empty()) << line.record;
      motion.LoadImage(line.record.c_str(), bytes.data(), int32_t(bytes.size()));
      return;
    }
    ADD_FAILURE() << "no motion for " << mwcid;
  }
  TempDir dir;
};

// The reference's recipe: MOTION NEW, joints, then keyframes. Built for each model,
// it is a motion of that model with keyframes at 0, 16 and 32 and the angles set,
// and no word of an unknown format.
TEST_F(BuildScriptTrapsTest, NewMotionGetsTheKeyframesItsStatementsSet) {
  MakeHostDir(dir.File("d"));
  WriteHostFile(dir.File("d/NOD.UAC"),
                "ACTION Nod\nMOTION NEW\nMTN_SERVOADD -head\n"
                "MTN_SET 0 -neck 0\nMTN_SET 16 -neck -30\nMTN_SET 32 -neck 0\n");
  for (int model : {210, 220, 310}) {
    SCOPED_TRACE(model);
    const std::string output = Build(std::to_string(model) + " d");
    EXPECT_FALSE(std::regex_search(output, std::regex("ERROR|WARNING|Warning"))) << output;
    EXPECT_TRUE(std::regex_search(Out("ACTION.CFG"), std::regex("^Nod\t+24001\t")));
    MotionData motion;
    ReadMotion(model, 24001, motion);
    EXPECT_EQ((std::vector<int>{0, 16, 32}), Positions(motion));
    EXPECT_EQ((std::vector<int>{0, -30, 0}), Angles(motion, 4));
    EXPECT_EQ(DesignCodeOf(std::to_string(model).c_str()), motion.designCode);
  }
}

// A nod with tail, LED and sound written for the ERS-210, built for the ERS-310 from
// a -CONVERT folder and through FROM: its statements use the 210's tables, so none
// fails, and the action keeps its motion, LED pattern and sound. The tail, which
// the 310 lacks, goes in the conversion.
TEST_F(BuildScriptTrapsTest, ScriptForAnotherModelKeepsItsLedAndSound) {
  MakeHostDir(dir.File("w210"));
  WriteHostFile(dir.File("w210/NODWAG.UAC"), kNodWag210);
  CopyExample("hello.wav", "w210/hello.wav");
  MakeHostDir(dir.File("d"));
  MakeHostDir(dir.File("d/src"));
  WriteHostFile(dir.File("d/src/NODWAG.UAC"), kNodWag210);
  CopyExample("hello.wav", "d/src/hello.wav");
  WriteHostFile(dir.File("d/TRICK.UAC"), "ACTION Trick\nFROM 210 src/NODWAG.UAC\nMTN_REPEAT 2\n");

  const struct {
    const char* route;
    const char* arguments;
    const char* action;
  } kRoutes[] = {
      {"-CONVERT", "310 -CONVERT 210 w210", "NodWag"},
      {"FROM", "310 d", "Trick"},
  };
  for (const auto& route : kRoutes) {
    SCOPED_TRACE(route.route);
    std::filesystem::remove_all(dir.File("out"));
    const std::string output = Build(route.arguments);
    EXPECT_EQ(std::string::npos, output.find("ERROR")) << output;
    EXPECT_TRUE(std::regex_search(Out("ACTION.CFG"), std::regex(std::string("^") + route.action + "\t+24001\t")))
        << Out("ACTION.CFG");
    bool sound = false;
    bool led = false;
    for (const IndexLine& line : Lines(310, 24001)) {
      sound = sound || (line.chunkType & 0xF000) == 0x2000;
      led = led || (line.chunkType & 0xF000) == 0x3000;
    }
    EXPECT_TRUE(sound) << Out("ERS-310.CSV");
    EXPECT_TRUE(led) << Out("ERS-310.CSV");
    MotionData motion;
    ReadMotion(310, 24001, motion);
    EXPECT_EQ((std::vector<int>{0, 16, 32}), Positions(motion));
    EXPECT_EQ(DesignCodeOf("310"), motion.designCode);
    EXPECT_FALSE(motion.HasJoint(22));
  }
  // The statements after FROM edit the converted motion.
  EXPECT_TRUE(std::regex_search(Out("ERS-310.CSV"), std::regex("24001, 0x1\\w+, 2,"))) << Out("ERS-310.CSV");
}

// Files that end before their action's name take no number, no index chunk and no
// list line; each is named in a warning, the count line counts every file, and
// the named action after them takes the first number.
TEST_F(BuildScriptTrapsTest, FilesWithoutAnActionNameAreNoActions) {
  MakeHostDir(dir.File("d"));
  const struct {
    const char* file;
    std::string text;
  } kNameless[] = {
      {"A_EMPTY.UAC", ""},
      {"B_COMMENT.UAC", "# to be written\n\n   # later\n"},
      {"C_BOM.UAC", "\xEF\xBB\xBF"},
      {"D_LATE.UAC", "LED blink.led\nACTION Late\n"},
      {"E_BLANKS.UAC", "ACTION \"Two words\"\nLED blink.led\n"},
      {"F_UNKNOWN.UAC", "ACTON Typo\n"},
  };
  for (const auto& c : kNameless) WriteHostFile(dir.File(std::string("d/") + c.file), c.text);
  OactImage record;
  record.name = "";
  record.led = "blink.led";
  WriteHostFile(dir.File("d/G_RECORD.ACT"), BuildOact(record));
  CopyExample("blink.led", "d/blink.led");
  WriteHostFile(dir.File("d/Z_NAMED.UAC"), "ACTION Named\nLED blink.led\n");

  const std::string output = Build("210 d");
  for (const char* file : {"A_EMPTY.UAC", "B_COMMENT.UAC", "C_BOM.UAC", "D_LATE.UAC", "E_BLANKS.UAC",
                           "F_UNKNOWN.UAC", "G_RECORD.ACT"}) {
    EXPECT_NE(std::string::npos, output.find(std::string("d\\") + file + "' names no action.  Not loaded.\n"))
        << file << "\n" << output;
  }
  int warnings = 0;
  for (size_t at = output.find("WARNING!  "); at != std::string::npos; at = output.find("WARNING!  ", at + 1)) ++warnings;
  EXPECT_EQ(7, warnings) << output;
  EXPECT_NE(std::string::npos, output.find("\n    8 user actions loaded.\n")) << output;
  EXPECT_TRUE(std::regex_match(Out("ACTION.CFG"), std::regex("Named\t+24001\t0\tNamed\r\n"))) << Out("ACTION.CFG");
  for (const IndexLine& line : IndexLines(Out("ERS-210.CSV"))) {
    if (line.mwcid >= 24000 && line.mwcid < 29000) {
      EXPECT_EQ(24001, line.mwcid) << line.record;
    }
  }
  EXPECT_FALSE(Lines(210, 24001).empty());
}

}  // namespace
