// The inspection tool's archive commands: dump of ODA archives, cat and list of
// reference packages, and their failures.
#include "driver/tool_archive.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "archive/oda_archive.h"
#include "tests/support/byte_surgery.h"
#include "tests/support/element_double.h"
#include "tests/support/program_runs.h"
#include "tests/support/test_helpers.h"

using testing_support::TempDir;

namespace {

// A record of the given bytes and tag.
DataElement* Record(std::string bytes, const char* tag) {
  return new testing_support::ElementDouble(std::move(bytes), tag, kKindSound);
}

std::string Tool(const std::string& arguments, int* code) {
  testing_support::ToolRun run = testing_support::RunToolInProcess(arguments);
  *code = run.code;
  return run.output;
}

// The program itself, where its exit code is the point.
std::string ToolProgram(const std::string& arguments, int* code) {
  testing_support::ToolRun run = testing_support::RunToolProgram(arguments);
  *code = run.code;
  return run.output;
}

TEST(ToolArchive, DumpOdaArchive) {
  OdaArchive archive;
  archive.AddRecord("walk_mtn24001", Record("0123456789", "OMTN"));
  archive.AddRecord("led24001", Record(std::string(20, 'l'), "LED\0"));
  archive.AddRecord("snd24001", Record("", "WAVE"));
  std::vector<uint8_t> image = archive.BuildImage();
  TempDir dir;
  testing_support::WriteHostFile(dir.File("ANY.NAME"), image);

  int code = -1;
  EXPECT_EQ("OMTN\twalk_mtn24001\t496\t10\nLED\tled24001\t506\t20\nWAVE\tsnd24001\t526\t0\n",
            Tool("dump " + dir.File("ANY.NAME"), &code));
  EXPECT_EQ(0, code);

  testing_support::WriteHostFile(dir.File("CUT.ODA"), testing_support::TruncateTo(image, 510));
  EXPECT_EQ("ERROR!  " + dir.File("CUT.ODA") +
                ": record 'led24001' at offset 0x154 lies outside the file.  Halted.\n\n",
            Tool("dump " + dir.File("CUT.ODA"), &code));
  EXPECT_EQ(1, code);

  // Bytes of no kind; any text could be a list of required actions.
  testing_support::WriteHostFile(dir.File("TEXT.ODA"), std::string("not an archive\0", 15));
  EXPECT_EQ(0u, Tool("dump " + dir.File("TEXT.ODA"), &code)
                    .find("ERROR!  File '" + dir.File("TEXT.ODA") + "' is of no kind this tool can dump ("));
  EXPECT_EQ(1, code);
  EXPECT_EQ("ERROR!  Unable to open file '" + dir.File("NONE") + "'.  Halted.\n\n",
            Tool("dump " + dir.File("NONE"), &code));
  EXPECT_EQ(1, code);
}

TEST(ToolArchive, PackageFailures) {
  TempDir dir;
  testing_support::MakeHostDir(dir.File("KORBAS/210"));
  testing_support::WriteHostFile(dir.File("KORBAS/210/ACTION.EXT"), "ext");
  int code = -1;
  EXPECT_EQ("ext", ToolProgram("cat " + dir.File("KORBAS/") + " '210\\action.ext'", &code));
  EXPECT_EQ(0, code);
  std::string korbas = dir.Backslashed() + "\\KORBAS\\";
  EXPECT_EQ("ERROR!  File '210\\NONE' not found in '" + korbas + "'.\n",
            Tool("cat " + dir.File("KORBAS") + " '210\\NONE'", &code));
  EXPECT_EQ(1, code);
  EXPECT_EQ("ERROR!  Unable to open file '" + dir.File("NONE.ZIP") + "'.  Halted.\n\n",
            Tool("list " + dir.File("NONE.ZIP"), &code));
  EXPECT_EQ(1, code);
  EXPECT_EQ("210\\ACTION.EXT\n", Tool("list " + dir.File("KORBAS") + " '210\\*'", &code));
  EXPECT_EQ(0, code);
}

// Packages written by two ZIP tools, with stored, deflated and data-descriptor
// members, read in full through cat: every member equal to its original.
TEST(ToolArchive, PackagesFromOtherWritersReadInFull) {
  using testing_support::RunToolInProcess;
  using testing_support::ToolRun;
  const std::string fixtures = VORTANEX_SOURCE_DIR "/tests/refpkg/fixtures/";
  const std::string originals = fixtures + "originals/";
  const char* const kMembers[] = {"ACTION.REQ", "210/ERS-210.MWC", "210/EMPTY.TXT", "210/WALK.UAC", "310/MOTION.ODA"};
  for (const char* name : {"infozip.zip", "infozip_stream.zip", "pyzipfile.zip", "pyzipfile_stream.zip", "originals"}) {
    const std::string package = fixtures + name;
    for (const char* member : kMembers) {
      SCOPED_TRACE(std::string(name) + ": " + member);
      ToolRun run = RunToolInProcess({"cat", package, member});
      EXPECT_EQ(0, run.code);
      EXPECT_EQ(testing_support::ReadHostFile(originals + member), run.output);
    }
    SCOPED_TRACE(name);
    // Lookups ignore case and take either separator.
    ToolRun run = RunToolInProcess({"cat", package, "210\\ers-210.mwc"});
    EXPECT_EQ(0, run.code);
    EXPECT_EQ(testing_support::ReadHostFile(originals + "210/ERS-210.MWC"), run.output);
  }

  // Every member is listed, the last ones too (they follow data-descriptor members).
  for (const char* name : {"infozip_stream.zip", "pyzipfile_stream.zip"}) {
    SCOPED_TRACE(name);
    ToolRun run = RunToolInProcess({"list", fixtures + name, "310/*"});
    EXPECT_EQ(0, run.code);
    EXPECT_NE(std::string::npos, ("\n" + run.output).find("\n310/MOTION.ODA\n")) << run.output;
  }
  // A folder lists every member as a ZIP does, in the program's separator; a
  // pattern that matches nothing says so on standard error, with exit code 1.
  const struct {
    std::vector<std::string> words;
    int code;
    std::string output;
    std::string errors;
  } kLists[] = {
      {{"list", fixtures + "pyzipfile_stream.zip"}, 0,
       "ACTION.REQ\n210/ERS-210.MWC\n210/EMPTY.TXT\n210/WALK.UAC\n310/MOTION.ODA\n", ""},
      {{"list", fixtures + "originals"}, 0,
       "ACTION.REQ\n210\\EMPTY.TXT\n210\\ERS-210.MWC\n210\\WALK.UAC\n310\\MOTION.ODA\n", ""},
      {{"list", fixtures + "originals", "*.ODA"}, 0, "310\\MOTION.ODA\n", ""},
      {{"list", fixtures + "originals", "210\\*.UAC"}, 0, "210\\WALK.UAC\n", ""},
      {{"list", fixtures + "pyzipfile.zip", "210\\*.UAC"}, 0, "210/WALK.UAC\n", ""},
      {{"list", fixtures + "originals", "*.WAV"}, 1, "",
       "No member of '" + fixtures + "originals' matches '*.WAV'.\n"},
      {{"list", fixtures + "infozip.zip", "4*"}, 1, "",
       "No member of '" + fixtures + "infozip.zip' matches '4*'.\n"},
  };
  for (const auto& c : kLists) {
    SCOPED_TRACE(c.words[1] + " " + c.words.back());
    ToolRun run = testing_support::RunToolApart(c.words);
    EXPECT_EQ(c.code, run.code);
    EXPECT_EQ(c.output, run.output);
    EXPECT_EQ(c.errors, run.errors);
  }
}

}  // namespace
