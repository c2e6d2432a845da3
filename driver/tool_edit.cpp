// `vortanex-tool edit`: loads one motion or LED file as the only element of an
// action for a model, runs MTN_ or LED_ statements on it through the script reader
// and the editing commands, and writes what results. An error writes nothing.
#include "driver/tool_edit.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "element/script_lexer.h"
#include "driver/command_line.h"
#include "driver/tool.h"
#include "led/led_command_table.h"
#include "led/led_data.h"
#include "motion/motion_command_table.h"
#include "motion/motion_data.h"
#include "support/build_options.h"
#include "support/file_io.h"
#include "support/messages.h"

namespace {

struct StatementSource {
  bool isFile;
  std::string text;  // the statement, or the file's path
};

// The action's elements of one kind, released when the command ends.
template <class Element>
struct ElementList {
  PtrArray<Element> items;
  ElementList() = default;
  ElementList(const ElementList&) = delete;
  ElementList& operator=(const ElementList&) = delete;
  ~ElementList() {
    for (int32_t i = 0; i < items.count; ++i) delete items.Get(i);
  }
};

// What an edit needs to know of the element kind it runs on.
struct MotionKind {
  using Element = MotionData;
  using Command = MotionCommand;
  static Command Find(const char* keyword) { return FindMotionCommand(keyword); }
  static constexpr const char* kMissing = "Action motion not defined";
};
struct LedKind {
  using Element = LedData;
  using Command = LedCommand;
  static Command Find(const char* keyword) { return FindLedCommand(keyword); }
  static constexpr const char* kMissing = "Action LED not defined";
};

int ShowEditUsage() {
  return ShowToolError(
      "Usage: vortanex-tool edit --model MODEL [--backup] IN OUT [-e STATEMENT]... [-f FILE]...\n"
      "  MODEL is 210, 220 or 310 (or ERS-210 and so on). IN is a motion file (MTN_\n"
      "  statements) or an LED file (LED_ statements). Statements run in the order\n"
      "  given; errors name \"-e\" with the count of -e statements so far, or the file\n"
      "  with its line.\n"
      "  The first motion is written to OUT; when statements leave more (MTN_SERVOTYPE),\n"
      "  motion N is written beside it as OUT with \"-N\" before the extension\n"
      "  (walk.mtn, walk-2.mtn, walk-3.mtn). A file replaced is kept as <name>.bak\n"
      "  only with --backup.\n");
}

// OUT for the first motion; "<name>-<n><extension>" for motion n >= 2.
std::string OutputPathFor(const std::string& out, int32_t n) {
  if (n == 1) return out;
  size_t nameStart = out.find_last_of("/\\");
  nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
  size_t dot = out.rfind('.');
  if (dot == std::string::npos || dot <= nameStart) dot = out.size();
  return out.substr(0, dot) + "-" + std::to_string(n) + out.substr(dot);
}

// Runs the statement on the state's current line; false after a reported error,
// also one after which the command went on.
template <class Kind>
bool RunStatement(ScriptState& state, PtrArray<typename Kind::Element>& elements) {
  std::string keyword;
  if (!NextWord(state, keyword)) return true;
  typename Kind::Command command = Kind::Find(keyword.c_str());
  if (command == nullptr) {
    ScriptError(state, FormatText("Unknown keyword '%s'", keyword.c_str()));
    return false;
  }
  if (elements.count == 0) {
    ScriptError(state, Kind::kMissing);
    return false;
  }
  return command(elements, state) && state.errorCount == 0;
}

template <class Kind>
bool RunLines(ScriptState& state, const uint8_t* text, int32_t size,
              PtrArray<typename Kind::Element>& elements, bool firstLineOnly) {
  int32_t offset = 0;
  do {
    ReadScriptLine(state, text, offset, size);
    if (!RunStatement<Kind>(state, elements)) return false;
  } while (!firstLineOnly && offset < size);
  return true;
}

// Runs every statement in order; false after the first error.
template <class Kind>
bool RunSources(const std::vector<StatementSource>& sources,
                PtrArray<typename Kind::Element>& elements) {
  int32_t statementCount = 0;
  for (const StatementSource& source : sources) {
    ScriptState state;
    bool ok;
    if (source.isFile) {
      FileBlock block;
      ReadToolInput(source.text.c_str(), block);
      state.fileName = FileNamePart(source.text.c_str());
      ok = block.size == 0 || RunLines<Kind>(state, block.data, block.size, elements, false);
    } else {
      state.fileName = "-e";
      state.lineNumber = statementCount++;
      const uint8_t* text = reinterpret_cast<const uint8_t*>(source.text.data());
      ok = RunLines<Kind>(state, text, int32_t(source.text.size()), elements, true);
    }
    if (!ok) return false;
  }
  return true;
}

// An LED file: the one pattern is written back to OUT.
int EditLedFile(const std::vector<std::string>& files, const std::vector<StatementSource>& sources) {
  ElementList<LedData> action;
  LoadToolLedFile(files[0].c_str(), *AddNewLed(action.items));
  if (!RunSources<LedKind>(sources, action.items)) return 1;
  WriteLedFile(files[1].c_str(), *action.items.Get(0));
  return 0;
}

}  // namespace

int RunEditCommand(int argc, const char* const* argv) {
  std::string model;
  std::vector<std::string> files;
  std::vector<StatementSource> sources;
  bool backup = false;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (strcmp(argument, "--backup") == 0) {
      backup = true;
      continue;
    }
    bool takesValue = strcmp(argument, "--model") == 0 || strcmp(argument, "-e") == 0 ||
                      strcmp(argument, "-f") == 0;
    if (takesValue) {
      if (i + 1 >= argc) return ShowEditUsage();
      const char* value = argv[++i];
      if (strcmp(argument, "--model") == 0) {
        model = value;
      } else {
        sources.push_back({strcmp(argument, "-f") == 0, value});
      }
    } else if (argument[0] == '-' && argument[1] != '\0') {
      return ShowEditUsage();
    } else {
      files.push_back(argument);
    }
  }
  if (files.size() != 2 || model.empty()) return ShowEditUsage();
  if (ToolModelName(model.c_str()) == nullptr) {
    ExitWithMessage("Expecting valid platform number (%s)\n", "210, 220, or 310");
  }
  model = ToolModelName(model.c_str());
  BuildOptions.platformName = model;
  BuildOptions.platformNumber = std::atoi(model.c_str());
  // Like the tool's other writers, edit replaces OUT without a ".bak" unless asked.
  BuildOptions.noBackup = !backup;
  if (IsLedFile(files[0].c_str())) return EditLedFile(files, sources);

  ElementList<MotionData> action;
  AddNewMotion(action.items)->LoadFile(files[0].c_str());
  if (!RunSources<MotionKind>(sources, action.items)) return 1;

  for (int32_t i = 0; i < action.items.count; ++i) {
    std::vector<uint8_t> bytes;
    action.items.Get(i)->write(bytes);
    std::string path = OutputPathFor(files[1], i + 1);
    std::unique_ptr<OutputFile> out = CreateOutputFile(path.c_str(), "wb");
    out->Write(bytes);
    out->Close();
  }
  return 0;
}
