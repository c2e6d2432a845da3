// The inspection tool: commands that look into the files a build reads and writes.
#pragma once

struct ToolCommand {
  const char* name;
  const char* usage;    // arguments, for the help text
  const char* summary;  // one line
  int (*run)(int argc, const char* const* argv);  // argv[0] is the command name
};

// Runs the tool; returns the exit code.
int RunTool(int argc, const char* const* argv);
