// The operating-system layer on real temporary folders: case-insensitive names,
// wildcard listings with attributes, and the rule that only it calls the OS.
#include "support/platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/support/test_helpers.h"

using testing_support::MakeHostDir;
using testing_support::TempDir;
using testing_support::WriteHostFile;

TEST(Platform, NamesResolveIgnoringCase) {
  TempDir dir;
  MakeHostDir(dir.File("korbas/210"));
  WriteHostFile(dir.File("korbas/210/Action.ext"), "x");
  const std::string base = dir.Backslashed();
  EXPECT_EQ(dir.File("korbas/210/Action.ext"), platform::HostPath(base + "\\KORBAS\\210\\ACTION.EXT"));
  EXPECT_TRUE(platform::FileExists(base + "\\KORBAS\\210\\ACTION.EXT"));
  EXPECT_FALSE(platform::FileExists(base + "\\KORBAS\\220\\ACTION.EXT"));
  // An exact name wins over a case-insensitive one.
  WriteHostFile(dir.File("korbas/210/ACTION.EXT"), "y");
  EXPECT_EQ(dir.File("korbas/210/ACTION.EXT"), platform::HostPath(base + "\\korbas\\210\\ACTION.EXT"));
  // Without an exact name, the first of the names in sorted order is taken.
  WriteHostFile(dir.File("korbas/210/action.EXT"), "z");
  EXPECT_EQ(dir.File("korbas/210/ACTION.EXT"), platform::HostPath(base + "\\KORBAS\\210\\Action.EXT"));
  MakeHostDir(dir.File("Sub"));
  MakeHostDir(dir.File("sUB"));
  WriteHostFile(dir.File("sUB/x"), "");
  // Each folder is matched on its own, even where only a later candidate holds the rest.
  EXPECT_EQ(dir.File("Sub/x"), platform::HostPath(base + "\\sub\\x"));
  // A missing leaf keeps its spelling behind the resolved folders.
  EXPECT_EQ(dir.File("korbas/210/NEW.CFG"), platform::HostPath(base + "\\Korbas\\210\\NEW.CFG"));
  EXPECT_EQ("/x/y", platform::HostPath("C:\\x\\y"));
}

TEST(Platform, FilesReadWriteRenameDelete) {
  TempDir dir;
  const std::string path = dir.Backslashed() + "\\data.bin";
  auto out = platform::File::OpenWrite(path);
  ASSERT_TRUE(out);
  EXPECT_TRUE(out->Write("abc", 3));
  EXPECT_TRUE(out->Close());

  auto in = platform::File::OpenRead(dir.Backslashed() + "\\DATA.BIN");
  ASSERT_TRUE(in);
  EXPECT_EQ(3, in->Length());
  EXPECT_TRUE(in->Rewind());
  char buffer[4] = {};
  EXPECT_EQ(3u, in->Read(buffer, 3));
  EXPECT_STREQ("abc", buffer);

  EXPECT_TRUE(platform::RenameFile(path, path + ".bak"));
  EXPECT_FALSE(platform::FileExists(path));
  EXPECT_TRUE(platform::DeleteFile(path + ".bak"));
  EXPECT_FALSE(platform::FileExists(path + ".bak"));
  // A folder is not a file to read.
  EXPECT_FALSE(platform::File::OpenRead(dir.Backslashed()));
}

// The input fault switch fails exactly the numbered open or read, of the named
// file only when a name is given, and counts nothing else.
TEST(Platform, FoldersAndNewFiles) {
  TempDir dir;
  const std::string base = dir.Backslashed();
  EXPECT_TRUE(platform::MakeDirectory(base + "\\new"));
  EXPECT_FALSE(platform::MakeDirectory(base + "\\new"));
  EXPECT_FALSE(platform::MakeDirectory(base + "\\none\\deeper"));
  // A new file takes its name exactly, beside one that differs only in case.
  WriteHostFile(dir.File("new/Walk.mtn"), "x");
  const std::string walk = "walk.mtn", empty = "empty.led", taken = "Walk.mtn", outside = "../x";
  size_t created = 0;
  EXPECT_EQ(2u, platform::WriteNewFiles(base + "\\NEW", {{&walk, "ab", 2}, {&empty, "", 0}}, created));
  EXPECT_EQ(2u, created);
  EXPECT_EQ("ab", testing_support::ReadHostFile(dir.File("new/walk.mtn")));
  EXPECT_EQ("", testing_support::ReadHostFile(dir.File("new/empty.led")));
  // Never over a file that is there, nor into another folder; the rest is not tried.
  EXPECT_EQ(0u, platform::WriteNewFiles(base + "\\new", {{&taken, "y", 1}, {&outside, "y", 1}}, created));
  EXPECT_EQ(0u, created);
  EXPECT_EQ(0u, platform::WriteNewFiles(base + "\\new", {{&outside, "y", 1}}, created));
  EXPECT_FALSE(std::filesystem::exists(dir.File("x")));
  std::filesystem::remove(dir.File("new/empty.led"));
  EXPECT_EQ("x", testing_support::ReadHostFile(dir.File("new/Walk.mtn")));
  EXPECT_FALSE(platform::RemoveDirectory(base + "\\new"));
  std::filesystem::remove(dir.File("new/Walk.mtn"));
  std::filesystem::remove(dir.File("new/walk.mtn"));
  EXPECT_TRUE(platform::RemoveDirectory(base + "\\new"));
  EXPECT_FALSE(std::filesystem::exists(dir.File("new")));
}

TEST(Platform, InputFaultFailsOneOpenOrRead) {
  TempDir dir;
  WriteHostFile(dir.File("a.act"), "abc");
  WriteHostFile(dir.File("b.alb"), "xyz");
  const std::string a = dir.Backslashed() + "\\a.act";
  const std::string b = dir.Backslashed() + "\\B.ALB";
  // Opens and reads of a.act, then of b.alb; the call failed and what each call got.
  const struct {
    int64_t call;
    const char* name;
    const char* expected;  // per call: o opened, - not opened, r read, 0 nothing read
    int64_t counted;
  } kCases[] = {{0, "", "orro", 4},      {1, "", "-o", 2},        {2, "", "o0ro", 4},
                {4, "", "orr-", 4},      {1, "b.alb", "orr-", 1}, {1, "A.ACT", "-o", 1},
                {3, "a.act", "or0o", 3}, {9, "a.act", "orro", 3}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.call) + " " + c.name);
    platform::FailInputCallAt(c.call, c.name);
    std::string got;
    char buffer[4] = {};
    auto first = platform::File::OpenRead(a);
    got += first ? "o" : "-";
    if (first) {
      got += first->Read(buffer, 1) == 1 ? "r" : "0";
      got += first->ReadLine(buffer, sizeof buffer) ? "r" : "0";
    }
    got += platform::File::OpenRead(b) ? "o" : "-";
    const int64_t counted = platform::InputCallCount();
    platform::FailInputCallAt(0);
    EXPECT_EQ(c.expected, got);
    EXPECT_EQ(c.counted, counted) << got;
  }
  // Written files and directory listings are no input calls.
  platform::FailInputCallAt(1);
  auto out = platform::File::OpenWrite(dir.Backslashed() + "\\c.bin");
  ASSERT_TRUE(out);
  EXPECT_TRUE(out->Write("abc", 3));
  EXPECT_TRUE(out->Close());
  std::vector<platform::DirEntry> entries;
  EXPECT_TRUE(platform::ListDirectory(dir.Backslashed() + "\\*.*", entries));
  EXPECT_EQ(0, platform::InputCallCount());
  platform::FailInputCallAt(0);
}

TEST(Platform, WildcardListingIgnoresCaseAndMarksAttributes) {
  TempDir dir;
  WriteHostFile(dir.File("b.act"), "1");
  WriteHostFile(dir.File("A.ACT"), "22");
  WriteHostFile(dir.File(".hidden.act"), "3");
  WriteHostFile(dir.File("c.uac"), "4");
  MakeHostDir(dir.File("d.act"));
  std::filesystem::create_symlink(dir.File("nowhere"), dir.File("e.act"));

  std::vector<platform::DirEntry> entries;
  ASSERT_TRUE(platform::ListDirectory(dir.Backslashed() + "\\*.ACT", entries));
  std::string seen;
  for (const auto& e : entries) {
    seen += e.name + (e.hidden ? ":h" : "") + (e.directory ? ":d" : "") + (e.system ? ":s" : "") + " ";
  }
  EXPECT_EQ(".hidden.act:h A.ACT b.act d.act:d e.act:s ", seen);
  EXPECT_EQ(2u, entries[1].size);
  EXPECT_FALSE(platform::ListDirectory(dir.Backslashed() + "\\missing\\*.ACT", entries));
}

TEST(Platform, FileNameMatching) {
  const struct {
    const char* pattern;
    const char* name;
    bool expected;
  } kCases[] = {{"*.ACT", "b.act", true},   {"*.ACT", "a.b.act", true}, {"*.*", "README", true},
                {"?.uac", "AB.UAC", false}, {"*", "x", true},           {"a*c", "ABXC", true},
                {"a*c", "abcd", false},     {"#default", "#DEFAULT", true},
                {"*a*b", "aXbYb", true},    {"a*b*c", "abcabd", false}, {"**", "", true},
                {"?", "", false},           {"*x*", "abXcd", true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
    EXPECT_EQ(c.expected, platform::MatchFileName(c.pattern, c.name));
  }
}

TEST(Platform, ProgramAndCurrentDirectoryUseBackslashes) {
  std::string program = platform::ProgramPath();
  ASSERT_FALSE(program.empty());
  EXPECT_EQ('\\', program[0]);
  EXPECT_EQ(std::string::npos, program.find('/'));
  std::string current = platform::CurrentDirectory();
  ASSERT_FALSE(current.empty());
  EXPECT_EQ(std::string::npos, current.find('/'));
}

// Only the platform layer may include the OS headers or call the C file functions.
TEST(Platform, NoOtherSourceCallsTheOperatingSystem) {
  const std::regex forbidden(
      R"(#include\s*<(dirent\.h|sys/stat\.h|unistd\.h|filesystem|fstream)>|)"
      R"(\b(fopen|freopen|popen|opendir|rename|remove)\s*\()");
  const char* kFolders[] = {"driver", "support", "element", "catalogue", "action", "sound",
                            "index",  "motion",  "led",       "archive", "refpkg"};
  for (const char* folder : kFolders) {
    std::filesystem::path root = std::filesystem::path(VORTANEX_SOURCE_DIR) / folder;
    if (!std::filesystem::exists(root)) continue;
    for (const auto& file : std::filesystem::recursive_directory_iterator(root)) {
      if (file.path().filename() == "platform.cpp") continue;
      std::ifstream in(file.path());
      std::stringstream text;
      text << in.rdbuf();
      EXPECT_FALSE(std::regex_search(text.str(), forbidden)) << file.path();
    }
  }
}
