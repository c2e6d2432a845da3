// Options, `#default` files, the program directory, and the start-up messages.
#include "driver/command_line.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/build_options.h"
#include "support/platform.h"
#include "tests/support/byte_surgery.h"
#include "tests/support/program_runs.h"
#include "tests/support/test_helpers.h"

using testing_support::ReadHostFile;
using testing_support::RunCommand;
using testing_support::TempDir;
using testing_support::WriteHostFile;

namespace {

// Puts a program name in front, as in argv, so the caller lists the arguments alone. The prefix
// starts the error messages and base is the folder that relative directories are joined to; the
// defaults are those of a command line, and a #default file has its own. The results add to the
// global BuildOptions, so a test calls ResetBuildOptions first unless it wants the earlier state.
void Parse(std::vector<const char*> args, const char* prefix = "ERROR", const char* base = ".\\") {
  args.insert(args.begin(), "vortanex");
  ParseOptions(int(args.size()), args.data(), prefix, base);
}

// The part of the usage text that comes before "Usage:", which a failing or warning run prints
// ahead of its message.
std::string Banner() {
  std::string usage = ReadHostFile(std::string(VORTANEX_SOURCE_DIR) + "/tests/driver/fixtures/usage.txt");
  return usage.substr(0, usage.find("Usage:"));
}

// Runs the real program in a fresh folder; returns its exit code.
int RunProgram(const std::string& arguments, std::string& output) {
  // The run starts inside the folder, so a relative VORTANEX_BINARY would be looked up from there.
  // The folder goes when the function returns, and the output has to be captured by then.
  TempDir dir;
  return RunCommand("cd " + dir.Path() + " && " + VORTANEX_BINARY + " " + arguments, output);
}

}  // namespace

// The whole word has to match: "2100" begins with a model name and is still refused.
TEST(CommandLine, IsPlatformName) {
  const struct {
    const char* text;
    bool expected;
  } kCases[] = {{"210", true}, {"220", true}, {"310", true}, {"211", false}, {"", false}, {"2100", false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.expected, IsPlatformName(c.text));
  }
}

TEST(CommandLine, NoArgumentsPrintsBannerAndUsage) {
  std::string output;
  EXPECT_EQ(1, RunProgram("", output));
  EXPECT_EQ(ReadHostFile(std::string(VORTANEX_SOURCE_DIR) + "/tests/driver/fixtures/usage.txt"), output);
}

// A missing model after -CONVERT is reported as the unknown platform "", while a missing folder
// after a good model has a message of its own. The cases also cover short forms, such as -r for
// REFDIR and -CV for CONVERT.
TEST(CommandLine, FailuresPrintTheirMessageAndEndTheRun) {
  const struct {
    const char* arguments;
    const char* message;
  } kCases[] = {
      {"210 -AO -UO", "ERROR: Cannot use both ACTONLY & UACONLY.\n"},
      {"-uaconly 210 -actonly", "ERROR: Cannot use both ACTONLY & UACONLY.\n"},
      {"210 -OUTDIR", "ERROR: Expecting OUTDIR directory parameter.\n"},
      {"210 -r", "ERROR: Expecting REFDIR directory parameter.\n"},
      {"210 -CONVERT 200 dir", "ERROR: Unknown CONVERT platform \"200\".  Expected 210, 220, or 310.\n\n"},
      {"210 -CONVERT", "ERROR: Unknown CONVERT platform \"\".  Expected 210, 220, or 310.\n\n"},
      {"210 -CV 220", "ERROR: Expecting CONVERT directory parameter.\n"},
      {"200 dir", "ERROR: Unknown AIBO platform \"200\".  Expected 210, 220, or 310.\n\n"},
      {"210 dir -NOOP", "ERROR: Unknown option \"-NOOP\".\n\n"},
      {"-V", "ERROR: You must specify an AIBO platform (210, 220, or 310).\n\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.arguments);
    TempDir dir;
    std::string output;
    EXPECT_TRUE(testing_support::RunCompilerInFolder(dir.Path(), c.arguments, &output));
    // The whole output is compared, so a usage text or a second message after the first would fail
    // the case.
    EXPECT_EQ(Banner() + c.message, output);
  }
}

// A missing directory is only a warning. The start of the output is compared, and neither the text
// after it nor the exit code is checked.
TEST(CommandLine, ModelWithoutDirectoriesWarns) {
  std::string output;
  RunProgram("210", output);
  const std::string expected = Banner() + "WARNING! No user action directory specified.\n\n";
  EXPECT_EQ(expected, output.substr(0, expected.size()));
}

TEST(CommandLine, OptionsSetTheirFlags) {
  ResetBuildOptions();
  // An option may start with '-' or '_' and be written in either case. -F is the one that leaves
  // its flag, useBuiltins, false.
  Parse({"-a", "210", "_CSV", "-F", "-T", "-v", "-AO", "-NB", "_NO", "dir"});
  EXPECT_EQ("210", BuildOptions.platformName);
  EXPECT_TRUE(BuildOptions.loadAll);
  EXPECT_TRUE(BuildOptions.writeCsv);
  EXPECT_FALSE(BuildOptions.useBuiltins);
  EXPECT_TRUE(BuildOptions.writeTestCode);
  EXPECT_TRUE(BuildOptions.verbose);
  EXPECT_TRUE(BuildOptions.actOnly);
  EXPECT_FALSE(BuildOptions.uacOnly);
  EXPECT_TRUE(BuildOptions.noBackup);
  EXPECT_TRUE(BuildOptions.noOptimize);
  EXPECT_EQ(std::vector<std::string>{".\\dir"}, BuildOptions.actionDirs);
  ResetBuildOptions();
}

TEST(CommandLine, DirectoriesAreResolved) {
  ResetBuildOptions();
  // The second output folder replaces the first, slashes become backslashes, "ref\\.." folds away,
  // and a rooted path ignores the base. Output, reference and convert folders end in a backslash
  // while action folders do not. -CV takes two words, so "conv" never becomes an action directory.
  Parse({"210", "-OUTDIR", "out", "-REF", "C:\\ref\\..\\kb", "-O", "/tmp/final", "sub/a", "-CV", "220", "conv"});
  EXPECT_EQ("\\tmp\\final\\", BuildOptions.outDir);
  EXPECT_EQ("C:\\kb\\", BuildOptions.refDir);
  EXPECT_EQ(std::vector<std::string>{".\\sub\\a"}, BuildOptions.actionDirs);
  ASSERT_EQ(1u, BuildOptions.convertRequests.size());
  EXPECT_EQ("220", BuildOptions.convertRequests[0].sourcePlatform);
  EXPECT_EQ(".\\conv\\", BuildOptions.convertRequests[0].dir);

  // Above, -O replaced "out" before it could be seen; here the relative output folder is checked
  // by itself.
  ResetBuildOptions();
  Parse({"210", "-OUTDIR", "out"});
  EXPECT_EQ(".\\out\\", BuildOptions.outDir);

  // Only the directories are cleared. The model 210 stays set, so the bare word "sub" is taken as
  // a directory and not as a platform name.
  BuildOptions.actionDirs.clear();
  Parse({"sub"}, "ERROR in #default,1", "C:\\A\\");
  EXPECT_EQ(std::vector<std::string>{"C:\\A\\sub"}, BuildOptions.actionDirs);
  ResetBuildOptions();
}

TEST(CommandLine, ListsStopAt256Entries) {
  ResetBuildOptions();
  // The requests come first: a 257th that left its arguments would add directories.
  std::vector<std::string> words{"210"};
  for (int i = 0; i < 257; ++i) {
    words.push_back("-CONVERT");
    words.push_back("220");
    words.push_back("c" + std::to_string(i));
  }
  for (int i = 0; i < 257; ++i) words.push_back("d" + std::to_string(i));
  words.push_back("-NOOP");  // past 256 directories, not even checked
  // The pointers are taken once words is complete, since a push_back that reallocates would leave
  // earlier ones dangling.
  std::vector<const char*> args;
  for (const std::string& w : words) args.push_back(w.c_str());
  Parse(args);
  EXPECT_EQ(256u, BuildOptions.actionDirs.size());
  // Had the 257th request left its words behind, "220" and "c256" would be the first two
  // directories and d0 the third.
  EXPECT_EQ(".\\d0", BuildOptions.actionDirs.front());
  EXPECT_EQ(".\\d255", BuildOptions.actionDirs.back());
  EXPECT_EQ(256u, BuildOptions.convertRequests.size());
  EXPECT_EQ(".\\c255\\", BuildOptions.convertRequests.back().dir);
  ResetBuildOptions();
}

// Folders that fit are kept whole; longer ones are refused, never cut, since a cut
// folder names another one. The output folder keeps room for the names in it.
TEST(CommandLine, LongArgumentsStayWithinTheirLimits) {
  ResetBuildOptions();
  const std::string longOption = "-" + std::string(299, 'X');
  // The longest names that fit: 2 for ".\\" plus 237 plus the closing backslash is 240 for the
  // output folder, 2 + 251 + 1 is 254 for the convert folder, and 2 + 251 is 253 for the action
  // folder. The temporary strings live until Parse returns.
  Parse({"210", "-OUTDIR", std::string(237, 'o').c_str(), std::string(251, 'a').c_str(), "-CV", "310",
         std::string(251, 'c').c_str()});
  EXPECT_EQ(240u, BuildOptions.outDir.size());
  EXPECT_EQ('\\', BuildOptions.outDir.back());
  ASSERT_EQ(1u, BuildOptions.convertRequests.size());
  EXPECT_EQ(254u, BuildOptions.convertRequests[0].dir.size());
  ASSERT_EQ(1u, BuildOptions.actionDirs.size());
  EXPECT_EQ(253u, BuildOptions.actionDirs[0].size());
  std::string dir = BuildOptions.actionDirs[0];
  // ReadDefaultFile adds the closing backslash to the string it is given, 253 + 1 = 254, so a copy
  // is passed.
  ReadDefaultFile(dir);
  EXPECT_EQ(254u, dir.size());
  // The limits count the resolved folder without its closing backslash: 2 + 238 = 240 is one more
  // than 239, and 2 + 252 = 254 is one more than 253. The pattern "at most 25" is left open at the
  // end and accepts any limit from 250 to 259.
  const struct {
    std::vector<std::string> arguments;
    const char* limit;
  } kRefused[] = {
      {{"-OUTDIR", std::string(238, 'o')}, "at most 239"},
      {{"-REFDIR", std::string(300, 'r')}, "at most 25"},
      {{std::string(252, 'a')}, "at most 253"},
      {{"-CV", "220", std::string(300, 'c')}, "at most 25"},
  };
  for (const auto& c : kRefused) {
    SCOPED_TRACE(c.arguments.back().size());
    ResetBuildOptions();
    std::vector<const char*> words = {"210"};
    for (const std::string& word : c.arguments) words.push_back(word.c_str());
    EXPECT_TRUE(testing_support::EndsFatallyWith([&] { Parse(words); },
                                                 std::string("^ERROR!  Path too long \\([0-9]+ characters, ") + c.limit));
  }
  ResetBuildOptions();
  EXPECT_TRUE(testing_support::EndsFatallyWith(
      [&] {
        // The pattern asks for the first four X only, so it does not settle how much of the
        // 300-character option the message repeats.
        Parse({"210", longOption.c_str()});
      },
      "^ERROR: Unknown option \"-XXXX"));
}

// Spaces separate words and a run of them counts as one, but a tab is an ordinary character.
// Quotes are removed and may open in the middle of a word, so a"b c"d gives the one word "ab cd".
TEST(CommandLine, SplitDefaultLine) {
  const struct {
    const char* line;
    std::vector<std::string> expected;
  } kCases[] = {
      {"  -A   dir  ", {"-A", "dir"}},
      {"\"My Actions\" -V", {"My Actions", "-V"}},
      {"a\"b c\"d e", {"ab cd", "e"}},
      {"tab\tinside", {"tab\tinside"}},
      {"", {}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(c.expected, SplitDefaultLine(c.line));
  }
  std::string many;
  // Of the 300 words the first 255 at most are returned; the rest are dropped without an error.
  for (int i = 0; i < 300; ++i) many += "t ";
  EXPECT_EQ(255u, SplitDefaultLine(many.c_str()).size());
}

TEST(CommandLine, DefaultFileAddsOptionsAndDirectories) {
  TempDir dir;
  // Mixes what a hand-written file may hold: CRLF ends, an empty line, a line of spaces, a quoted
  // name, and a last line without a line end.
  WriteHostFile(dir.File("#default"), "-CSV\r\n\r\n   \r\n\"sub dir\" -o out\r\n-NOOPT");
  ResetBuildOptions();
  // The model comes from the command line before a #default file is read. Without it "sub dir"
  // would be taken as the platform name.
  BuildOptions.platformName = "210";
  std::string actionDir = dir.Backslashed();
  testing::internal::CaptureStdout();
  ReadDefaultFile(actionDir);
  std::string output = testing::internal::GetCapturedStdout();
  EXPECT_EQ("Reading #default file in \"" + dir.Backslashed() + "\" directory...\n", output);
  EXPECT_EQ(dir.Backslashed() + "\\", actionDir);
  EXPECT_TRUE(BuildOptions.writeCsv);
  EXPECT_TRUE(BuildOptions.noOptimize);
  // Relative folders in the file are joined to the folder that holds it, not to the current
  // directory.
  EXPECT_EQ(std::vector<std::string>{dir.Backslashed() + "\\sub dir"}, BuildOptions.actionDirs);
  EXPECT_EQ(dir.Backslashed() + "\\out\\", BuildOptions.outDir);

  // No file: no message, nothing changes.
  TempDir empty;
  std::string emptyDir = empty.Backslashed();
  testing::internal::CaptureStdout();
  ReadDefaultFile(emptyDir);
  EXPECT_EQ("", testing::internal::GetCapturedStdout());
  ResetBuildOptions();
}

TEST(CommandLine, DefaultFileOfTheCurrentDirectory) {
  TempDir dir;
  WriteHostFile(dir.File("#default"), "-V\n-OUTDIR\n");
  // The current directory belongs to the whole process, so it is put back before the temporary
  // folder goes and before another test uses a relative path.
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.Path());
  EXPECT_TRUE(testing_support::EndsFatallyWith(
      [&] {
        ResetBuildOptions();
        BuildOptions.platformName = "210";
        std::string current = ".";
        ReadDefaultFile(current);
      },
      "^Reading #default file in current directory\\.\\.\\.\n"
      "ERROR in #default,2: Expecting OUTDIR directory parameter\\.\n$"));
  std::filesystem::current_path(previous);
  ResetBuildOptions();
}

TEST(CommandLine, DefaultFileErrorsNameTheLine) {
  const struct {
    const char* contents;
    const char* message;
  } kCases[] = {
      {"-A\n\n   \n-OUTDIR\n", "ERROR in #default,4: Expecting OUTDIR directory parameter.\n"},
      {"-bogus\n", "ERROR in #default,1: Unknown option \"-bogus\".\n\n"},
      {"-AO\r\n-UO\r\n", "ERROR in #default,2: Cannot use both ACTONLY & UACONLY.\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.contents);
    TempDir dir;
    // The name is in capitals here, and the file is still found.
    WriteHostFile(dir.File("#DEFAULT"), c.contents);
    std::string actionDir = dir.Backslashed();
    std::string expected = "^Reading #default file in \"[^\"]*\" directory...\n";
    // The expected text is used as a pattern, so each dot of the message is escaped; the messages
    // hold no other character that is special in one.
    for (const char* p = c.message; *p; ++p) {
      if (*p == '.') expected += "\\";
      expected += *p;
    }
    expected += "$";
    EXPECT_TRUE(testing_support::EndsFatallyWith(
        [&] {
          ResetBuildOptions();
          BuildOptions.platformName = "210";
          ReadDefaultFile(actionDir);
        },
        expected));
  }
}

TEST(CommandLine, LongDefaultLinesAndManyDirectories) {
  TempDir dir;
  ResetBuildOptions();
  BuildOptions.platformName = "210";
  std::string base = dir.Backslashed();
  // A 3000-character line is read in pieces of 1023 characters, each a line of its
  // own: a folder name past the path limit, refused rather than cut.
  WriteHostFile(dir.File("#default"), std::string(3000, 'w') + "\n");
  EXPECT_TRUE(testing_support::EndsFatallyWith([&] { ReadDefaultFile(base); }, "ERROR!  Path too long"));
  ResetBuildOptions();
  BuildOptions.platformName = "210";
  std::string many;
  // One directory on each of 300 lines: dir0 to dir255 are kept and the last 44 are dropped.
  for (int i = 0; i < 300; ++i) many += "dir" + std::to_string(i) + "\n";
  WriteHostFile(dir.File("#default"), many);
  testing::internal::CaptureStdout();
  ReadDefaultFile(base);
  testing::internal::GetCapturedStdout();
  ASSERT_EQ(256u, BuildOptions.actionDirs.size());
  // By now base ends in the backslash that ReadDefaultFile added, so the name follows it directly.
  EXPECT_EQ(base + "dir0", BuildOptions.actionDirs[0]);
  EXPECT_EQ(base + "dir255", BuildOptions.actionDirs[255]);
  ResetBuildOptions();
}

TEST(CommandLine, FindProgramDirectory) {
  std::string own = platform::ProgramPath();
  std::string ownDir = own.substr(0, own.find_last_of('\\') + 1);
  // An argument without a folder, even one with a drive letter such as "C:vortanex", falls back to
  // the folder of the running program. Otherwise the text up to the last separator is kept, with
  // slashes turned into backslashes.
  const struct {
    std::string argument;
    std::string expected;
  } kCases[] = {
      {"C:\\prog\\VORTANEX.EXE", "C:\\prog\\"},
      {"/usr/local/bin/vortanex", "\\usr\\local\\bin\\"},
      {"vortanex", ownDir},
      {"C:vortanex", ownDir},
      // Whole up to the path limit; past it, never cut into another folder, and not
      // looked in.
      {"/" + std::string(253, 'd') + "/vortanex", "\\" + std::string(253, 'd') + "\\"},
      {"/" + std::string(298, 'd') + "/vortanex", ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.argument);
    FindProgramDirectory(c.argument.c_str());
    // The result is left in the global ProgramDirectory, which each call sets anew; a folder past
    // the limit leaves it empty.
    EXPECT_EQ(c.expected, ProgramDirectory);
  }
}
