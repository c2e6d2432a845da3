// The run's settings and counters.
#include "support/build_options.h"

// Defines the globals a build shares; ResetBuildOptions puts them back to their start values but
// leaves ProgramDirectory alone.
RunOptions BuildOptions;
std::string ProgramDirectory;
int32_t nextUserNumber = kFirstUserNumber;
int32_t nextSystemNumber = kFirstSystemNumber;
int32_t userActionCount = 0;

void ResetBuildOptions() {
  BuildOptions = RunOptions();
  nextUserNumber = kFirstUserNumber;
  nextSystemNumber = kFirstSystemNumber;
  userActionCount = 0;
}
