// The fixture of the action-file and script tests: a folder of element files, a
// 210 build with no package, and an action that owns what it is given.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "action/owned_action.h"
#include "refpkg/ref_package.h"
#include "support/build_options.h"
#include "tests/support/action_builder.h"
#include "tests/support/test_helpers.h"

namespace testing_support {

class ActionFolderTest : public testing::Test {
 protected:
  void SetUp() override {
    ResetBuildOptions();
    BuildOptions.platformName = "210";
    BuildOptions.platformNumber = 210;
    RefPackage.Reset();
    WriteElementFiles(dir.Path());
  }
  void TearDown() override { RefPackage.Reset(); }

  std::string Folder() const { return dir.Backslashed() + "\\"; }

  TempDir dir;
  OwnedAction action;
  std::string output;
};

}  // namespace testing_support
