// The command line and `#default` files: options into BuildOptions, the banner,
// the usage text and the program's own directory.
#pragma once

#include <string>
#include <vector>

#include "support/text.h"

extern const OptionEntry kOptionTable[];

// The program's title and version, shown in the banner and by the tool's --version.
constexpr const char* kProgramTitle = "Kestrix Action Compiler";
constexpr const char* kProgramVersion = "2.01b";

bool IsPlatformName(const char* text);
void FindProgramDirectory(const char* programPath);
void ShowBanner(const char* command, const char* title, const char* version);
void ShowUsage();
// Parses argv[1..argc-1] into BuildOptions; any error ends the run with exit code 1.
void ParseOptions(int argc, const char* const* argv, const char* messagePrefix,
                  const char* baseDir);
// Ends `dir` with a backslash, then feeds each line of "<dir>#default" to ParseOptions.
void ReadDefaultFile(std::string& dir);
// Splits one `#default` line into tokens; quotes group blanks and are removed.
std::vector<std::string> SplitDefaultLine(const char* line);
// Start-up: program directory, banner, usage, options, target model.
void RunStartup(int argc, const char* const* argv);
