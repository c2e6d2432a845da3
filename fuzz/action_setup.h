// Shared by the action fuzz targets: the build an action is loaded into.
#pragma once

#include "action/action_file.h"
#include "support/build_options.h"

namespace fuzz_support {

// An ERS-210 build; element files are looked for in a folder that does not exist.
inline ElementOrigin StartActionLoad() {
  ResetBuildOptions();
  BuildOptions.platformName = "210";
  BuildOptions.platformNumber = 210;
  ElementOrigin origin;
  origin.baseDirectory = "\\nonexistent-vortanex-fuzz\\";
  return origin;
}

}  // namespace fuzz_support
