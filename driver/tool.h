// The inspection tool: commands that look into the files a build reads and writes.
#pragma once

#include <cstdint>

struct ToolCommand {
  const char* name;
  const char* usage;                              // arguments, for the help text
  const char* summary;                            // one line
  int (*run)(int argc, const char* const* argv);  // argv[0] is the command name
};

// One kind of file `dump` can show, told from the file's content.
struct DumpFormat {
  const char* name;
  bool (*detect)(const uint8_t* data, int32_t size);
  // Prints the file; returns the exit code. Bad content ends the run with its message.
  int (*dump)(const char* path, const uint8_t* data, int32_t size);
};

// Runs the tool; returns the exit code.
int RunTool(int argc, const char* const* argv);
