// Shared by the fuzz targets of editing statements: the script lines of an input
// run one by one through the command their first word names, on after errors as
// a build goes on, on a list that owns its elements.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "element/ptr_array.h"
#include "element/script_lexer.h"
#include "fuzz/fuzz_support.h"

namespace fuzz_support {

template <class Element>
struct OwnedList {
  PtrArray<Element> list;
  ~OwnedList() {
    for (int32_t i = 0; i < list.count; ++i) delete list.Get(i);
  }
};

// Runs the lines of data from `offset` on; `find` gives the command of a keyword
// or null. True when the program would have ended the run.
template <class Element, class FindCommand>
bool RunScriptStatements(const uint8_t* data, size_t size, int32_t offset,
                         PtrArray<Element>& list, FindCommand find) {
  return RunGuarded([&] {
    ScriptState state;
    state.fileName = "FUZZ.UAC";
    while (offset < int32_t(size)) {
      ReadScriptLine(state, data, offset, int32_t(size));
      std::string keyword;
      if (!NextWord(state, keyword)) continue;
      auto command = find(keyword.c_str());
      if (command != nullptr && list.count != 0) command(list, state);
    }
  });
}

}  // namespace fuzz_support
