// The action script parser: the keyword table, the statements it carries out
// itself and the hand-over of editing statements to the motion and LED commands.
#include "action/action_script.h"

#include <algorithm>
#include <climits>
#include <string>

#include "action/action_import.h"
#include "element/script_lexer.h"
#include "led/led_command_table.h"
#include "led/led_data.h"
#include "motion/motion_command_table.h"
#include "motion/motion_data.h"
#include "sound/sound_data.h"
#include "support/text.h"

// Turns script text into an action, line by line: the first word is looked up in this table, and
// its code selects the statement. ParseActionScript carries out naming, loading, importing, repeat
// counts and sound starts itself, and passes other codes to the motion commands and then to the
// LED commands. The ScriptState, with its cursor in the current line, and the ActionDef are shared
// by all of these steps. A name has to come before anything else, and elements before the
// statements that edit them. An observer, if set, is told about each step.
const OptionEntry kScriptKeywords[] = {
    {"ACTION", 0},          {"NAME", 0},
    {"MOTION", 1},          {"MTN", 1},
    {"LED", 2},             {"SOUND", 3},
    {"AUDIO", 3},           {"FROM", 4},
    {"CONVERT", 4},         {"MTN_INSERT", 5},
    {"MTN_INS", 5},         {"MTN_DELETE", 6},
    {"MTN_DEL", 6},         {"MTN_SET", 7},
    {"MTN_DELTA", 8},       {"MTN_ADJUST", 8},
    {"MTN_COPY", 9},        {"MTN_SMOOTH", 10},
    {"MTN_INTERP", 10},     {"MTN_INTERPOLATE", 10},
    {"MTN_MIRROR", 11},     {"MTN_REFLECT", 12},
    {"MTN_SCALE", 13},      {"MTN_RENAME", 14},
    {"MTN_REPEAT", 15},     {"MTN_SERVOADD", 16},
    {"MTN_SERVODEL", 17},   {"MTN_SERVODELETE", 17},
    {"MTN_SERVOTYPE", 18},  {"MTN_DUMP", 19},
    {"SOUND_START", 20},    {"AUDIO_START", 20},
    {"SOUND_REPEAT", 21},   {"AUDIO_REPEAT", 21},
    {"LED_SET", 23},        {"LED_MIRROR", 24},
    {"LED_REPEAT", 25},     {"LED_DUMP", 26},
    {"", -1},
};

namespace {

// One observer serves all scripts, nested ones included. It is not owned here and is read anew at
// each call, so it must stay alive until it is replaced.
ScriptObserver* scriptObserver = nullptr;

// An empty word matches none of the models, so a first FROM without a model is refused as well.
bool IsModelWord(const std::string& word) {
  for (const char* model : {"210", "220", "310"}) {
    if (SameText(word.c_str(), model)) return true;
  }
  return false;
}

// One number goes to every element of the list, so several motions or sounds brought in by FROM
// get the same count. The list is checked before the number is read, so a missing element is the
// error reported when both are wrong.
template <class T>
bool SetRepeatCount(ScriptState& state, PtrArray<T>& list, const char* missing,
                    const char* expecting) {
  if (list.count == 0) {
    ScriptError(state, missing);
    return false;
  }
  int32_t value = 0;
  if (!ReadInteger(state, value)) {
    ScriptError(state, expecting);
    return false;
  }
  for (int32_t i = 0; i < list.count; ++i) {
    if (T* element = list.Get(i)) element->repeatCount = value;
  }
  return true;
}

// Script values count two stored units; the earliest sound is the reference.
bool MoveSoundStarts(ScriptState& state, PtrArray<SoundData>& sounds) {
  if (sounds.count == 0) {
    ScriptError(state, "Action sound not defined");
    return false;
  }
  int32_t earliest = INT32_MAX;
  for (int32_t i = 0; i < sounds.count; ++i) {
    if (SoundData* sound = sounds.Get(i)) earliest = std::min(earliest, sound->start);
  }
  // With starts 100 and 140 the base is 50. If the statement's value comes out as 60, delta is (60
  // - 50) * 2 = 20 and the starts become 120 and 160, so the sounds keep their distance.
  int32_t base = earliest / 2;
  // Worked out in 64 bits, since doubling a large difference can leave the int32 range: 2000000000
  // would become 4000000000.
  int64_t delta = (int64_t(ReadRelativeValue(state, base)) - base) * 2;
  for (int32_t i = 0; i < sounds.count; ++i) {
    if (SoundData* sound = sounds.Get(i)) {
      int64_t moved = int64_t(sound->start) + delta;
      // Each start is held between -1 and INT32_MAX on its own, so sounds pushed against a limit
      // lose their distance: 100 and 140 moved by -220 both end at -1.
      sound->SetStart(moved > INT32_MAX ? INT32_MAX : int32_t(std::max<int64_t>(moved, -1)));
    }
  }
  return true;
}

}  // namespace

ScriptObserver* SetScriptObserver(ScriptObserver* observer) {
  ScriptObserver* previous = scriptObserver;
  scriptObserver = observer;
  return previous;
}

// Works through the text until it ends or a statement fails, and undoes nothing on failure. Null
// or empty text counts as read to its end and leaves the action without a name.
bool ParseActionScript(const char* baseName, const ElementOrigin& origin, const uint8_t* text,
                       int32_t size, ActionDef& action, ImportChain* chain) {
  ScriptState state;
  state.fileName = baseName != nullptr ? baseName : "";
  // The base directory goes to nested loads; keep a copy of our own.
  const ElementOrigin base = origin;
  // Only the name is reset. Elements already in the lists stay, and would make the matching
  // MOTION, LED, SOUND or FROM statement fail as already defined.
  action.name.clear();
  // Told on every way out, with whether the text was read to its end.
  struct Observed {
    // References, so that the end report shows the state and action as the last statement left
    // them. The guard must be declared after the state, because it is then destroyed before it.
    const ScriptState& state;
    const ActionDef& action;
    bool finished = false;
    ~Observed() {
      if (scriptObserver != nullptr) scriptObserver->ScriptEnded(state, action, finished);
    }
  } observed{state, action};
  // Comes before the encoding checks, so a refused UTF-16 text is still seen as a script that
  // started and ended, with no statement between.
  if (scriptObserver != nullptr) scriptObserver->ScriptStarted(state);
  int32_t offset = 0;
  // Windows editors put a byte-order mark in front; UTF-8 reads as it is without
  // it, UTF-16 not at all.
  if (text != nullptr && size >= 3 && text[0] == 0xEF && text[1] == 0xBB && text[2] == 0xBF) offset = 3;
  if (text != nullptr && size >= 2 &&
      ((text[0] == 0xFF && text[1] == 0xFE) || (text[0] == 0xFE && text[1] == 0xFF))) {
    // No line has been read yet, so the number is set by hand for the error to point at the first
    // line.
    state.lineNumber = 1;
    ScriptError(state, "Script saved as UTF-16 text.  Save it as ANSI or UTF-8 text.");
    return false;
  }
  std::string keyword;
  // One buffer per kind of word, empty once per script: a statement that gives
  // no word uses the word its kind had last.
  std::string motionWord;
  std::string ledWord;
  std::string soundWord;
  // FROM shows the effect: if "FROM 210" finds no built-in action, the lists stay empty and a
  // later FROM without words uses 210 again. Moving these buffers into the loop would end that.
  std::string modelWord;
  std::string sourceWord;
  while (text != nullptr && offset < size) {
    // Nothing else in the loop moves the offset, so it ends only because each call here takes the
    // text further, also when it returns 0.
    if (ReadScriptLine(state, text, offset, size) == 0) continue;
    // Unlike the word buffers above, the keyword must not survive from one line to the next.
    keyword.clear();
    if (!NextWord(state, keyword)) continue;
    int32_t code = LookupOption(keyword.c_str(), kScriptKeywords);
    // Told before the code is checked, so the observer also sees unknown keywords and statements
    // that then fail.
    if (scriptObserver != nullptr) scriptObserver->BeforeStatement(state, code, action);
    if (code < 0) {
      ScriptError(state, FormatText("Unknown keyword '%s'", keyword.c_str()));
      return false;
    }
    if (code != kStatementName && action.name.empty()) {
      ScriptError(state, "Action name must appear first");
      return false;
    }
    switch (code) {
      case kStatementName: {
        // Tests the text, not whether a NAME statement was seen: a NAME without a word leaves the
        // name empty, so another NAME may follow but no other statement.
        if (!action.name.empty()) {
          ScriptError(state, "Action name already defined");
          return false;
        }
        std::string name;
        NextWord(state, name);
        // ACTION.CFG separates names from numbers by blanks.
        if (ActionNameHasBlank(name)) {
          ScriptError(state, "Action name must not contain blanks");
          return false;
        }
        action.name = name;
        break;
      }
      case kStatementMotion:
        // Counts elements from any origin, so a motion brought in by FROM also rules out MOTION,
        // while a kind that FROM did not deliver can still be added.
        if (action.motions.count != 0) {
          ScriptError(state, "Action MOTION already defined");
          return false;
        }
        NextWord(state, motionWord);
        if (SameText(motionWord.c_str(), "NEW")) {
          AddNewMotion(action.motions);
        } else {
          LoadMotionElement(base, motionWord.c_str(), action.motions);
        }
        break;
      case kStatementLed:
        if (action.leds.count != 0) {
          ScriptError(state, "Action LED already defined");
          return false;
        }
        NextWord(state, ledWord);
        if (SameText(ledWord.c_str(), "NEW")) {
          // A usable empty pattern, so LED_ statements and the archive have a file to work on.
          AddNewLed(action.leds)->MakeEmpty();
        } else {
          LoadLedElement(base, ledWord.c_str(), action.leds);
        }
        break;
      case kStatementSound:
        if (action.sounds.count != 0) {
          ScriptError(state, "Action SOUND already defined");
          return false;
        }
        NextWord(state, soundWord);
        if (SameText(soundWord.c_str(), "NEW")) {
          ScriptError(state, "Cannot create new action sound.");
          return false;
        }
        // The result is not checked: a sound that fails to load has given its warning and left the
        // list empty, so the script goes on and a later SOUND statement is accepted.
        LoadSoundElement(base, soundWord.c_str(), action.sounds);
        break;
      case kStatementSource: {
        // FROM may fill all three lists and the conversion runs over all of them, so it must come
        // before any element is there.
        if (action.motions.count != 0 || action.sounds.count != 0 || action.leds.count != 0) {
          ScriptError(state, "Action source already defined");
          return false;
        }
        NextWord(state, modelWord);
        if (!IsModelWord(modelWord)) {
          ScriptError(state,
                      FormatText("Expecting valid platform number (%s)", "210, 220, or 310"));
          return false;
        }
        // Optional: "FROM 210" takes model 210's built-in action with this action's own name,
        // while a further word names an action file to read instead.
        NextWord(state, sourceWord);
        const std::string name = action.name;
        ImportContext context;
        context.caller = &state;
        // Carries the files already open into the nested load. With a null chain, ImportAction
        // makes neither the loop check nor the depth check.
        context.chain = chain;
        context.fromPackage = base.fromPackage;
        ImportAction(state.fileName.c_str(), state.fileName.c_str(), base.baseDirectory.c_str(),
                     name.c_str(), modelWord.c_str(), sourceWord.c_str(), action.motions, action.sounds,
                     action.leds, &context);
        // Only a refused source file stops the script. A built-in action that is not listed has
        // been reported by then, and the script continues without its elements.
        if (context.refused) return false;
        break;
      }
      case kStatementMotionRepeat:
        if (!SetRepeatCount(state, action.motions, "Action motion not defined",
                            "Expecting mtn repeat count")) {
          return false;
        }
        break;
      case kStatementSoundStart:
        if (!MoveSoundStarts(state, action.sounds)) return false;
        break;
      case kStatementSoundRepeat:
        if (!SetRepeatCount(state, action.sounds, "Action sound not defined",
                            "Expecting sound repeat count")) {
          return false;
        }
        break;
      case kStatementLedRepeat:
        if (!SetRepeatCount(state, action.leds, "Action LED not defined",
                            "Expecting led repeat count")) {
          return false;
        }
        break;
      default:
        // The motion table is asked first and the LED table only when it has no command. A new
        // keyword needs an entry in one of them or a case of its own; otherwise its statement does
        // nothing and still counts as done.
        if (MotionCommand command = MotionCommandForCode(code)) {
          // Checked here once for all motion commands, so each of them can count on a list that is
          // not empty.
          if (action.motions.count == 0) {
            ScriptError(state, "Action motion not defined");
            return false;
          }
          if (!command(action.motions, state)) return false;
        } else if (LedCommand ledCommand = LedCommandForCode(code)) {
          if (action.leds.count == 0) {
            ScriptError(state, "Action LED not defined");
            return false;
          }
          if (!ledCommand(action.leds, state)) return false;
        }
        break;
    }
    // Reached only by leaving the switch through break; each failure returns before it.
    if (scriptObserver != nullptr) scriptObserver->AfterStatement(state, code, action);
  }
  // The only place that sets this, so every earlier return is reported to the observer as
  // unfinished.
  observed.finished = true;
  return true;
}
