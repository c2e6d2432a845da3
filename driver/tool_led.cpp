// Inspection-tool commands for LED files: showing one (its header events, then
// the LED_DUMP table), and converting one to another model with the LED mapping.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "driver/command_line.h"
#include "driver/tool.h"
#include "led/led_convert.h"
#include "led/led_data.h"
#include "led/led_dump.h"
#include "support/build_options.h"
#include "support/file_io.h"
#include "support/messages.h"

// Shows an LED file as text or converts it to another model. RunConvertFile reads the arguments,
// settles both model names and looks at the input's first bytes: LED data goes to RunConvertLed,
// anything else to ConvertMotionFile. The target model travels in the global BuildOptions, which
// must be filled before the conversion runs.
bool IsLedFileData(const uint8_t* data, int32_t size) {
  return size >= 4 && memcmp(data, "MThd", 4) == 0;
}

int DumpLedFile(const char* path, const uint8_t* data, int32_t size) {
  LedData led;
  if (led.LoadFileData(path, data, size) < 0) {
    ShowMessage("LED file '%s' holds invalid LED data.\n", path);
    return 1;
  }
  for (int32_t i = 0; i < led.headerEventCount; ++i) {
    std::string line;
    // Bytes are joined by single blanks, one event a line: 0xFF 0x03 prints as "ff 03".
    for (uint8_t byte : led.headerEvents[size_t(i)]) line += FormatText("%s%02x", line.empty() ? "" : " ", byte);
    printf("%s\n", line.c_str());
  }
  fputs(LedDumpText(led).c_str(), stdout);
  return 0;
}

void WriteLedFile(const char* path, const LedData& led) {
  std::vector<uint8_t> out;
  led.write(out);
  std::unique_ptr<OutputFile> file = CreateOutputFile(path, "wb");
  file->Write(out);
  file->Close();
}

void LoadToolLedFile(const char* path, LedData& led) {
  FileBlock file;
  ReadToolInput(path, file);
  if (led.LoadFileData(path, file.data, file.size) < 0) FatalError("LED file '%s' holds invalid LED data.", path);
}

bool IsLedFile(const char* path) {
  FileBlock file;
  ReadToolInput(path, file);
  return IsLedFileData(file.data, file.size);
}

int RunConvertLed(const char* from, const char* to, const char* in, const char* out) {
  // convert() is handed the source model alone, so the target has to stand in BuildOptions by
  // then; the reset drops whatever was set before.
  ResetBuildOptions();
  BuildOptions.platformName = to;
  BuildOptions.platformNumber = atoi(to);
  BuildOptions.noBackup = true;
  // Tested before the input is loaded, so an unknown source model gets its own message.
  if (LedModelNumber(from) == 0) {
    ShowMessage("LED file '%s' not converted: unknown source model '%s'.\n", in, from);
    return 1;
  }
  LedData led;
  LoadToolLedFile(in, led);
  // A file is not an index entry, so no pattern here belongs to the tail group
  // and the conversion keeps every one.
  if (!led.convert(from)) {
    ShowMessage("LED file '%s' not converted from %s to %s.\n", in, from, to);
    return 1;
  }
  // OUT is created after the conversion has succeeded, so a refused one leaves an existing file as
  // it was.
  WriteLedFile(out, led);
  printf("Converted '%s' from %s to %s: %d bytes.\n", in, from, to, led.size());
  return 0;
}

int RunConvertFile(int argc, const char* const* argv) {
  const char* from = nullptr;
  const char* to = nullptr;
  std::vector<const char*> files;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--from") == 0 && i + 1 < argc) {
      from = argv[++i];
      // An unknown source model keeps its own message below.
      if (const char* model = ToolModelName(from)) from = model;
    } else if (strcmp(argv[i], "--to") == 0 && i + 1 < argc) {
      to = argv[++i];
    } else {
      files.push_back(argv[i]);
    }
  }
  if (from == nullptr || to == nullptr || files.size() != 2) {
    return ShowToolError("Usage: vortanex-tool convert --from MODEL --to MODEL IN OUT\n");
  }
  if (ToolModelName(to) == nullptr) {
    ShowMessage("Unknown target model '%s'; expected 210, 220 or 310.\n", to);
    return 1;
  }
  // RunConvertLed and ConvertMotionFile run atoi on this name, so it must be the form that starts
  // with digits, not the user's spelling.
  to = ToolModelName(to);
  // The input is opened here for its kind and read again by the chosen converter.
  if (IsLedFile(files[0])) return RunConvertLed(from, to, files[0], files[1]);
  return ConvertMotionFile(from, to, files[0], files[1]);
}
