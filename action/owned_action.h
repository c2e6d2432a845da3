// An action whose elements end with it: for readers that load an action and
// never hand it to the archives (the tool, checks, tests).
#pragma once

#include "element/action_def.h"

struct OwnedAction : ActionDef {
  OwnedAction() = default;
  ~OwnedAction();
  // Deletes every element and empties the name.
  void Clear();
};
