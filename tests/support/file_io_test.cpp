// Whole-file reading, output files with backup and CR LF text, directory scanning.
#include "support/file_io.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>

#include "support/build_options.h"
#include "tests/support/byte_surgery.h"
#include "tests/support/test_helpers.h"

using testing_support::EndsFatally;
using testing_support::FolderContents;
using testing_support::HostFileExists;
using testing_support::ReadFolder;
using testing_support::ReadHostFile;
using testing_support::RestoreFolder;
using testing_support::TempDir;
using testing_support::WriteHostFile;

TEST(FileIo, ReadWholeFileResultCodes) {
  TempDir dir;
  WriteHostFile(dir.File("empty"), "");
  WriteHostFile(dir.File("data"), "hello");
  uint8_t* data = reinterpret_cast<uint8_t*>(1);
  int32_t size = 99;

  EXPECT_EQ(0, ReadWholeFile((dir.Backslashed() + "\\empty").c_str(), &data, &size));
  ASSERT_NE(nullptr, data);
  EXPECT_EQ(0, size);
  for (int i = 0; i < kReadPadding; ++i) EXPECT_EQ(0, data[i]);
  std::free(data);

  EXPECT_EQ(5, ReadWholeFile((dir.Backslashed() + "\\DATA").c_str(), &data, &size));
  EXPECT_EQ(5, size);
  EXPECT_EQ("hello", std::string(reinterpret_cast<char*>(data)));
  std::free(data);

  EXPECT_EQ(-2, ReadWholeFile((dir.Backslashed() + "\\missing").c_str(), &data, &size));
  EXPECT_EQ(nullptr, data);
  EXPECT_EQ(0, size);
  EXPECT_EQ(-1, ReadWholeFile("x", nullptr, &size));
  EXPECT_EQ(-1, ReadWholeFile("x", &data, nullptr));
}

TEST(FileIo, OutputFilesKeepOneBackupGeneration) {
  TempDir dir;
  const std::string path = dir.Backslashed() + "\\ACTION.CFG";
  for (const char* version : {"first\n", "second\n", "third\n"}) {
    ResetBuildOptions();
    auto out = CreateOutputFile(path.c_str(), "w");
    out->Print("%s", version);
    out->Close();
  }
  EXPECT_EQ("third\r\n", ReadHostFile(dir.File("ACTION.CFG")));
  EXPECT_EQ("second\r\n", ReadHostFile(dir.File("ACTION.CFG.bak")));

  BuildOptions.noBackup = true;
  TempDir other;
  const std::string plain = other.Backslashed() + "\\MOTION.ODA";
  for (int i = 0; i < 2; ++i) {
    auto out = CreateOutputFile(plain.c_str(), "wb");
    out->Write("a\nb", 3);
  }
  EXPECT_EQ("a\nb", ReadHostFile(other.File("MOTION.ODA")));
  EXPECT_FALSE(HostFileExists(other.File("MOTION.ODA.bak")));
  ResetBuildOptions();
}

TEST(FileIo, VerboseAnnouncesEachOutputFile) {
  TempDir dir;
  ResetBuildOptions();
  BuildOptions.verbose = true;
  const std::string path = dir.Backslashed() + "\\LED.ODA";
  testing::internal::CaptureStdout();
  CreateOutputFile(path.c_str(), "wb");
  EXPECT_EQ("Writing " + path + "...\n", testing::internal::GetCapturedStdout());
  ResetBuildOptions();
}

TEST(FileIo, OutputFailuresAreFatal) {
  TempDir dir;
  const std::string missing = dir.Backslashed() + "\\no\\such\\X.ODA";
  EXPECT_TRUE(testing_support::EndsFatallyWith(
      [&] {
        CreateOutputFile(missing.c_str(), "wb");
      },
      "^ERROR!  Unable to open file '.*X.ODA' for writing.  Halted.\n\n$"));
  // /dev/full accepts the open and fails the write: a full disk. A device is
  // written in place, never moved aside or replaced.
  EXPECT_EXIT(
      {
        testing_support::SendStdoutToStderr();
        ResetBuildOptions();
        auto out = CreateOutputFile("\\dev\\full", "wb");
        out->Write(std::vector<uint8_t>(1 << 16, 7));
        out->Close();
      },
      testing::ExitedWithCode(1), "^ERROR!  Unable to write file '.dev.full'.  Halted.\n\n$");
  EXPECT_TRUE(platform::IsSpecialFile("\\dev\\full"));
  EXPECT_FALSE(HostFileExists("/dev/full.bak"));
  EXPECT_FALSE(HostFileExists("/dev/full.tmp"));
}

// A full disk, a failed close: the storage call fails through the platform switch.
TEST(FileIo, FailedWriteOrCloseLeavesTheOldFile) {
  TempDir dir;
  ResetBuildOptions();
  const std::string path = dir.Backslashed() + "\\MOTION.ODA";
  WriteHostFile(dir.File("MOTION.ODA"), "old");
  // Calls: 1 the open, 2 the write at close, 3 the close, then the moves.
  for (int call : {1, 2, 3}) {
    SCOPED_TRACE(call);
    std::string output;
    EXPECT_TRUE(EndsFatally(
        [&] {
          platform::FailStorageCallAt(call);
          auto out = CreateOutputFile(path.c_str(), "wb");
          out->Write(std::vector<uint8_t>(1 << 10, 7));
          out->Close();
        },
        &output));
    platform::FailStorageCallAt(0);
    const char* expected = call == 1 ? "ERROR!  Unable to open file '%s' for writing.  Halted.\n\n"
                                     : "ERROR!  Unable to write file '%s'.  Halted.\n\n";
    char message[512];
    snprintf(message, sizeof message, expected, path.c_str());
    EXPECT_EQ(message, output);
    EXPECT_EQ((FolderContents{{"MOTION.ODA", "old"}}), ReadFolder(dir.Path()));
  }
}

TEST(FileIo, DirScannerSkipsNothingButReportsAttributes) {
  TempDir dir;
  WriteHostFile(dir.File("b.uac"), "");
  WriteHostFile(dir.File("A.UAC"), "");
  WriteHostFile(dir.File(".x.uac"), "");
  DirScanner scanner;
  std::string ordinary;
  for (bool more = scanner.First((dir.Backslashed() + "\\*.UAC").c_str()); more; more = scanner.Next()) {
    if (scanner.IsOrdinaryFile()) ordinary += std::string(scanner.Name()) + " ";
  }
  EXPECT_EQ("A.UAC b.uac ", ordinary);
  EXPECT_FALSE(scanner.First((dir.Backslashed() + "\\*.ALB").c_str()));
  EXPECT_FALSE(scanner.Next());
}

TEST(FileIo, ReadShortString) {
  TempDir dir;
  WriteHostFile(dir.File("s.bin"), std::string("\0\3abc\5xy", 8));
  auto file = platform::File::OpenRead(dir.Backslashed() + "\\s.bin");
  ASSERT_TRUE(file);
  char text[256] = "untouched";
  EXPECT_EQ(0, ReadShortString(text, *file));
  EXPECT_STREQ("", text);
  EXPECT_EQ(1, ReadShortString(text, *file));
  EXPECT_STREQ("abc", text);
  EXPECT_EQ(0, ReadShortString(text, *file));  // declares 5, holds 2
  EXPECT_STREQ("xy", text);
  std::strcpy(text, "kept");
  EXPECT_EQ(0, ReadShortString(text, *file));
  EXPECT_STREQ("kept", text);
  EXPECT_EQ(0, ReadShortString(nullptr, *file));
}

namespace {

constexpr const char* kBatch[] = {"MOTION.ODA", "ERS-210.MWC", "ACTION.CFG"};

// Writes three outputs as one batch, the way a build writes its files; `meanwhile`
// runs when all are written, before they are moved into place.
void WriteBatch(const TempDir& dir, const std::string& version, const std::function<void()>& meanwhile = {}) {
  BeginOutputBatch();
  for (const char* name : kBatch) {
    auto out = CreateOutputFile((dir.Backslashed() + "\\" + name).c_str(), "wb");
    out->Write(version.data(), version.size());
    out->Write(name, strlen(name));
    out->Close();
  }
  if (meanwhile) meanwhile();
  CommitOutputFiles();
}

// A folder after two builds, with an older backup of an output the second build
// did not write, and files of the user's beside them, some with names an output
// might take for its temporary files.
FolderContents PreviousBuild() {
  return {{"MOTION.ODA", "second MOTION.ODA"},
          {"MOTION.ODA.bak", "first MOTION.ODA"},
          {"ERS-210.MWC", "second ERS-210.MWC"},
          {"ACTION.CFG.bak", "first ACTION.CFG"},
          {"MOTION.ODA.old", "user"},
          {"ACTION.CFG.tmp", "user"},
          {"MOTION.ODA~1.tmp", "user"},
          {"MOTION.ODA.bak~1.tmp", "user"},
          {"keep/", ""},
          {"keep/MOTION.ODA", "user"}};
}

// What a third build leaves: each output new, its previous file as its backup
// unless -NOBACKUP, every other file as it was.
FolderContents ThirdBuild(const FolderContents& before, bool noBackup) {
  FolderContents after = before;
  for (const char* name : kBatch) {
    if (!noBackup && before.count(name)) after[std::string(name) + ".bak"] = before.at(name);
    after[name] = std::string("third ") + name;
  }
  return after;
}

// The messages without the warnings about the user's files named like temporary
// files of this program, which are said to be left from an earlier run.
std::string WithoutStaleWarnings(std::string output) {
  const std::string stale = "WARNING!  Temporary file '";
  for (size_t at = output.find(stale); at != std::string::npos; at = output.find(stale))
    output.erase(at, output.find("\n\n", at) + 2 - at);
  return output;
}

}  // namespace

// Every storage call of a build's writing failing in turn: a failed run leaves
// every output, every backup and every other file as it was and nothing of its
// own. Once all outputs are in place the run has succeeded; a replaced file that
// cannot be deleted then is only warned about.
TEST(FileIo, BatchSurvivesEveryFailedStorageCall) {
  for (bool noBackup : {false, true}) {
    SCOPED_TRACE(noBackup ? "-NOBACKUP" : "with backups");
    TempDir dir;
    ResetBuildOptions();
    BuildOptions.noBackup = noBackup;
    const FolderContents before = PreviousBuild();
    const FolderContents expected = ThirdBuild(before, noBackup);
    RestoreFolder(dir.Path(), before);
    platform::FailStorageCallAt(0);
    WriteBatch(dir, "third ");
    const int64_t calls = platform::StorageCallCount();
    ASSERT_EQ(expected, ReadFolder(dir.Path()));

    int warned = 0;
    for (int64_t call = 1; call <= calls; ++call) {
      SCOPED_TRACE(call);
      std::string output;
      RestoreFolder(dir.Path(), before);
      const bool failed = EndsFatally(
          [&] {
            platform::FailStorageCallAt(call);
            WriteBatch(dir, "third ");
          },
          &output);
      platform::FailStorageCallAt(0);
      FolderContents after = ReadFolder(dir.Path());
      output = WithoutStaleWarnings(output);
      if (failed) {
        EXPECT_EQ(0u, output.find("ERROR!  Unable to ")) << output;
        EXPECT_EQ(before, after);
        continue;
      }
      ++warned;
      if (output == "WARNING!  Unable to store folder '" + dir.Backslashed() + "\\'; the files are in place.\n\n") {
        EXPECT_EQ(expected, after);
        continue;
      }
      const std::string prefix = "WARNING!  Unable to delete file '" + dir.Backslashed() + "\\";
      ASSERT_EQ(0u, output.find(prefix)) << output;
      const std::string left = output.substr(prefix.size(), output.size() - prefix.size() - 4);
      EXPECT_EQ("'.\n\n", output.substr(output.size() - 4));
      ASSERT_EQ(1u, after.count(left)) << left;
      after.erase(left);
      EXPECT_EQ(expected, after);
    }
    // The replaced files deleted at the end: the older backup, or with
    // -NOBACKUP the two previous outputs; and the folder stored again.
    EXPECT_EQ(noBackup ? 3 : 2, warned);
  }
  ResetBuildOptions();
}

// A folder standing where an output or, with backups, its backup goes is refused
// before anything is moved, also one that appears while the outputs are written.
TEST(FileIo, FolderAtAnOutputPathChangesNothing) {
  const struct {
    bool noBackup;
    const char* folder;
    bool appearsLate;
    int written;          // outputs announced before the message
    const char* message;  // empty: the batch is written
  } kCases[] = {
      {false, "MOTION.ODA", false, 0, "Unable to open file '{dir}\\MOTION.ODA' for writing."},
      {true, "MOTION.ODA", false, 0, "Unable to open file '{dir}\\MOTION.ODA' for writing."},
      {false, "ACTION.CFG", false, 2, "Unable to open file '{dir}\\ACTION.CFG' for writing."},
      {true, "ACTION.CFG", false, 2, "Unable to open file '{dir}\\ACTION.CFG' for writing."},
      {false, "ACTION.CFG", true, 3, "Unable to open file '{dir}\\ACTION.CFG' for writing."},
      {true, "ERS-210.MWC", true, 3, "Unable to open file '{dir}\\ERS-210.MWC' for writing."},
      {false, "ERS-210.MWC.bak", false, 3, "Unable to rename file '{dir}\\ERS-210.MWC' to '{dir}\\ERS-210.MWC.bak'."},
      {true, "ERS-210.MWC.bak", false, 3, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.folder) + (c.noBackup ? " -NOBACKUP" : "") + (c.appearsLate ? " late" : ""));
    TempDir dir;
    ResetBuildOptions();
    BuildOptions.noBackup = c.noBackup;
    BuildOptions.verbose = true;
    FolderContents before = PreviousBuild();
    FolderContents atStart = before;
    before.erase(c.folder);
    before[std::string(c.folder) + "/"] = "";
    before[std::string(c.folder) + "/inside"] = "user";
    RestoreFolder(dir.Path(), c.appearsLate ? atStart : before);
    std::string output;
    const bool failed = EndsFatally(
        [&] {
          WriteBatch(dir, "third ", [&] {
            if (!c.appearsLate) return;
            std::filesystem::remove(dir.File(c.folder));
            testing_support::MakeHostDir(dir.File(c.folder));
            WriteHostFile(dir.File(c.folder) + "/inside", "user");
          });
        },
        &output);
    output = WithoutStaleWarnings(output);
    std::string expected;
    for (int i = 0; i < c.written; ++i) expected += "Writing " + dir.Backslashed() + "\\" + kBatch[i] + "...\n";
    if (c.message[0] == '\0') {
      EXPECT_FALSE(failed) << output;
      EXPECT_EQ(expected, output);
      EXPECT_EQ(ThirdBuild(before, c.noBackup), ReadFolder(dir.Path()));
      continue;
    }
    std::string message = c.message;
    for (size_t at; (at = message.find("{dir}")) != std::string::npos;) message.replace(at, 5, dir.Backslashed());
    EXPECT_TRUE(failed);
    EXPECT_EQ(expected + "ERROR!  " + message + "  Halted.\n\n", output);
    EXPECT_EQ(before, ReadFolder(dir.Path()));
  }
  ResetBuildOptions();
}
