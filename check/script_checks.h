// The checker's view of one load: what the parser and the readers say, taken as
// findings with file and line, and the checks run on the statements as the
// parser carries them out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "action/action_script.h"
#include "check/action_check.h"
#include "element/script_lexer.h"

class LedData;

class ScriptChecker : public ScriptObserver {
 public:
  // `shown`: the checker's own warnings are shown as messages too (the tool).
  // Without `ownChecks` only what the load itself says is taken (dump).
  ScriptChecker(const std::string& path, const CheckOptions& options, bool shown, bool ownChecks);

  // The checked script's bytes, for the checks on the text as written (comments).
  void SetScriptText(const uint8_t* data, int32_t size);
  // A piece of message text as the message stream writes it.
  void NoteMessageText(const char* text);
  void NoteScriptError(const ScriptState& state, const char* message);
  // Turns the message text seen so far into findings at the statement in progress.
  void FlushMessages();
  void AddFileFinding(FindingSeverity severity, const std::string& message);
  std::vector<CheckFinding> TakeFindings() { return std::move(findings_); }

  void ScriptStarted(const ScriptState& state) override;
  void BeforeStatement(const ScriptState& state, int32_t code, const ActionDef& action) override;
  void AfterStatement(const ScriptState& state, int32_t code, const ActionDef& action) override;
  void ScriptEnded(const ScriptState& state, const ActionDef& action, bool finished) override;

 private:
  // Where the statement in progress is; line 0 outside any statement.
  struct Place {
    std::string file;
    int32_t line = 0;
  };
  // An LED_SET that lit an LED at or after its pattern's end; judged on the
  // pattern the script leaves, since a later LED_SET may still turn it off.
  struct LateLedSet {
    const LedData* led;
    int32_t identifier;
    int32_t tick;
    int32_t frame;
    int32_t end;
    CheckFinding where;
  };

  std::string FileOf(const ScriptState& state) const;
  void Record(CheckFinding finding);
  // A warning of the checker's own at the word [column, column + length) of the line.
  void Warn(const ScriptState& state, int32_t column, int32_t length, const std::string& message);
  void CheckCommentInWord(const ScriptState& state);
  void CheckElementKind(const ScriptState& state, int32_t code);
  void CheckRepeatCount(const ScriptState& state, int32_t code);
  void NoteLedSet(const ScriptState& state, const ActionDef& action);
  void CheckJointValues(const ScriptState& state, const ActionDef& action);
  void CheckServoGroups(const ScriptState& state, const ActionDef& action);
  void CheckLateLedSets(const ActionDef& action);

  std::string path_;
  std::string directory_;  // of path_, with its separator, for the files statements name
  std::string baseName_;
  CheckOptions options_;
  bool shown_;
  bool ownChecks_;
  std::vector<CheckFinding> findings_;
  std::string pendingText_;
  bool skipNextText_ = false;
  bool ownMessage_ = false;
  std::vector<Place> places_;  // one per script being read, outermost first
  Place place_;
  std::vector<std::string> lines_;  // the checked script's lines as written
  // The statement in progress, as the parser had it behind the keyword.
  ScriptState before_;
  std::vector<LateLedSet> lateLedSets_;
};
