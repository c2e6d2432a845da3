// The compiler and the inspection tool run inside the test process, as the
// programs would run them, for the many cases that need no child process.
#pragma once

#include <string>
#include <vector>

namespace testing_support {

// Back to the state a fresh program starts in: options, lists, indexes, archives,
// the reference package, and no output file half written.
void ResetProgramState();

// Runs the compiler with `arguments` (words split at blanks; argv[0] is added) and
// `folder` as the current directory, with every subsystem reset before and after.
// Its output goes to `output`. True when the run ended as a failing program does.
bool RunCompilerInFolder(const std::string& folder, const std::string& arguments, std::string* output);

// Builds the bundled examples for `model` into the folder `out` (which must exist)
// as the demo does, in this process; false with the messages when the build fails.
bool BuildExamples(int model, const std::string& out, std::string* output);
// Builds the action folder `actions` for the ERS-210 with the examples' package into
// `out` (which must exist), in this process; false with the messages when it fails.
bool BuildWithExamplesPackage(const std::string& actions, const std::string& out, std::string* output);

// What a run of the inspection tool left: the exit code the program would have
// ended with (1 for a fatal end) and everything it printed, error output included.
struct ToolRun {
  int code = -1;
  std::string output;
  std::string errors;  // standard error, where the run kept the streams apart
};

// Runs the inspection tool in this process with `words` (argv[0] is added), from
// `folder` when one is given, with every subsystem reset before and after.
ToolRun RunToolInProcess(const std::vector<std::string>& words, const std::string& folder = "");
// The same with the two streams apart: `output` holds standard output alone and
// `errors` standard error, as a user's redirect of one of them sees them.
ToolRun RunToolApart(const std::vector<std::string>& words, const std::string& folder = "");
// The same with the words as a command line would give them: split at blanks,
// where single quotes keep blanks and backslashes inside a word.
ToolRun RunToolInProcess(const std::string& arguments, const std::string& folder = "");
// The tool program itself, for where its exit code is the point: `arguments` are
// shell words, and the error output joins the standard output.
ToolRun RunToolProgram(const std::string& arguments, const std::string& folder = "");

}  // namespace testing_support
