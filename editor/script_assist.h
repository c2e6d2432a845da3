// What an editor asks about an action script, answered from the parser's own
// lexer and the program's keyword, option, joint and LED tables: the words of a
// line, completion, the reference under the cursor, the file a word names, the
// outline, and the models a script is written and built for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One word of a script line as the lexer reads it; columns are byte offsets
// into the line, end one past the word (its quotes included).
struct ScriptWord {
  int32_t start = 0;
  int32_t end = 0;
  std::string text;  // the word the statement gets, quotes removed
};

// The words of one line (no line feed in it), comment left out.
std::vector<ScriptWord> LineWords(const std::string& line);
// The text split at line feeds; a carriage return before one is dropped.
std::vector<std::string> SplitScriptLines(const std::string& text);

// What the script is checked for. `model` is the target (210, 220 or 310);
// `fromModel` the model its elements were made for, 0 for the target.
struct ScriptModels {
  int32_t model = 0;
  int32_t fromModel = 0;
};
// 210, 220 or 310 for "210", "ERS-210" and so on (case ignored); 0 for anything else.
int32_t ParseModelWord(const std::string& word);
// "# model: 310" and "# from: 210" in the comment lines before the first
// statement; 0 where a line does not say.
ScriptModels ModelsFromComments(const std::string& text);
// The source model a "-CONVERT MODEL DIR" line of a #default file gives the
// folder (backslash form, ending in a backslash), from the #default of the
// folder itself or of the folder above it; 0 for none.
int32_t ConvertModelForFolder(const std::string& folder);

// Where the script lives and what it is checked for, as the server settles it.
struct AssistContext {
  std::string folder;  // the script's folder, backslash form with a trailing backslash; empty for none
  int32_t model = 210;
  int32_t fromModel = 0;  // 0: the target model
  std::string refDir;  // where KORBAS is looked for first; empty for the script's folders
};

// The model the script's own motions and LED patterns are written for.
inline int32_t ElementModel(const AssistContext& context) {
  return context.fromModel != 0 ? context.fromModel : context.model;
}

enum class CompletionKind { kKeyword, kOption, kFile, kAction, kValue };

struct CompletionEntry {
  std::string label;
  CompletionKind kind = CompletionKind::kKeyword;
  std::string detail;
};

struct CompletionResult {
  int32_t start = 0;  // the byte column of the word being completed
  int32_t end = 0;
  std::vector<CompletionEntry> entries;
};

// Every option word a statement takes, from every statement's tables, each once.
std::vector<std::string> AllOptionWords();

// Completion at a byte column of a line: keywords and synonyms for the first
// word, the statement's options after it, element files after MOTION, LED,
// SOUND and FROM MODEL, built-in action names after ACTION and NAME.
CompletionResult CompleteAt(const std::string& line, int32_t column, const AssistContext& context);

// The reference text of the keyword or option under the byte column (what
// `vortanex-tool help` shows for it); empty where the word is neither.
std::string HoverAt(const std::string& line, int32_t column, const AssistContext& context);

// The file an element word under the byte column names, as a host path; empty
// where the word names no file that is there.
std::string DefinitionAt(const std::string& line, int32_t column, const AssistContext& context);

enum class SymbolKind { kAction, kMotion, kLed, kSound, kSource };

struct ScriptSymbol {
  std::string name;
  std::string detail;  // the statement's keyword
  SymbolKind kind = SymbolKind::kAction;
  int32_t line = 0;  // 0-based
  int32_t lineEnd = 0;  // byte length of the line
  int32_t start = 0;  // the name's byte columns
  int32_t end = 0;
};

// The action, then its elements in script order (the outline).
std::vector<ScriptSymbol> ScriptSymbols(const std::string& text);
