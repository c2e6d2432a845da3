// The compiler run in-process for tests.
#include "tests/support/program_runs.h"

#include <filesystem>
#include <vector>

#include "catalogue/action_lists.h"
#include "driver/build_pipeline.h"
#include "index/mwc_file.h"
#include "refpkg/ref_package.h"
#include "support/build_options.h"
#include "tests/support/test_helpers.h"

namespace testing_support {

namespace {
void ResetSubsystems() {
  ResetBuildOptions();
  ResetActionLists();
  ResetIndexes();
  RefPackage.Reset();
}
}  // namespace

bool RunCompilerInFolder(const std::string& folder, const std::string& arguments, std::string* output) {
  std::vector<std::string> words = {"vortanex"};
  for (size_t at = 0; at < arguments.size();) {
    size_t end = arguments.find(' ', at);
    if (end == std::string::npos) end = arguments.size();
    if (end > at) words.push_back(arguments.substr(at, end - at));
    at = end + 1;
  }
  std::vector<const char*> argv;
  for (const std::string& w : words) argv.push_back(w.c_str());
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(folder);
  ResetSubsystems();
  bool ended = EndsFatally([&] { RunCompiler(int(argv.size()), argv.data()); }, output);
  ResetSubsystems();
  std::filesystem::current_path(previous);
  return ended;
}

}  // namespace testing_support
