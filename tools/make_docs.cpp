// Writes the script reference, docs/scripts.md, and the scripts' TextMate grammar
// from the program's tables (make docs).
#include <cstdio>
#include <string>

#include "editor/script_grammar.h"
#include "reference/script_reference.h"

namespace {

bool WriteText(const char* path, const std::string& text) {
  FILE* file = fopen(path, "wb");
  if (file == nullptr || fwrite(text.data(), 1, text.size(), file) != text.size() || fclose(file) != 0) {
    fprintf(stderr, "Unable to write '%s'.\n", path);
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    fprintf(stderr, "Usage: vortanex-docs FILE [GRAMMAR]\n");
    return 1;
  }
  if (!WriteText(argv[1], ScriptReferenceDocument())) return 1;
  if (argc == 3 && !WriteText(argv[2], ScriptGrammarJson())) return 1;
  return 0;
}
