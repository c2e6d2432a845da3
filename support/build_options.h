// The run's settings and counters, set at start-up and read by every build phase.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int kMaxActionDirs = 256;
constexpr int kMaxConvertRequests = 256;
constexpr int kMaxDirectoryLength = 254;  // counting the final backslash
constexpr int kMaxPlatformTextLength = 31;

struct ConvertRequest {
  std::string sourcePlatform;  // the model as typed
  std::string dir;             // resolved, ends with a backslash
};

struct RunOptions {
  std::string platformName;
  int32_t platformNumber = 0;
  std::vector<std::string> actionDirs;
  std::vector<ConvertRequest> convertRequests;
  std::string outDir;
  std::string refDir;
  bool loadAll = false;
  bool writeCsv = false;
  bool useBuiltins = true;
  bool verbose = false;
  bool writeTestCode = false;
  bool actOnly = false;
  bool uacOnly = false;
  bool noBackup = false;
  bool noOptimize = false;
};

extern RunOptions BuildOptions;
// Directory of the running program, ending with a backslash.
extern std::string ProgramDirectory;

extern int32_t nextUserNumber;
extern int32_t nextSystemNumber;
extern int32_t userActionCount;

constexpr int32_t kFirstUserNumber = 24001;
constexpr int32_t kFirstSystemNumber = 29001;
// User actions are numbered below the system range.
constexpr int32_t kMaxUserActions = kFirstSystemNumber - kFirstUserNumber;

// Defaults for the options and start values for the counters.
void ResetBuildOptions();
