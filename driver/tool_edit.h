// `vortanex-tool edit`: runs MTN_ editing statements on one motion file.
#pragma once

int RunEditCommand(int argc, const char* const* argv);
