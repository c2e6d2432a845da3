// Findings from what a load says, and the checks of statements the build takes
// as they are written although a person almost never means them.
#include "check/script_checks.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "element/action_def.h"
#include "led/led_commands.h"
#include "led/led_data.h"
#include "led/led_timeline.h"
#include "motion/joint_tables.h"
#include "motion/motion_data.h"
#include "motion/motion_joint_commands.h"
#include "support/file_io.h"
#include "support/messages.h"
#include "support/text.h"

namespace {

// Turns the observer calls of one load into findings and adds warnings for statements that load
// but look unintended. Message text piles up in pendingText_ and becomes findings at the next
// event, placed at the statement held in place_, so each handler flushes before it moves that
// place. A stack of places follows scripts that take in others; a depth of one means the checked
// script itself. Statement checks read words from copies of the parser's state. Joint values are
// judged after their statement, from the state saved before it, and LED_SET lines when the checked
// script ends.
constexpr int32_t kMaxJointId = 31;

bool IsBlank(char c) { return c == ' ' || (c >= 9 && c <= 13); }

// FormatText cuts at 255 characters; the checker's texts may be longer.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The measuring pass uses up its argument list, so it works on a copy and the real pass keeps
  // args. The size()+1 below lets the closing zero fall on the string's own terminator.
  va_list copy;
  va_copy(copy, args);
  const int length = vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(size_t(length > 0 ? length : 0), '\0');
  if (length > 0) vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  return text;
}

// A message is shown in pieces, each within what one message may hold.
void ShowLongMessage(const std::string& text) {
  ShowMessage("\n");
  // A text of 450 characters goes out as 200, 200 and 50. Passing each piece through "%s" keeps a
  // percent sign in it from being read as a format.
  for (size_t at = 0; at < text.size(); at += 200) ShowMessage("%s", text.substr(at, 200).c_str());
  ShowMessage("\n");
}

// "WARNING" and "Warning!" lead in a warning; every other message of a load is an error.
bool IsWarningText(const std::string& text) {
  return text.size() >= 7 && SameText(text.substr(0, 7).c_str(), "WARNING");
}

std::string Trimmed(const std::string& text) {
  size_t first = 0;
  while (first < text.size() && IsBlank(text[first])) ++first;
  size_t last = text.size();
  while (last > first && IsBlank(text[last - 1])) --last;
  return text.substr(first, last - first);
}

// What a file holds, told by its first bytes as the readers tell it.
enum class FileKind { kUnknown, kMotion, kLed, kWave, kMidi };

const char* KindName(FileKind kind) {
  switch (kind) {
    case FileKind::kMotion: return "a motion";
    case FileKind::kLed: return "an LED pattern";
    case FileKind::kWave: return "a WAV sound";
    case FileKind::kMidi: return "a MIDI sound";
    default: return "a file of no known kind";
  }
}

FileKind KindOfFile(const std::string& path) {
  FileBlock block;
  if (block.Read(path.c_str()) < 0 || block.size < 4) return FileKind::kUnknown;
  const char* data = reinterpret_cast<const char*>(block.data);
  if (std::memcmp(data, "OMTN", 4) == 0) return FileKind::kMotion;
  if (std::memcmp(data, "RIFF", 4) == 0) return FileKind::kWave;
  if (std::memcmp(data, "MThd", 4) != 0) return FileKind::kUnknown;
  // Every LED pattern names its model in a text event of its track; a song does not.
  const std::string bytes(data, size_t(block.size));
  return bytes.find("MODEL=") != std::string::npos ? FileKind::kLed : FileKind::kMidi;
}

// The LED a pattern's value at `tick` holds, from its events (0 after its end).
int32_t LedValueAt(const std::vector<LedEvent>& events, int32_t end, int32_t identifier, int32_t tick) {
  // The end tick itself still shows its value: with the end at 100 and a lit event there, tick 100
  // gives that value and 101 gives 0.
  if (tick > end) return 0;
  int32_t value = 0;
  for (const LedEvent& event : events) {
    // The scan stops at the first later event, so it relies on events sorted by tick; of several
    // at one tick the last wins.
    if (event.tick > tick) break;
    if (event.identifier == identifier) value = event.value;
  }
  return value;
}

// The identifiers a word of LED_SET sets, as LedSet reads its table.
std::vector<int32_t> LedIdentifiersOf(const std::string& word) {
  std::vector<int32_t> identifiers;
  for (const OptionEntry* row = kLedSetOptions; row->name[0] != '\0'; ++row) {
    // Each row is looked up alone, in a table of that row and an end mark, because one word may
    // match several rows and a lookup in the full table answers with one code.
    const OptionEntry single[] = {*row, {"", -1}};
    if (LookupOption(word.c_str(), single) != -1) identifiers.push_back(row->code);
  }
  return identifiers;
}

// The pattern LED_SET puts an identifier's event into: the first that has events
// of it, else the first.
LedData* LedSetTarget(const ActionDef& action, int32_t identifier) {
  for (int32_t i = 0; i < action.leds.count; ++i) {
    LedData* led = action.leds.Get(i);
    for (const LedEvent& event : ListLedEvents(*led))
      if (event.identifier == identifier) return led;
  }
  return action.leds.count > 0 ? action.leds.Get(0) : nullptr;
}

// The joint's readable label ("Head Tilt/Pitch"), as MTN_DUMP names it.
const char* JointLabel(int32_t id) {
  const JointInfo* row = FindJointRow(JointLabels, id);
  return row != nullptr ? row->name : "?";
}

}  // namespace

ScriptChecker::ScriptChecker(const std::string& path, const CheckOptions& options, bool shown,
                             bool ownChecks)
    : path_(path), options_(options), shown_(shown), ownChecks_(ownChecks) {
  std::string file = path;
  ToBackslashes(file);
  directory_ = DirectoryPart(file.c_str());
  baseName_ = FileNamePart(file.c_str());
  place_.file = path;
}

void ScriptChecker::SetScriptText(const uint8_t* data, int32_t size) {
  // Lines end where the reader ends them: at a line feed or a zero byte.
  lines_.clear();
  std::string line;
  int32_t offset = 0;
  if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) offset = 3;
  for (; offset < size; ++offset) {
    const char c = char(data[offset]);
    if (c == '\n' || c == '\0') {
      lines_.push_back(std::move(line));
      line.clear();
    } else if (c != '\r') {
      line.push_back(c);
    }
  }
  lines_.push_back(std::move(line));
}

std::string ScriptChecker::FileOf(const ScriptState& state) const {
  if (SameText(state.fileName.c_str(), baseName_.c_str())) return path_;
  // A FROM file is read from the folder of the file that names it; it is named
  // in the form the checked path was given.
  const size_t separator = path_.find_last_of("/\\");
  // With path_ "acts/sit.act" and a state naming "stand.act" this gives "acts/stand.act"; a path
  // without a separator gives the name alone.
  return (separator == std::string::npos ? std::string() : path_.substr(0, separator + 1)) + state.fileName;
}

void ScriptChecker::NoteMessageText(const char* text) {
  // Text shown by Record comes back through the message observer and is dropped here, since Record
  // stores the finding itself. This test comes first so that such text does not use up
  // skipNextText_.
  if (ownMessage_) return;
  if (skipNextText_) {
    skipNextText_ = false;
    return;
  }
  pendingText_ += text;
}

void ScriptChecker::NoteScriptError(const ScriptState& state, const char* message) {
  // Text gathered before the error becomes findings first, which keeps the findings in the order
  // of the load.
  FlushMessages();
  CheckFinding finding;
  finding.file = FileOf(state);
  finding.line = state.lineNumber;
  if (state.wordStart >= 0) {
    finding.column = state.wordStart;
    finding.length = state.wordLength;
  }
  finding.severity = FindingSeverity::kError;
  finding.message = Format("ERROR in '%s', line %d!  %s", state.fileName.c_str(), state.lineNumber, message);
  findings_.push_back(std::move(finding));
  // ScriptError prints the same error as one piece of text next.
  skipNextText_ = true;
}

void ScriptChecker::FlushMessages() {
  if (pendingText_.empty()) return;
  // One message a line; an indented line goes on the message above it.
  std::vector<std::string> messages;
  size_t start = 0;
  // "A\n  b\n\nC\n" yields two messages, "A\n  b" and "C"; blank lines are dropped, and an
  // indented line with nothing above it starts a message of its own.
  while (start <= pendingText_.size()) {
    size_t end = pendingText_.find('\n', start);
    if (end == std::string::npos) end = pendingText_.size();
    const std::string line = pendingText_.substr(start, end - start);
    if (!Trimmed(line).empty()) {
      if (IsBlank(line[0]) && !messages.empty()) {
        messages.back() += "\n" + line;
      } else {
        messages.push_back(line);
      }
    }
    start = end + 1;
  }
  pendingText_.clear();
  for (const std::string& message : messages) {
    CheckFinding finding;
    finding.file = place_.file;
    finding.line = place_.line;
    finding.message = Trimmed(message);
    finding.severity = IsWarningText(finding.message) ? FindingSeverity::kWarning : FindingSeverity::kError;
    findings_.push_back(std::move(finding));
  }
}

void ScriptChecker::AddFileFinding(FindingSeverity severity, const std::string& message) {
  FlushMessages();
  CheckFinding finding;
  finding.file = path_;
  finding.severity = severity;
  finding.message = message;
  Record(std::move(finding));
}

void ScriptChecker::Record(CheckFinding finding) {
  if (shown_) {
    // Shown as the build shows a message, and not taken in a second time.
    ownMessage_ = true;
    ShowLongMessage(finding.message);
    ownMessage_ = false;
  }
  findings_.push_back(std::move(finding));
}

void ScriptChecker::Warn(const ScriptState& state, int32_t column, int32_t length, const std::string& message) {
  FlushMessages();
  CheckFinding finding;
  finding.file = FileOf(state);
  finding.line = state.lineNumber;
  finding.column = column;
  finding.length = column >= 0 ? length : 0;
  finding.severity = FindingSeverity::kWarning;
  finding.message =
      Format("WARNING in '%s', line %d!  %s", state.fileName.c_str(), state.lineNumber, message.c_str());
  Record(std::move(finding));
}

void ScriptChecker::ScriptStarted(const ScriptState& state) {
  FlushMessages();
  places_.push_back(place_);
  place_.file = FileOf(state);
  place_.line = 0;
}

void ScriptChecker::BeforeStatement(const ScriptState& state, int32_t code, const ActionDef& action) {
  // Pending text stems from before this statement, so it has to be flushed while place_ still
  // names the earlier line.
  FlushMessages();
  place_.line = state.lineNumber;
  // CheckJointValues rereads the statement's words from this copy once the parser has moved past
  // them.
  before_ = state;
  if (!ownChecks_) return;
  // The text as written is at hand for the checked script only.
  if (places_.size() == 1) CheckCommentInWord(state);
  switch (code) {
    case 1:  // MOTION
    case 2:  // LED
    case 3:  // SOUND
      CheckElementKind(state, code);
      break;
    case 15:  // MTN_REPEAT
    case 21:  // SOUND_REPEAT
    case 25:  // LED_REPEAT
      CheckRepeatCount(state, code);
      break;
    case 23:  // LED_SET, judged when the checked script ends
      // Noted before the statement runs, while the pattern still has the end it had without it;
      // that end is what the frame is compared with.
      if (action.leds.count > 0 && places_.size() == 1) NoteLedSet(state, action);
      break;
    default:
      break;
  }
}

void ScriptChecker::AfterStatement(const ScriptState& state, int32_t code, const ActionDef& action) {
  FlushMessages();
  if (!ownChecks_) return;
  if (code == 7 || code == 8) CheckJointValues(state, action);  // MTN_SET, MTN_DELTA
  if (code == 18) CheckServoGroups(state, action);              // MTN_SERVOTYPE
  // Reading on a copy leaves the parser's own position as it is. A word still found was not used
  // by the statement, and the warning covers everything from it to the line's last non-blank.
  ScriptState rest = state;
  std::string word;
  if (!NextWord(rest, word)) return;
  const int32_t column = rest.wordStart;
  const std::string words = Trimmed(rest.line.substr(size_t(column)));
  std::string message = Format("Words after the statement are not read: '%s'.", words.c_str());
  if (code == 0) message += Format("  The action is named '%s'.", action.name.c_str());
  Warn(state, column, int32_t(words.size()), message);
}

void ScriptChecker::ScriptEnded(const ScriptState& state, const ActionDef& action, bool) {
  FlushMessages();
  if (places_.size() == 1 && ownChecks_) {
    // Late LED_SET lines wait until here because a later line may extend the pattern and so keep
    // the LED lit.
    CheckLateLedSets(action);
    if (action.name.empty()) {
      CheckFinding finding;
      finding.file = FileOf(state);
      finding.severity = FindingSeverity::kWarning;
      finding.message = Format("WARNING in '%s'!  No ACTION line reached: the script names no action.",
                               state.fileName.c_str());
      Record(std::move(finding));
    }
  }
  // Text flushed above was given the ended script's place; from here on messages belong again to
  // the script that took it in.
  if (!places_.empty()) {
    place_ = places_.back();
    places_.pop_back();
  }
}

// Works on the raw line, where the part of the word after the '#' can still be seen. In "MOTION
// sit#1.mtn" the word fills bytes 7 to 15, so the warning gets column 7 and length 9 and says the
// word is read as 'sit'.
void ScriptChecker::CheckCommentInWord(const ScriptState& state) {
  const int32_t index = state.lineNumber - 1;
  if (index < 0 || index >= int32_t(lines_.size())) return;
  const std::string& line = lines_[size_t(index)];
  bool inQuotes = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') inQuotes = !inQuotes;
    if (line[i] != '#' || inQuotes) continue;
    if (i > 0 && !IsBlank(line[i - 1])) {
      size_t start = i;
      while (start > 0 && !IsBlank(line[start - 1])) --start;
      size_t end = i;
      while (end < line.size() && !IsBlank(line[end])) ++end;
      const std::string whole = line.substr(start, end - start);
      Warn(state, int32_t(start), int32_t(end - start),
           Format("'#' in the middle of '%s' starts a comment: the word is read as '%s'.  "
                      "Put the word in quotes (\"%s\") to keep the '#'.",
                      whole.c_str(), line.substr(start, i - start).c_str(), whole.c_str()));
    }
    // The first '#' outside quotes starts the comment wherever it stands, so nothing after it is
    // looked at.
    return;
  }
}

// Judges the file by its first bytes, not by its extension; SOUND accepts both WAV and MIDI, and
// an unreadable or unknown file gives no finding here.
void ScriptChecker::CheckElementKind(const ScriptState& state, int32_t code) {
  ScriptState words = state;
  std::string word;
  if (!NextWord(words, word) || SameText(word.c_str(), "NEW")) return;
  std::string path = JoinPath(directory_.c_str(), word.c_str());
  const FileKind kind = KindOfFile(path);
  if (kind == FileKind::kUnknown) return;
  const char* statement = code == 1 ? "MOTION" : code == 2 ? "LED" : "SOUND";
  const bool fits = code == 1   ? kind == FileKind::kMotion
                    : code == 2 ? kind == FileKind::kLed
                                : kind == FileKind::kWave || kind == FileKind::kMidi;
  if (fits) return;
  Warn(state, words.wordStart, words.wordLength,
       Format("%s names '%s', which holds %s.", statement, word.c_str(), KindName(kind)));
}

void ScriptChecker::CheckRepeatCount(const ScriptState& state, int32_t code) {
  ScriptState words = state;
  int32_t count = 0;
  if (!ReadInteger(words, count) || count >= 1) return;
  const char* statement = code == 15 ? "MTN_REPEAT" : code == 21 ? "SOUND_REPEAT" : "LED_REPEAT";
  Warn(state, words.wordStart, words.wordLength,
       Format("%s %d: a repeat count below 1 is almost never meant; 1 plays the element once.",
                  statement, count));
}

void ScriptChecker::NoteLedSet(const ScriptState& state, const ActionDef& action) {
  ScriptState words = state;
  int32_t frame = 0;
  if (!ReadInteger(words, frame) || frame < 0) return;
  CheckFinding where;
  where.column = words.wordStart;
  where.length = words.wordLength;
  where.line = state.lineNumber;
  // A frame is 3.75 ticks: frame 8 is tick 30. The pattern's end is turned back by the inverse for
  // the message, so tick 30 reads as frame 8.
  const int32_t tick = RoundToInt(frame * 15.0 / 4);
  std::string option;
  int32_t value = 0;
  while (NextWord(words, option) && ReadInteger(words, value)) {
    // A value of 0 turns an LED off, so there is no light to lose at the pattern's end.
    if (value == 0) continue;
    for (int32_t identifier : LedIdentifiersOf(option)) {
      LedData* led = LedSetTarget(action, identifier);
      if (led == nullptr) continue;
      const int32_t end = led->EndTick();
      // With the pattern ending at tick 30, frame 8 already counts as late. One option word can
      // add several entries, one per identifier, all with the same line.
      if (tick >= end) {
        lateLedSets_.push_back({led, identifier, tick, frame, RoundToInt(end * 4.0 / 15), where});
        lateLedSets_.back().where.message = option;
      }
    }
  }
}

void ScriptChecker::CheckLateLedSets(const ActionDef& action) {
  // One warning a line, naming every LED of it that lights for one tick.
  std::string options;
  for (size_t i = 0; i < lateLedSets_.size(); ++i) {
    const LateLedSet& set = lateLedSets_[i];
    // The noted pointer is only compared, not followed, and events are read through the patterns
    // the action holds now; with no match the entry adds nothing to the warning.
    LedData* led = nullptr;
    for (int32_t k = 0; k < action.leds.count; ++k)
      if (action.leds.Get(k) == set.led) led = action.leds.Get(k);
    if (led != nullptr) {
      const std::vector<LedEvent> events = ListLedEvents(*led);
      const int32_t end = led->EndTick();
      // Warns when the LED is lit at the set tick and dark one later. For a set at tick 150 with
      // the end still at 150, tick 151 gives 0 and the option is named; if a later line moved the
      // end to 300 with the LED still on, it is not.
      if (LedValueAt(events, end, set.identifier, set.tick) != 0 &&
          LedValueAt(events, end, set.identifier, set.tick + 1) == 0 &&
          options.find(set.where.message) == std::string::npos) {
        options += (options.empty() ? "" : " ") + set.where.message;
      }
    }
    // Entries were noted in script order, so those of one line are neighbours; names gather until
    // the next entry is of another line.
    if (options.empty() || (i + 1 < lateLedSets_.size() && lateLedSets_[i + 1].where.line == set.where.line))
      continue;
    ScriptState state;
    state.fileName = baseName_;
    state.lineNumber = set.where.line;
    std::string offs;
    // Options "A B" become " A 0 B 0", the tail of the suggested line.
    for (size_t at = 0; at <= options.size();) {
      size_t next = options.find(' ', at);
      if (next == std::string::npos) next = options.size();
      offs += " " + options.substr(at, next - at) + " 0";
      at = next + 1;
    }
    Warn(state, set.where.column, set.where.length,
         Format("LED_SET at frame %d is at or after the end of the LED pattern (frame %d): %s %s for one "
                "tick (about 4 ms).  To keep it on, set the end first: a line 'LED_SET <later frame>%s' "
                "before this one.",
                set.frame, set.end, options.c_str(), options.find(' ') == std::string::npos ? "lights" : "light",
                offs.c_str()));
    options.clear();
  }
  lateLedSets_.clear();
}

void ScriptChecker::CheckJointValues(const ScriptState& state, const ActionDef& action) {
  // The angles are still those of the model the file was written for, because conversion starts
  // only after the script is loaded, so that model's ranges apply.
  const JointInfo* table = JointTableFor(options_.fromModel != 0 ? options_.fromModel : options_.model);
  ScriptState words = before_;
  int32_t time = 0;
  if (!ReadInteger(words, time)) return;
  std::string option;
  while (NextWord(words, option)) {
    const int32_t optionStart = words.wordStart;
    const int32_t mask = LookupOption(option.c_str(), kJointGroupOptions);
    std::string value;
    if (!NextWord(words, value) || mask <= 0) return;
    for (int32_t m = 0; m < action.motions.count; ++m) {
      const MotionData& motion = *action.motions.Get(m);
      int32_t index = -1;
      int32_t position = -1;
      // Only a keyframe exactly at the statement's time counts; a motion without one is skipped.
      if (!motion.FindKeyframe(time, index, position) || index < 0 || position != time) continue;
      for (int32_t id = 1; id <= kMaxJointId; ++id) {
        if (!(uint32_t(mask) & (1u << id)) || !motion.HasJoint(id)) continue;
        // The stored value is judged, not the number written, so MTN_DELTA is checked by the angle
        // it leads to.
        const int32_t stored = motion.GetJointValue(index, id);
        const JointInfo* row = FindJointRow(table, id);
        const int32_t degrees = ToDegrees(stored);
        // These two stored values are taken as the sign of an angle held at a limit. They are
        // tested before the range so that the statement gets this more exact message, and the
        // return leaves it at one warning.
        if (stored == NoJointValue - 1 || stored == INT32_MIN) {
          Warn(state, optionStart, words.cursor - optionStart,
               Format("%s %s: the angle does not fit the motion format and is held at %d degrees.",
                          option.c_str(), value.c_str(), degrees));
          return;
        }
        if (row != nullptr && (degrees < row->minimum || degrees > row->maximum)) {
          Warn(state, optionStart, words.cursor - optionStart,
               Format("%s %s: joint '%s' at %d degrees is outside its range for the ERS-%d (%d to %d).",
                          option.c_str(), value.c_str(), JointLabel(id), degrees,
                          options_.fromModel != 0 ? options_.fromModel : options_.model, row->minimum,
                          row->maximum));
          return;
        }
      }
    }
  }
}

void ScriptChecker::CheckServoGroups(const ScriptState& state, const ActionDef& action) {
  for (int32_t m = 0; m < action.motions.count; ++m) {
    const MotionData& motion = *action.motions.Get(m);
    for (const ServoGroup& group : kServoGroups) {
      if (motion.chunkType != group.code) continue;
      for (int32_t id = 1; id <= kMaxJointId; ++id) {
        // The first foreign joint is enough: the break below leaves one warning for the motion and
        // group, however many such joints remain.
        if (!motion.HasJoint(id) || (group.keptMask & (1u << id)) != 0) continue;
        Warn(state, -1, 0,
             Format("After MTN_SERVOTYPE the motion '%s' of one servo group still holds joint '%s' "
                        "of another; delete it with MTN_SERVODEL.",
                        motion.motionName.c_str(), JointLabel(id)));
        break;
      }
    }
  }
}
