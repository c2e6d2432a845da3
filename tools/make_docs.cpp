// Writes the script reference, docs/scripts.md, from the program's tables (make docs).
#include <cstdio>
#include <string>

#include "reference/script_reference.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "Usage: vortanex-docs FILE\n");
    return 1;
  }
  const std::string text = ScriptReferenceDocument();
  FILE* file = fopen(argv[1], "wb");
  if (file == nullptr || fwrite(text.data(), 1, text.size(), file) != text.size() || fclose(file) != 0) {
    fprintf(stderr, "Unable to write '%s'.\n", argv[1]);
    return 1;
  }
  return 0;
}
