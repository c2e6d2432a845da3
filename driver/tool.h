// The inspection tool: commands that look into the files a build reads and writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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

// Prints a text of any length on the message stream (standard error in the tool);
// returns 1, the exit code of a usage error.
int ShowToolError(const char* text);
// The model a --model, --from or --to value names: "210", "220" or "310" for those
// numbers and for ERS-210, ERS-220 and ERS-310 (case ignored); null for anything else.
const char* ToolModelName(const char* value);

// help script, joints MODEL, leds MODEL, errors (driver/tool_help.cpp); argv[0] is
// the topic.
bool IsHelpTopic(const char* word);
int ShowHelpTopic(int argc, const char* const* argv);

// dump of action records and scripts (driver/tool_action.cpp), albums, WAV sounds
// and ACTION.REQ (driver/tool_files.cpp).
bool IsActionRecordData(const uint8_t* data, int32_t size);
bool IsScriptData(const uint8_t* data, int32_t size);
int DumpActionFile(const char* path, const uint8_t* data, int32_t size);
// The model `dump --model MODEL` names for an action file; empty without one.
const std::string& ToolDumpModel();
bool IsAlbumData(const uint8_t* data, int32_t size);
int DumpAlbumFile(const char* path, const uint8_t* data, int32_t size);
bool IsWaveData(const uint8_t* data, int32_t size);
int DumpWaveFile(const char* path, const uint8_t* data, int32_t size);
// A MIDI file named *.MID is a sound, one named *.LED an LED pattern; any other is
// a sound when its events make no valid LED pattern.
bool IsMidiSoundFile(const char* path, const uint8_t* data, int32_t size);
int DumpMidiFile(const char* path, const uint8_t* data, int32_t size);
bool IsRequiredListData(const uint8_t* data, int32_t size);
int DumpRequiredList(const char* path, const uint8_t* data, int32_t size);

// Runs the tool; returns the exit code.
int RunTool(int argc, const char* const* argv);

// action (driver/tool_action.cpp): loads one action file and lists its elements.
int RunActionCommand(int argc, const char* const* argv);

// extract (driver/tool_extract.cpp): takes a build apart into an action folder.
int RunExtractCommand(int argc, const char* const* argv);
// plot and report (driver/tool_picture.cpp): pictures of files and of a whole build.
int RunPlotCommand(int argc, const char* const* argv);
int RunReportCommand(int argc, const char* const* argv);
// preview (driver/tool_preview.cpp): an animated page of one action.
int RunPreviewCommand(int argc, const char* const* argv);
// lsp (driver/tool_lsp.cpp): the language server of action scripts.
int RunLspCommand(int argc, const char* const* argv);
