// LED_SET, LED_MIRROR and LED_DUMP on small patterns built in code: ticks from
// frames, changes in place, the option table, operand errors and the dump layout.
#include "led/led_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "led/led_command_table.h"
#include "led/led_data.h"
#include "support/build_options.h"
#include "tests/support/led_action_builder.h"

using testing_support::LedAction;
using testing_support::LedRow;
using testing_support::LedRows;
using testing_support::LedScriptError;

namespace {

// Runs LED script lines on patterns held in memory and compares the resulting event rows, or the
// printed text, with exact expectations. The target model lives in the global BuildOptions, so it
// is set to 210 before each test and reset afterwards; otherwise a test that switches to 220 or
// 310 would affect later ones. Tests that loop over cases build their own LedAction per case,
// because commands change patterns in place.
class LedCommands : public testing::Test {
 protected:
  void SetUp() override { SetTarget(210); }
  void TearDown() override { ResetBuildOptions(); }
  // The number and the name describe the same target and are set together so that they can't
  // disagree.
  static void SetTarget(int32_t model) {
    BuildOptions.platformNumber = model;
    BuildOptions.platformName = std::to_string(model);
  }
  LedAction action;
};

}  // namespace

// Keyword lookup ignores case and takes a hyphen for an underscore, but the separator itself is
// required.
TEST_F(LedCommands, KeywordsFindTheirCommands) {
  EXPECT_EQ(LedSet, FindLedCommand("LED_SET"));
  EXPECT_EQ(LedMirror, FindLedCommand("led-mirror"));
  EXPECT_EQ(LedDump, FindLedCommand("Led_Dump"));
  EXPECT_EQ(nullptr, FindLedCommand("LED_REPEAT"));  // the parser's own
  EXPECT_EQ(nullptr, FindLedCommand("LEDSET"));
  EXPECT_EQ(LedSet, LedCommandForCode(23));
  EXPECT_EQ(LedMirror, LedCommandForCode(24));
  EXPECT_EQ(nullptr, LedCommandForCode(25));
  EXPECT_EQ(LedDump, LedCommandForCode(26));
}

TEST_F(LedCommands, OptionTableHasEveryRowInOrder) {
  // The row with code -1 ends the table and is not part of kLedSetOptionCount.
  int32_t rows = 0;
  while (kLedSetOptions[rows].code != -1) ++rows;
  EXPECT_EQ(kLedSetOptionCount, rows);
  // Options naming two LEDs are two rows, in the order the LEDs are set.
  const struct { const char* option; std::vector<int32_t> identifiers; } kCases[] = {
      {"-210mode", {72}},       {"-210mad", {63, 62}},    {"-210happy", {61, 60}},
      {"-210sad", {65, 64}},    {"-210eye1l", {62}},      {"-210tail2", {86}},
      {"-220mad", {63, 62}},    {"-220visor1", {63}},     {"-220visor2", {61}},
      {"-220visor3", {65}},     {"-220visor4", {64}},     {"-220visor5", {60}},
      {"-220visor6", {62}},     {"-220face3", {98}},      {"-220tail2", {91}},
      {"-220tailfan1", {84}},   {"-220tailfan6", {89}},   {"-220headlight", {48}},
      {"-310mad", {62}},        {"-310happy", {60}},      {"-310sad", {64}},
      {"-310hornb", {64}},      {"-310green", {60}},      {"-310mode", {72}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.option);
    std::vector<int32_t> found;
    for (int32_t i = 0; i < rows; ++i) {
      // An option may match several rows, so the scan goes on after a hit; comparing the whole
      // list also checks the order.
      if (std::string(kLedSetOptions[i].name) == c.option) found.push_back(kLedSetOptions[i].code);
    }
    EXPECT_EQ(c.identifiers, found);
  }
}

TEST_F(LedCommands, SetInsertsAtTheTickOfTheFrameAndNormalises) {
  // Neither pattern has events of 63, so the first one receives the new event.
  action.AddLed(210, {{0, 60, 127}, {75, 60, 0}}, 75);
  action.AddLed(210, {{0, 72, 5}}, 10);
  ASSERT_TRUE(action.Run("LED_SET 10 -210eye1r 255")) << action.output;
  EXPECT_EQ("", action.output);
  // 10 frames are 37.5 ticks, rounded up; 63 is still on at the end of track, so
  // normalising switches it off one tick later.
  EXPECT_EQ((std::vector<LedRow>{{0, 60, 127}, {38, 63, 255}, {75, 60, 0}, {76, 63, 0}}),
            LedRows(action.Led(0)));
  // The second pattern was only normalised: 72 goes off behind its end of track.
  EXPECT_EQ((std::vector<LedRow>{{0, 72, 5}, {11, 72, 0}}), LedRows(action.Led(1)));
}

TEST_F(LedCommands, SetChangesAnEventOfTheTickInPlace) {
  action.AddLed(210, {{0, 72, 1}}, 0);
  action.AddLed(210, {{0, 60, 9}, {38, 63, 10}, {38, 60, 0}, {60, 63, 0}}, 60);
  ASSERT_TRUE(action.Run("LED_SET 10 -210eye1r 200")) << action.output;
  // The pattern that has events of 63 is the one changed, and no event is added.
  // Normalised, the tick's events follow the order of the LEDs' first events.
  EXPECT_EQ((std::vector<LedRow>{{0, 60, 9}, {38, 60, 0}, {38, 63, 200}, {60, 63, 0}}),
            LedRows(action.Led(1)));
  EXPECT_EQ((std::vector<LedRow>{{0, 72, 1}, {1, 72, 0}}), LedRows(action.Led(0)));
}

TEST_F(LedCommands, SetGoesToThePatternThatHasTheLed) {
  // This pattern comes first but has no events of 63, so the command must pass it over.
  action.AddLed(210, {{0, 72, 1}}, 20);
  action.AddLed(210, {{0, 63, 50}, {20, 63, 0}}, 20);
  ASSERT_TRUE(action.Run("LED_SET 2 -210eye1r 7")) << action.output;
  // 2 frames are 7.5 ticks, so the event lands on tick 8. Normalising a change from one nonzero
  // value to another, here 50 to 7, writes an off event first and the new value after it on the
  // same tick.
  EXPECT_EQ((std::vector<LedRow>{{0, 63, 50}, {8, 63, 0}, {8, 63, 7}, {20, 63, 0}}),
            LedRows(action.Led(1)));
  EXPECT_EQ((std::vector<LedRow>{{0, 72, 1}, {21, 72, 0}}), LedRows(action.Led(0)));
}

TEST_F(LedCommands, SetSeesTheCurrentPatternOfALinearOne) {
  LedData& led = action.AddLed(210, {}, 0);
  // The linear form now holds 63 at 10 from tick 38 to 50; the event data knows nothing of it.
  led.Linearize(64);
  uint8_t* values = led.ChannelValues(63);
  for (int32_t t = 38; t <= 50; ++t) values[t] = 10;
  ASSERT_TRUE(action.Run("LED_SET 10 -210eye1r 200")) << action.output;
  // The run of 10 turns back into an on event at tick 38 and an off event at 51, one past its last
  // tick. The command then finds the event at 38 and overwrites its value, so 200 holds for the
  // whole run. Working from the old event data would have lost the off at 51.
  EXPECT_EQ((std::vector<LedRow>{{38, 63, 200}, {51, 63, 0}}), LedRows(led));
}

TEST_F(LedCommands, SetKeepsTheLengthOfAnAllOffPattern) {
  LedData& led = action.AddLed(210, {{0, 60, 0}}, 120);
  ASSERT_TRUE(action.Run("LED_SET 0 -210eye2l 0")) << action.output;
  EXPECT_EQ((std::vector<LedRow>{{0, 60, 0}}), LedRows(led));
  // With every value at zero no event marks how long the pattern lasts, and the rows alone would
  // not show a loss. The end of track must stay at 120 and not shrink to the last event.
  EXPECT_EQ(120, testing_support::LedEndTick(led));
}

TEST_F(LedCommands, SetValuesAndOptions) {
  const struct {
    const char* line;
    std::vector<LedRow> expected;
  } kCases[] = {
      // The value keeps its low 8 bits.
      {"LED_SET 5 -210mode 300", {{19, 72, 44}, {20, 72, 0}}},
      // A later identifier of the same tick goes in before the last event of that tick.
      {"LED_SET 0 -220mad 128", {{0, 62, 128}, {0, 63, 128}, {1, 62, 0}, {1, 63, 0}}},
      {"led-set 4 _310HORNR 9 -220tail3 3", {{15, 92, 3}, {15, 62, 9}, {16, 92, 0}, {16, 62, 0}}},
      {"LED_SET 1 -220headlight 1", {{4, 48, 1}, {5, 48, 0}}},
  };
  // The target is still the 210, yet options named for the 220 and 310 are accepted, even mixed in
  // one line. The value 300 is 0x12C and keeps 0x2C, or 44. Frame 5 is 18.75 ticks, so its event
  // goes to tick 19; the empty pattern grows to that tick and normalising switches the LED off at
  // 20.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    LedAction one;
    one.AddLed(210, {}, 0);
    EXPECT_TRUE(one.Run(c.line)) << one.output;
    EXPECT_EQ(c.expected, LedRows(one.Led(0)));
  }
}

TEST_F(LedCommands, SetErrors) {
  const struct {
    const char* line;
    std::string output;
  } kCases[] = {
      {"LED_SET", LedScriptError("Expecting time field")},
      {"LED_SET soon -210mode 1", LedScriptError("Expecting time field")},
      {"LED_SET -3 -210mode 1", LedScriptError("Invalid target time")},
      {"LED_SET 5", LedScriptError("Expecting LED identifier")},
      {"LED_SET 5 -210nose 1",
       LedScriptError("Unknown option '-210nose'") + LedScriptError("Expecting LED identifier")},
      {"LED_SET 5 -210mode", LedScriptError("Expecting LED intensity")},
      {"LED_SET 5 -210mode bright", LedScriptError("Expecting LED intensity")},
      {"LED_SET 5 -210mode 1 -210eye1r", LedScriptError("Expecting LED intensity")},
  };
  // The time is checked before the options, and -3 is read as a number before being refused for
  // its range. An unknown option prints two messages, because the command then still lacks an
  // identifier. One good pair does not save a line whose next pair has no intensity.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    LedAction one;
    one.AddLed(210, {{0, 60, 1}}, 0);
    EXPECT_FALSE(one.Run(c.line));
    EXPECT_EQ(c.output, one.output);
  }
}

TEST_F(LedCommands, SetKeepsChangesMadeBeforeAnError) {
  action.AddLed(210, {{0, 60, 1}}, 30);
  // Pairs are applied as they are read, so a line that fails late leaves its earlier pairs in the
  // pattern. Normalising would have added off events for 60 and 72 at tick 31, one past the end of
  // track.
  EXPECT_FALSE(action.Run("LED_SET 5 -210mode 2 -210eye1r"));
  // The first pair is in, and nothing was normalised.
  EXPECT_EQ((std::vector<LedRow>{{0, 60, 1}, {19, 72, 2}}), LedRows(action.Led(0)));
}

TEST_F(LedCommands, MirrorSwapsLeftAndRight) {
  const std::vector<LedRow> kRight = {{0, 63, 1}, {0, 61, 2}, {10, 65, 3}, {20, 72, 4}, {30, 63, 0}};
  const std::vector<LedRow> kLeft = {{0, 62, 1}, {0, 60, 2}, {10, 64, 3}, {20, 72, 4}, {30, 62, 0}};
  // Both directions are checked in one run, since mirroring is a swap and not a copy to one side:
  // 63 and 62, 61 and 60, 65 and 64 trade places while 72 stays. LEDs 65 and 72 are still on at
  // the end of track and get no off event, so this command, unlike LED_SET, does not normalise.
  for (int32_t model : {210, 220}) {
    SCOPED_TRACE(model);
    SetTarget(model);
    LedAction one;
    one.AddLed(210, kRight, 30);
    one.AddLed(210, kLeft, 30);
    EXPECT_TRUE(one.Run("LED_MIRROR")) << one.output;
    EXPECT_EQ(kLeft, LedRows(one.Led(0)));
    EXPECT_EQ(kRight, LedRows(one.Led(1)));
  }
  // For the 310 the command succeeds but changes nothing. Its options name a single LED where the
  // 210 has a left and right pair, such as 62 alone for -310mad.
  SetTarget(310);
  LedAction horns;
  horns.AddLed(310, kRight, 30);
  EXPECT_TRUE(horns.Run("LED_MIRROR"));
  EXPECT_EQ(kRight, LedRows(horns.Led(0)));
  // A script read for the 210 in a 310 build mirrors its 210 pattern, which is
  // converted afterwards; one read for the 310 in a 210 build does not.
  LedAction eyes;
  eyes.AddLed(210, kRight, 30);
  EXPECT_TRUE(eyes.Run("LED_MIRROR", 210));
  EXPECT_EQ(kLeft, LedRows(eyes.Led(0)));
  SetTarget(210);
  LedAction read310;
  read310.AddLed(310, kRight, 30);
  EXPECT_TRUE(read310.Run("LED_MIRROR", 310));
  EXPECT_EQ(kRight, LedRows(read310.Led(0)));
}

TEST_F(LedCommands, MirrorStretch) {
  const std::vector<LedRow> kEvents = {{0, 60, 1}, {100, 60, 2}, {101, 60, 3}, {199, 60, 4}, {200, 60, 5}};
  const struct {
    const char* line;
    std::set<int32_t> mirroredTicks;
  } kCases[] = {
      {"LED_MIRROR -START 100", {101, 199, 200}},
      {"LED_MIRROR -STOP 200", {0, 100, 101, 199}},
      {"LED_MIRROR -start 100 -stop 200", {101, 199}},
      {"LED_MIRROR -START 5 -START 100 -STOP 200", {101, 199}},  // a repeat overwrites
      {"LED_MIRROR -START -1", {0, 100, 101, 199, 200}},
  };
  // Both bounds are exclusive and count in ticks, not in frames as LED_SET does: -START 100 leaves
  // the event at 100 alone and takes the one at 101. Without -START even tick 0 is mirrored, just
  // as with -START -1.
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    LedAction one;
    one.AddLed(210, kEvents, 200);
    EXPECT_TRUE(one.Run(c.line)) << one.output;
    std::vector<LedRow> expected = kEvents;
    for (LedRow& row : expected) {
      // Only the identifier changes, from 60 to 61; tick and value stay.
      if (c.mirroredTicks.count(row.tick)) row.identifier = 61;
    }
    EXPECT_EQ(expected, LedRows(one.Led(0)));
  }
}

TEST_F(LedCommands, MirrorErrors) {
  const struct {
    const char* line;
    std::string output;
  } kCases[] = {
      {"LED_MIRROR -FOO", LedScriptError("Unexpected operand '-FOO'")},
      {"LED_MIRROR -START", LedScriptError("Expecting start time")},
      {"LED_MIRROR -START x", LedScriptError("Expecting start time")},
      {"LED_MIRROR -STOP", LedScriptError("Expecting stop time")},
      {"LED_MIRROR -START 1 7", LedScriptError("Unexpected operand '7'")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.line);
    LedAction one;
    one.AddLed(210, {{0, 63, 1}}, 0);
    EXPECT_FALSE(one.Run(c.line));
    EXPECT_EQ(c.output, one.output);
    // A refused line leaves the pattern as it was, whereas LED_SET keeps the pairs it read before
    // the error.
    EXPECT_EQ((std::vector<LedRow>{{0, 63, 1}}), LedRows(one.Led(0)));
  }
}

TEST_F(LedCommands, MirrorSeesTheCurrentPatternOfALinearOne) {
  LedData& led = action.AddLed(210, {{0, 72, 1}}, 40);
  led.Linearize(0);
  uint8_t* values = led.ChannelValues(63);
  for (int32_t t = 10; t < 20; ++t) values[t] = 9;
  ASSERT_TRUE(action.Run("LED_MIRROR"));
  std::vector<LedRow> rows = LedRows(led);
  EXPECT_NE(rows.end(), std::find(rows.begin(), rows.end(), LedRow{10, 62, 9}));
  // The off event must move along with the on event, so no row of 63 may remain.
  for (const LedRow& row : rows) EXPECT_NE(63, row.identifier);
}

// Times print in frames, with 3.75 ticks to a frame: tick 75 is frame 20 and tick 45 is frame 12.
// Columns are the used identifiers in ascending order, whatever order their events come in. Each
// row shows the values in force, so 62 still reads 0x20 at frame 2 although only 72 changes there.
// The end of track adds a row unless an event already falls on it, and an empty pattern still
// prints its row for time 0.
TEST_F(LedCommands, DumpLayout) {
  action.AddLed(210, {{0, 60, 0x7F}, {75, 60, 0}}, 75);
  action.AddLed(210, {}, 0);
  action.AddLed(210, {{4, 72, 1}, {4, 62, 0x20}, {8, 72, 0}, {30, 62, 0}}, 45);
  ASSERT_TRUE(action.Run("LED_DUMP"));
  EXPECT_EQ(
      "1 LED's used\n\n"
      "  Time: 0x3c  \n"
      " ------ ----  \n"
      "     0: 0x7f  \n"
      "    20: 0x00  \n"
      "0 LED's used\n\n"
      "  Time: \n"
      " ------ \n"
      "     0: \n"
      "2 LED's used\n\n"
      "  Time: 0x3e  0x48  \n"
      " ------ ----  ----  \n"
      "     1: 0x20  0x01  \n"
      "     2: 0x20  0x00  \n"
      "     8: 0x00  0x00  \n"
      "    12: 0x00  0x00  \n",
      action.output);
}

TEST_F(LedCommands, DumpOfManyLedsIsNotCut) {
  // Every identifier of the three tables: the printout is far longer than one message.
  const std::vector<int32_t> kIdentifiers = {48, 60, 61, 62, 63, 64, 65, 72, 74, 84, 85, 86, 87, 88, 89,
                                             90, 91, 92, 96, 97, 98, 99, 100, 101, 116, 117, 118, 119, 120, 121};
  std::vector<LedRow> rows;
  // Each LED takes its own identifier as its value, so a missing or misplaced column shows up in
  // the text.
  for (int32_t id : kIdentifiers) rows.push_back({0, id, id});
  action.AddLed(210, rows, 15);
  ASSERT_TRUE(action.Run("LED_DUMP"));
  // Tick 15, the end of track, is frame 4. No LED was switched off, so this last row repeats all
  // 30 values, and it would be the first thing missing if the output were cut.
  std::string lastRow = "     4: ";
  char cell[16];
  for (int32_t id : kIdentifiers) {
    snprintf(cell, sizeof cell, "0x%02x  ", id);
    lastRow += cell;
  }
  EXPECT_NE(std::string::npos, action.output.find(lastRow + "\n")) << action.output;
}

TEST_F(LedCommands, RepeatCountGoesToEveryPattern) {
  action.AddLed(210, {}, 0);
  action.AddLed(210, {}, 0);
  // The count is stored as given, negative values included.
  SetLedRepeatCount(action.leds, -2);
  EXPECT_EQ(-2, action.Led(0).repeatCount);
  EXPECT_EQ(-2, action.Led(1).repeatCount);
}
