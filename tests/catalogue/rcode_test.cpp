// R-CODE.R: the fixed head and tail, which actions get cases and in what order,
// CR LF line ends and the backup of an earlier file.
#include "catalogue/rcode.h"

#include <gtest/gtest.h>

#include <string>

#include "catalogue/action_lists.h"
#include "index/mwc_file.h"
#include "support/build_options.h"
#include "tests/support/test_helpers.h"

using testing_support::ReadHostFile;
using testing_support::TempDir;
using testing_support::WriteHostFile;

namespace {

// Typed from the robot program's layout, line by line.
const char kHead[] =
    "PLAY:ACTION:LIE\n"
    "WAIT\n"
    "SET:index:1\n"
    "SET:NoFallDown:1\n"
    "PRINT:\"Instructions:\"\n"
    "PRINT:\"  210: Head=Play, Back=-1, Jaw=+20\"\n"
    "PRINT:\"  220: Tail_C=Play, Tail_L=-1, Tail_R=+1, Jaw=+20\"\n"
    "PRINT:\"  310: Tail_Fwd=Play, Tail_L=-1, Tail_R=+1, Tail_Back=+20\"\n"
    ":G_START\n"
    "SET:Head_ON:0\n"
    "SET:Back_ON:0\n"
    "SET:Jaw_ON:0\n"
    "SET:Tail_L_ON:0\n"
    "SET:Tail_R_ON:0\n"
    "SET:Tail_U_ON:0\n"
    "SET:Tail_D_ON:0\n"
    "SET:RTail_ON:0\n"
    "SET:CTail_ON:0\n"
    "SET:LTail_ON:0\n"
    "IF:index:<:1:THEN\n"
    "  SET:index:1\n"
    "ENDIF\n"
    "PRINT:\"index=%d\":index\n"
    ":G_LOOP\n"
    "WAIT:1\n"
    "IF:Back_ON:>:0:THEN\n"
    "  SUB:index:1\n"
    "  GO:G_START\n"
    "ENDIF\n"
    "IF:Jaw_ON:>:0:THEN\n"
    "  ADD:index:20\n"
    "  GO:G_START\n"
    "ENDIF\n"
    "IF:Tail_L_ON:>:0:THEN\n"
    "  SUB:index:1\n"
    "  GO:G_START\n"
    "ENDIF\n"
    "IF:Tail_D_ON:>:0:THEN\n"
    "  ADD:index:20\n"
    "  GO:G_START\n"
    "ENDIF\n"
    "IF:Tail_R_ON:>:0:THEN\n"
    "  ADD:index:1\n"
    "  GO:G_START\n"
    "ENDIF\n"
    "IF:LTail_ON:>:0:THEN\n"
    "  SUB:index:1\n"
    "  GO:G_START\n"
    "ENDIF\n"
    "IF:RTail_ON:>:0:THEN\n"
    "  ADD:index:1\n"
    "  GO:G_START\n"
    "ENDIF\n"
    "IF:Tail_U_ON:>:0:G_PLAY\n"
    "IF:CTail_ON:>:0:G_PLAY\n"
    "IF:Head_ON:=:0:G_LOOP\n"
    ":G_PLAY\n"
    "SWITCH:index\n";

// The tail depends only on the number of cases. With 6 cases, playing the last raises the index to
// 7, which is above 6, so it returns to 1. An index without a case is set to 0 by the ELSE line
// and then raised to 1.
std::string Tail(int cases) {
  return "  CASE:ELSE:SET:index:0\n"
         "WAIT\n"
         "ADD:index:1\n"
         "IF:index:>:" +
         std::to_string(cases) +
         ":THEN\n"
         "  SET:index:1\n"
         "ENDIF\n"
         "GO:G_START\n";
}

// Puts a CR before every LF, so the text passed in must hold bare line feeds. BuildTestProgram
// returns such text, while the file that WriteTestProgram leaves has CR LF.
std::string WithCrLf(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// A chunk for `mwcid` whose entries have the given chunk types.
void AddChunk(MwcFile& index, int32_t mwcid, std::initializer_list<uint32_t> types) {
  // The chunk is made before the types are looked at, so an empty list gives a chunk without
  // entries, which one of the tests needs.
  int32_t position = index.AddChunk(mwcid, 0);
  int n = 0;
  for (uint32_t type : types) {
    // The counter makes the names differ within a chunk, R24001_0 and R24001_1 for example.
    MwcEntry* entry = index.AddEntry(nullptr, position, type, ("R" + std::to_string(mwcid) +
                                                               "_" + std::to_string(n++)).c_str());
    // A fatal assertion in a helper only returns from the helper. The calling test goes on, but is
    // marked as failed.
    ASSERT_NE(nullptr, entry);
  }
}

class RcodeTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetBuildOptions();
    ResetActionLists();
    ResetIndexes();
  }
  // The options are reset here too, because outDir points into a temporary directory that is gone
  // once the test body has ended.
  void TearDown() override {
    ResetActionLists();
    ResetIndexes();
    ResetBuildOptions();
  }
};

TEST_F(RcodeTest, OneUserActionWholeFile) {
  TempDir dir;
  // The number is what joins a name to its data: WAVE gets a case because the index below has a
  // chunk for 24001.
  UserActions.Add("WAVE", 24001);
  BuiltinActions = new ActionNameList;
  ActionIndex = new MwcFile;
  AddChunk(*ActionIndex, 24001, {0x1010, 0x2010});
  // The trailing backslash makes this a folder prefix, so the file is expected directly inside it.
  BuildOptions.outDir = dir.Backslashed() + "\\";

  testing::internal::CaptureStdout();
  WriteTestProgram();
  EXPECT_EQ("Generating R-CODE.R test code...\n", testing::internal::GetCapturedStdout());
  std::string expected = std::string(kHead) +
                         "  CASE:1:PRINT:\"1: WAVE\"\n"
                         "  CASE:1:PLAY:ACTION:WAVE\n" +
                         Tail(1);
  EXPECT_EQ(WithCrLf(expected), ReadHostFile(dir.File("R-CODE.R")));
}

TEST_F(RcodeTest, WhichEntriesGetCases) {
  MwcFile index;
  AddChunk(index, 24001, {0x1010});
  AddChunk(index, 24002, {});                // no entries: left out
  AddChunk(index, 24003, {0x3101, 0x1010});  // first entry hidden: left out
  AddChunk(index, 24004, {0x1010, 0x3101});  // only a later entry hidden: kept
  AddChunk(index, 501, {0x2010});
  AddChunk(index, 29001, {0x1020});

  ActionNameList user;
  user.Add("SIT", 24001);
  user.Add("EMPTY", 24002);
  user.Add("HIDDEN", 24003);
  user.Add("NOCHUNK", 24999);
  user.Add("WAG\tSHAKE", 24004);  // two names: two cases with the same data
  ActionNameList builtin;
  builtin.Add("LIE", 501);
  builtin.Add("GONE", -1);
  builtin.Add("CUSTOM  SPIN", 29001);

  // User actions come first and built-in ones after them, each in list order. Numbers are given
  // only to cases that are written: EMPTY, HIDDEN and NOCHUNK leave no gap, so WAG follows SIT as
  // 2. GONE has the number -1 and no chunk. Each name of an entry takes a number of its own, which
  // is how CUSTOM and SPIN become 5 and 6.
  std::string expected = std::string(kHead) +
                         "  CASE:1:PRINT:\"1: SIT\"\n"
                         "  CASE:1:PLAY:ACTION:SIT\n"
                         "  CASE:2:PRINT:\"2: WAG\"\n"
                         "  CASE:2:PLAY:ACTION:WAG\n"
                         "  CASE:3:PRINT:\"3: SHAKE\"\n"
                         "  CASE:3:PLAY:ACTION:SHAKE\n"
                         "  CASE:4:PRINT:\"4: LIE\"\n"
                         "  CASE:4:PLAY:ACTION:LIE\n"
                         "  CASE:5:PRINT:\"5: CUSTOM\"\n"
                         "  CASE:5:PLAY:ACTION:CUSTOM\n"
                         "  CASE:6:PRINT:\"6: SPIN\"\n"
                         "  CASE:6:PLAY:ACTION:SPIN\n" +
                         Tail(6);
  EXPECT_EQ(expected, BuildTestProgram(user, builtin, index));
}

TEST_F(RcodeTest, NoCasesLeaveOnlyTheElseCase) {
  MwcFile index;
  ActionNameList user;
  user.Add("WAVE", 24001);  // no chunk for it
  ActionNameList builtin;
  // With no cases the limit in the tail is 0. The ELSE line sets the index to 0, adding 1 makes it
  // 1, and being above 0 it is set to 1 again, so the program keeps going round without playing
  // anything.
  EXPECT_EQ(std::string(kHead) + Tail(0), BuildTestProgram(user, builtin, index));
}

TEST_F(RcodeTest, EarlierFileKeptAsBackupUnlessNoBackup) {
  TempDir dir;
  BuiltinActions = new ActionNameList;
  ActionIndex = new MwcFile;
  BuildOptions.outDir = dir.Backslashed() + "\\out\\";
  testing_support::MakeHostDir(dir.File("out"));
  WriteHostFile(dir.File("out/R-CODE.R"), "old");

  testing::internal::CaptureStdout();
  WriteTestProgram();
  // The earlier contents must be moved aside before the new file is written, or the backup would
  // hold the new program.
  EXPECT_EQ("old", ReadHostFile(dir.File("out/R-CODE.R.bak")));
  EXPECT_EQ(WithCrLf(std::string(kHead) + Tail(0)), ReadHostFile(dir.File("out/R-CODE.R")));

  // The second run starts from a file with other contents. Had it made a backup, the .bak file
  // would now read "newer".
  BuildOptions.noBackup = true;
  WriteHostFile(dir.File("out/R-CODE.R"), "newer");
  WriteTestProgram();
  // Ends the capture begun before the first run. The text is dropped, as this test is only about
  // the files.
  testing::internal::GetCapturedStdout();
  EXPECT_EQ("old", ReadHostFile(dir.File("out/R-CODE.R.bak")));
}

}  // namespace
