// The action checker: one load of an action file with observers on the script
// parser and the message stream, turning what the load says into findings, and
// the checks of what the build lets through that a person almost never means.
#include "check/action_check.h"

#include <cstdint>
#include <string>
#include <vector>

#include "action/action_file.h"
#include "action/action_import.h"
#include "action/action_script.h"
#include "archive/oda_archive.h"
#include "catalogue/action_directory.h"
#include "catalogue/action_lists.h"
#include "check/check_run.h"
#include "check/script_checks.h"
#include "element/script_lexer.h"
#include "index/mwc_file.h"
#include "refpkg/ref_package.h"
#include "support/build_options.h"
#include "support/file_io.h"
#include "support/messages.h"
#include "support/text.h"

namespace {

// Closes the package a check opened, with everything read from it.
void ForgetReferencePackage() {
  RefPackage.Reset();
  OdaCache.Reset();
  ResetReferenceIndexes();
  ResetCachedActionLists();
}

bool IsModelNumber(int32_t model) { return model == 210 || model == 220 || model == 310; }

// Only FROM of a built-in action needs the package, and it asks for the action's
// number first: a file that needs none is checked anywhere, outside a project too.
int32_t LookupNumberInPackage(const char* member, const char* name) {
  if (!RefPackage.isDirectory && !RefPackage.hasArchive) LocateRefPackage();
  return LookupActionNumber(member, name);
}

// The one check in progress; the observers of the lexer and the messages are
// plain functions.
ScriptChecker* activeChecker = nullptr;

void ObserveMessage(const char* text) {
  if (activeChecker != nullptr) activeChecker->NoteMessageText(text);
}

void ObserveScriptError(const ScriptState& state, const char* message) {
  if (activeChecker != nullptr) activeChecker->NoteScriptError(state, message);
}

// Everything a check changes, put back on every way out, so that a check leaves
// the next one (and a build in the same process) as it found them.
struct SavedGlobals {
  RunOptions options = BuildOptions;
  ActionNumberLookup lookup = LookupBuiltinNumber;
  bool packageOpen = RefPackage.isDirectory || RefPackage.hasArchive;
  MessageObserver messageObserver = SetMessageObserver(ObserveMessage);
  ScriptErrorObserver errorObserver = SetScriptErrorObserver(ObserveScriptError);
  ScriptChecker* checker = activeChecker;
  ScriptObserver* scriptObserver = nullptr;
  ~SavedGlobals() {
    // A package this check opened goes with what was read from it.
    if (!packageOpen && (RefPackage.isDirectory || RefPackage.hasArchive)) ForgetReferencePackage();
    BuildOptions = options;
    LookupBuiltinNumber = lookup;
    SetMessageObserver(messageObserver);
    SetScriptErrorObserver(errorObserver);
    SetScriptObserver(scriptObserver);
    activeChecker = checker;
  }
};

// Scripts are read here rather than through LoadActionFile so that the reading
// can carry the model the file was written for; the rest is the loader's.
void LoadChecked(const std::string& path, const std::string* text, int32_t sourceModel,
                 ScriptChecker& checker, OwnedAction& action) {
  std::string file = path;
  ToBackslashes(file);
  // The copies matter: both helpers answer in static buffers.
  std::string directory = DirectoryPart(file.c_str());
  std::string name = FileNamePart(file.c_str());
  // An empty folder would mean the package; a bare file name is in the current one.
  if (directory.empty()) directory = ".\\";
  FileBlock block;
  const uint8_t* data = nullptr;
  int32_t size = 0;
  if (text != nullptr) {
    data = reinterpret_cast<const uint8_t*>(text->data());
    size = int32_t(text->size());
  } else if (block.Read(file.c_str()) >= 0) {
    data = block.data;
    size = block.size;
  }
  const bool binary = size >= 4 && (std::string(reinterpret_cast<const char*>(data), 4) == "OACT" ||
                                    std::string(reinterpret_cast<const char*>(data), 4) == "OATN");
  if (data == nullptr || (text == nullptr && binary)) {
    // The loader's own messages for a file it cannot read or a binary record.
    LoadActionFile("", name.c_str(), directory.c_str(), action);
    return;
  }
  checker.SetScriptText(data, size);
  std::string joined = JoinPath(directory.c_str(), name.c_str());
  ElementOrigin origin;
  origin.baseDirectory = DirectoryPart(joined.c_str());
  origin.sourceModel = sourceModel;
  ImportChain chain;
  chain.files.push_back({joined, false});
  ParseActionScript(name.c_str(), origin, data, size, action, &chain);
}

std::vector<CheckFinding> CheckQuietly(const std::string& path, const std::string* text,
                                       const CheckOptions& options) {
  OwnedAction action;
  return RunActionCheck(path, text, options, CheckShowing::kQuiet, action).findings;
}

}  // namespace

ShownCheck RunActionCheck(const std::string& path, const std::string* text, const CheckOptions& options,
                          CheckShowing showing, OwnedAction& action) {
  ShownCheck result;
  const bool shown = showing != CheckShowing::kQuiet;
  ScriptChecker checker(path, options, shown, showing != CheckShowing::kLoadOnly);
  {
    SavedGlobals saved;
    saved.scriptObserver = SetScriptObserver(&checker);
    activeChecker = &checker;
    if (!IsModelNumber(options.model) || (options.fromModel != 0 && !IsModelNumber(options.fromModel))) {
      checker.AddFileFinding(FindingSeverity::kError,
                             FormatText("Expecting valid platform number (%s)", "210, 220, or 310"));
    } else {
      const std::string model = std::to_string(options.model);
      BuildOptions.platformName = model;
      BuildOptions.platformNumber = options.model;
      BuildOptions.refDir = options.refDir;
      LookupBuiltinNumber = LookupNumberInPackage;
      const int32_t source = options.fromModel != 0 ? options.fromModel : options.model;
      result.ended = !RunCatchingFatal(
          [&] {
            LoadChecked(path, text, source == options.model ? 0 : source, checker, action);
            checker.FlushMessages();
            if (source != options.model) {
              const std::string from = std::to_string(source);
              ConvertLoadedAction(FileNamePart(path.c_str()), from.c_str(), action);
            }
          },
          shown ? MessageHolding::kNone : MessageHolding::kEverything);
      checker.FlushMessages();
    }
  }
  result.findings = checker.TakeFindings();
  return result;
}

std::vector<CheckFinding> CheckActionFile(const std::string& path, const CheckOptions& options) {
  return CheckQuietly(path, nullptr, options);
}

std::vector<CheckFinding> CheckScriptText(const std::string& path, const std::string& text,
                                          const CheckOptions& options) {
  return CheckQuietly(path, &text, options);
}
