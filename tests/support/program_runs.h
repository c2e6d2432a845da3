// The compiler run inside the test process, as the program would run it from a
// given folder, for the many option and package cases that need no child process.
#pragma once

#include <string>

namespace testing_support {

// Runs the compiler with `arguments` (words split at blanks; argv[0] is added) and
// `folder` as the current directory, with every subsystem reset before and after.
// Its output goes to `output`. True when the run ended as a failing program does.
bool RunCompilerInFolder(const std::string& folder, const std::string& arguments, std::string* output);

}  // namespace testing_support
