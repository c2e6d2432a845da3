// Checks what an example's text promises of an action against the files a build
// wrote: the action's index chunk, and its records in the three archives.
#pragma once

#include <cstdint>
#include <string>

#include "reference/reference_prose.h"

namespace testing_support {

// Every promise of the list (up to kEnd) must hold for `action` in the build that
// wrote `hostOutDir` for `model`; each one that does not is a test failure naming it.
void ExpectPromisesKept(const std::string& hostOutDir, int32_t model, const std::string& action,
                        const ExamplePromise* promises);

}  // namespace testing_support
