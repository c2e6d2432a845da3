// The inspection tool: commands that look into the files a build reads and writes.
#pragma once

#include <cstddef>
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

// Motion files (driver/tool_motion.cpp).
bool IsOmtnData(const uint8_t* data, size_t size);
int DumpOmtnFile(const char* path, const uint8_t* data, size_t size);
int ConvertMotionFile(const char* from, const char* to, const char* in, const char* out);

// LED files (driver/tool_led.cpp): they start with "MThd".
bool IsLedFileData(const uint8_t* data, int32_t size);
int DumpLedFile(const char* path, const uint8_t* data, int32_t size);
class LedData;
// Reads an LED file named on the command line; bad data ends the run with its message.
void LoadToolLedFile(const char* path, LedData& led);
void WriteLedFile(const char* path, const LedData& led);
bool IsLedFile(const char* path);
// convert: an LED file by the LED mapping, anything else as a motion.
int RunConvertFile(int argc, const char* const* argv);

struct FileBlock;
// Reads a file named on the tool's command line; a failure ends the run with its message.
void ReadToolInput(const char* path, FileBlock& block);

// Runs the tool; returns the exit code.
int RunTool(int argc, const char* const* argv);

// action (driver/tool_action.cpp): loads one action file and lists its elements.
int RunActionCommand(int argc, const char* const* argv);

// plot and report (driver/tool_picture.cpp): pictures of files and of a whole build.
int RunPlotCommand(int argc, const char* const* argv);
int RunReportCommand(int argc, const char* const* argv);
