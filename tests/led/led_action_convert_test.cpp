// One action converted to the target model: LED patterns mapped or dropped, the
// ERS-210 effects added, the ERS-310 fold, the motions, and a second conversion
// that changes nothing.
#include "led/led_action_convert.h"

#include <gtest/gtest.h>

#include <vector>

#include "led/led_data.h"
#include "motion/motion_convert.h"
#include "motion/motion_data.h"
#include "support/build_options.h"
#include "tests/support/led_action_builder.h"

using testing_support::LedAction;
using testing_support::LedRow;
using testing_support::LedRows;

namespace {

class LedActionConvert : public testing::Test {
 protected:
  void TearDown() override { ResetBuildOptions(); }
  static void SetTarget(int32_t model) {
    BuildOptions.platformNumber = model;
    BuildOptions.platformName = std::to_string(model);
  }
  static void Convert(LedAction& action, const char* sourceModel) {
    PtrArray<SoundData> sounds;
    ConvertActionElements("T.UAC", sourceModel, action.motions, sounds, action.leds);
  }
  static std::vector<std::vector<uint8_t>> Images(LedAction& action) {
    std::vector<std::vector<uint8_t>> images;
    for (int32_t i = 0; i < action.leds.count; ++i) {
      images.emplace_back();
      action.Led(i).write(images.back());
    }
    return images;
  }
};

// Joint 22 out to +20 and -20 degrees in turn: five swings.
std::vector<std::vector<int32_t>> Wag() {
  std::vector<std::vector<int32_t>> frames = {{0, 0, 0}};
  for (int32_t k = 1; k < 12; ++k) frames.push_back({4, k % 2 ? 20 : -20, 0});
  return frames;
}

}  // namespace

TEST_F(LedActionConvert, MapsPatternsAndAddsTheFaceEffect) {
  SetTarget(220);
  LedAction action;
  action.AddLed(210, {{0, 63, 9}, {10, 63, 0}}, 10);
  // The 220 has no mouth; the neck keeps the motion alive there.
  action.AddMotion({4, 7}, {{0, 0, 0}, {9, 0, -30}, {9, 0, 0}});
  Convert(action, "210");
  ASSERT_EQ(1, action.leds.count);
  // The mouth's LEDs land in the pattern of no group, beside its mapped eye.
  EXPECT_EQ((std::vector<LedRow>{{0, 63, 9}, {10, 63, 0}, {11, 96, 127}, {38, 97, 127}, {49, 97, 0},
                                 {75, 96, 0}}),
            LedRows(action.Led(0)));
  ASSERT_EQ(1, action.motions.count);
  EXPECT_STREQ(DesignCodeOf("220"), action.motions.Get(0)->designCode.c_str());
}

TEST_F(LedActionConvert, EffectsOnlyFromThe210) {
  SetTarget(220);
  LedAction action;
  action.AddMotion({7}, {{0, 0}, {9, -30}, {9, 0}});
  Convert(action, "310");
  EXPECT_EQ(0, action.leds.count);
}

TEST_F(LedActionConvert, HornEffectOnThe310) {
  SetTarget(310);
  LedAction action;
  action.AddMotion({22, 23}, Wag());
  Convert(action, "210");
  ASSERT_EQ(1, action.leds.count);
  std::vector<LedRow> rows = LedRows(action.Led(0));
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(LedRow({19, 60, 127}), rows.front());
}

TEST_F(LedActionConvert, UnknownSourceModelDropsPatterns) {
  SetTarget(220);
  LedAction action;
  action.AddLed(210, {{0, 63, 9}}, 10);
  action.AddLed(210, {{0, 60, 9}}, 10);
  Convert(action, "300");
  EXPECT_EQ(0, action.leds.count);
}

TEST_F(LedActionConvert, FoldOn310MergesIntoTheEyePattern) {
  SetTarget(310);
  LedAction action;
  action.AddLed(310, {{0, 72, 1}}, 0, kLedGroupMode);
  LedData& eyes = action.AddLed(310, {{0, 62, 50}, {40, 62, 0}}, 40, kLedGroupEyes);
  action.AddLed(310, {{20, 64, 7}, {30, 64, 0}}, 30);
  Convert(action, "310");
  ASSERT_EQ(3, action.leds.count);
  EXPECT_EQ((std::vector<LedRow>{{0, 62, 50}, {20, 64, 7}, {30, 64, 0}, {40, 62, 0}}), LedRows(eyes));
  // The mode pattern is no part of the fold; the merged one stays in the list.
  EXPECT_EQ((std::vector<LedRow>{{0, 72, 1}}), LedRows(action.Led(0)));
  EXPECT_EQ((std::vector<LedRow>{{20, 64, 7}, {30, 64, 0}}), LedRows(action.Led(2)));
}

TEST_F(LedActionConvert, FoldMakesATailPatternTheKeeperWithoutTouchingItsEntry) {
  SetTarget(310);
  LedAction action;
  LedData& tail = action.AddLed(310, {{0, 60, 50}, {40, 60, 0}}, 40, kLedGroupTail);
  action.AddLed(310, {{20, 64, 7}, {30, 64, 0}}, 30);
  Convert(action, "310");
  ASSERT_EQ(2, action.leds.count);
  EXPECT_EQ(kLedGroupEyes, LedGroupOf(tail));
  // The entry belongs to the index the pattern came from.
  EXPECT_EQ(uint32_t(kLedGroupTail), tail.source->chunkType);
  EXPECT_EQ((std::vector<LedRow>{{0, 60, 50}, {20, 64, 7}, {30, 64, 0}, {40, 60, 0}}), LedRows(tail));
}

TEST_F(LedActionConvert, SecondConversionChangesNothing) {
  const struct { int32_t target; const char* source; } kCases[] = {
      {220, "210"}, {310, "210"}, {310, "220"}, {210, "220"}, {310, "310"}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.source) + " to " + std::to_string(c.target));
    SetTarget(c.target);
    LedAction action;
    int32_t model = atoi(c.source);
    action.AddLed(model, {{0, 84, 9}, {0, 63, 3}, {10, 61, 5}, {20, 84, 0}}, 30);
    action.AddLed(model, {{5, 60, 1}, {15, 60, 0}}, 15, kLedGroupEyes);
    action.AddMotion({7, 22, 23}, {{0, 0, 0, 0}, {9, -30, 20, 0}, {4, 0, -20, 0}, {4, 0, 20, 0},
                                   {4, 0, -20, 0}, {4, 0, 20, 0}, {4, 0, -20, 0}, {4, 0, 20, 0},
                                   {4, 0, -20, 0}, {4, 0, 20, 0}, {4, 0, -20, 0}});
    Convert(action, c.source);
    std::vector<std::vector<uint8_t>> once = Images(action);
    int32_t motions = action.motions.count;
    // A FROM import inside a folder converted from another model runs again.
    Convert(action, c.source);
    EXPECT_EQ(once, Images(action));
    EXPECT_EQ(motions, action.motions.count);
    Convert(action, "220");
    EXPECT_EQ(once, Images(action));
  }
}
