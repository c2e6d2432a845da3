// Shared by the fuzz targets: the fatal path becomes an exception, so a damaged
// input that the program refuses ends one run, not the fuzzer; messages are muted.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "support/messages.h"

namespace fuzz_support {

struct FatalExit {};

[[noreturn]] inline void ThrowFatalExit() { throw FatalExit(); }

inline void Prepare() {
  static bool ready = [] {
    SetFatalHandler(ThrowFatalExit);
    std::freopen("/dev/null", "w", stdout);
    return true;
  }();
  (void)ready;
}

// Runs `body` as the program would, with a refusal counted as a normal end.
// Returns true when the body was refused (the program would have exited with 1).
template <class Body>
bool RunGuarded(Body body) {
  Prepare();
  try {
    body();
  } catch (const FatalExit&) {
    return true;
  }
  return false;
}

// For what the program made itself (a written image read back): a refusal there
// is a fault, and the fuzzer must see it as a crash.
template <class Body>
void MustAccept(const char* what, Body body) {
  if (RunGuarded(body)) {
    std::fprintf(stderr, "refused its own output: %s\n", what);
    std::abort();
  }
}

// A broken promise between two results of the program.
inline void Check(bool holds, const char* what) {
  if (!holds) {
    std::fprintf(stderr, "check failed: %s\n", what);
    std::abort();
  }
}

}  // namespace fuzz_support
