// Completion, hover, definition and outline of action scripts. Words are read
// with the script lexer itself, so the editor splits a line exactly as the build
// does; every name offered comes from the program's tables.
#include "editor/script_assist.h"

#include <algorithm>
#include <cctype>

#include "action/action_script.h"
#include "catalogue/action_lists.h"
#include "element/script_lexer.h"
#include "led/led_commands.h"
#include "led/led_tables.h"
#include "motion/joint_tables.h"
#include "motion/motion_joint_commands.h"
#include "motion/motion_timing_commands.h"
#include "reference/script_reference.h"
#include "refpkg/ref_package.h"
#include "support/messages.h"
#include "support/platform.h"
#include "support/text.h"

namespace {

// What the words after a statement's keyword may be. Word tables hold the
// statement's own words (-START, -STOP, ...); the rest are option tables.
struct StatementOptions {
  // The number kScriptKeywords gives the statement's keyword; OptionsFor finds the row by it. In
  // the pointer fields below, null means the statement takes no words of that kind.
  int32_t code;
  const OptionEntry* words;
  bool joints;
  const OptionEntry* groups;
  bool leds;
};

// The row with the empty name ends the table. AddTableWords walks until it meets one, so a table
// without it would be read past its end.
const OptionEntry kTimeRangeWords[] = {{"-START", 0}, {"-STOP", 1}, {"", -1}};
const OptionEntry kReflectWords[] = {{"-TIME", 0}, {"", -1}};

// A statement without a row here gets no option completion and no hover beyond its keyword. A row
// may combine kinds: 11 takes both the time words and the mirror groups.
const StatementOptions kStatementOptions[] = {
    {7, nullptr, true, nullptr, false},
    {8, nullptr, true, nullptr, false},
    {9, kCopyOptions, true, nullptr, false},
    {10, kTimeRangeWords, true, nullptr, false},
    {11, kTimeRangeWords, false, kMirrorGroupOptions, false},
    {12, kReflectWords, false, nullptr, false},
    {14, kRenameOptions, false, nullptr, false},
    {16, nullptr, true, nullptr, false},
    {17, nullptr, true, nullptr, false},
    {18, nullptr, false, kServoGroupOptions, false},
    {23, nullptr, false, nullptr, true},
    {24, kTimeRangeWords, false, nullptr, false},
};

// The pointer leads into the static table, so callers may keep it. An unknown keyword's negative
// code matches no row and gives null.
const StatementOptions* OptionsFor(int32_t code) {
  for (const StatementOptions& options : kStatementOptions) {
    if (options.code == code) return &options;
  }
  return nullptr;
}

// Case is ignored, and an empty prefix matches everything, which is how completion after a blank
// offers its full list.
bool StartsWithText(const std::string& text, const std::string& prefix) {
  if (prefix.size() > text.size()) return false;
  // The casts matter: toupper is undefined for negative values, which bytes above 127 become where
  // char is signed.
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (toupper(static_cast<unsigned char>(text[i])) != toupper(static_cast<unsigned char>(prefix[i]))) return false;
  }
  return true;
}

bool HasExtension(const std::string& name, const std::vector<const char*>& extensions) {
  for (const char* extension : extensions) {
    std::string suffix = extension;
    // The name must be longer than the suffix, so a file called just ".mtn" does not count. The
    // test also keeps the subtraction from wrapping below zero.
    if (name.size() > suffix.size() && SameText(name.substr(name.size() - suffix.size()).c_str(), suffix.c_str()))
      return true;
  }
  return false;
}

// The joint mask an option names, cut to the joints the model has.
uint32_t ModelJoints(uint32_t mask, const JointInfo* table) {
  uint32_t kept = 0;
  // The table ends at the first negative id. A null table skips the loop and yields 0, so no joint
  // option is offered.
  for (const JointInfo* row = table; row != nullptr && row->id >= 0; ++row) {
    // Ids of 32 and up are passed over because shifting a 32-bit value that far is undefined. The
    // shift binds before the &: with mask 1011 (binary) and a model having joints 0 and 3, 1001 is
    // kept.
    if (row->id < 32 && (mask >> row->id & 1u)) kept |= 1u << row->id;
  }
  return kept;
}

// Lists the set bits in rising order with single blanks between: mask 1001 (binary) gives "0 3",
// and mask 0 gives an empty text.
std::string JointIdList(uint32_t mask) {
  std::string text;
  for (int32_t id = 0; id < 32; ++id) {
    if (mask >> id & 1u) text += (text.empty() ? "" : " ") + std::to_string(id);
  }
  return text;
}

// Null means the model lacks the LED. One that exists without a name gives "(no name)" instead, so
// callers can tell the two cases apart.
const char* LedNameOnModel(int32_t identifier, int32_t model) {
  for (const LedInfo* row = LedTableFor(model); row != nullptr && row->identifier >= 0; ++row) {
    if (row->identifier == identifier) return row->name[0] ? row->name : "(no name)";
  }
  return nullptr;
}

// The first entry with a label wins and a later one is dropped along with its detail, so the order
// of the Add calls decides both the list's order and the text shown.
void AddUnique(std::vector<CompletionEntry>& entries, CompletionEntry entry) {
  for (const CompletionEntry& have : entries) {
    if (SameText(have.label.c_str(), entry.label.c_str())) return;
  }
  entries.push_back(std::move(entry));
}

void AddTableWords(std::vector<CompletionEntry>& entries, const OptionEntry* table, const char* detail) {
  // A null table adds nothing, so callers can pass a statement's unset tables without a check.
  for (const OptionEntry* row = table; row != nullptr && row->name[0] != '\0'; ++row)
    AddUnique(entries, {row->name, CompletionKind::kOption, detail});
}

void AddStatementOptions(std::vector<CompletionEntry>& entries, const StatementOptions& options, int32_t model) {
  AddTableWords(entries, options.words, "word");
  if (options.joints) {
    const JointInfo* table = JointTableFor(model);
    for (const OptionEntry* row = kJointGroupOptions; row->name[0] != '\0'; ++row) {
      uint32_t joints = ModelJoints(uint32_t(row->code), table);
      // An option is left out when none of its joints exist on this model. The detail lists just
      // the joints that do, not the option's whole mask.
      if (joints != 0) AddUnique(entries, {row->name, CompletionKind::kOption, "joints " + JointIdList(joints)});
    }
  }
  AddTableWords(entries, options.groups, "group");
  if (options.leds) {
    // Every model's options are taken; the model's own come first.
    for (bool own : {true, false}) {
      for (const OptionEntry* row = kLedSetOptions; row->name[0] != '\0'; ++row) {
        const char* led = LedNameOnModel(row->code, model);
        // Skips the rows that belong to the other pass. In the first pass (own true) rows without
        // an LED on the model are skipped, in the second those with one, so each row is considered
        // for adding in just one of them.
        if ((led != nullptr) != own) continue;
        AddUnique(entries, {row->name, CompletionKind::kOption,
                            led != nullptr ? std::string("LED ") + led : "not on the ERS-" + std::to_string(model)});
      }
    }
  }
}

void AddFolderFiles(std::vector<CompletionEntry>& entries, const std::string& folder,
                    const std::vector<const char*>& extensions, const char* detail) {
  // An empty folder means the script's place is unknown. Without this return the pattern would be
  // a bare "*", which names no particular folder.
  if (folder.empty()) return;
  std::vector<platform::DirEntry> files;
  // The pattern is appended directly, so the folder must already end in a separator. A folder that
  // cannot be listed adds nothing and is not reported.
  if (!platform::ListDirectory(folder + "*", files)) return;
  for (const platform::DirEntry& file : files) {
    if (file.directory || file.system || !HasExtension(file.name, extensions)) continue;
    AddUnique(entries, {file.name, CompletionKind::kFile, detail});
  }
}

// The reference package as the build would find it for a script in `folder`:
// the configured folder, then the script's folder and each folder above it.
bool OpenPackageFor(const AssistContext& context, ReferencePackage& package) {
  // The directory is taken by value because a backslash may be added to it. The three forms are
  // tried in order, a plain folder first, and the first result of 0 or more ends the search with
  // the package open.
  auto tryIn = [&package](std::string directory) {
    EnsureTrailingBackslash(directory);
    return package.OpenDirectory((directory + "KORBAS").c_str()) >= 0 ||
           package.OpenZip((directory + "KORBAS").c_str()) >= 0 ||
           package.OpenZip((directory + "KORBAS.ZIP").c_str()) >= 0;
  };
  if (!context.refDir.empty() && tryIn(context.refDir)) return true;
  std::string folder = context.folder;
  // Sixteen levels bound the climb. It also ends when the parent comes out empty or equal to the
  // folder itself, as at a root, where it would otherwise repeat the same attempts.
  for (int depth = 0; depth < 16 && !folder.empty(); ++depth) {
    if (tryIn(folder)) return true;
    std::string parent = DirectoryPart(StripTrailingBackslash(folder.c_str()));
    if (parent.empty() || parent == folder) break;
    folder = parent;
  }
  return false;
}

void AddBuiltinActions(std::vector<CompletionEntry>& entries, const AssistContext& context) {
  const int32_t model = ElementModel(context);
  // The returns inside leave just the lambda. A missing package or member therefore means no
  // built-in names, while the rest of the completion goes on.
  RunQuietly([&] {
    ReferencePackage package;
    if (!OpenPackageFor(context, package)) return;
    // For model 210 this is "210\ACTION.EXT": each model has a list of its own inside the package.
    const std::string member = std::to_string(model) + "\\ACTION.EXT";
    uint8_t* data = nullptr;
    int32_t size = 0;
    if (package.ReadMemberIfPresent(member.c_str(), &data, &size) < 0) return;
    ActionNameList list;
    list.Parse(member.c_str(), reinterpret_cast<const char*>(data), size);
    // The buffer came from ReadMemberIfPresent and is this function's to release, which it does
    // once Parse has returned.
    std::free(data);
    for (int32_t i = 0; i < list.Count(); ++i) {
      // The cursor points into this string, so the copy has to live until the token loop is done.
      std::string names = list.Entry(i).names;
      const char* cursor = names.c_str();
      char name[kTextBufferSize];
      // An entry may hold alternatives; each is a name of its own.
      while (NextToken(name, &cursor))
        AddUnique(entries, {name, CompletionKind::kAction, "built-in action of the ERS-" + std::to_string(model)});
    }
  });
}

// The word under the column (the one it ends, too), or null.
const ScriptWord* WordAt(const std::vector<ScriptWord>& words, int32_t column, size_t* index) {
  for (size_t i = 0; i < words.size(); ++i) {
    // Both ends count, so a cursor right behind a word still belongs to it, as it does while
    // typing. For a word spanning 0 to 6, column 6 finds it and column 7 does not. If two words
    // touch, the earlier one is taken. The index is written only on a match.
    if (column >= words[i].start && column <= words[i].end) {
      *index = i;
      return &words[i];
    }
  }
  return nullptr;
}

// An empty line gives -1, and callers treat any negative code as no known statement.
int32_t StatementCode(const std::vector<ScriptWord>& words) {
  return words.empty() ? -1 : LookupOption(words[0].text.c_str(), kScriptKeywords);
}

// The file a statement's word names: MOTION, LED and SOUND FILE, FROM MODEL FILE.
bool IsFileWord(int32_t code, size_t index) {
  // The FROM statement has its model as word 1, which moves its file to word 2. For the others the
  // file directly follows the keyword.
  return (index == 1 && (code == kStatementMotion || code == kStatementLed || code == kStatementSound)) ||
         (index == 2 && code == kStatementSource);
}

std::string ModelName(int32_t model) { return "ERS-" + std::to_string(model); }

// One row of a reference table as a section of its own, under the table's title.
ReferenceSection RowSection(const ReferenceSection& from, const std::vector<std::vector<std::string>>& rows) {
  // The copy keeps the section's title and the rest of its table; only the rows are replaced, so
  // the rendered hover still has its headings.
  ReferenceSection section = from;
  section.table.rows = rows;
  return section;
}

// More than one row may carry the name, and all of them are returned in table order. Empty rows
// are skipped before their first cell is read.
std::vector<std::vector<std::string>> RowsNamed(const ReferenceSection& section, const std::string& name) {
  std::vector<std::vector<std::string>> rows;
  for (const auto& row : section.table.rows) {
    if (!row.empty() && SameText(row[0].c_str(), name.c_str())) rows.push_back(row);
  }
  return rows;
}

// Finds the section whose title mentions the keyword. The code must not be negative: a title word
// that is no keyword could then compare equal. HoverAt returns before calling with such a code.
std::string KeywordHover(int32_t code) {
  for (const ReferenceSection& section : ScriptTopic()) {
    const char* cursor = section.title.c_str();
    char name[kTextBufferSize];
    while (NextToken(name, &cursor)) {
      std::string word = name;
      // A title may name several keywords with commas between them. "MOTION," has to lose its
      // comma before the lookup can find it.
      if (!word.empty() && word.back() == ',') word.pop_back();
      if (LookupOption(word.c_str(), kScriptKeywords) == code) return RenderText({section});
    }
  }
  return "";
}

std::string JointOptionHover(const std::string& option, int32_t model) {
  std::vector<ReferenceSection> topic = JointsTopic(model);
  // The rows come from two sections: topic[0] holds the joints and topic[1] the options. Both are
  // indexed below, so a shorter topic gives no hover.
  if (topic.size() < 2) return "";
  std::vector<std::vector<std::string>> rows = RowsNamed(topic[1], option);
  if (rows.empty()) return "";
  // The joints it names, with their ranges in degrees.
  std::vector<std::vector<std::string>> joints;
  int32_t mask = LookupOption(option.c_str(), kJointGroupOptions);
  for (const auto& row : topic[0].table.rows) {
    int32_t id = std::atoi(row[0].c_str());
    // A negative lookup result turned into an unsigned mask would have its high bits set and
    // select unrelated joints, hence the sign test. The id test keeps the shift within 32 bits.
    if (mask >= 0 && id < 32 && (uint32_t(mask) >> id & 1u)) joints.push_back(row);
  }
  return RenderText({RowSection(topic[1], rows), RowSection(topic[0], joints)});
}

std::string GroupHover(const std::string& option, int32_t code, int32_t model) {
  // Only statement 18 has its groups in the joints topic, as the third section. For any other code
  // the empty result makes HoverAt fall back to the keyword's text.
  if (code == 18) {
    std::vector<ReferenceSection> topic = JointsTopic(model);
    if (topic.size() < 3) return "";
    std::vector<std::vector<std::string>> rows = RowsNamed(topic[2], option);
    return rows.empty() ? "" : RenderText({RowSection(topic[2], rows)});
  }
  return "";
}

std::string LedOptionHover(const std::string& option, int32_t model) {
  std::vector<ReferenceSection> topic = LedsTopic(model);
  if (topic.size() < 2) return "";
  std::vector<std::vector<std::string>> rows = RowsNamed(topic[1], option);
  return rows.empty() ? "" : RenderText({RowSection(topic[1], rows)});
}

}  // namespace

// Each call starts with a fresh lexer state, so a line is split without regard to the lines before
// it. Positions are byte offsets, the unit the column arguments of this file use.
std::vector<ScriptWord> LineWords(const std::string& line) {
  ScriptState state;
  int32_t offset = 0;
  ReadScriptLine(state, reinterpret_cast<const uint8_t*>(line.data()), offset, int32_t(line.size()));
  std::vector<ScriptWord> words;
  std::string word;
  // The start is the cursor before NextWord and the end the cursor after it. The loop ends only
  // because NextWord moves the cursor on towards the line's end.
  while (!AtLineEnd(state)) {
    ScriptWord entry;
    entry.start = state.cursor;
    NextWord(state, entry.text);
    entry.end = state.cursor;
    words.push_back(std::move(entry));
  }
  return words;
}

// The last piece is kept even when empty, so indices agree with the editor's line numbers:
// "a\r\nb\n" gives "a", "b" and "", and an empty text gives one empty line.
std::vector<std::string> SplitScriptLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (true) {
    size_t end = text.find('\n', at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    if (end == std::string::npos) break;
    at = end + 1;
  }
  return lines;
}

// Both "ERS-210" and "210" give 210, with the prefix in any case. The rest must match exactly, so
// "0210" or an unlisted model gives 0.
int32_t ParseModelWord(const std::string& word) {
  std::string number = word;
  if (StartsWithText(number, "ERS-")) number = number.substr(4);
  for (int32_t model : {210, 220, 310}) {
    if (number == std::to_string(model)) return model;
  }
  return 0;
}

ScriptModels ModelsFromComments(const std::string& text) {
  ScriptModels models;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    // Moved on before any continue below; otherwise a blank line would be read again forever.
    at = end + 1;
    size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) continue;
    if (line[first] != '#') break;  // the first statement ends the header
    const char* cursor = line.c_str() + first + 1;
    char key[kTextBufferSize];
    char value[kTextBufferSize];
    if (!NextToken(key, &cursor) || !NextToken(value, &cursor)) continue;
    // A later line replaces an earlier one, and a value that names no known model sets the field
    // back to 0.
    if (SameText(key, "model:")) models.model = ParseModelWord(value);
    if (SameText(key, "from:")) models.fromModel = ParseModelWord(value);
  }
  return models;
}

int32_t ConvertModelForFolder(const std::string& folder) {
  if (folder.empty()) return 0;
  const std::string parent = DirectoryPart(StripTrailingBackslash(folder.c_str()));
  // The script's own folder is searched before its parent, and the first fitting -CONVERT decides.
  // With "-CONVERT 220 OUT" in the parent's #default, a script in that parent's OUT folder gets
  // 220.
  for (const std::string& directory : {folder, parent}) {
    if (directory.empty()) continue;
    std::unique_ptr<platform::File> file = platform::File::OpenRead(directory + "#default");
    if (file == nullptr) continue;
    char line[1024];
    while (file->ReadLine(line, sizeof line)) {
      const char* cursor = line;
      char token[kTextBufferSize];
      while (NextToken(token, &cursor)) {
        if (!SameText(token, "-CONVERT")) continue;
        char model[kTextBufferSize];
        char target[kTextBufferSize];
        // The two words after -CONVERT are consumed as model and target. If either is missing, the
        // break leaves this line and the next one is read.
        if (!NextToken(model, &cursor) || !NextToken(target, &cursor)) break;
        // A relative folder is taken from the #default file's own folder.
        std::string named = IsAbsolutePath(target) ? target : JoinPath(directory.c_str(), target);
        EnsureTrailingBackslash(named);
        // Both paths need the trailing backslash to compare alike, hence the call above. An
        // unknown model does not end the search, so a later -CONVERT for the same folder can still
        // answer.
        if (SamePath(named.c_str(), folder.c_str()) && ParseModelWord(model) != 0) return ParseModelWord(model);
      }
    }
  }
  return 0;
}

std::vector<std::string> AllOptionWords() {
  std::vector<CompletionEntry> entries;
  for (const StatementOptions& options : kStatementOptions) {
    // Works on a copy because the shared table is constant. AddUnique removes the words that
    // repeat across statements and models, and only the labels are used in the end.
    StatementOptions every = options;
    every.leds = false;
    // Joint options of every model; LED options are listed whole below.
    for (int32_t model : {210, 220, 310}) AddStatementOptions(entries, every, model);
  }
  AddTableWords(entries, kLedSetOptions, "");
  std::vector<std::string> words;
  for (const CompletionEntry& entry : entries) words.push_back(entry.label);
  return words;
}

// The column is a byte offset and must lie within the line, its end included: the prefix is cut
// with substr, which throws for a start past the end. The result's start and end bound the text
// that an accepted entry replaces.
CompletionResult CompleteAt(const std::string& line, int32_t column, const AssistContext& context) {
  CompletionResult result;
  const std::vector<ScriptWord> words = LineWords(line);
  size_t index = 0;
  const ScriptWord* current = WordAt(words, column, &index);
  if (current != nullptr) {
    result.start = current->start;
  } else {
    // Between words, the index is the number of words that end before the cursor, which is the
    // place a new word would take. In "MOTION a.mtn " at column 13 the words end at 6 and 12, so
    // the index is 2.
    index = size_t(std::count_if(words.begin(), words.end(), [column](const ScriptWord& w) { return w.end < column; }));
    result.start = column;
  }
  // The range stops at the cursor even in the middle of a word, so the text behind it is neither
  // matched nor replaced.
  result.end = column;
  // A cursor inside a comment or past the lexer's line gets nothing.
  const size_t comment = line.find('#');
  // A '#' alone does not prove a comment, as it may be part of a word such as a file name. It
  // counts as one only when the cursor is on no word and the last word ends at or before the '#'.
  if (comment != std::string::npos && int32_t(comment) < column && current == nullptr &&
      (words.empty() || words.back().end <= int32_t(comment)))
    return result;
  const std::string prefix = line.substr(size_t(result.start), size_t(std::max(0, column - result.start)));
  std::vector<CompletionEntry> entries;
  const int32_t code = StatementCode(words);
  if (index == 0) {
    for (const OptionEntry* row = kScriptKeywords; row->name[0] != '\0'; ++row) {
      AddUnique(entries, {row->name, CompletionKind::kKeyword, ""});
    }
  } else if (code == kStatementName && index == 1) {
    AddBuiltinActions(entries, context);
  } else if (code == kStatementMotion && index == 1) {
    // Pushed first so that NEW leads the list, before the folder's files.
    entries.push_back({"NEW", CompletionKind::kValue, "an empty motion"});
    AddFolderFiles(entries, context.folder, {".mtn"}, "motion file");
  } else if (code == kStatementLed && index == 1) {
    entries.push_back({"NEW", CompletionKind::kValue, "an empty LED pattern"});
    AddFolderFiles(entries, context.folder, {".led"}, "LED file");
  } else if (code == kStatementSound && index == 1) {
    AddFolderFiles(entries, context.folder, {".wav", ".mid", ".midi"}, "sound file");
  } else if (code == kStatementSource && index == 1) {
    for (int32_t model : {210, 220, 310}) entries.push_back({std::to_string(model), CompletionKind::kValue, ModelName(model)});
  } else if (code == kStatementSource && index == 2) {
    AddFolderFiles(entries, context.folder, {".uac", ".act"}, "action file");
  } else if (const StatementOptions* options = OptionsFor(code)) {
    AddStatementOptions(entries, *options, ElementModel(context));
  }
  // The prefix is applied once here for every kind of entry, and the order in which they were
  // added is kept.
  for (CompletionEntry& entry : entries) {
    if (StartsWithText(entry.label, prefix)) result.entries.push_back(std::move(entry));
  }
  return result;
}

std::string HoverAt(const std::string& line, int32_t column, const AssistContext& context) {
  const std::vector<ScriptWord> words = LineWords(line);
  size_t index = 0;
  const ScriptWord* word = WordAt(words, column, &index);
  if (word == nullptr) return "";
  const int32_t code = StatementCode(words);
  // This also protects KeywordHover, which needs a real keyword code.
  if (code < 0) return "";
  if (index == 0) return KeywordHover(code);
  const StatementOptions* options = OptionsFor(code);
  if (options == nullptr) return "";
  const int32_t model = ElementModel(context);
  // The tables are tried in a fixed order (joints, groups, LEDs, own words), and the first that
  // knows the word answers, even if its text turns out empty.
  if (options->joints && LookupOption(word->text.c_str(), kJointGroupOptions) >= 0)
    return JointOptionHover(word->text, model);
  if (options->groups != nullptr && LookupOption(word->text.c_str(), options->groups) >= 0) {
    std::string text = GroupHover(word->text, code, model);
    // Groups without a table of their own, such as those of statement 11, show the whole
    // statement's section instead.
    return text.empty() ? KeywordHover(code) : text;
  }
  if (options->leds && LookupOption(word->text.c_str(), kLedSetOptions) >= 0) return LedOptionHover(word->text, model);
  if (options->words != nullptr && LookupOption(word->text.c_str(), options->words) >= 0) return KeywordHover(code);
  return "";
}

std::string DefinitionAt(const std::string& line, int32_t column, const AssistContext& context) {
  const std::vector<ScriptWord> words = LineWords(line);
  size_t index = 0;
  const ScriptWord* word = WordAt(words, column, &index);
  if (word == nullptr || context.folder.empty() || !IsFileWord(StatementCode(words), index)) return "";
  // NEW stands for an empty motion or pattern rather than a file, so there is nothing to open,
  // even if a file of that name exists.
  if (word->text.empty() || SameText(word->text.c_str(), "NEW")) return "";
  const std::string path = JoinPath(context.folder.c_str(), word->text.c_str());
  if (!platform::FileExists(path)) return "";
  return platform::HostPath(path);
}

std::vector<ScriptSymbol> ScriptSymbols(const std::string& text) {
  std::vector<ScriptSymbol> symbols;
  const std::vector<std::string> lines = SplitScriptLines(text);
  for (size_t number = 0; number < lines.size(); ++number) {
    const std::vector<ScriptWord> words = LineWords(lines[number]);
    const int32_t code = StatementCode(words);
    SymbolKind kind;
    switch (code) {
      case kStatementName: kind = SymbolKind::kAction; break;
      case kStatementMotion: kind = SymbolKind::kMotion; break;
      case kStatementLed: kind = SymbolKind::kLed; break;
      case kStatementSound: kind = SymbolKind::kSound; break;
      case kStatementSource: kind = SymbolKind::kSource; break;
      // The continue belongs to the for loop: lines with any other statement, comments and blank
      // lines give no symbol, and kind is set on every path that goes on.
      default: continue;
    }
    ScriptSymbol symbol;
    symbol.kind = kind;
    symbol.detail = words[0].text;
    symbol.line = int32_t(number);
    symbol.lineEnd = int32_t(lines[number].size());
    // The name is the statement's words after the keyword; FROM gives model and file.
    const ScriptWord& first = words.size() > 1 ? words[1] : words[0];
    // Both branches are existing words, so this binds a reference and makes no copy. The address
    // comparison below depends on that to tell whether a second word was taken.
    const ScriptWord& last = words.size() > 2 && code == kStatementSource ? words[2] : first;
    symbol.start = first.start;
    symbol.end = last.end;
    symbol.name = words.size() > 1 ? first.text : words[0].text;
    // "FROM 220 walk.act" becomes "220 walk.act". Without a file, last and first are the same word
    // and the name stays "220".
    if (&last != &first) symbol.name += " " + last.text;
    // An empty word can leave the name blank, and the protocol requires symbol names that are not
    // empty, so the keyword stands in.
    if (symbol.name.empty()) symbol.name = words[0].text;
    symbols.push_back(std::move(symbol));
  }
  return symbols;
}
