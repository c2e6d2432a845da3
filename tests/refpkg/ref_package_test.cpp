// The reference package: locating KORBAS, folder and ZIP members, the ZIP walk
// with its messages, data-descriptor members and damaged archives.
#include "refpkg/ref_package.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "support/build_options.h"
#include "support/bytes.h"
#include "support/file_io.h"
#include "support/text.h"
#include "tests/support/byte_surgery.h"
#include "tests/support/test_helpers.h"
#include "tests/support/zip_builder.h"

using testing_support::BuildZip;
using testing_support::Bytes;
using testing_support::RawDeflate;
using testing_support::ZipMember;
using testing_support::TempDir;
using testing_support::WriteHostFile;

namespace {

class RefPackageTest : public testing::Test {
 protected:
  void SetUp() override {
    RefPackage.Reset();
    ResetBuildOptions();
  }
  void TearDown() override { RefPackage.Reset(); }

  // Opens the image as the package "<temp>/KORBAS.ZIP".
  void OpenImage(const std::vector<uint8_t>& image) {
    RefPackage.Reset();
    zipPath_ = dir_.File("KORBAS.ZIP");
    WriteHostFile(zipPath_, image);
    ASSERT_EQ(int32_t(image.size()), RefPackage.OpenZip(zipPath_.c_str()));
  }

  // The same without the file, for loops over thousands of images: what OpenZip
  // keeps of a file it has read.
  void OpenInMemory(const std::vector<uint8_t>& image) {
    RefPackage.Reset();
    zipPath_ = dir_.File("KORBAS.ZIP");
    RefPackage.path = zipPath_;
    RefPackage.archiveBytes = image;
    RefPackage.hasArchive = true;
  }

  // The member's bytes, or the negative result; `message` gets what was printed.
  int32_t Read(const char* name, std::string* content, std::string* message = nullptr) {
    uint8_t* data = nullptr;
    int32_t size = -1;
    testing::internal::CaptureStdout();
    int32_t result = RefPackage.ReadMember(0, name, &data, &size);
    std::string printed = testing::internal::GetCapturedStdout();
    if (message != nullptr) *message = printed;
    if (result >= 0) {
      EXPECT_NE(nullptr, data);
      for (int i = 0; i < kReadPadding; ++i) EXPECT_EQ(0, data[size + i]);
      content->assign(reinterpret_cast<char*>(data), size_t(size));
      EXPECT_EQ("", printed);
    } else {
      EXPECT_EQ(nullptr, data);
    }
    std::free(data);
    return result;
  }

  TempDir dir_;
  std::string zipPath_;
};

const std::string kWalk = "NAME WALK\r\nMOTION WALK.MTN\r\n";

TEST_F(RefPackageTest, FindsMembersIgnoringCaseAndSeparators) {
  OpenImage(BuildZip({{"ACTION.REQ", Bytes("req")},
                      {"210/ERS-210.MWC", Bytes("index"), 8},
                      {"210/WALK.UAC", Bytes(kWalk)},
                      {"210\\ERS-210.MWC", Bytes("second of that name")}}));
  const struct {
    const char* name;
    const char* expected;  // null: not found
  } kCases[] = {
      {"210\\ers-210.mwc", "index"}, {"210/ERS-210.MWC", "index"}, {"210\\WALK.uac", kWalk.c_str()},
      {"action.req", "req"},         {"210\\ERS-210", nullptr},    {"ERS-210.MWC", nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string content;
    std::string message;
    int32_t result = Read(c.name, &content, &message);
    if (c.expected == nullptr) {
      EXPECT_EQ(-1, result);
      EXPECT_EQ("ERROR!  File '" + std::string(c.name) + "' not found in '" + zipPath_ + "'.\n",
                message);
    } else {
      EXPECT_GT(result, 0);
      EXPECT_EQ(c.expected, content);
    }
  }
}

TEST_F(RefPackageTest, ExtractionMessages) {
  ZipMember encryptedStored{"ENC0", Bytes("secret")};
  encryptedStored.flags = 1;
  ZipMember encryptedDeflated{"ENC8", Bytes("secret"), 8};
  encryptedDeflated.flags = 1;
  ZipMember encryptedOdd{"ENC12", Bytes("secret"), 12};
  encryptedOdd.flags = 1;
  ZipMember tooLarge{"LARGE", Bytes(std::string(100, 'a')), 8};
  tooLarge.declaredSize = 50;
  ZipMember garbage{"GARBAGE", Bytes("0123456789"), 8};
  garbage.rawData = Bytes("\xff\xff\xff\xff\xff");
  ZipMember shortStream{"SHORT", Bytes("abc"), 8};
  shortStream.declaredSize = 6;
  ZipMember wrongCrc{"CRC", Bytes("crc is not checked")};
  wrongCrc.crc = 0x12345678;
  OpenImage(BuildZip({{"M12", Bytes("x"), 12},
                      encryptedStored,
                      encryptedDeflated,
                      encryptedOdd,
                      {"EMPTY.DEF", {}, 8},
                      {"EMPTY", {}},
                      tooLarge,
                      garbage,
                      wrongCrc,
                      {"M9", Bytes("x"), 9},
                      {"DEFLATED", Bytes(std::string(5000, 'z')), 8},
                      shortStream}));
  std::string unsupported = "ERROR!  Unsupported compression method (type 12).\n";
  std::string encrypted = "ERROR!  Cannot decompress encrypted file '" + zipPath_ + "'.\n";
  std::string failed = "ERROR!  Decompression of file '" + zipPath_ + "' failed.\n";
  const struct {
    const char* name;
    const char* content;  // null: refused with the message
    std::string message;
  } kCases[] = {
      {"M12", nullptr, unsupported},
      {"ENC0", nullptr, encrypted},
      {"ENC8", nullptr, encrypted},
      {"ENC12", nullptr, unsupported},
      {"EMPTY.DEF", "", ""},  // a stream that ends at once: an empty member
      {"EMPTY", "", ""},
      {"LARGE", nullptr, failed},  // more than its declared size
      {"GARBAGE", nullptr, failed},
      {"CRC", "crc is not checked", ""},
      {"M9", nullptr, failed},  // passed to the inflater, which rejects stored bytes
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string content;
    std::string message;
    int32_t result = Read(c.name, &content, &message);
    EXPECT_EQ(c.message, message);
    if (c.content == nullptr) {
      EXPECT_EQ(-1, result);
    } else {
      EXPECT_GT(result, 0);
      EXPECT_EQ(c.content, content);
    }
  }
  std::string content;
  ASSERT_GT(Read("DEFLATED", &content), 0);
  EXPECT_EQ(std::string(5000, 'z'), content);
  // A stream that ends early leaves the rest of the declared size zero.
  ASSERT_GT(Read("SHORT", &content), 0);
  EXPECT_EQ(std::string("abc\0\0\0", 6), content);
}

TEST_F(RefPackageTest, WalkFromAnOffsetAndWithoutAName) {
  std::vector<uint8_t> image = BuildZip({{"A", Bytes("first")}, {"B", Bytes("second")}});
  OpenImage(image);
  uint8_t* data = nullptr;
  int32_t size = 0;
  int32_t behindFirst = RefPackage.ReadMember(0, "", &data, &size);
  EXPECT_EQ(30 + 1 + 5, behindFirst);
  EXPECT_EQ("first", std::string(reinterpret_cast<char*>(data), size_t(size)));
  std::free(data);
  EXPECT_EQ(behindFirst + 30 + 1 + 6, RefPackage.ReadMember(behindFirst, "", &data, &size));
  EXPECT_EQ("second", std::string(reinterpret_cast<char*>(data), size_t(size)));
  std::free(data);
  // From behind the first member, the first is not found any more.
  testing::internal::CaptureStdout();
  EXPECT_EQ(-1, RefPackage.ReadMember(behindFirst, "A", &data, &size));
  EXPECT_NE("", testing::internal::GetCapturedStdout());
}

TEST_F(RefPackageTest, ShortAndForeignArchives) {
  std::string message;
  std::string content;
  OpenImage(Bytes("PK\x03\x04 too short"));
  EXPECT_EQ(-1, Read("A", &content, &message));
  EXPECT_EQ("ERROR!  Compressed file '" + zipPath_ + "' is too short.\n", message);
  // Anything else opens; the lookup then finds nothing.
  OpenImage(Bytes(std::string(100, 'x')));
  EXPECT_EQ(-1, Read("A", &content, &message));
  EXPECT_EQ("ERROR!  File 'A' not found in '" + zipPath_ + "'.\n", message);
  EXPECT_EQ(0, RefPackage.CountMembers());
  EXPECT_EQ(0, RefPackage.ListMembers("*", nullptr));
  RefPackage.Reset();
  EXPECT_EQ(-1, RefPackage.CountMembers());
  EXPECT_EQ(-1, RefPackage.OpenZip(dir_.File("NONE.ZIP").c_str()));
  EXPECT_EQ(-1, RefPackage.OpenZip(""));
}

// Streaming writers leave the sizes out of the local header; the central
// directory has them, so the members behind are still found.
TEST_F(RefPackageTest, DataDescriptorMembers) {
  std::vector<ZipMember> members = {{"210/A.UAC", Bytes(kWalk), 8, 8},
                                    {"210/B.UAC", Bytes("stored"), 0, 8},
                                    {"210/C.UAC", Bytes("last"), 8}};
  OpenImage(BuildZip(members));
  EXPECT_EQ(3, RefPackage.CountMembers());
  std::vector<std::string> names;
  EXPECT_EQ(3, RefPackage.ListMembers("210\\*.UAC", &names));
  EXPECT_EQ((std::vector<std::string>{"210/A.UAC", "210/B.UAC", "210/C.UAC"}), names);
  std::string content;
  EXPECT_GT(Read("210\\A.UAC", &content), 0);
  EXPECT_EQ(kWalk, content);
  EXPECT_GT(Read("210\\B.UAC", &content), 0);
  EXPECT_EQ("stored", content);
  EXPECT_GT(Read("210\\C.UAC", &content), 0);
  EXPECT_EQ("last", content);

  // Without a central directory the walk ends at the first such member.
  OpenImage(BuildZip(members, false));
  EXPECT_EQ(1, RefPackage.CountMembers());
  std::string message;
  EXPECT_EQ(-1, Read("210\\C.UAC", &content, &message));
  EXPECT_EQ("ERROR!  File '210\\C.UAC' not found in '" + zipPath_ + "'.\n", message);

  // A writer that also filled in the local sizes: the descriptor is stepped over.
  std::vector<uint8_t> image =
      BuildZip({{"A", Bytes("first"), 0, 8}, {"B", Bytes("second")}}, false);
  SetU32LE(image, 18, 5);
  SetU32LE(image, 22, 5);
  OpenImage(image);
  EXPECT_EQ(2, RefPackage.CountMembers());
  EXPECT_GT(Read("B", &content), 0);
  EXPECT_EQ("second", content);
}

TEST_F(RefPackageTest, MemberRunningPastTheEndIsRefused) {
  std::vector<uint8_t> image = BuildZip({{"A", Bytes("first")}, {"B.MWC", Bytes("second")}}, false);
  SetU32LE(image, 36 + 18, 1000);  // B's compressed size
  SetU32LE(image, 36 + 22, 1000);
  OpenImage(image);
  std::string damaged =
      "ERROR!  File 'B.MWC' in '" + zipPath_ + "' runs past the end of the archive.\n";
  std::string content;
  std::string message;
  EXPECT_GT(Read("A", &content, &message), 0);
  EXPECT_EQ(-1, Read("B.MWC", &content, &message));
  EXPECT_EQ(damaged, message);
  EXPECT_EQ(-1, Read("C", &content, &message));
  EXPECT_EQ("ERROR!  File 'C' not found in '" + zipPath_ + "'.\n", message);
  testing::internal::CaptureStdout();
  int32_t listed = RefPackage.ListMembers("*", nullptr);
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
  EXPECT_EQ(2, listed);
  // A stored member that claims more than its data holds.
  image = BuildZip({{"S", Bytes("abc")}});
  SetU32LE(image, 22, 4);
  OpenImage(image);
  EXPECT_EQ(-1, Read("S", &content, &message));
  EXPECT_EQ("ERROR!  File 'S' in '" + zipPath_ + "' has impossible sizes.\n", message);
}

// Every cut of a valid archive either gives members with their true contents or
// a message; never a read outside the image.
TEST_F(RefPackageTest, EveryShorterLengthAndRandomBytes) {
  std::vector<ZipMember> members = {{"ACTION.REQ", Bytes("A\t1\r\n"), 8},
                                    {"210/ERS-210.MWC", Bytes(std::string(300, 'm')), 8, 8},
                                    {"210/WALK.UAC", Bytes(kWalk), 0, 8},
                                    {"310/LAST", Bytes("last")}};
  std::vector<uint8_t> image = BuildZip(members);
  for (size_t length = 0; length < image.size(); ++length) {
    SCOPED_TRACE(length);
    OpenInMemory(testing_support::TruncateTo(image, length));
    for (const ZipMember& m : members) {
      std::string content;
      if (Read(m.name.c_str(), &content) >= 0) {
        EXPECT_EQ(std::string(m.content.begin(), m.content.end()), content);
      }
    }
    std::vector<std::string> names;
    testing::internal::CaptureStdout();
    RefPackage.ListMembers("*", &names);
    testing::internal::GetCapturedStdout();
  }

  constexpr uint32_t kSeed = 42;
  std::mt19937 random(kSeed);
  SCOPED_TRACE("seed " + std::to_string(kSeed));
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> noise = image;
    // Damage a few bytes of a valid image, or replace all of it.
    if (round % 3 == 0) {
      for (uint8_t& b : noise) b = uint8_t(random());
    } else {
      for (int i = 0; i < 4; ++i) noise[random() % noise.size()] = uint8_t(random());
    }
    OpenInMemory(noise);
    testing::internal::CaptureStdout();
    for (const ZipMember& m : members) {
      uint8_t* data = nullptr;
      int32_t size = 0;
      RefPackage.ReadMember(0, m.name.c_str(), &data, &size);
      std::free(data);
    }
    RefPackage.ListMembers("*", nullptr);
    testing::internal::GetCapturedStdout();
  }
}

// Packages written by other ZIP tools, with data descriptors, cut at every length:
// a member reads in full or not at all, and a cut never ends the run.
TEST_F(RefPackageTest, EveryCutOfPackagesFromOtherWriters) {
  const std::string fixtures = VORTANEX_SOURCE_DIR "/tests/refpkg/fixtures/";
  const char* const kMembers[] = {"ACTION.REQ", "310/MOTION.ODA"};
  std::vector<std::string> originals;
  for (const char* member : kMembers) originals.push_back(testing_support::ReadHostFile(fixtures + "originals/" + member));
  for (const char* package : {"pyzipfile_stream.zip", "infozip_stream.zip"}) {
    const std::vector<uint8_t> full = Bytes(testing_support::ReadHostFile(fixtures + package));
    ASSERT_GT(full.size(), 1000u) << package;
    for (size_t length = 0; length < full.size(); ++length) {
      SCOPED_TRACE(std::string(package) + " cut to " + std::to_string(length));
      OpenInMemory(testing_support::TruncateTo(full, length));
      std::string printed;
      ASSERT_FALSE(testing_support::EndsFatally(
          [&] {
            for (size_t m = 0; m < originals.size(); ++m) {
              uint8_t* data = nullptr;
              int32_t size = -1;
              if (RefPackage.ReadMember(0, kMembers[m], &data, &size) >= 0) {
                EXPECT_EQ(originals[m], std::string(reinterpret_cast<char*>(data), size_t(size)));
              }
              std::free(data);
            }
          },
          &printed))
          << printed;
    }
  }
}

TEST_F(RefPackageTest, FolderPackage) {
  testing_support::MakeHostDir(dir_.File("KORBAS/210/SUB"));
  WriteHostFile(dir_.File("KORBAS/210/Walk.uac"), kWalk);
  WriteHostFile(dir_.File("KORBAS/210/SIT.UAC"), "sit");
  WriteHostFile(dir_.File("KORBAS/210/.HIDDEN.UAC"), "");
  ASSERT_EQ(1, RefPackage.OpenDirectory((dir_.Backslashed() + "\\KORBAS").c_str()));
  EXPECT_TRUE(RefPackage.isDirectory);
  EXPECT_EQ(dir_.Backslashed() + "\\KORBAS\\", RefPackage.path);

  std::string content;
  EXPECT_EQ(int32_t(kWalk.size()), Read("210\\WALK.UAC", &content));
  EXPECT_EQ(kWalk, content);
  EXPECT_EQ(-2, Read("210\\NONE.UAC", &content));

  std::vector<std::string> names;
  EXPECT_EQ(2, RefPackage.ListMembers("210\\*.UAC", &names));
  EXPECT_EQ((std::vector<std::string>{"210\\SIT.UAC", "210\\Walk.uac"}), names);
  EXPECT_EQ(0, RefPackage.ListMembers("310\\*.UAC", &names));
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(-1, RefPackage.OpenDirectory((dir_.Backslashed() + "\\KORBAS\\210\\SIT.UAC").c_str()));
}

TEST_F(RefPackageTest, ZipListingIsCaseSensitive) {
  OpenImage(BuildZip({{"210/WALK.UAC", Bytes(kWalk)},
                      {"210/sit.uac", Bytes("sit")},
                      {"220/WALK.UAC", Bytes(kWalk)},
                      {"ACTION.REQ", Bytes("")}}));
  std::vector<std::string> names;
  EXPECT_EQ(1, RefPackage.ListMembers("210\\*.UAC", &names));
  EXPECT_EQ((std::vector<std::string>{"210/WALK.UAC"}), names);
  EXPECT_EQ(2, RefPackage.ListMembers("2?0/WALK.UAC", nullptr));
  EXPECT_EQ(4, RefPackage.ListMembers("*", nullptr));
  char name[kTextBufferSize];
  EXPECT_EQ(12, RefPackage.MemberName(RefPackage.memberTable[0], name));
  EXPECT_STREQ("210/WALK.UAC", name);
}

// Runs LocateRefPackage in a current folder of its own.
class LocateTest : public RefPackageTest {
 protected:
  void SetUp() override {
    RefPackageTest::SetUp();
    saved_ = std::filesystem::current_path();
    UseFolders("base");
  }
  void TearDown() override {
    std::filesystem::current_path(saved_);
    ProgramDirectory.clear();
    RefPackageTest::TearDown();
  }
  // Makes "<name>/cwd" the current folder and "<name>/program" the program's.
  void UseFolders(const std::string& name) {
    base_ = dir_.File(name);
    for (const char* sub : {"cwd", "given", "program"})
      testing_support::MakeHostDir(base_ + "/" + sub);
    std::filesystem::current_path(base_ + "/cwd");
    ProgramDirectory = base_ + "/program/";
    ToBackslashes(ProgramDirectory);
  }
  std::string Locate() {
    testing::internal::CaptureStdout();
    LocateRefPackage();
    return testing::internal::GetCapturedStdout();
  }
  std::filesystem::path saved_;
  std::string base_;
};

const std::vector<uint8_t> kZip = BuildZip({{"ACTION.REQ", Bytes("req")}});

TEST_F(LocateTest, SearchOrder) {
  const std::string kWarning = "WARNING! KORBAS not found in specified directory.\n";
  const struct {
    const char* files;        // space-separated; a trailing "/" makes a folder
    bool refDir;              // -REFDIR names the folder "given"
    const char* found;        // the package path relative to the temp folder
    const char* warningTail;  // null: no warning
  } kCases[] = {
      {"given/KORBAS/ cwd/KORBAS.ZIP", true, "given/KORBAS/", nullptr},
      {"given/KORBAS.ZIP cwd/KORBAS/", true, "given/KORBAS.ZIP", nullptr},
      {"cwd/KORBAS.ZIP", true, "KORBAS.ZIP", "  Using KORBAS from current directory instead.\n\n"},
      {"program/KORBAS", true, "program/KORBAS",
       "  Using KORBAS from program directory instead.\n\n"},
      {"cwd/KORBAS/ cwd/KORBAS.ZIP", false, "KORBAS/", nullptr},
      {"cwd/KORBAS cwd/KORBAS.ZIP", false, "KORBAS", nullptr},
      {"cwd/korbas.zip program/KORBAS/", false, "KORBAS.ZIP", nullptr},
      {"program/KORBAS.ZIP", false, "program/KORBAS.ZIP", nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.files);
    UseFolders(std::to_string(&c - kCases));
    std::string files = c.files;
    for (size_t at = 0; at < files.size();) {
      size_t end = files.find(' ', at);
      if (end == std::string::npos) end = files.size();
      std::string file = files.substr(at, end - at);
      if (file.back() == '/') {
        testing_support::MakeHostDir(base_ + "/" + file);
      } else {
        WriteHostFile(base_ + "/" + file, kZip);
      }
      at = end + 1;
    }
    ResetBuildOptions();
    if (c.refDir) {
      BuildOptions.refDir = base_ + "/given/";
      ToBackslashes(BuildOptions.refDir);
    }
    RefPackage.Reset();
    std::string printed = Locate();
    EXPECT_EQ(c.warningTail ? kWarning + c.warningTail : "", printed);
    std::string expected = c.found;
    bool folder = expected.back() == '/';
    EXPECT_EQ(folder, RefPackage.isDirectory);
    if (expected.rfind("given/", 0) == 0 || expected.rfind("program/", 0) == 0)
      expected = base_ + "/" + expected;
    for (char& ch : expected) {
      if (ch == '/') ch = '\\';
    }
    EXPECT_TRUE(SamePath(expected.c_str(), RefPackage.path.c_str()))
        << expected << " / " << RefPackage.path;
    if (!folder) {
      EXPECT_EQ(kZip, RefPackage.archiveBytes);
    }
  }
}

TEST_F(LocateTest, NothingFound) {
  EXPECT_TRUE(testing_support::EndsFatallyWith(
      [&] {
        LocateRefPackage();
      },
      "^ERROR!  Could not find KORBAS.  Halted.\n\n$"));
  BuildOptions.refDir = base_ + "/given/";
  EXPECT_TRUE(testing_support::EndsFatallyWith(
      [&] {
        LocateRefPackage();
      },
      "^ERROR!  KORBAS not found in specified directory.  Halted.\n\n$"));
}

// One damaged member hides no other: the intact ones are listed and read, only
// the damaged one (listed when its name is whole) fails with its message, and a
// missing name is reported as missing.
TEST_F(RefPackageTest, DamagedMemberHidesNoOther) {
  std::vector<ZipMember> members = {{"210/A.UAC", Bytes("first")},
                                    {"210/ERS-210.MWC", Bytes("index"), 8},
                                    {"210/C.UAC", Bytes("third")}};
  size_t second = 30 + 9 + 5;  // local header of the index
  std::vector<uint8_t> sizesPastEnd = BuildZip(members);
  SetU32LE(sizesPastEnd, second + 18, 100000);  // compressed size
  std::vector<uint8_t> cutShort = BuildZip(members, false);
  cutShort.resize(second + 30 + 15 + 2);  // inside the index's data
  const struct {
    const char* what;
    std::vector<uint8_t> image;
    std::vector<std::string> listed;
    const char* third;  // content of the third member, null when it is gone
  } kCases[] = {
      {"sizes past the end", sizesPastEnd, {"210/A.UAC", "210/ERS-210.MWC", "210/C.UAC"}, "third"},
      {"cut short", cutShort, {"210/A.UAC", "210/ERS-210.MWC"}, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    OpenImage(c.image);
    std::string damaged =
        "ERROR!  File '210/ERS-210.MWC' in '" + zipPath_ + "' runs past the end of the archive.\n";
    std::vector<std::string> names;
    testing::internal::CaptureStdout();
    int32_t listed = RefPackage.ListMembers("*", &names);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    EXPECT_EQ(int32_t(c.listed.size()), listed);
    EXPECT_EQ(c.listed, names);
    EXPECT_EQ(1, RefPackage.ListMembers("210\\ERS-210.MWC", nullptr));
    std::string content;
    std::string message;
    EXPECT_GT(Read("210\\a.uac", &content, &message), 0);
    EXPECT_EQ("first", content);
    EXPECT_EQ(-1, Read("210\\ERS-210.MWC", &content, &message));
    EXPECT_EQ(damaged, message);
    if (c.third != nullptr) {
      EXPECT_GT(Read("210\\C.UAC", &content, &message), 0);
      EXPECT_EQ(c.third, content);
    } else {
      EXPECT_EQ(-1, Read("210\\C.UAC", &content, &message));
      EXPECT_EQ("ERROR!  File '210\\C.UAC' not found in '" + zipPath_ + "'.\n", message);
    }
    EXPECT_EQ(-1, Read("NONE", &content, &message));
    EXPECT_EQ("ERROR!  File 'NONE' not found in '" + zipPath_ + "'.\n", message);
  }
}

// The data-descriptor flag set by a writer that put the sizes in both headers and
// no descriptor behind the data: the next header follows the data directly.
TEST_F(RefPackageTest, DescriptorFlagWithoutADescriptor) {
  std::vector<ZipMember> members = {{"A", Bytes("first"), 8}, {"B", Bytes("second")}, {"C", Bytes("third"), 8}};
  for (bool central : {true, false}) {
    SCOPED_TRACE(central ? "with central directory" : "without central directory");
    std::vector<uint8_t> image = BuildZip(members, central);
    // Set the flag on A and B in the local headers and in the central directory.
    for (size_t pos = 0; pos + 4 <= image.size(); ++pos) {
      uint32_t signature = GetU32LE(image.data() + pos);
      if (signature != 0x04034B50 && signature != 0x02014B50) continue;
      size_t flags = pos + (signature == 0x04034B50 ? 6 : 8);
      size_t nameAt = pos + (signature == 0x04034B50 ? 30 : 46);
      if (image[nameAt] == 'C') continue;
      image[flags] |= 0x08;
    }
    OpenImage(image);
    EXPECT_EQ(3, RefPackage.CountMembers());
    std::vector<std::string> names;
    EXPECT_EQ(3, RefPackage.ListMembers("*", &names));
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), names);
    for (const ZipMember& m : members) {
      SCOPED_TRACE(m.name);
      std::string content;
      EXPECT_GT(Read(m.name.c_str(), &content), 0);
      EXPECT_EQ(std::string(m.content.begin(), m.content.end()), content);
    }
  }
}

// A deflate stream that ends properly without a byte in it is an empty member (the
// way Python's zipfile stores one: 03 00); damaged streams still fail.
TEST_F(RefPackageTest, EmptyDeflatedMember) {
  auto deflated = [](const char* name, std::vector<uint8_t> raw, int64_t declared) {
    ZipMember member{name, {}, 8};
    member.rawData = std::move(raw);
    member.declaredSize = declared;
    return member;
  };
  std::vector<ZipMember> members = {
      deflated("FIXED", {0x03, 0x00}, 0),                         // empty final fixed block
      deflated("STORED", {0x01, 0x00, 0x00, 0xFF, 0xFF}, 0),      // empty final stored block
      deflated("UNENDED", {0x00, 0x00, 0x00, 0xFF, 0xFF}, 0),     // no final block
      deflated("BADLENGTH", {0x01, 0x00, 0x00, 0x00, 0x00}, 0),   // stored length check fails
      deflated("NOTEMPTY", RawDeflate(Bytes("abc")), 0),          // more than it declares
      deflated("DECLARED", {0x03, 0x00}, 5),                      // declares bytes it lacks
  };
  OpenImage(BuildZip(members));
  std::string failed = "ERROR!  Decompression of file '" + zipPath_ + "' failed.\n";
  const struct {
    const char* name;
    bool empty;  // false: refused with the decompression message
  } kCases[] = {{"FIXED", true},     {"STORED", true},    {"UNENDED", false},
                {"BADLENGTH", false}, {"NOTEMPTY", false}, {"DECLARED", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string content = "unchanged";
    std::string message;
    int32_t result = Read(c.name, &content, &message);
    if (c.empty) {
      EXPECT_GT(result, 0);
      EXPECT_EQ("", content);
      EXPECT_EQ("", message);
    } else {
      EXPECT_EQ(-1, result);
      EXPECT_EQ(failed, message);
    }
  }
}

}  // namespace
