// The operating-system layer on real temporary folders: case-insensitive names,
// wildcard listings with attributes, and the rule that only it calls the OS.
#include "support/platform.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "tests/support/test_helpers.h"

#ifdef _WIN32
#include <windows.h>
#undef DeleteFile
#undef RemoveDirectory
#endif

using testing_support::MakeHostDir;
using testing_support::TempDir;
using testing_support::WriteHostFile;

#ifdef _WIN32
// Windows matches names itself: paths go to it as they are, drive letter and all.
TEST(Platform, NamesResolveIgnoringCase) {
  TempDir dir;
  MakeHostDir(dir.File("korbas/210"));
  WriteHostFile(dir.File("korbas/210/Action.ext"), "x");
  const std::string base = dir.Backslashed();
  ASSERT_EQ(':', base[1]);
  EXPECT_EQ(base + "\\KORBAS\\210\\ACTION.EXT", platform::HostPath(base + "/KORBAS/210\\ACTION.EXT"));
  EXPECT_TRUE(platform::FileExists(base + "\\KORBAS\\210\\ACTION.EXT"));
  EXPECT_FALSE(platform::FileExists(base + "\\KORBAS\\220\\ACTION.EXT"));
  auto in = platform::File::OpenRead(base + "\\korbas\\210\\ACTION.EXT");
  ASSERT_TRUE(in);
  EXPECT_EQ(1, in->Length());
}

// "\x" is absolute on the current drive, "C:\x" on its own drive.
TEST(Platform, RootedPathsAndDriveLetters) {
  TempDir dir;
  WriteHostFile(dir.File("a.bin"), "x");
  const std::string full = dir.Backslashed() + "\\A.BIN";
  const std::string rooted = full.substr(2);
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  const bool rootedExists = platform::FileExists(rooted);
  const bool rootedOpens = platform::File::OpenRead(rooted) != nullptr;
  std::filesystem::current_path(previous);
  EXPECT_TRUE(rootedExists);
  EXPECT_TRUE(rootedOpens);
  EXPECT_TRUE(platform::FileExists(full));
  std::vector<platform::DirEntry> entries;
  ASSERT_TRUE(platform::ListDirectory(dir.Backslashed() + "\\*.BIN", entries));
  ASSERT_EQ(1u, entries.size());
  EXPECT_EQ("a.bin", entries[0].name);
}
#else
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
#endif

// Reading opens the exact name first and matches ignoring case only without it, so
// the file read must always be the one HostPath names, and its bytes whole however
// the reads and rewinds are mixed.
TEST(Platform, OpenedFileIsTheOneHostPathNames) {
  TempDir dir;
  MakeHostDir(dir.File("Folder"));
  for (const char* name : {"Folder/b.txt", "Folder/B.TXT", "Folder/c.TXT", "Folder/C.txt", "Folder/d.txt"})
    WriteHostFile(dir.File(name), std::string(name) + "\nsecond line\n");
  const std::string base = dir.Backslashed();
  for (const char* asked : {"\\Folder\\b.txt", "\\FOLDER\\B.TXT", "\\folder\\b.Txt", "\\Folder\\c.txt",
                            "\\Folder\\D.TXT", "\\folder\\e.txt", "\\Folder"}) {
    SCOPED_TRACE(asked);
    const std::string host = platform::HostPath(base + asked);
    auto in = platform::File::OpenRead(base + asked);
    if (!testing_support::HostFileExists(host) || platform::IsDirectory(base + asked)) {
      EXPECT_FALSE(in);
      continue;
    }
    ASSERT_TRUE(in);
    const std::string expected = testing_support::ReadHostFile(host);
    EXPECT_EQ(int64_t(expected.size()), in->Length());
    char buffer[64] = {};
    EXPECT_EQ(4u, in->Read(buffer, 4));
    EXPECT_TRUE(in->Rewind());
    EXPECT_EQ(expected.size(), in->Read(buffer, sizeof buffer));
    EXPECT_EQ(expected, std::string(buffer, expected.size()));
    EXPECT_TRUE(in->Rewind());
    ASSERT_TRUE(in->ReadLine(buffer, sizeof buffer));
    EXPECT_EQ(expected.substr(0, expected.find('\n') + 1), buffer);
    EXPECT_TRUE(in->ReadLine(buffer, sizeof buffer));
    EXPECT_EQ("second line\n", std::string(buffer));
    EXPECT_FALSE(in->ReadLine(buffer, sizeof buffer));
    EXPECT_FALSE(in->ReadFailed());
    EXPECT_TRUE(in->Close());
  }
}

TEST(Platform, FilesReadWriteRenameDelete) {
  TempDir dir;
  const std::string path = dir.Backslashed() + "\\data.bin";
  auto out = platform::File::OpenWrite(path);
  ASSERT_TRUE(out);
  // Files are binary: line ends and an end-of-file byte pass unchanged.
  const std::string bytes("a\nb\r\n\x1a" "c", 6);
  EXPECT_TRUE(out->Write(bytes.data(), bytes.size()));
  EXPECT_TRUE(out->Close());
  EXPECT_EQ(bytes, testing_support::ReadHostFile(dir.File("data.bin")));

  auto in = platform::File::OpenRead(dir.Backslashed() + "\\DATA.BIN");
  ASSERT_TRUE(in);
  EXPECT_EQ(6, in->Length());
  EXPECT_TRUE(in->Rewind());
  char buffer[8] = {};
  EXPECT_EQ(6u, in->Read(buffer, 6));
  EXPECT_EQ(bytes, std::string(buffer, 6));
  // A record read from the middle, then one before it.
  EXPECT_TRUE(in->Seek(3));
  EXPECT_EQ(2u, in->Read(buffer, 2));
  EXPECT_EQ(bytes.substr(3, 2), std::string(buffer, 2));
  EXPECT_TRUE(in->Seek(1));
  EXPECT_EQ(5u, in->Read(buffer, 8));
  EXPECT_EQ(bytes.substr(1), std::string(buffer, 5));
  // Windows renames and deletes no file that is open.
  in.reset();

  EXPECT_TRUE(platform::RenameFile(path, path + ".bak"));
  EXPECT_FALSE(platform::FileExists(path));
  EXPECT_TRUE(platform::DeleteFile(path + ".bak"));
  EXPECT_FALSE(platform::FileExists(path + ".bak"));
  // A folder is not a file to read.
  EXPECT_FALSE(platform::File::OpenRead(dir.Backslashed()));
}

// Names that must be new: an existing file or folder of the name, in any case,
// is never opened, replaced or moved, and the name stays free of the attempt.
TEST(Platform, NewNamesNeverReplaceAnything) {
  TempDir dir;
  const std::string base = dir.Backslashed();
  WriteHostFile(dir.File("taken"), "user");
  WriteHostFile(dir.File("Mixed"), "user");
  MakeHostDir(dir.File("folder"));
  WriteHostFile(dir.File("from"), "ours");
  for (const char* name : {"taken", "MIXED", "folder"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(platform::File::CreateNew(base + "\\" + name));
    EXPECT_FALSE(platform::RenameToNewName(base + "\\from", base + "\\" + name));
  }
  EXPECT_EQ("user", testing_support::ReadHostFile(dir.File("taken")));
  EXPECT_EQ("user", testing_support::ReadHostFile(dir.File("Mixed")));
  EXPECT_EQ("ours", testing_support::ReadHostFile(dir.File("from")));
  EXPECT_TRUE(platform::IsDirectory(base + "\\FOLDER"));
  EXPECT_FALSE(platform::IsDirectory(base + "\\taken"));

  auto made = platform::File::CreateNew(base + "\\new");
  ASSERT_TRUE(made);
  EXPECT_TRUE(made->Write("abc", 3));
  EXPECT_TRUE(made->Close());
  EXPECT_EQ("abc", testing_support::ReadHostFile(dir.File("new")));
  EXPECT_TRUE(platform::RenameToNewName(base + "\\from", base + "\\moved"));
  EXPECT_EQ("ours", testing_support::ReadHostFile(dir.File("moved")));
  EXPECT_FALSE(platform::FileExists(base + "\\from"));
}

// The input fault switch fails exactly the numbered open or read, of the named
// file only when a name is given, and counts nothing else.
TEST(Platform, FoldersAndNewFiles) {
  TempDir dir;
  const std::string base = dir.Backslashed();
  EXPECT_TRUE(platform::MakeDirectory(base + "\\new"));
  EXPECT_FALSE(platform::MakeDirectory(base + "\\new"));
  EXPECT_FALSE(platform::MakeDirectory(base + "\\none\\deeper"));
  // A new file takes its name exactly, beside one that differs only in case where
  // the file system tells them apart; where it does not, that name counts as taken.
  WriteHostFile(dir.File("new/Walk.mtn"), "x");
  const std::string walk = "walk.mtn", empty = "empty.led", taken = "Walk.mtn", outside = "../x";
  size_t created = 0;
#ifdef _WIN32
  // This file system ignores case: a name that differs only in case is taken.
  EXPECT_EQ(0u, platform::WriteNewFiles(base + "\\NEW", {{&walk, "ab", 2}}, created));
  EXPECT_EQ(0u, created);
  const std::string fresh = "run.mtn";
#else
  const std::string& fresh = walk;
#endif
  EXPECT_EQ(2u, platform::WriteNewFiles(base + "\\NEW", {{&fresh, "ab", 2}, {&empty, "", 0}}, created));
  EXPECT_EQ(2u, created);
  EXPECT_EQ("ab", testing_support::ReadHostFile(dir.File("new/" + fresh)));
  EXPECT_EQ("", testing_support::ReadHostFile(dir.File("new/empty.led")));
  // Never over a file that is there, nor into another folder; the rest is not tried.
  EXPECT_EQ(0u, platform::WriteNewFiles(base + "\\new", {{&taken, "y", 1}, {&outside, "y", 1}}, created));
  EXPECT_EQ(0u, created);
  EXPECT_EQ(0u, platform::WriteNewFiles(base + "\\new", {{&outside, "y", 1}}, created));
  EXPECT_FALSE(std::filesystem::exists(dir.File("x")));
  std::filesystem::remove(dir.File("new/empty.led"));
  std::filesystem::remove(dir.File("new/" + fresh));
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
  WriteHostFile(dir.File("c.uac"), "4");
  MakeHostDir(dir.File("d.act"));
#ifdef _WIN32
  // Windows keeps hidden and system as attributes of the entry.
  WriteHostFile(dir.File(".hidden.act"), "3");
  SetFileAttributesA(dir.File(".hidden.act").c_str(), FILE_ATTRIBUTE_HIDDEN);
  WriteHostFile(dir.File("e.act"), "5");
  SetFileAttributesA(dir.File("e.act").c_str(), FILE_ATTRIBUTE_SYSTEM);
#else
  WriteHostFile(dir.File(".hidden.act"), "3");
  std::filesystem::create_symlink(dir.File("nowhere"), dir.File("e.act"));
#endif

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
#ifdef _WIN32
  EXPECT_EQ(":\\", program.substr(1, 2));
#else
  EXPECT_EQ('\\', program[0]);
#endif
  EXPECT_EQ(std::string::npos, program.find('/'));
  EXPECT_NE(std::string::npos, program.find("\\vortanex_tests")) << program;
  std::string current = platform::CurrentDirectory();
  ASSERT_FALSE(current.empty());
  EXPECT_EQ(std::string::npos, current.find('/'));
}

// Only the platform layer may include the OS headers, call the C file functions or
// the Windows API, or build differently on Windows.
namespace {
bool CallsTheOperatingSystem(const std::string& text) {
  static const std::regex forbidden(
      R"(#include\s*<(dirent\.h|sys/stat\.h|unistd\.h|filesystem|fstream|windows\.h|io\.h|)"
      R"(direct\.h|fcntl\.h)>|)"
      R"(\b(fopen|freopen|popen|opendir|rename|remove|_wfopen|_setmode|_?dup2|CreateFile[AW]?|)"
      R"(FindFirstFile\w*|MoveFile\w*|DeleteFile[AW]|GetFileAttributes\w*|GetModuleFileName[AW]?|)"
      R"(GetCurrentDirectory[AW]?)\s*\(|\b_WIN32\b)");
  return std::regex_search(text, forbidden);
}
}  // namespace

TEST(Platform, OperatingSystemCallsAreRecognised) {
  const struct {
    const char* text;
    bool expected;
  } kCases[] = {{"#include <unistd.h>", true},
                {"#include <windows.h>", true},
                {"#include <io.h>", true},
                {"FILE* f = fopen(name, \"rb\");", true},
                {"MoveFileExA(from, to, 1);", true},
                {"h = FindFirstFileExA(p, 0, &d, 0, nullptr, 0);", true},
                {"GetModuleFileNameA(nullptr, b, n);", true},
                {"::DeleteFileA(p);", true},
                {"_setmode(1, 0x8000);", true},
                {"#ifdef _WIN32", true},
                {"platform::DeleteFile(path);", false},
                {"platform::RenameFile(a, b);", false},
                {"// Windows paths keep their drive letter", false},
                {"std::string CurrentDirectory();", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.expected, CallsTheOperatingSystem(c.text));
  }
}

TEST(Platform, NoOtherSourceCallsTheOperatingSystem) {
  const char* kFolders[] = {"driver", "extract", "reference", "support", "element", "catalogue", "action", "sound",
                            "index",  "motion",  "led",       "archive", "refpkg", "picture"};
  int scanned = 0;
  for (const char* folder : kFolders) {
    std::filesystem::path root = std::filesystem::path(VORTANEX_SOURCE_DIR) / folder;
    if (!std::filesystem::exists(root)) continue;
    for (const auto& file : std::filesystem::recursive_directory_iterator(root)) {
      if (file.path().filename() == "platform.cpp") continue;
      std::ifstream in(file.path());
      std::stringstream text;
      text << in.rdbuf();
      ++scanned;
      EXPECT_FALSE(CallsTheOperatingSystem(text.str())) << file.path();
    }
  }
  EXPECT_GT(scanned, 50);
}

// A file a run holds is not stale to another run; once let go, it is.
TEST(Platform, HeldFilesAreKnownToOtherRuns) {
  testing_support::TempDir dir;
  testing_support::WriteHostFile(dir.File("a~1.tmp"), "x");
  const std::string host = platform::NewHostPath(dir.Backslashed() + "\\a~1.tmp");
  EXPECT_FALSE(platform::IsHeldByARun(host));
  {
    platform::FileHold hold(host);
    EXPECT_TRUE(platform::IsHeldByARun(host));
  }
  EXPECT_FALSE(platform::IsHeldByARun(host));
}
