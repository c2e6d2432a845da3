// `vortanex-tool extract`: takes a finished build apart into an action folder.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver/tool.h"
#include "extract/extract_build.h"
#include "support/text.h"

// Sorts the arguments into an optional reference folder and exactly two build folders, then passes
// the filled request to ExtractBuild, whose result becomes the exit code. A word that starts with
// '-' and is no usable option empties the list, so it ends in the usage message too.
int RunExtractCommand(int argc, const char* const* argv) {
  ExtractRequest request;
  std::vector<std::string> folders;
  for (int i = 1; i < argc; ++i) {
    if (strcmp(argv[i], "--refdir") == 0 && i + 1 < argc) {
      request.refDir = argv[++i];
    } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
      folders.clear();
      break;
    } else {
      folders.push_back(argv[i]);
    }
  }
  if (folders.size() != 2) {
    fprintf(stderr, "Usage: vortanex-tool extract [--refdir DIR] BUILD_DIR OUT_DIR\n");
    return 1;
  }
  request.buildDir = folders[0];
  request.outDir = folders[1];
  // Copied before the loop below turns the paths to backslashes, so these keep the user's
  // spelling.
  request.typedOutDir = request.outDir;
  request.typedRefDir = request.refDir;
  for (std::string* path : {&request.buildDir, &request.outDir, &request.refDir}) ToBackslashes(*path);
  return ExtractBuild(request);
}
