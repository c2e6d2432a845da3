// Collecting the user's actions: which files of an action folder are loaded (albums,
// *.ACT, *.UAC), in which order, under which MWCID, and what they replace.
#pragma once

#include <cstdint>
#include <string>

struct ActionDef;

// The five-column progress counter of long phases, rewritten in place with
// backspaces; silent with -VERBOSE.
class RunningCounter {
 public:
  // Shows `count` whenever it is one short of a multiple of `step`.
  void Update(int32_t count, int32_t step);
  // Takes back a counter still shown.
  void Erase();

 private:
  bool shown_ = false;
};

// Loads the folder's actions; `dir` gets its trailing backslash here. They are
// converted while loading when `sourceModel` differs from `targetModel`.
void LoadActionDirectory(std::string& dir, const char* targetModel, const char* sourceModel);
// Converts a loaded action's elements from `sourceModel` to the build's target; a
// motion the target cannot play is dropped with a warning naming it.
void ConvertLoadedAction(const char* name, const char* sourceModel, ActionDef& action);
// Loads the folder of every -CONVERT request in order, then empties the list.
void ProcessConvertRequests();
