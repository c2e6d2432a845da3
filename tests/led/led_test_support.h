// Shared by the LED tests: the build's target model for a test, and patterns
// loaded from builder images and written back.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "led/led_data.h"
#include "support/build_options.h"
#include "tests/support/led_builder.h"

namespace led_test {

using testing_support::Bytes;
using testing_support::LedFileEvent;
using testing_support::LedFileImage;

inline void SetTarget(int32_t model) {
  ResetBuildOptions();
  BuildOptions.platformNumber = model;
  BuildOptions.platformName = std::to_string(model);
}

// A fixture whose build targets the model given to it.
class LedTest : public testing::Test {
 protected:
  void SetUp() override { SetTarget(210); }
  void TearDown() override { ResetBuildOptions(); }
};

inline Bytes Written(const LedData& led) {
  Bytes out;
  led.write(out);
  return out;
}

// Loads the image built from `image`; fails the test when the load refuses it.
inline void LoadBuilt(LedData& led, const LedFileImage& image) {
  Bytes file = testing_support::BuildLedFile(image);
  ASSERT_EQ(int32_t(file.size()), led.LoadImage("TEST.LED", file.data(), int32_t(file.size())));
}

// The LED events of the pattern as written, read back independently.
inline std::string EventsOf(const LedData& led) {
  testing_support::ParsedLedFile parsed = testing_support::ParseLedFile(Written(led));
  EXPECT_TRUE(parsed.ok);
  return testing_support::DescribeEvents(parsed.events);
}

inline int32_t EndOf(const LedData& led) { return testing_support::ParseLedFile(Written(led)).endTick; }

}  // namespace led_test
