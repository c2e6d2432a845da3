// Whole-file reading, output files with backup and CR LF text, directory scanning.
#include "support/file_io.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "support/build_options.h"
#include "tests/support/byte_surgery.h"
#include "tests/support/test_helpers.h"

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
  // /dev/full accepts the open and fails the write: a full disk.
  EXPECT_TRUE(testing_support::EndsFatallyWith(
      [&] {
        ResetBuildOptions();
        BuildOptions.noBackup = true;
        auto out = CreateOutputFile("\\dev\\full", "wb");
        out->Write(std::vector<uint8_t>(1 << 16, 7));
        out->Close();
      },
      "^ERROR!  Unable to write file '.dev.full'.  Halted.\n\n$"));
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
