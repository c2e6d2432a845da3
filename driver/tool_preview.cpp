// preview: argument parsing over the picture subsystem's preview page.
#include <cstring>
#include <string>
#include <vector>

#include "driver/tool.h"
#include "picture/action_preview.h"

// Fills a PreviewRequest from the arguments and has WriteActionPreview make the page. One plain
// word names a file, two name a build folder and an action in it. The loop stops at the first
// option that is unknown or lacks its value, and the usage message follows.
int RunPreviewCommand(int argc, const char* const* argv) {
  PreviewRequest request;
  request.outPath = "preview.html";
  std::vector<std::string> files;
  bool usable = true;
  for (int i = 1; i < argc && usable; ++i) {
    const bool model = strcmp(argv[i], "--model") == 0, refDir = strcmp(argv[i], "--refdir") == 0;
    if (model || refDir || strcmp(argv[i], "-o") == 0) {
      usable = i + 1 < argc;
      if (usable) (model ? request.model : refDir ? request.refDir : request.outPath) = argv[++i];
    } else {
      // A lone "-" counts as a name; other words with a leading dash are refused.
      usable = argv[i][0] != '-' || argv[i][1] == '\0';
      files.push_back(argv[i]);
    }
  }
  if (!usable || files.empty() || files.size() > 2) {
    return ShowToolError(
        "Usage: vortanex-tool preview FILE [--model MODEL] [--refdir DIR] [-o preview.html]\n"
        "       vortanex-tool preview BUILD_DIR ACTION_NAME [--model MODEL] [--refdir DIR] [-o preview.html]\n");
  }
  if (!request.model.empty()) {
    if (ToolModelName(request.model.c_str()) == nullptr) return ShowToolError("MODEL is 210, 220 or 310.\n");
    // Replaced by the tool's own form of the model name.
    request.model = ToolModelName(request.model.c_str());
  }
  request.file = files[0];
  if (files.size() == 2) request.actionName = files[1];
  return WriteActionPreview(request);
}
