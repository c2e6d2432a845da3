// Shared by the fuzz targets: the fatal path becomes an exception, so a damaged
// input that the program refuses ends one run, not the fuzzer; messages are muted.
#pragma once

#include <cstdio>

#include "support/messages.h"

namespace fuzz_support {

struct FatalExit {};

[[noreturn]] inline void ThrowFatalExit() { throw FatalExit(); }

// Runs `body` as the program would, with a refusal counted as a normal end.
template <class Body>
void RunGuarded(Body body) {
  static bool ready = [] {
    SetFatalHandler(ThrowFatalExit);
    std::freopen("/dev/null", "w", stdout);
    return true;
  }();
  (void)ready;
  try {
    body();
  } catch (const FatalExit&) {
  }
}

}  // namespace fuzz_support
