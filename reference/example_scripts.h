// The scripts of the bundled examples, each beside what its comments promise of
// the action a build of the examples makes of it: the examples' generator writes
// the scripts from here, and the tests check the promises from the built files.
#pragma once

#include <cstdint>

#include "reference/reference_prose.h"

// What the examples' build for one model makes of a script's action.
struct ExampleBuildPromises {
  int32_t model;  // 0 ends the list
  ExamplePromise promises[kMaxExamplePromises];
};

struct ExampleScript {
  const char* file;    // under examples/, '/' between folders
  const char* text;    // the script, '\n' line ends (written with CR LF)
  const char* action;  // as the build's lists name it
  ExampleBuildPromises builds[3];
};
constexpr int kExampleScriptCount = 5;
extern const ExampleScript kExampleScripts[kExampleScriptCount];
