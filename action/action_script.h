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

struct ScriptState;

// Sees a script's statements as the parser carries them out, a script read by
// FROM in the middle of another included: the checker looks at each statement's
// words and at the action before and after it.
class ScriptObserver {
 public:
  virtual ~ScriptObserver() = default;
  virtual void ScriptStarted(const ScriptState& state) = 0;
  // The state's cursor stands behind the keyword; `code` is -1 for an unknown one.
  virtual void BeforeStatement(const ScriptState& state, int32_t code, const ActionDef& action) = 0;
  // Only after a statement that succeeded, the cursor where the statement left it.
  virtual void AfterStatement(const ScriptState& state, int32_t code, const ActionDef& action) = 0;
  // `finished` is false when a statement failed.
  virtual void ScriptEnded(const ScriptState& state, const ActionDef& action, bool finished) = 0;
};
// Null for none; returns the previous one.
ScriptObserver* SetScriptObserver(ScriptObserver* observer);

// True when the whole text was read; false when a statement failed (the action
// keeps what the statements before it made). `chain` holds the action files
// being loaded, for FROM with an action file.
bool ParseActionScript(const char* baseName, const ElementOrigin& origin, const uint8_t* text,
                       int32_t size, ActionDef& action, ImportChain* chain = nullptr);
