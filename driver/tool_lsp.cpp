// `vortanex-tool lsp`: the language server of action scripts on standard input and
// output (editor/lsp_server.h).
#include <cstdio>
#include <cstring>

#include "driver/tool.h"
#include "editor/lsp_server.h"
#include "support/messages.h"
#include "support/platform.h"

int RunLspCommand(int argc, const char* const* argv) {
  if (argc > 1) {
    return ShowToolError(
        "Usage: vortanex-tool lsp\n"
        "  Serves action scripts to an editor over standard input and output (the\n"
        "  Language Server Protocol); see the README's section on editors.\n");
  }
  (void)argv;
  // Standard output carries the protocol alone: every message and listing goes to
  // standard error.
  FILE* channel = platform::TakeStandardStreams();
  if (channel == nullptr) return ShowToolError("Unable to take standard output for the protocol.\n");
  SetMessageStream(MessageStream::kStandardError);
  int code = RunLanguageServer(stdin, channel);
  fclose(channel);
  return code;
}
