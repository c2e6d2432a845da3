// The checker as `vortanex-tool action` runs it: the load's messages and the
// checker's own warnings shown as the build shows its messages, and the loaded
// action kept for the tool's listing.
#pragma once

#include <string>
#include <vector>

#include "action/owned_action.h"
#include "check/action_check.h"

struct ShownCheck {
  std::vector<CheckFinding> findings;
  bool ended = false;  // a reader ended the load, where the build would stop
};

// How a check shows itself: quietly (an editor), its messages as the build shows
// them (the tool's action command), or only the load's own messages (dump).
enum class CheckShowing { kQuiet, kShown, kLoadOnly };
// `text` null reads the file at `path`.
ShownCheck RunActionCheck(const std::string& path, const std::string* text, const CheckOptions& options,
                          CheckShowing showing, OwnedAction& action);
