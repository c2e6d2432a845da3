// The action checker: loads one action file (or a script held in memory) as the
// build loads a user action and reports what the load says, and what it lets
// through that a person almost never means, as findings with file and line.
// It never ends the process, prints nothing and leaves every global as it was,
// so an editor may call it on every keystroke.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class FindingSeverity { kError, kWarning };

struct CheckFinding {
  std::string file;        // the file the finding is in (a FROM file may differ from the checked one)
  int32_t line = 0;        // 1-based; 0 for the file as a whole
  int32_t column = -1;     // 0-based byte offset of the word in its line; -1 when unknown
  int32_t length = 0;      // the word's length in bytes; 0 when unknown
  FindingSeverity severity = FindingSeverity::kError;
  std::string message;     // the text as the tool prints it
};

struct CheckOptions {
  int32_t model = 210;     // the build's target model
  int32_t fromModel = 0;   // the model the file was written for (as -CONVERT/FROM MODEL); 0: the target
  std::string refDir;      // where KORBAS is looked for (only when a file takes a built-in action)
};

// Loads one action file as the build loads a user action and checks it.
std::vector<CheckFinding> CheckActionFile(const std::string& path, const CheckOptions& options);
// The same for a script held in memory (an editor's unsaved text); `path` names its folder and file.
std::vector<CheckFinding> CheckScriptText(const std::string& path, const std::string& text,
                                          const CheckOptions& options);
