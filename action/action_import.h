// Filling an action from elsewhere: another model's built-in action through its
// reference index and archives, or another action file, converted to the target.
#pragma once

#include "action/action_file.h"
#include "element/script_lexer.h"

// The MWCID of an action in a model's action list member ("210\ACTION.EXT"), or
// -1. The lists live above this folder, so the program's entry points hand the
// lookup in; without one every built-in action counts as not listed.
using ActionNumberLookup = int32_t (*)(const char* member, const char* name);
extern ActionNumberLookup LookupBuiltinNumber;

struct ImportContext {
  // The script statement that asked, for the line number of error reports.
  const ScriptState* caller = nullptr;
  // The action files being loaded; an action file already on it is refused.
  ImportChain* chain = nullptr;
  // The asking action file is a package member, so a source file is one too.
  bool fromPackage = false;
  // Set when the source file was refused (a loop or too deep a chain).
  bool refused = false;
};

// `baseDirectory` may be null; `sourceName` empty takes the built-in action of
// `model` named `actionName`. Returns false when the action list of the model
// does not name it (after a script error) or the source file was refused.
bool ImportAction(const char* displayName, const char* messageFileName, const char* baseDirectory,
                  const char* actionName, const char* model, const char* sourceName,
                  PtrArray<MotionData>& motions, PtrArray<SoundData>& sounds,
                  PtrArray<LedData>& leds, ImportContext* context = nullptr);
