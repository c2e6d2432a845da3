// Whole builds against the bundled reference package, in-process as the program's
// own main runs them: imports numbered one after another, FROM of a built-in action
// once the build has changed the model's list, and motions shared after the
// conversion phase.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "archive/oda_archive.h"
#include "support/bytes.h"
#include "tests/support/program_runs.h"
#include "tests/support/test_helpers.h"

using testing_support::MakeHostDir;
using testing_support::ReadHostFile;
using testing_support::RunCommand;
using testing_support::TempDir;
using testing_support::WriteHostFile;

namespace {

// Absolute with its drive on every system: the tests run from other folders.
const std::string kExamples = std::filesystem::absolute(VORTANEX_SOURCE_DIR "/examples").string();

// The index's text form as (MWCID, record name) pairs, in file order.
std::vector<std::pair<int, std::string>> IndexEntries(const std::string& csv) {
  std::vector<std::pair<int, std::string>> entries;
  std::istringstream lines(csv);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t name = line.rfind(", ");
    if (name == std::string::npos) continue;
    entries.emplace_back(std::stoi(line), line.substr(name + 2));
  }
  return entries;
}

// Records in an archive file, from its header.
uint32_t RecordCount(const std::string& archive) {
  return archive.size() < 12 ? 0 : GetU32LE(reinterpret_cast<const uint8_t*>(archive.data()) + 8);
}

class BuildExamplesTest : public testing::Test {
 protected:
  void SetUp() override {
    MakeHostDir(dir.File("d"));
    MakeHostDir(dir.File("out"));
  }
  // The compiler run in-process from the temporary folder, its output into "out".
  std::string Run(const std::string& arguments, bool* failed) {
    std::string output;
    *failed = testing_support::RunCompilerInFolder(dir.Path(), arguments + " -REFDIR " + kExamples + " -OUTDIR out",
                                                   &output);
    return output;
  }
  std::string Out(const std::string& name) const { return ReadHostFile(dir.File("out/" + name)); }
  TempDir dir;
};

}  // namespace

// With -FORCE every required action is imported, each under its own number after
// the system action's, each with a chunk of its own whose records carry that number.
TEST_F(BuildExamplesTest, ImportedRequiredActionsAreNumberedOneAfterAnother) {
  bool failed = true;
  const std::string output = Run("210 -FORCE -CSV " + kExamples + "/actions", &failed);
  ASSERT_FALSE(failed) << output;
  EXPECT_NE(std::string::npos, output.find("    3 required actions imported.\n")) << output;
  EXPECT_EQ("SysHello\t29001\t0\tSysHello\r\n"
            "Stand\t\t29002\t0\tStand\r\n"
            "Bark\t\t29003\t0\tBark\r\n"
            "Yip\t\t29003\t0\tYip\r\n"
            "Stretch\t\t29004\t0\tStretch\r\n",
            Out("ACTION.EXT"));
  // Stand (101 of the 210: a motion and a pattern of three LED groups), Bark (102: a
  // sound and Stand's pattern, so it shares Stand's new record) and Stretch (103 of
  // the 220: a motion), each in a chunk of its own number.
  const std::vector<std::pair<int, std::string>> expected = {
      {29002, "a_stand#stand_mtn29002"}, {29002, "led29002"}, {29002, "led29002"}, {29002, "led29002"},
      {29003, "snd29003"}, {29003, "led29002"}, {29003, "led29002"}, {29003, "led29002"},
      {29004, "a_stand#stand_mtn29004"}};
  std::vector<std::pair<int, std::string>> imported;
  for (const auto& entry : IndexEntries(Out("ERS-210.CSV"))) {
    if (entry.first > 29001) imported.push_back(entry);
  }
  EXPECT_EQ(expected, imported);
}

// The in-process run is the program's: FROM of a built-in action looks the action
// up in the model's list as the build has changed it. Bark, replaced by a user
// action, is gone from it; the system action SysHello has joined it; Stand is there
// as read. Output and files are those of the program itself.
TEST_F(BuildExamplesTest, FromOfABuiltinSeesTheListAsTheBuildChangedIt) {
  WriteHostFile(dir.File("d/a.uac"), "ACTION Bark\r\n");
  WriteHostFile(dir.File("d/b.uac"), "ACTION Bark\r\nFROM 210\r\n");
  WriteHostFile(dir.File("d/c.uac"), "ACTION Stand\r\nFROM 210\r\n");
  WriteHostFile(dir.File("d/e.uac"), "ACTION SysHello\r\nFROM 210\r\n");
  bool failed = true;
  const std::string output = Run("210 -CSV d", &failed);
  ASSERT_FALSE(failed) << output;
  EXPECT_NE(std::string::npos,
            output.find("\nERROR in 'b.uac', line 2!  Unable to find MWCID for 210 action 'Bark'\n"))
      << output;
  EXPECT_EQ(output.find("Unable to find MWCID"), output.rfind("Unable to find MWCID")) << "Bark only";
  EXPECT_EQ("Bark\t\t24001\t0\tBark\r\nStand\t\t24002\t0\tStand\r\nSysHello\t24003\t0\tSysHello\r\n",
            Out("ACTION.CFG"));
  // The built-in Stand's motion and pattern, linked under the user's number.
  const auto entries = IndexEntries(Out("ERS-210.CSV"));
  EXPECT_NE(entries.end(), std::find(entries.begin(), entries.end(),
                                     std::make_pair(24002, std::string("a_stand#stand_mtn24002"))));
  EXPECT_NE(entries.end(), std::find(entries.begin(), entries.end(), std::make_pair(24002, std::string("led24002"))));

  TempDir program;
  MakeHostDir(program.File("out"));
  std::string programOutput;
  ASSERT_EQ(0, RunCommand("cd '" + dir.Path() + "' && '" VORTANEX_BINARY "' 210 -CSV d -REFDIR " + kExamples +
                              " -OUTDIR '" + program.Path() + "/out'",
                          programOutput));
  const size_t start = programOutput.find("Loading 210");
  ASSERT_NE(std::string::npos, start) << programOutput;
  EXPECT_EQ(output.substr(output.find("Loading 210")), programOutput.substr(start));
  for (const char* name : {"MOTION.ODA", "LED.ODA", "AUDIO.ODA", "ERS-210.MWC", "ERS-210.CSV", "ACTION.CFG", "ACTION.EXT"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(Out(name), ReadHostFile(program.File(std::string("out/") + name)));
  }
}

// A user's 220 motion equal to the 220 motion of Stretch, which the 210 lacks: the
// conversion phase takes the user's to the 210, the import converts Stretch's the
// same way, and the two actions share one record.
TEST_F(BuildExamplesTest, MotionConvertedInTheBuildIsSharedWithAnImport) {
  const std::string archive = ReadHostFile(kExamples + "/KORBAS/220/MOTION.ODA");
  OdaArchive reference;
  reference.ReadArchive("220\\MOTION.ODA", reinterpret_cast<const uint8_t*>(archive.data()),
                        int32_t(archive.size()));
  const int32_t at = reference.FindRecord("a_stand#stand_mtn103");
  ASSERT_GE(at, 0);
  const auto* raw = static_cast<const RawElement*>(reference.Element(at));
  WriteHostFile(dir.File("stretch.mtn"), std::vector<uint8_t>(raw->data, raw->data + raw->byteCount));
  // Taken to the 210 and back, the motion carries the converter's maker name, so a
  // conversion to the 210 keeps its size, and its index entry's size still matches.
  for (const char* step : {"convert --from 220 --to 210 stretch.mtn s210.mtn",
                           "convert --from 210 --to 220 s210.mtn d/limber.mtn"}) {
    const auto run = testing_support::RunToolInProcess(step, dir.Path());
    ASSERT_EQ(0, run.code) << run.output;
  }
  WriteHostFile(dir.File("d/limber.uac"), "ACTION Limber\r\nMOTION limber.mtn\r\n");
  bool failed = true;
  const std::string output = Run("210 -CSV d", &failed);
  ASSERT_FALSE(failed) << output;
  EXPECT_NE(std::string::npos, output.find("\nConverting user actions to target 210 platform...\n")) << output;
  EXPECT_EQ(1u, RecordCount(Out("MOTION.ODA")));
  const auto entries = IndexEntries(Out("ERS-210.CSV"));
  for (int id : {24001, 29002}) {
    SCOPED_TRACE(id);
    EXPECT_NE(entries.end(), std::find(entries.begin(), entries.end(),
                                       std::make_pair(id, std::string("a_stand#stand_mtn24001"))));
  }
}
