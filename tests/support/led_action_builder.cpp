// LED files built byte by byte for the tests, and an action's element lists.
#include "tests/support/led_action_builder.h"

#include <gtest/gtest.h>

#include "element/script_lexer.h"
#include "led/led_command_table.h"
#include "led/led_data.h"
#include "led/led_timeline.h"
#include "motion/motion_data.h"
#include "tests/support/motion_builder.h"

namespace testing_support {

namespace {

void PutVarLen(std::vector<uint8_t>& out, uint32_t value) {
  uint8_t groups[5];
  int count = 0;
  do {
    groups[count++] = uint8_t(value & 0x7F);
    value >>= 7;
  } while (value != 0);
  while (count > 1) out.push_back(uint8_t(groups[--count] | 0x80));
  out.push_back(groups[0]);
}

void PutText(std::vector<uint8_t>& out, const std::string& text) {
  out.insert(out.end(), text.begin(), text.end());
}

}  // namespace

std::vector<uint8_t> BuildLedFile(int32_t model, const std::vector<LedRow>& rows, int32_t endTick) {
  std::vector<uint8_t> track = {0x00, 0xFF, 0x03, 0x08};
  PutText(track, "untitled");
  track.insert(track.end(), {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20, 0x00, 0xFF, 0x01, 0x09});
  PutText(track, "MODEL=" + std::to_string(model));
  int32_t tick = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    PutVarLen(track, uint32_t(rows[i].tick - tick));
    if (i == 0) track.push_back(0x90);
    track.push_back(uint8_t(rows[i].identifier));
    track.push_back(uint8_t(rows[i].value));
    tick = rows[i].tick;
  }
  PutVarLen(track, uint32_t(endTick > tick ? endTick - tick : 0));
  track.insert(track.end(), {0xFF, 0x2F, 0x00});

  std::vector<uint8_t> file = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 120, 'M', 'T', 'r', 'k'};
  for (int shift = 24; shift >= 0; shift -= 8) file.push_back(uint8_t(track.size() >> shift));
  file.insert(file.end(), track.begin(), track.end());
  return file;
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

LedAction::~LedAction() {
  for (int32_t i = 0; i < leds.count; ++i) delete leds.Get(i);
  for (int32_t i = 0; i < motions.count; ++i) delete motions.Get(i);
}

LedData& LedAction::AddLed(int32_t model, const std::vector<LedRow>& rows, int32_t endTick,
                           int32_t chunkType) {
  LedData* led = AddNewLed(leds);
  std::vector<uint8_t> file = BuildLedFile(model, rows, endTick);
  EXPECT_LT(0, led->LoadImage("T.LED", file.data(), int32_t(file.size())));
  led->chunkType = chunkType;
  return *led;
}

MotionData& LedAction::AddMotion(const std::vector<int32_t>& ids,
                                 const std::vector<std::vector<int32_t>>& frames) {
  MotionData* motion = AddNewMotion(motions);
  FillMotion(*motion, "a_stand#stand_test", 210, ids, frames);
  return *motion;
}

bool LedAction::Run(const std::string& line) {
  ScriptState state;
  state.fileName = "T.UAC";
  int32_t offset = 0;
  ReadScriptLine(state, reinterpret_cast<const uint8_t*>(line.data()), offset, int32_t(line.size()));
  std::string keyword;
  NextWord(state, keyword);
  LedCommand command = FindLedCommand(keyword.c_str());
  EXPECT_NE(nullptr, command) << keyword;
  if (command == nullptr) return false;
  testing::internal::CaptureStdout();
  bool result = command(leds, state);
  output = testing::internal::GetCapturedStdout();
  return result;
}

}  // namespace testing_support
