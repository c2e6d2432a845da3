// The compiler and the inspection tool run in-process for tests.
#include "tests/support/program_runs.h"

#include <filesystem>
#include <vector>

#include <gtest/gtest.h>

#include "action/action_import.h"
#include "archive/oda_archive.h"
#include "catalogue/action_lists.h"
#include "driver/build_pipeline.h"
#include "driver/tool.h"
#include "index/mwc_file.h"
#include "refpkg/ref_package.h"
#include "support/build_options.h"
#include "support/file_io.h"
#include "support/platform.h"
#include "tests/support/test_helpers.h"

namespace testing_support {

// The programs keep their state in globals, so the runners here call this both before and after a
// run; otherwise options, archives or lists of one test would reach the next.
void ResetProgramState() {
  AbandonOutputFiles();
  ResetArchives();
  ResetBuildOptions();
  ResetActionLists();
  ResetIndexes();
  RefPackage.Reset();
  LookupBuiltinNumber = nullptr;
  ProgramDirectory.clear();
}

namespace {

// Runs from `folder` for its lifetime; an empty name keeps the current one.
class FolderChange {
 public:
  explicit FolderChange(const std::string& folder) {
    if (!folder.empty()) std::filesystem::current_path(folder);
  }
  ~FolderChange() { std::filesystem::current_path(previous_); }
  // A copy would restore the folder a second time, at the end of its own lifetime.
  FolderChange(const FolderChange&) = delete;
  FolderChange& operator=(const FolderChange&) = delete;

 private:
  // Initialised before the constructor's body runs, so it holds the folder from before the change.
  const std::filesystem::path previous_ = std::filesystem::current_path();
};

}  // namespace

// Returns true when the run ended fatally, the reverse of the Build helpers below. Arguments are
// split at spaces without any quoting, so a path with a space would become two words.
bool RunCompilerInFolder(const std::string& folder, const std::string& arguments, std::string* output) {
  std::vector<std::string> words = {"vortanex"};
  for (size_t at = 0; at < arguments.size();) {
    size_t end = arguments.find(' ', at);
    if (end == std::string::npos) end = arguments.size();
    // Skips the empty words that leading or repeated spaces would give.
    if (end > at) words.push_back(arguments.substr(at, end - at));
    at = end + 1;
  }
  std::vector<const char*> argv;
  // The pointers refer to the strings in words, which must not grow from here on.
  for (const std::string& w : words) argv.push_back(w.c_str());
  FolderChange change(folder);
  ResetProgramState();
  bool ended = EndsFatally([&] { RunCompiler(int(argv.size()), argv.data()); }, output);
  ResetProgramState();
  return ended;
}

// True means that the build did not end fatally. The folder name is empty, so relative paths count
// from the current folder.
bool BuildWithExamplesPackage(const std::string& actions, const std::string& out, std::string* output) {
  return !RunCompilerInFolder(
      "", "210 -REFDIR " + std::string(VORTANEX_SOURCE_DIR) + "/examples -OUTDIR " + out + " " + actions, output);
}

bool BuildExamples(int model, const std::string& out, std::string* output) {
  const std::string examples = std::string(VORTANEX_SOURCE_DIR) + "/examples";
  return !RunCompilerInFolder("", std::to_string(model) + " -REFDIR " + examples + " -OUTDIR " + out + " " +
                                      examples + "/actions",
                              output);
}

namespace {

// Standard error captured for its lifetime; released on every way out, so that a
// stray exception leaves no capture behind.
struct ErrorCapture {
  ErrorCapture() { testing::internal::CaptureStderr(); }
  ~ErrorCapture() {
    if (!taken) testing::internal::GetCapturedStderr();
  }
  std::string Take() {
    // A capture can be collected only once, so the flag keeps the destructor from ending it again.
    taken = true;
    return testing::internal::GetCapturedStderr();
  }
  bool taken = false;
};

// With apart set, the two streams are returned separately; otherwise both arrive in output and
// errors stays empty.
ToolRun RunToolCapturing(const std::vector<std::string>& words, const std::string& folder, bool apart) {
  std::vector<const char*> argv = {"vortanex-tool"};
  for (const std::string& word : words) argv.push_back(word.c_str());
  FolderChange change(folder);
  ErrorCapture capture;
  ResetProgramState();
  ToolRun run;
  std::string printed;
  // EndsFatally captures standard output first; pointing it at the error capture
  // lasts until that capture ends, so both streams meet as "2>&1" into a pipe.
  bool ended = EndsFatally(
      [&] {
        // This has to happen inside the run: EndsFatally has started its own capture of standard
        // output by then, which would override an earlier redirection.
        if (!apart) platform::RedirectStdoutToStderr();
        run.code = RunTool(int(argv.size()), argv.data());
      },
      &printed);
  if (apart) {
    run.output = printed;
    run.errors = capture.Take();
  } else {
    run.output = capture.Take();
  }
  // A fatal end leaves RunTool before it returns a code, so the exit code 1 of a real fatal exit
  // is filled in.
  if (ended) run.code = 1;
  ResetProgramState();
  return run;
}

}  // namespace

ToolRun RunToolInProcess(const std::vector<std::string>& words, const std::string& folder) {
  return RunToolCapturing(words, folder, false);
}

ToolRun RunToolApart(const std::vector<std::string>& words, const std::string& folder) {
  return RunToolCapturing(words, folder, true);
}

// Splits at spaces outside single quotes, and quoted text joins what it touches: x'y z' is the one
// word "xy z". There is no escape for a quote character.
ToolRun RunToolInProcess(const std::string& arguments, const std::string& folder) {
  std::vector<std::string> words;
  std::string word;
  // Kept apart from the word's text so that '' still gives an empty word.
  bool inWord = false;
  bool quoted = false;
  for (char c : arguments) {
    if (c == '\'') {
      quoted = !quoted;
      inWord = true;
    } else if (c == ' ' && !quoted) {
      if (inWord) words.push_back(word);
      word.clear();
      inWord = false;
    } else {
      word += c;
      inWord = true;
    }
  }
  // The last word has no space after it to end it.
  if (inWord) words.push_back(word);
  return RunToolInProcess(words, folder);
}

ToolRun RunToolProgram(const std::string& arguments, const std::string& folder) {
  ToolRun run;
  // The && keeps the tool from running in the wrong folder when cd fails. The folder stands in
  // single quotes, so its name must not contain one.
  const std::string place = folder.empty() ? "" : "cd '" + folder + "' && ";
  // The arguments reach the shell as they are, so quoting in them is the shell's. Both streams are
  // merged into output.
  run.code = RunCommand(place + "'" VORTANEX_TOOL_BINARY "' " + arguments + " 2>&1", run.output);
  return run;
}

}  // namespace testing_support
