// Runs one script line (keyword included) as line 1 of "T.UAC" through the
// editing command its keyword names, capturing what the command prints. `model`
// is the model the script is read for (0: the build's target).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "element/script_lexer.h"

namespace testing_support {

template <class List, class FindCommand>
bool RunScriptLine(List& list, const std::string& line, FindCommand find, std::string& output,
                   int32_t model = 0) {
  ScriptState state;
  state.fileName = "T.UAC";
  state.model = model;
  int32_t offset = 0;
  ReadScriptLine(state, reinterpret_cast<const uint8_t*>(line.data()), offset, int32_t(line.size()));
  std::string keyword;
  NextWord(state, keyword);
  auto command = find(keyword.c_str());
  EXPECT_NE(nullptr, command) << keyword;
  if (command == nullptr) return false;
  testing::internal::CaptureStdout();
  bool result = command(list, state);
  output = testing::internal::GetCapturedStdout();
  return result;
}

}  // namespace testing_support
