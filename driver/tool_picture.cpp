// plot and report: argument parsing over the picture subsystem.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "driver/tool.h"
#include "picture/build_report.h"
#include "picture/plot_file.h"
#include "support/file_io.h"

namespace {

// Splits "-o OUT" (and, where allowed, "--refdir DIR") from the other arguments;
// false for an option without its value.
bool TakeOptions(int argc, const char* const* argv, const char** out, const char** refDir,
                 std::vector<const char*>& rest) {
  for (int i = 1; i < argc; ++i) {
    const bool isOut = strcmp(argv[i], "-o") == 0;
    // A null refDir means the command has no such option: "--refdir" then lands in rest, and the
    // caller's count of names refuses it.
    const bool isRefDir = refDir != nullptr && strcmp(argv[i], "--refdir") == 0;
    if (isOut || isRefDir) {
      // An option as the last word has no value to take; without this test argv would be read past
      // its end.
      if (i + 1 >= argc) return false;
      *(isOut ? out : refDir) = argv[++i];
    } else {
      rest.push_back(argv[i]);
    }
  }
  return true;
}

}  // namespace

int RunPlotCommand(int argc, const char* const* argv) {
  const char* out = nullptr;
  std::vector<const char*> files;
  if (!TakeOptions(argc, argv, &out, nullptr, files) || files.size() != 1) {
    printf("Usage: vortanex-tool plot FILE [-o OUT.svg]\n");
    return 1;
  }
  FileBlock file;
  ReadToolInput(files[0], file);
  // Without -o the output path is derived from the input's own path.
  const std::string target = out != nullptr ? out : DefaultPlotPath(files[0]);
  return WritePlot(files[0], file.data, file.size, target.c_str());
}

int RunReportCommand(int argc, const char* const* argv) {
  const char* out = nullptr;
  const char* refDir = nullptr;
  std::vector<const char*> folders;
  const bool usable = TakeOptions(argc, argv, &out, &refDir, folders);
  // TakeOptions knows no "--previews" and leaves it among the folders, so it has to be taken out
  // before they are counted.
  const auto previews = std::find_if(folders.begin(), folders.end(), [](const char* a) { return strcmp(a, "--previews") == 0; });
  const bool withPreviews = previews != folders.end();
  // The erase makes the iterator invalid, which is why withPreviews was worked out first.
  if (withPreviews) folders.erase(previews);
  if (!usable || folders.size() != 1) {
    printf("Usage: vortanex-tool report [--refdir DIR] [--previews] BUILD_DIR [-o report.html]\n");
    return 1;
  }
  return WriteBuildReport(folders[0], refDir, out != nullptr ? out : "report.html", withPreviews);
}
