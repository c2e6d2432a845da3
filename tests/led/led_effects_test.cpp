// The LED effects of ERS-210 motions: face LEDs and headlight from the mouth,
// Face 3 from the ears, the tail and fan LEDs and the ERS-310 horn from a wag.
#include "led/led_effects.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "led/led_data.h"
#include "motion/motion_data.h"
#include "support/build_options.h"
#include "tests/support/led_action_builder.h"

using testing_support::LedAction;
using testing_support::LedRow;
using testing_support::LedRows;

namespace {

class LedEffects : public testing::Test {
 protected:
  void TearDown() override { ResetBuildOptions(); }
  static void SetTarget(int32_t model) {
    BuildOptions.platformNumber = model;
    BuildOptions.platformName = std::to_string(model);
  }
  LedAction action;
};

// Joint 22 from 0 out to +20 and -20 degrees in turn, `keyframes` keyframes in
// all (the first at 0), five frames apart; joint 23 stays 0.
std::vector<std::vector<int32_t>> Wag(int32_t keyframes) {
  std::vector<std::vector<int32_t>> frames = {{0, 0, 0}};
  for (int32_t k = 1; k < keyframes; ++k) frames.push_back({4, k % 2 ? 20 : -20, 0});
  return frames;
}

}  // namespace

TEST_F(LedEffects, MouthOpeningToThirtyDegrees) {
  SetTarget(220);
  action.AddMotion({7}, {{0, 0}, {9, -30}, {9, 0}});
  AddFaceEffect(action.leds, action.motions);
  ASSERT_EQ(1, action.leds.count);
  // Face 1 below -5 degrees (frames 3 to 19), Face 2 below -25 (frames 10 to 12),
  // the headlight never; both off before the end.
  EXPECT_EQ((std::vector<LedRow>{{11, 96, 127}, {38, 97, 127}, {49, 97, 0}, {75, 96, 0}}),
            LedRows(action.Led(0)));
  std::vector<uint8_t> bytes;
  action.Led(0).write(bytes);
  EXPECT_NE(std::string::npos, std::string(bytes.begin(), bytes.end()).find("MODEL=220"));
}

TEST_F(LedEffects, EarsLaidBackLightFaceThree) {
  SetTarget(220);
  action.AddMotion({8}, {{0, 0}, {3, -50}, {3, 0}});
  AddFaceEffect(action.leds, action.motions);
  ASSERT_EQ(1, action.leds.count);
  EXPECT_EQ((std::vector<LedRow>{{19, 98, 127}, {23, 98, 0}}), LedRows(action.Led(0)));
}

TEST_F(LedEffects, LedsStillOnAtTheEndGoOffAndTheOffWins) {
  SetTarget(220);
  // The mouth ends open at -45: the headlight comes on in the last frame, at the
  // tick where the end switches everything off again.
  action.AddMotion({7}, {{0, 0}, {3, -45}});
  AddFaceEffect(action.leds, action.motions);
  ASSERT_EQ(1, action.leds.count);
  std::vector<LedRow> rows = LedRows(action.Led(0));
  std::array<int32_t, 256> last{};
  for (const LedRow& row : rows) last[size_t(row.identifier)] = row.value;
  for (int32_t id : {96, 97, 48}) {
    SCOPED_TRACE(id);
    EXPECT_EQ(0, last[size_t(id)]);
  }
  EXPECT_EQ(LedRow({19, 48, 0}), rows.back());
}

TEST_F(LedEffects, FaceRolesGoToPatternsOfTheirGroups) {
  SetTarget(220);
  action.AddLed(220, {{0, 63, 5}}, 0, kLedGroupEyes);
  LedData& face2 = action.AddLed(220, {{0, 97, 1}, {1, 97, 0}}, 1, kLedGroupFace2);
  action.AddMotion({7}, {{0, 0}, {9, -30}, {9, 0}});
  AddFaceEffect(action.leds, action.motions);
  // Face 1, Face 3 and the headlight share one new pattern; Face 2 uses its own.
  ASSERT_EQ(3, action.leds.count);
  EXPECT_EQ((std::vector<LedRow>{{0, 97, 1}, {1, 97, 0}, {38, 97, 127}, {49, 97, 0}}), LedRows(face2));
  EXPECT_EQ((std::vector<LedRow>{{11, 96, 127}, {75, 96, 0}}), LedRows(action.Led(2)));
  EXPECT_EQ((std::vector<LedRow>{{0, 63, 5}}), LedRows(action.Led(0)));
}

TEST_F(LedEffects, NoMovementNoPattern) {
  for (int32_t model : {220, 310}) {
    SCOPED_TRACE(model);
    SetTarget(model);
    LedAction still;
    // Mouth at -5 is not open; ears and tail at 0.
    still.AddMotion({7, 8, 9, 22, 23}, {{0, -5, 0, 0, 0, 0}, {9, -5, 0, 0, 0, 0}});
    AddFaceEffect(still.leds, still.motions);
    AddTailEffect(still.leds, still.motions);
    AddHornEffect(still.leds, still.motions);
    EXPECT_EQ(0, still.leds.count);
  }
}

TEST_F(LedEffects, WagNeedsFourSwings) {
  const struct { int32_t keyframes; bool wags; } kCases[] = {{8, false}, {9, false}, {10, true}, {12, true}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.keyframes);
    LedAction one;
    one.AddMotion({22, 23}, Wag(c.keyframes));
    TailWag wag = DetectTailWag(one.motions);
    EXPECT_EQ(c.wags, wag.motion != nullptr);
    if (c.wags) {
      EXPECT_EQ(22, wag.joint);
    }
    EXPECT_EQ(1 + 5 * (c.keyframes - 1), wag.frameTotal);
  }
}

TEST_F(LedEffects, WagOfJoint23) {
  // Joint 22 below 0 rules it out; joint 23 wags.
  std::vector<std::vector<int32_t>> frames = {{0, -1, 0}};
  for (int32_t k = 1; k < 12; ++k) frames.push_back({4, -1, k % 2 ? 20 : -20});
  action.AddMotion({22, 23}, frames);
  TailWag wag = DetectTailWag(action.motions);
  ASSERT_NE(nullptr, wag.motion);
  EXPECT_EQ(23, wag.joint);
}

TEST_F(LedEffects, TailWithFiveSwingsOnThe220) {
  SetTarget(220);
  action.AddMotion({22, 23}, Wag(12));
  AddTailEffect(action.leds, action.motions);
  ASSERT_EQ(1, action.leds.count);
  LedData& led = action.Led(0);
  ASSERT_TRUE(led.linear);
  EXPECT_EQ(270, led.stepCount);  // (56 frames + 16) x 3.75
  auto value = [&led](int32_t id, int32_t tick) { return int32_t(led.ChannelValues(id)[tick]); };
  // Out at +20 (tick 23): the outermost fan LED bright, its neighbours fading.
  const struct { int32_t tick; std::vector<int32_t> fan; int32_t tail1; int32_t tail3; } kCases[] = {
      {23, {0x7F, 0x5F, 0x3F, 0, 0, 0}, 0x7F, 0},
      {41, {0x1F, 0x3F, 0x5F, 0x5F, 0x7F, 0x7F}, 0, 0x7F},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.tick);
    for (int32_t i = 0; i < 6; ++i) EXPECT_EQ(c.fan[size_t(i)], value(84 + i, c.tick)) << 84 + i;
    EXPECT_EQ(c.tail1, value(90, c.tick));
    EXPECT_EQ(0, value(91, c.tick));
    EXPECT_EQ(c.tail3, value(92, c.tick));
  }
  // Tail 1 and Tail 3 take turns and never light together; Tail 2 stays off.
  int32_t tail1Changes = 0;
  for (int32_t t = 1; t < led.stepCount; ++t) {
    EXPECT_FALSE(value(90, t) && value(92, t)) << t;
    EXPECT_EQ(0, value(91, t));
    tail1Changes += value(90, t) != value(90, t - 1);
  }
  EXPECT_EQ(12, tail1Changes);
  // The written pattern holds the same.
  std::vector<LedRow> rows = LedRows(led);
  EXPECT_NE(rows.end(), std::find(rows.begin(), rows.end(), LedRow{41, 89, 0x7F}));
}

TEST_F(LedEffects, TailWithThreeSwingsDoesNothing) {
  SetTarget(220);
  action.AddMotion({22, 23}, Wag(8));
  AddTailEffect(action.leds, action.motions);
  AddHornEffect(action.leds, action.motions);
  EXPECT_EQ(0, action.leds.count);
}

TEST_F(LedEffects, TailLedsAlreadyDrivenGetOnlyTheFan) {
  SetTarget(220);
  LedData& led = action.AddLed(220, {{0, 90, 9}, {100, 90, 0}}, 100);
  action.AddMotion({22, 23}, Wag(12));
  AddTailEffect(action.leds, action.motions);
  ASSERT_EQ(1, action.leds.count);
  std::vector<LedRow> rows = LedRows(led);
  std::vector<LedRow> tail;
  bool fan = false;
  for (const LedRow& row : rows) {
    if (row.identifier >= 90) tail.push_back(row);
    fan = fan || (row.identifier >= 84 && row.identifier <= 89);
  }
  EXPECT_EQ((std::vector<LedRow>{{0, 90, 9}, {100, 90, 0}}), tail);
  EXPECT_TRUE(fan);
}

TEST_F(LedEffects, HornOnThe310) {
  SetTarget(310);
  action.AddMotion({22, 23}, Wag(12));
  AddHornEffect(action.leds, action.motions);
  ASSERT_EQ(1, action.leds.count);
  // On while the raw value is above 50000; the last keyframe's "on" is taken
  // back by the final off at the same tick.
  EXPECT_EQ((std::vector<LedRow>{{19, 60, 127}, {38, 60, 0}, {56, 60, 127}, {75, 60, 0}, {94, 60, 127},
                                 {113, 60, 0}, {131, 60, 127}, {150, 60, 0}, {169, 60, 127}, {188, 60, 0},
                                 {206, 60, 0}}),
            LedRows(action.Led(0)));
}

TEST_F(LedEffects, HornGoesToTheTailThenEyeThenModePattern) {
  SetTarget(310);
  const struct { std::vector<int32_t> groups; int32_t receiver; } kCases[] = {
      {{kLedGroupMode, kLedGroupEyes, kLedGroupTail}, 2},
      {{kLedGroupMode, kLedGroupEyes}, 1},
      {{kLedGroupMode}, 0},
      {{kLedGroupMode, kNotSet}, 1},  // a pattern of no group takes every role
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.receiver);
    LedAction one;
    for (int32_t group : c.groups) one.AddLed(310, {{0, 72, 1}}, 0, group);
    one.AddMotion({22, 23}, Wag(12));
    AddHornEffect(one.leds, one.motions);
    ASSERT_EQ(int32_t(c.groups.size()), one.leds.count);
    for (int32_t i = 0; i < one.leds.count; ++i) {
      std::vector<LedRow> rows = LedRows(one.Led(i));
      EXPECT_EQ(i == c.receiver ? 12u : 1u, rows.size()) << i;
    }
  }
}

TEST_F(LedEffects, HornAlreadyLitGetsNoEffect) {
  SetTarget(310);
  for (int32_t id : {60, 84, 86}) {
    SCOPED_TRACE(id);
    LedAction one;
    one.AddLed(310, {{0, 72, 1}}, 0);
    one.AddLed(310, {{5, id, 1}, {9, id, 0}}, 9, kLedGroupTail);
    one.AddMotion({22, 23}, Wag(12));
    AddHornEffect(one.leds, one.motions);
    EXPECT_EQ((std::vector<LedRow>{{0, 72, 1}}), LedRows(one.Led(0)));
    EXPECT_EQ((std::vector<LedRow>{{5, id, 1}, {9, id, 0}}), LedRows(one.Led(1)));
  }
}

TEST_F(LedEffects, LongMouthMotionKeepsEveryEventInOrder) {
  SetTarget(220);
  // The longest motion: the mouth opens to -30 and closes, 8000 times.
  std::vector<std::vector<int32_t>> frames;
  for (int32_t k = 0; k < kMaxKeyframes; ++k) frames.push_back({3, k % 2 ? -30 : 0});
  action.AddMotion({7}, frames);
  AddFaceEffect(action.leds, action.motions);
  ASSERT_EQ(1, action.leds.count);
  std::vector<LedRow> rows = LedRows(action.Led(0));
  // Two events per opening and per closing, and Face 1's off at the end; Face 2
  // comes on in the very last frame, where the end's off replaces it.
  ASSERT_EQ(8000u * 2 + 7999u * 2 + 1, rows.size());
  std::array<int32_t, 256> last{};
  for (size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) {
      ASSERT_LE(rows[i - 1].tick, rows[i].tick) << i;
    }
    int32_t id = rows[i].identifier;
    ASSERT_TRUE(id == 96 || id == 97) << i;
    bool lastOfAll = i + 2 >= rows.size();
    if (!lastOfAll) {
      ASSERT_NE(last[size_t(id)], rows[i].value) << i;  // on and off take turns
    }
    last[size_t(id)] = rows[i].value;
  }
  EXPECT_EQ(0, last[96]);
  EXPECT_EQ(0, last[97]);
}
