// The compiler's main flow.
#include "driver/build_pipeline.h"

#include "driver/command_line.h"
#include "support/messages.h"

int RunCompiler(int argc, const char* const* argv) {
  RunStartup(argc, argv);
  // Nothing may be reported as built until every phase exists.
  FatalError("The build phases are not available yet.");
}
