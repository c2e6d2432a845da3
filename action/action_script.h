// The action script language: one statement per line naming the action, its
// elements and their source, and the editing statements run on them.
#pragma once

#include <cstdint>

#include "action/action_file.h"
#include "support/text.h"

// Statement codes; synonyms share one. 22 has no keyword and no statement.
enum ScriptStatement : int32_t {
  kStatementName = 0,
  kStatementMotion = 1,
  kStatementLed = 2,
  kStatementSound = 3,
  kStatementSource = 4,
  kStatementMotionRepeat = 15,
  kStatementSoundStart = 20,
  kStatementSoundRepeat = 21,
  kStatementLedRepeat = 25,
};

extern const OptionEntry kScriptKeywords[];

// True when the whole text was read; false when a statement failed (the action
// keeps what the statements before it made). `chain` holds the action files
// being loaded, for FROM with an action file.
bool ParseActionScript(const char* baseName, const ElementOrigin& origin, const uint8_t* text,
                       int32_t size, ActionDef& action, ImportChain* chain = nullptr);
