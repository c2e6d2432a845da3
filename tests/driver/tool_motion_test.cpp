// The tool's motion commands as a user runs them: dump and convert.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <regex>
#include <sstream>

#include "driver/tool.h"
#include "motion/motion_data.h"
#include "tests/support/byte_surgery.h"
#include "tests/support/motion_builder.h"
#include "tests/support/program_runs.h"
#include "tests/support/test_helpers.h"

using testing_support::BuildOmtn;
using testing_support::JointNamesFor;
using testing_support::OmtnImage;
using testing_support::RunToolProgram;
using testing_support::TempDir;
using testing_support::ToolRun;
using testing_support::WriteHostFile;

namespace {

// In this process, as the program would run.
int Tool(const std::string& arguments, std::string& output) {
  ToolRun run = testing_support::RunToolInProcess(arguments);
  // Replaces what an earlier call left there, so one string can serve several runs if each is
  // checked before the next.
  output = run.output;
  return run.code;
}

// Angle columns of a dump: joint id -> angles per keyframe.
std::map<int, std::vector<int>> DumpColumns(const std::string& dump) {
  // One pass is enough because the header stands above its rows: ids is filled first, and later
  // rows are split by it. Without a header the map comes back empty.
  std::istringstream lines(dump);
  std::string line;
  std::vector<int> ids;
  std::map<int, std::vector<int>> columns;
  while (std::getline(lines, line)) {
    if (line.rfind("time  ", 0) == 0) {
      std::istringstream header(line.substr(6));
      int id;
      while (header >> id) ids.push_back(id);
    } else if (!ids.empty() && line.size() > 5 && line[4] == ':') {
      // A joint line such as "  4 : Head Tilt/Pitch" has its colon in the same place, but it
      // stands above the header, where ids is still empty. From "   0:   0   0  30   0 " this cuts
      // the keyframe number and colon.
      std::istringstream row(line.substr(5));
      for (int id : ids) {
        int angle;
        row >> angle;
        // The column is made with its first angle, so a joint missing from the dump has no entry,
        // unlike one that stays at 0.
        columns[id].push_back(angle);
      }
    }
  }
  return columns;
}

// Head tilt and the front-left leg of an ERS-210 motion, one keyframe per case.
std::vector<uint8_t> Ers210Motion() {
  OmtnImage image;
  image.name = "h_sit#sit_convert";
  image.maker = "Maker";
  image.joints = JointNamesFor(210, {4, 10, 12, 22});
  const int kTilt[] = {0, -68, 23, -40};
  const int kVertical[] = {0, 107, -107, 45};
  const int kKnee[] = {30, 90, -17, 137};
  for (int k = 0; k < 4; ++k) {
    // Five numbers for four joints: a leading 0 or 5, then one angle per joint in the order of the
    // joint list. Joint 22 stays at 0.
    image.keyframes.push_back({k == 0 ? 0 : 5, ToMicroradians(kTilt[k]), ToMicroradians(kVertical[k]),
                               ToMicroradians(kKnee[k]), 0});
  }
  return BuildOmtn(image);
}

TEST(ToolMotion, DumpShowsTheMotion) {
  TempDir dir;
  WriteHostFile(dir.File("IN.MTN"), Ers210Motion());
  std::string output;
  ASSERT_EQ(0, Tool("dump " + dir.File("IN.MTN"), output)) << output;
  EXPECT_EQ(0u, output.find("maker=\"Maker\"\ndesign=\"DRX-910\"\njoints=4\nkeyframes=4\n"
                            "\nmotion_name=\"h_sit#sit_convert\"\n  4 : Head Tilt/Pitch\n"))
      << output;
  EXPECT_NE(std::string::npos, output.find("\ntime    4  10  12  22 \n----- ----------------\n"
                                           "   0:   0   0  30   0 \n"))
      << output;
}

TEST(ToolMotion, ConvertErs210ToErs310) {
  TempDir dir;
  WriteHostFile(dir.File("IN.MTN"), Ers210Motion());
  std::string output;
  ASSERT_EQ(0, Tool("convert --from 210 --to 310 " + dir.File("IN.MTN") + " " + dir.File("OUT.MTN"), output))
      << output;
  ASSERT_EQ(0, Tool("dump " + dir.File("OUT.MTN"), output)) << output;
  EXPECT_EQ(0u, output.find("maker=\"Farrowdale Software\"\ndesign=\"DRX-801\"\njoints=4\n"))
      << output;
  std::map<int, std::vector<int>> columns = DumpColumns(output);
  // The one tilt of the source is split over joints 4 and 24. Tilts of -68 and -40 both give -25
  // here, and joint 24 takes the difference: -32 and -11.
  EXPECT_EQ((std::vector<int>{-5, -25, 12, -25}), columns[4]);
  EXPECT_EQ((std::vector<int>{0, -32, 0, -11}), columns[24]);
  EXPECT_EQ((std::vector<int>{8, 106, -90, 49}), columns[10]);
  EXPECT_EQ((std::vector<int>{22, 70, -16, 107}), columns[12]);
  // Joint 22 goes and joint 24 comes, which is why the header still says joints=4.
  EXPECT_EQ(0u, columns.count(22));
}

TEST(ToolMotion, DroppedMotionWritesNothing) {
  TempDir dir;
  WriteHostFile(dir.File("IN.MTN"), Ers210Motion());
  OmtnImage tail;
  // Both joints are lost on the way to the 220, so this motion has nothing left to write.
  tail.joints = JointNamesFor(210, {22, 23});
  tail.keyframes = {{0, 1, 2}};
  WriteHostFile(dir.File("TAIL.MTN"), BuildOmtn(tail));
  const struct {
    std::string arguments;
    const char* message;
  } kCases[] = {
      {"convert --from 999 --to 310 " + dir.File("IN.MTN") + " " + dir.File("OUT.MTN"),
       "unknown source model '999'"},
      {"convert --from 210 --to 220 " + dir.File("TAIL.MTN") + " " + dir.File("OUT.MTN"),
       "no servo joint is left on the 220"},
      {"convert --from 210 --to 999 " + dir.File("IN.MTN") + " " + dir.File("OUT.MTN"),
       "Unknown target model '999'"},
      {"convert --from 210 " + dir.File("IN.MTN") + " " + dir.File("OUT.MTN"), "Usage:"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.arguments);
    std::string output;
    EXPECT_EQ(1, Tool(c.arguments, output));
    EXPECT_NE(std::string::npos, output.find(c.message)) << output;
    // The cases share one folder, so a file written by one case would also fail those after it.
    EXPECT_FALSE(testing_support::HostFileExists(dir.File("OUT.MTN")));
  }
}

TEST(ToolMotion, DamagedFilesEndWithAMessage) {
  TempDir dir;
  std::vector<uint8_t> full = Ers210Motion();
  WriteHostFile(dir.File("FULL.MTN"), full);
  std::vector<uint8_t> joints40 = full;
  // Byte 32 holds 40 here, so the sum is 28 + 40 + 8 = 76, or 0x4C. One byte is read, so this
  // holds while that length is below 256.
  size_t countAt = 28 + full.at(32) + 8;  // after the names section and the joints header
  joints40.at(countAt) = 40;
  WriteHostFile(dir.File("J40.MTN"), joints40);
  std::string output;
  // The message expected below spells out this offset, so a motion with another layout needs both
  // changed.
  ASSERT_EQ(0x4Cu, countAt);
  ToolRun program = RunToolProgram("dump " + dir.File("J40.MTN"));
  output = program.output;
  EXPECT_EQ(1, program.code);
  EXPECT_NE(std::string::npos, output.find("J40.MTN: joint count 40 at offset 0x4C is outside 0 to 28."))
      << output;
  EXPECT_EQ(1, Tool("dump " + dir.File("NONE.MTN"), output));
  EXPECT_NE(std::string::npos, output.find("ERROR!  Unable to open file")) << output;

}

TEST(ToolMotion, EveryCutAndRandomContentEndsCleanly) {
  TempDir dir;
  const std::vector<uint8_t> full = Ers210Motion();
  const std::string path = dir.File("CUT.MTN");
  // Stops one byte short of the whole file, which dumps with code 0.
  for (size_t length = 0; length < full.size(); ++length) {
    SCOPED_TRACE(length);
    WriteHostFile(path, testing_support::TruncateTo(full, length));
    ToolRun run = testing_support::RunToolApart({"dump", path});
    EXPECT_EQ(1, run.code);
    EXPECT_EQ("", run.output);
    // The pattern must match the whole error text, so a second message or a missing blank line
    // fails too.
    EXPECT_TRUE(std::regex_match(run.errors, std::regex("ERROR[ !][^\n]*  Halted\\.\n\n"))) << run.errors;
  }
  constexpr uint32_t kSeed = 31;
  // The generator runs on from round to round, so repeating a failed round needs the rounds before
  // it.
  std::mt19937 random(kSeed);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE("seed " + std::to_string(kSeed) + ", round " + std::to_string(round));
    // Sizes run from 4 to 403 bytes, so the four letters OMTN always fit.
    std::vector<uint8_t> noise(4 + random() % 400);
    for (size_t i = 0; i < noise.size(); ++i) noise[i] = i < 4 ? uint8_t("OMTN"[i]) : uint8_t(random());
    // Straight to the motion dump: a file per round would only add disk time.
    EXPECT_TRUE(testing_support::EndsCleanly(
        [&] { EXPECT_EQ(0, DumpOmtnFile("RND.MTN", noise.data(), noise.size())); },
        "(^|\n)ERROR!  [^\n]*  Halted\\.\n\n$"));
  }
}

}  // namespace
