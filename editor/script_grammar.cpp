// The grammar's patterns: comments, quoted words, statement keywords at the start
// of a line, option words, numbers. Keywords and options match as the lexer looks
// them up: case ignored, '_' and '-' alike.
#include "editor/script_grammar.h"

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

#include "action/action_script.h"
#include "editor/script_assist.h"

namespace {

// The word as a pattern, '_' and '-' as one; case is ignored by the caller.
std::string WordPattern(const std::string& word) {
  std::string pattern;
  for (char c : word) pattern += c == '_' || c == '-' ? std::string("[_-]") : std::string(1, c);
  return pattern;
}

// Longest first, so that no word stops at a shorter word it begins with.
std::string Alternatives(std::vector<std::string> words) {
  std::stable_sort(words.begin(), words.end(),
                   [](const std::string& a, const std::string& b) { return a.size() > b.size(); });
  std::string pattern;
  for (const std::string& word : words) pattern += (pattern.empty() ? "" : "|") + WordPattern(word);
  return "(?i:" + pattern + ")";
}

}  // namespace

std::string ScriptGrammarJson() {
  std::vector<std::string> keywords;
  for (const OptionEntry* row = kScriptKeywords; row->name[0] != '\0'; ++row) keywords.push_back(row->name);
  // A word ends at a blank, at the line's end or at a comment.
  const std::string wordEnd = "(?=[\\s#]|$)";
  nlohmann::ordered_json grammar;
  grammar["$schema"] = "https://raw.githubusercontent.com/martinring/tmlanguage/master/tmlanguage.json";
  grammar["name"] = "VORTANEX action script";
  grammar["scopeName"] = "source.vortanex-uac";
  grammar["fileTypes"] = {"UAC", "uac"};
  grammar["patterns"] = {
      {{"include", "#comment"}}, {{"include", "#string"}}, {{"include", "#keyword"}},
      {{"include", "#option"}},  {{"include", "#number"}},
  };
  nlohmann::ordered_json repository;
  repository["comment"] = {{"name", "comment.line.number-sign.vortanex-uac"}, {"match", "#.*$"}};
  repository["string"] = {{"name", "string.quoted.double.vortanex-uac"}, {"match", "\"[^\"]*(\"|$)"}};
  repository["keyword"] = {{"match", "^\\s*(" + Alternatives(keywords) + ")" + wordEnd},
                           {"captures", {{"1", {{"name", "keyword.control.statement.vortanex-uac"}}}}}};
  repository["option"] = {{"name", "variable.parameter.option.vortanex-uac"},
                          {"match", "(?<=\\s)(" + Alternatives(AllOptionWords()) + ")" + wordEnd}};
  repository["number"] = {{"name", "constant.numeric.vortanex-uac"},
                          {"match", "(?<=\\s)[+-]?[0-9]+(\\.[0-9]+)?" + wordEnd}};
  grammar["repository"] = repository;
  return grammar.dump(2) + "\n";
}
