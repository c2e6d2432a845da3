// LED files from event rows for the tests, and an action's element lists.
#include "tests/support/led_action_builder.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "element/script_lexer.h"
#include "led/led_command_table.h"
#include "led/led_data.h"
#include "led/led_timeline.h"
#include "motion/motion_data.h"
#include "tests/support/led_builder.h"
#include "tests/support/motion_builder.h"
#include "tests/support/script_line_runner.h"

namespace testing_support {

// Taking the later of endTick and the last row's tick keeps the final delta from going negative:
// rows at 10 and 30 with endTick 0 end at 30. The last row must therefore hold the highest tick.
std::vector<uint8_t> LedFileFor(int32_t model, const std::vector<LedRow>& rows, int32_t endTick) {
  LedFileImage image;
  image.headerEvents = StandardHeaderEvents(model);
  // LedRow starts with the tick while LedFileEvent ends with it, so the fields are reordered here.
  for (const LedRow& row : rows) image.events.push_back({row.identifier, row.value, row.tick});
  image.endTick = std::max(endTick, rows.empty() ? 0 : rows.back().tick);
  return BuildLedFile(image);
}

std::vector<LedRow> LedRows(LedData& led) {
  std::vector<LedRow> rows;
  for (const LedEvent& event : ListLedEvents(led)) rows.push_back({event.tick, event.identifier, event.value});
  return rows;
}

int32_t LedEndTick(LedData& led) {
  led.EnsureEventForm();
  return led.EndTick();
}

// The arrays hold plain pointers, so the elements are deleted here. The source entries are members
// and go only after this body, so they outlive the patterns pointing to them.
LedAction::~LedAction() {
  for (int32_t i = 0; i < leds.count; ++i) delete leds.Get(i);
  for (int32_t i = 0; i < motions.count; ++i) delete motions.Get(i);
}

LedData& LedAction::AddLed(int32_t model, const std::vector<LedRow>& rows, int32_t endTick,
                           int32_t group) {
  LedData* led = AddNewLed(leds);
  std::vector<uint8_t> file = LedFileFor(model, rows, endTick);
  // A failed load marks the test as failed but does not stop it; the pattern is still returned.
  EXPECT_LT(0, led->LoadImage("T.LED", file.data(), int32_t(file.size())));
  if (group != INT32_MIN) {
    // Each entry has its own allocation, so the pointer in the pattern stays valid when the vector
    // grows.
    sourceEntries.push_back(std::make_unique<MwcEntry>());
    sourceEntries.back()->chunkType = uint32_t(group);
    led->source = sourceEntries.back().get();
  }
  return *led;
}

MotionData& LedAction::AddMotion(const std::vector<int32_t>& ids,
                                 const std::vector<std::vector<int32_t>>& frames) {
  MotionData* motion = AddNewMotion(motions);
  FillMotion(*motion, "a_stand#stand_test", 210, ids, frames);
  return *motion;
}

bool LedAction::Run(const std::string& line, int32_t model) {
  return RunScriptLine(leds, line, FindLedCommand, output, model);
}

}  // namespace testing_support
