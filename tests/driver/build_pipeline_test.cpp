// The reference-data phases of a build: locating KORBAS, the built-in list, the
// built-in index and ACTION.REQ, in-process and through the program itself.
#include "driver/build_pipeline.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "catalogue/action_lists.h"
#include "index/mwc_file.h"
#include "refpkg/ref_package.h"
#include "support/build_options.h"
#include "support/bytes.h"
#include "tests/support/mwc_builder.h"
#include "tests/support/program_runs.h"
#include "tests/support/test_helpers.h"
#include "tests/support/zip_builder.h"

using testing_support::BuildZip;
using testing_support::MakeHostDir;
using testing_support::RunCommand;
using testing_support::TempDir;
using testing_support::WriteHostFile;
using testing_support::ZipMember;

namespace {

// One file of a reference package: its path below the package root, with forward slashes, and its
// whole content. In a list of changes, empty data means the file is left out, so a member that
// exists but is empty can't be asked for that way.
struct Member {
  std::string name;
  std::string data;
};

// A ZIP file of stored members with its central directory.
std::vector<uint8_t> StoredZip(const std::vector<Member>& members) {
  std::vector<ZipMember> zipMembers;
  for (const Member& m : members)
    zipMembers.emplace_back(m.name, std::vector<uint8_t>(m.data.begin(), m.data.end()));
  return BuildZip(zipMembers);
}

// The smallest built-in index that can be checked by lookup: a single chunk, 24001, whose only
// entry names the record walk_mtn24001. The number is the one WALK has in ACTION.EXT, so list and
// index agree. Returned as a string so that it can be a member's data and be cut short with
// substr.
std::string OneEntryIndex() {
  std::vector<uint8_t> image =
      testing_support::MwcImage().Chunk(24001, {{0x1010, 1, 0, "walk_mtn24001", 0, 1, 0}}).Build();
  return std::string(image.begin(), image.end());
}

// WALK and SIT are in the model's list, BARK in none, so a run on this package gets through the
// reference data and then fails on BARK. The first ACTION.REQ line carries two names and a remark,
// yet counts as one required action, met by WALK alone.
const std::vector<Member> kGoodPackage = {
    {"ACTION.REQ", "WALK RUN # legs\r\nSIT\r\nBARK\r\n"},
    {"210/ACTION.EXT", "WALK\t\t24001\t0\tWALK\r\nSIT\t\t24002\t3\tsit down\r\n"},
    {"210/ERS-210.MWC", OneEntryIndex()},
};

// The package's members with some replaced (empty data: left out).
std::vector<Member> Changed(std::vector<Member> changes) {
  // Members keep their order except for the changed ones, which move to the end. A name the good
  // package lacks is simply added: dropping 210/ERS-210.MWC and giving 210/ERS-210.CSV leaves
  // ACTION.REQ, 210/ACTION.EXT and the CSV.
  std::vector<Member> members;
  for (const Member& m : kGoodPackage) {
    bool replaced = false;
    for (const Member& c : changes) replaced = replaced || c.name == m.name;
    if (!replaced) members.push_back(m);
  }
  for (const Member& c : changes) {
    if (!c.data.empty()) members.push_back(c);
  }
  return members;
}

void WriteFolder(const TempDir& dir, const std::string& folder, const std::vector<Member>& members) {
  for (const Member& m : members) {
    std::string path = dir.File(folder + "/" + m.name);
    // The folder must exist before the file is written; for 210/ACTION.EXT in KORBAS that is
    // KORBAS/210. An empty member list therefore creates no package folder at all.
    MakeHostDir(path.substr(0, path.rfind('/')));
    WriteHostFile(path, m.data);
  }
}

// Its length also marks the place where a ZIP run's extra message is inserted into the expected
// output.
constexpr const char* kPhases = "Loading 210 platform info...\n";
// The later phases run on: the empty folder loads nothing and BARK, which no
// model lists, stops the run before any output is written.
constexpr const char* kLaterPhases = "Reading required action list...\n";
// The last output of a run that passes every reference-data phase with the good ACTION.REQ and
// without -FORCE.
constexpr const char* kMissingBark = "ERROR!  Required action \"BARK\" not found.\n\n";

// Options, action lists, indexes and the located package are program-wide and outlive a test, so
// an in-process load would otherwise find what an earlier one left behind.
void ResetEverything() {
  ResetBuildOptions();
  ResetActionLists();
  ResetIndexes();
  RefPackage.Reset();
}

// Resets on both sides: before, against state from tests outside this fixture, and after, so that
// nothing loaded here reaches the next one.
class BuildPipelineTest : public testing::Test {
 protected:
  void SetUp() override { ResetEverything(); }
  void TearDown() override { ResetEverything(); }
};

}  // namespace

TEST_F(BuildPipelineTest, ReferenceDataIsTakenFromThePackage) {
  TempDir dir;
  WriteFolder(dir, "KORBAS", kGoodPackage);
  BuildOptions.platformName = "210";
  BuildOptions.platformNumber = 210;
  // No command line is parsed here, so the test fills in the options itself, the folder with its
  // closing backslash.
  BuildOptions.refDir = dir.Backslashed() + "\\";
  testing::internal::CaptureStdout();
  LoadReferenceData();
  EXPECT_EQ(std::string(kPhases) + "Reading required action list...\n",
            testing::internal::GetCapturedStdout());

  ASSERT_NE(nullptr, BuiltinActions);
  // Pointers are compared, not contents: asking for the same file again must hand back the list
  // already loaded, not a second copy. The index check below works the same way.
  EXPECT_EQ(BuiltinActions, LoadActionList("210\\ACTION.EXT"));
  EXPECT_EQ(24002, BuiltinActions->NumberOf("SIT"));
  ASSERT_NE(nullptr, ActionIndex);
  EXPECT_EQ(ActionIndex, GetBuiltinIndex("210"));
  EXPECT_EQ(24001, ActionIndex->FindIdByRecordName("walk_mtn24001"));
  // Three lines give three entries. WALK and SIT take their numbers from the built-in list; BARK
  // stays at -1, which loading accepts without a message, since the run stops on it only in a
  // later phase.
  ASSERT_EQ(3, RequiredActions.Count());
  EXPECT_EQ(24001, RequiredActions.Entry(0).MWCID);
  EXPECT_EQ(24002, RequiredActions.Entry(1).MWCID);
  EXPECT_EQ(-1, RequiredActions.Entry(2).MWCID);
}

TEST_F(BuildPipelineTest, ForceAndMissingDataStartEmpty) {
  TempDir dir;
  // Only the index is missing. The "No list of builtin actions" message comes from that, not from
  // ACTION.EXT, whose absence from a folder package goes unreported.
  WriteFolder(dir, "KORBAS", Changed({{"210/ERS-210.MWC", ""}}));
  BuildOptions.platformName = "210";
  BuildOptions.refDir = dir.Backslashed() + "\\";
  // ACTION.EXT is present and valid, but with built-ins off the list starts empty and the file
  // isn't even read into the cache. That is why WALK, found in the test above, ends at -1 here.
  BuildOptions.useBuiltins = false;
  testing::internal::CaptureStdout();
  LoadReferenceData();
  EXPECT_EQ(std::string(kPhases) + "No list of builtin actions available for 210 platform.\n" +
                "Reading required action list...\n",
            testing::internal::GetCapturedStdout());
  ASSERT_NE(nullptr, BuiltinActions);
  EXPECT_EQ(0, BuiltinActions->Count());
  EXPECT_EQ(0, ActionListCache.used);
  ASSERT_NE(nullptr, ActionIndex);
  EXPECT_EQ(0, ActionIndex->ChunkCount());
  EXPECT_EQ(-1, RequiredActions.Entry(0).MWCID);
}

TEST_F(BuildPipelineTest, ProgramRunsThePhasesWithAFolderOrAZip) {
  // Each case runs twice, from a folder and from a ZIP. An expected text that ends with
  // kLaterPhases means the reference data was accepted and the run goes on to its later failure;
  // with any other ending the text is the complete output.
  const struct {
    const char* label;
    std::vector<Member> members;
    const char* options;
    std::string expected;  // the output from the first phase message on
    std::string zipNotFound = "";  // what a ZIP package says of a missing member, behind kPhases
  } kCases[] = {
      {"good package", kGoodPackage, "", std::string(kPhases) + kLaterPhases},
      {"no last line end in ACTION.EXT",
       Changed({{"210/ACTION.EXT", "WALK 24001 0 walk\r\nSIT 24002 0 sit"}}), "",
       std::string(kPhases) + "ERROR!  Incorrect action count in '210\\ACTION.EXT'.  Halted.\n\n"},
      {"bad ACTION.EXT ignored with -FORCE",
       Changed({{"210/ACTION.EXT", "WALK 24001 0 walk\r\nSIT 24002 0 sit"}}), "-FORCE",
       std::string(kPhases) + kLaterPhases},
      {"no ACTION.EXT", Changed({{"210/ACTION.EXT", ""}}), "", std::string(kPhases) + kLaterPhases,
       "ERROR!  File '210\\ACTION.EXT' not found in 'KORBAS.ZIP'.\n"},
      {"no index", Changed({{"210/ERS-210.MWC", ""}}), "",
       std::string(kPhases) + "No list of builtin actions available for 210 platform.\n" + kLaterPhases},
      {"text index", Changed({{"210/ERS-210.MWC", ""}, {"210/ERS-210.CSV", "24001, 0x1010, 1, 0, 0, 1, 0, w\r\n"}}),
       "", std::string(kPhases) + kLaterPhases},
      {"damaged index", Changed({{"210/ERS-210.MWC", OneEntryIndex().substr(0, 40)}}), "",
       std::string(kPhases) + "ERROR!  210\\ERS-210.MWC: entry count at offset 0x1C runs past end of file.  Halted.\n\n"},
      {"not an index", Changed({{"210/ERS-210.MWC", "MWCX"}}), "",
       std::string(kPhases) + "ERROR!  File '210\\ERS-210.MWC' is not MWC format.  Halted.\n\n"},
      {"empty ACTION.REQ", Changed({{"ACTION.REQ", "\r\n"}}), "",
       std::string(kPhases) + "Reading required action list...\n" +
           "ERROR!  Invalid number of required actions.  Halted.\n\n"},
  };
  for (const auto& c : kCases) {
    for (bool zip : {false, true}) {
      SCOPED_TRACE(std::string(c.label) + (zip ? " (ZIP)" : " (folder)"));
      TempDir dir;
      // The action folder exists but is empty, so the run reports no user actions and carries on
      // to the required ones.
      MakeHostDir(dir.File("d"));
      if (zip)
        WriteHostFile(dir.File("KORBAS.ZIP"), StoredZip(c.members));
      else
        WriteFolder(dir, "KORBAS", c.members);
      std::string output;
      // True means the run failed, which holds for every case: even the good package stops at
      // BARK.
      EXPECT_TRUE(testing_support::RunCompilerInFolder(dir.Path(), std::string("210 ") + c.options + " d", &output));
      size_t start = output.find("Loading");
      ASSERT_NE(std::string::npos, start) << output;
      std::string expected = c.expected;
      // Only the ZIP run names the missing member, directly behind the first phase line; for the
      // folder run the expected text stays as it is in the table.
      if (zip) expected.insert(strlen(kPhases), c.zipNotFound);
      std::string got = output.substr(start);
      // Tests for the ending, not for mere presence: the empty ACTION.REQ case also contains the
      // "Reading" line, but an error follows it, so it belongs to the exact comparison. The size
      // check comes first because the subtraction is unsigned and would wrap for a shorter text.
      if (expected.size() >= strlen(kLaterPhases) &&
          expected.compare(expected.size() - strlen(kLaterPhases), std::string::npos, kLaterPhases) == 0) {
        EXPECT_EQ(expected, got.substr(0, expected.size()));
        EXPECT_NE(std::string::npos, got.find("\nLoading all user actions from \".\\d\" directory...\n"
                                              "  No user actions found.\n"
                                              "WARNING!  No user actions found in action directory.\n"))
            << got;
        // With -FORCE the damaged list is read when the required actions are looked up.
        const std::string end = std::string(c.options).empty()
                                    ? kMissingBark
                                    : "ERROR!  Incorrect action count in '210\\ACTION.EXT'.  Halted.\n\n";
        // Must stop the test here, as the unsigned difference in the next line would wrap and
        // substr would throw.
        ASSERT_GE(got.size(), end.size());
        EXPECT_EQ(end, got.substr(got.size() - end.size()));
        EXPECT_FALSE(testing_support::HostFileExists(dir.File("ACTION.CFG")));
      } else {
        // A fatal load error is the last thing printed, so the whole rest of the output is
        // compared.
        EXPECT_EQ(expected, got);
      }
    }
  }
}

TEST_F(BuildPipelineTest, ProgramReportsMissingPackageAndMembers) {
  // The folder "sub" is created for every case but never holds a package, so -REFDIR names a real
  // folder without KORBAS. The last case leaves out ACTION.REQ to end the run right after the
  // fallback warning.
  const struct {
    const char* label;
    bool withPackage;
    const char* options;
    const char* expected;
  } kCases[] = {
      {"no package", false, "", "Loading 210 platform info...\nERROR!  Could not find KORBAS.  Halted.\n\n"},
      {"no package in -REFDIR either", false, "-REFDIR sub",
       "Loading 210 platform info...\nERROR!  KORBAS not found in specified directory.  Halted.\n\n"},
      {"package in the current folder instead", true, "-REFDIR sub",
       "Loading 210 platform info...\nWARNING! KORBAS not found in specified directory.\n"
       "  Using KORBAS from current directory instead.\n\nReading required action list...\n"
       "ERROR!  File 'ACTION.REQ' not found in 'KORBAS\\'.\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    TempDir dir;
    MakeHostDir(dir.File("sub"));
    if (c.withPackage) WriteFolder(dir, "KORBAS", Changed({{"ACTION.REQ", ""}}));
    std::string output;
    EXPECT_TRUE(testing_support::RunCompilerInFolder(dir.Path(), std::string("210 ") + c.options, &output));
    size_t start = output.find("Loading");
    ASSERT_NE(std::string::npos, start) << output;
    EXPECT_EQ(c.expected, output.substr(start));
  }

  // The program itself ends with exit code 1 and writes nothing.
  TempDir dir;
  // A fresh folder, without "sub", so that the emptiness check at the end would reveal any file
  // the program left.
  std::string output;
  EXPECT_EQ(1, RunCommand("cd '" + dir.Path() + "' && '" VORTANEX_BINARY "' 210", output));
  ASSERT_NE(std::string::npos, output.find("Loading")) << output;
  EXPECT_EQ(kCases[0].expected, output.substr(output.find("Loading")));
  EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

// A damaged member of a ZIP package hides no other: the index behind it is still
// taken; a damaged index itself ends the run with its message, not with an
// empty index.
TEST_F(BuildPipelineTest, DamagedZipMemberHidesNoOther) {
  const struct {
    const char* damaged;  // the member put first and given sizes past the end
    bool fatal;
  } kCases[] = {{"210/BROKEN.UAC", false}, {"210/ERS-210.MWC", true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.damaged);
    std::vector<Member> members = {{c.damaged, "broken"}};
    // The good copy of the damaged member is skipped; otherwise the archive would hold the name
    // twice and a load could succeed through the second one.
    for (const Member& m : kGoodPackage) {
      if (m.name != c.damaged) members.push_back(m);
    }
    std::vector<uint8_t> image = StoredZip(members);
    // This works only because the damaged member comes first: its local header starts at byte 0,
    // and a ZIP local header holds the compressed size at offset 18. The value far exceeds the few
    // small members' total size.
    SetU32LE(image, 18, 100000);  // the first member's compressed size
    TempDir dir;
    WriteHostFile(dir.File("KORBAS.ZIP"), image);
    // Called by hand since the fixture resets only once per test; without it the second round
    // could reuse the first round's index. It clears the options too, so they are set afterwards.
    SetUp();
    BuildOptions.platformName = "210";
    BuildOptions.platformNumber = 210;
    BuildOptions.refDir = dir.Backslashed() + "\\";
    std::string output;
    EXPECT_EQ(c.fatal, testing_support::EndsFatally([] { LoadReferenceData(); }, &output));
    if (c.fatal) {
      EXPECT_EQ(std::string(kPhases) + "ERROR!  File '210/ERS-210.MWC' in '" + dir.Backslashed() +
                    "\\KORBAS.ZIP' runs past the end of the archive.\n",
                output);
    } else {
      // The full output is compared, which also shows that the damaged member goes unmentioned
      // when nothing asks for it.
      EXPECT_EQ(std::string(kPhases) + "Reading required action list...\n", output);
      ASSERT_NE(nullptr, ActionIndex);
      EXPECT_EQ(24001, ActionIndex->FindIdByRecordName("walk_mtn24001"));
    }
  }
}
