// Whole-file reading, output files with backup and CR LF text, directory scanning.
#include "support/file_io.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

#include "support/build_options.h"
#include "tests/support/byte_surgery.h"
#include "tests/support/test_helpers.h"

using testing_support::EndsFatally;
using testing_support::HostFileExists;
using testing_support::ReadHostFile;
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
    EXPECT_EQ("old", ReadHostFile(dir.File("MOTION.ODA")));
    EXPECT_FALSE(HostFileExists(dir.File("MOTION.ODA.tmp")));
    EXPECT_FALSE(HostFileExists(dir.File("MOTION.ODA.bak")));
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

struct Snapshot {
  std::map<std::string, std::string> files;
  bool operator==(const Snapshot&) const = default;
};

Snapshot TakeSnapshot(const TempDir& dir) {
  Snapshot snapshot;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
    snapshot.files[entry.path().filename().string()] = ReadHostFile(entry.path().string());
  return snapshot;
}

void RestoreSnapshot(const TempDir& dir, const Snapshot& snapshot) {
  std::filesystem::remove_all(dir.Path());
  std::filesystem::create_directory(dir.Path());
  for (const auto& [name, contents] : snapshot.files) WriteHostFile(dir.File(name), contents);
}

// Writes three outputs as one batch, the way a build writes its files.
void WriteBatch(const TempDir& dir, const std::string& version) {
  BeginOutputBatch();
  for (const char* name : {"MOTION.ODA", "ERS-210.MWC", "ACTION.CFG"}) {
    auto out = CreateOutputFile((dir.Backslashed() + "\\" + name).c_str(), "wb");
    out->Write(version.data(), version.size());
    out->Write(name, strlen(name));
    out->Close();
  }
  CommitOutputFiles();
}

}  // namespace

TEST(FileIo, BatchSurvivesEveryFailedStorageCall) {
  for (bool noBackup : {false, true}) {
    SCOPED_TRACE(noBackup ? "-NOBACKUP" : "with backups");
    TempDir dir;
    ResetBuildOptions();
    BuildOptions.noBackup = noBackup;
    WriteBatch(dir, "first ");
    WriteBatch(dir, "second ");
    const Snapshot before = TakeSnapshot(dir);
    EXPECT_EQ(noBackup ? 3u : 6u, before.files.size());

    // A clean run into a copy tells how many calls there are and where the moves begin.
    TempDir probe;
    WriteBatch(probe, "first ");
    WriteBatch(probe, "second ");
    platform::FailStorageCallAt(0);
    WriteBatch(probe, "third ");
    const int64_t calls = platform::StorageCallCount();
    // Open, write and close for each of the three files come first.
    const int64_t callsBeforeMoves = 9;
    ASSERT_GT(calls, callsBeforeMoves);
    EXPECT_EQ("third MOTION.ODA", ReadHostFile(probe.File("MOTION.ODA")));

    for (int64_t call = 1; call <= calls; ++call) {
      SCOPED_TRACE(call);
      std::string output;
      RestoreSnapshot(dir, before);
      EXPECT_TRUE(EndsFatally(
          [&] {
            platform::FailStorageCallAt(call);
            WriteBatch(dir, "third ");
          },
          &output));
      platform::FailStorageCallAt(0);
      EXPECT_EQ(0u, output.find("ERROR!  Unable to ")) << output;
      Snapshot after = TakeSnapshot(dir);
      if (noBackup && call > calls - 3) {
        // The last calls delete the previous files once the new ones are in place.
        EXPECT_EQ("third ACTION.CFG", after.files["ACTION.CFG"]);
        EXPECT_EQ(size_t(calls - call + 1), after.files.count("ACTION.CFG.old") + after.files.count("ERS-210.MWC.old") +
                          after.files.count("MOTION.ODA.old"));
        continue;
      }
      if (call <= callsBeforeMoves || noBackup) {
        EXPECT_TRUE(after == before);
      } else {
        // Moves already made are put back from their backups; only the older
        // backup generation of those files is gone.
        for (const char* name : {"MOTION.ODA", "ERS-210.MWC", "ACTION.CFG"})
          EXPECT_EQ(before.files.at(name), after.files[name]) << name;
        for (const auto& [name, contents] : after.files)
          EXPECT_EQ(std::string::npos, name.find(".tmp")) << name;
      }
    }
    RestoreSnapshot(dir, before);
    WriteBatch(dir, "third ");
    EXPECT_EQ("third ACTION.CFG", ReadHostFile(dir.File("ACTION.CFG")));
    if (!noBackup) {
      EXPECT_EQ("second ACTION.CFG", ReadHostFile(dir.File("ACTION.CFG.bak")));
    }
  }
  ResetBuildOptions();
}
