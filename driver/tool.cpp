// Command dispatch and help of the inspection tool.
#include "driver/tool.h"

#include <cstdio>
#include <cstring>

#include "driver/tool_edit.h"
#include "support/text.h"

namespace {

int RunHelp(int argc, const char* const* argv);

const ToolCommand kCommands[] = {
    {"help", "", "lists the commands", RunHelp},
    {"edit", "--model MODEL IN OUT [-e STATEMENT]... [-f FILE]...",
     "runs MTN_ statements on a motion file and writes it to OUT; further motions\n"
     "      (MTN_SERVOTYPE) go beside it with -2, -3, ... before OUT's extension",
     RunEditCommand},
};

int RunHelp(int, const char* const*) {
  printf("Usage: vortanex-tool COMMAND [ARGUMENTS]\n\nCommands:\n");
  for (const ToolCommand& command : kCommands)
    printf("  %s %s\n      %s\n", command.name, command.usage, command.summary);
  return 0;
}

}  // namespace

int RunTool(int argc, const char* const* argv) {
  if (argc < 2) {
    RunHelp(0, nullptr);
    return 1;
  }
  for (const ToolCommand& command : kCommands) {
    if (strcmp(argv[1], command.name) == 0) return command.run(argc - 1, argv + 1);
  }
  printf("Unknown command '%s'; 'vortanex-tool help' lists the commands.\n", argv[1]);
  return 1;
}
