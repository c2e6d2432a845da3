// `vortanex-tool help script | joints MODEL | leds MODEL | errors`: the script
// reference, printed from the program's own tables.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "driver/tool.h"
#include "reference/script_reference.h"
#include "support/messages.h"

// Tests a word against the four topics and prints the chosen one: a section builder fills the
// list, RenderText makes it one string, and that goes to standard output. ShowHelpTopic expects a
// word that passed IsHelpTopic, since it takes whatever is not matched earlier as "errors".
bool IsHelpTopic(const char* word) {
  for (const char* topic : {"script", "joints", "leds", "errors"}) {
    if (strcmp(word, topic) == 0) return true;
  }
  return false;
}

int ShowHelpTopic(int argc, const char* const* argv) {
  // argc counts the topic word itself, so "joints 210" has 2 and "script" has 1.
  const bool perModel = strcmp(argv[0], "joints") == 0 || strcmp(argv[0], "leds") == 0;
  if (argc != (perModel ? 2 : 1))
    return ShowToolError(perModel ? "Usage: vortanex-tool help joints|leds MODEL\n"
                                  : "Usage: vortanex-tool help script|errors\n");
  std::vector<ReferenceSection> sections;
  if (perModel) {
    const char* model = ToolModelName(argv[1]);
    if (model == nullptr) {
      ShowMessage("Unknown model '%s'; expected 210, 220 or 310.\n", argv[1]);
      return 1;
    }
    sections = strcmp(argv[0], "joints") == 0 ? JointsTopic(atoi(model)) : LedsTopic(atoi(model));
  } else {
    sections = strcmp(argv[0], "script") == 0 ? ScriptTopic() : ErrorsTopic();
  }
  const std::string text = RenderText(sections);
  fwrite(text.data(), 1, text.size(), stdout);
  return 0;
}
