// Fuzz target: `#default` files read as a build reads them after the command
// line (options with and without their arguments, quotes, folders, long lines);
// a refused line ends one run, and what was stored must keep the option rules.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver/command_line.h"
#include "fuzz/fuzz_support.h"
#include "support/build_options.h"

namespace {

// A folder of its own for the `#default` file, made once per fuzzing process.
const std::string& DefaultFolder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/vortanex-default-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) std::abort();
    return std::string(pattern);
  }();
  return folder;
}

bool EndsWithBackslash(const std::string& text) { return !text.empty() && text.back() == '\\'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  const std::string host = DefaultFolder() + "/#default";
  FILE* file = std::fopen(host.c_str(), "wb");
  if (file == nullptr) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, file) != size) std::abort();
  std::fclose(file);

  ResetBuildOptions();
  BuildOptions.platformName = "210";
  BuildOptions.platformNumber = 210;
  std::string directory;
  for (char c : DefaultFolder()) directory += c == '/' ? '\\' : c;
  if (fuzz_support::RunGuarded([&] { ReadDefaultFile(directory); })) return 0;

  using fuzz_support::Check;
  Check(EndsWithBackslash(directory), "the folder ends with a backslash");
  Check(BuildOptions.platformName == "210", "the model stays as the command line set it");
  Check(!(BuildOptions.actOnly && BuildOptions.uacOnly), "ACTONLY and UACONLY exclude each other");
  Check(BuildOptions.actionDirs.size() <= 256, "at most 256 action folders");
  Check(BuildOptions.convertRequests.size() <= 256, "at most 256 convert requests");
  Check(BuildOptions.outDir.empty() || EndsWithBackslash(BuildOptions.outDir), "OUTDIR is a folder");
  Check(BuildOptions.refDir.empty() || EndsWithBackslash(BuildOptions.refDir), "REFDIR is a folder");
  for (const ConvertRequest& request : BuildOptions.convertRequests) {
    Check(IsPlatformName(request.sourcePlatform.c_str()), "a convert request names a model");
    Check(EndsWithBackslash(request.dir), "a convert request names a folder");
  }
  for (const std::string& folder : BuildOptions.actionDirs)
    Check(!folder.empty() && folder[0] != '-', "an action folder is no option");
  return 0;
}
