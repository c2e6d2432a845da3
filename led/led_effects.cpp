// The ERS-210 motion effects: LED events derived from the mouth, ear and tail
// joints of an action's motions when it is built for the ERS-220 or ERS-310.
#include "led/led_effects.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "led/led_data.h"
#include "led/led_timeline.h"
#include "motion/motion_data.h"
#include "support/messages.h"
#include "support/text.h"

namespace {

constexpr int32_t kMouthJoint = 7;
constexpr int32_t kEarJoints[2] = {8, 9};
constexpr int32_t kTailJoints[2] = {22, 23};
constexpr int32_t kWagThreshold = 50000;  // microradians

constexpr int32_t kFace1 = 96;
constexpr int32_t kFace2 = 97;
constexpr int32_t kFace3 = 98;
constexpr int32_t kHeadlight = 48;
constexpr int32_t kTail1 = 90;
constexpr int32_t kFirstFan = 84;
constexpr int32_t kFanCount = 6;
constexpr int32_t kGreenHorn = 60;

int32_t FrameTick(int64_t frame) { return RoundToInt(double(frame) * 15 / 4); }

// The first pattern that drives the group or belongs to no group; null when none.
LedData* FindRole(PtrArray<LedData>& leds, int32_t group) {
  for (int32_t i = 0; i < leds.count; ++i) {
    int32_t own = LedGroupOf(*leds.Get(i));
    if (own == kNotSet || own == group) return leds.Get(i);
  }
  return nullptr;
}

// Fills the empty roles with one new pattern that they share.
void FillRoles(PtrArray<LedData>& leds, std::initializer_list<LedData**> roles) {
  LedData* shared = nullptr;
  for (LedData** role : roles) {
    if (*role != nullptr) continue;
    if (shared == nullptr) {
      shared = AddNewLed(leds);
      shared->MakeEmpty();
      shared->convertedFor = LedData::TargetModel();
    }
    *role = shared;
  }
}

// Sets the LED at the tick so that it holds there, even where the pattern has
// an event of that LED at the same tick (an off inserted in front of an on
// would otherwise lose to it).
void SetLedWinning(LedData& led, int32_t identifier, int32_t value, int32_t tick) {
  std::vector<LedEvent> events = ListLedEvents(led);
  for (auto event = events.rbegin(); event != events.rend(); ++event) {
    if (event->tick < tick) break;
    if (event->tick == tick && event->identifier == identifier) {
      led.eventBuffer[size_t(event->offset) + 1] = uint8_t(value);
      return;
    }
  }
  led.SetLedAt(identifier, value, tick, false);
}

// SetLedAt for events that mostly come at rising ticks. Past the cursor's tick a
// walk from the cursor ends where a walk from the start would, so long motions
// do not walk the whole pattern for every event.
void SetLedRising(LedData& led, int32_t identifier, int32_t value, int32_t tick) {
  led.SetLedAt(identifier, value, tick, led.cursorOffset >= 0 && tick > led.cursorTime);
}

// Walks a motion frame by frame with the given joints' angles interpolated in
// whole degrees (an absent joint stays 0). The visit sees the frame number and
// the angles; frames whose angles equal the previous frame's are passed over,
// since nothing a visit does can change on them. Returns the frame total.
template <size_t N, class Visit>
int64_t WalkChangingFrames(const MotionData& motion, const std::array<int32_t, N>& joints,
                           Visit visit) {
  std::array<int64_t, N> previous{};
  std::array<int32_t, N> last{};
  bool visited = false;
  int64_t total = 0;
  for (int32_t k = 0; k < motion.keyframeCount; ++k) {
    int64_t frames = int64_t(motion.Keyframe(k).Gap()) + 1;
    std::array<int64_t, N> current{};
    for (size_t j = 0; j < N; ++j) {
      current[j] = motion.HasJoint(joints[j]) ? ToDegrees(motion.GetJointValue(k, joints[j])) : 0;
    }
    int64_t s = 1;
    while (frames > 0 && s <= frames) {
      std::array<int32_t, N> angles{};
      for (size_t j = 0; j < N; ++j) {
        angles[j] = int32_t(previous[j] + (current[j] - previous[j]) * s / frames);
      }
      if (!visited || angles != last) visit(total + s, angles);
      visited = true;
      last = angles;
      // The next frame at which an angle moves on to another whole degree.
      int64_t next = frames + 1;
      for (size_t j = 0; j < N; ++j) {
        int64_t change = std::llabs(current[j] - previous[j]);
        if (change == 0) continue;
        int64_t step = change * s / frames + 1;
        next = std::min(next, (step * frames + change - 1) / change);
      }
      s = std::max(next, s + 1);
    }
    if (frames > 0) total += frames;
    previous = current;
  }
  return total;
}

bool HasMouthOpening(const MotionData& motion) {
  if (!motion.HasJoint(kMouthJoint)) return false;
  for (int32_t k = 0; k < motion.keyframeCount; ++k) {
    if (ToDegrees(motion.GetJointValue(k, kMouthJoint)) < -5) return true;
  }
  return false;
}

bool HasEarMovement(const MotionData& motion) {
  for (int32_t joint : kEarJoints) {
    if (!motion.HasJoint(joint)) continue;
    for (int32_t k = 0; k < motion.keyframeCount; ++k) {
      if (motion.GetJointValue(k, joint) != 0) return true;
    }
  }
  return false;
}

// One LED switched on and off on its own pattern, remembering its state.
struct Switch {
  LedData* led;
  int32_t identifier;
  bool on = false;
  void Set(bool wanted, int32_t tick) {
    if (wanted == on) return;
    on = wanted;
    SetLedRising(*led, identifier, wanted ? kLedOn : 0, tick);
  }
};

bool HasTailJoint(const MotionData& motion) {
  return motion.HasJoint(kTailJoints[0]) || motion.HasJoint(kTailJoints[1]);
}

}  // namespace

void AddFaceEffect(PtrArray<LedData>& leds, const PtrArray<MotionData>& motions) {
  const MotionData* mouthMotion = nullptr;
  const MotionData* earMotion = nullptr;
  for (int32_t i = 0; i < motions.count; ++i) {
    const MotionData* motion = motions.Get(i);
    if (HasMouthOpening(*motion)) mouthMotion = motion;
    if (HasEarMovement(*motion)) earMotion = motion;
  }
  if (mouthMotion == nullptr && earMotion == nullptr) return;

  LedData* face1 = FindRole(leds, kLedGroupFace1);
  LedData* face2 = FindRole(leds, kLedGroupFace2);
  LedData* face3 = FindRole(leds, kLedGroupFace3);
  LedData* headlight = FindRole(leds, kLedGroupHeadlight);
  FillRoles(leds, {&face1, &face2, &face3, &headlight});
  for (LedData* led : {face1, face2, face3, headlight}) led->Flatten();

  Switch mouth1{face1, kFace1};
  Switch mouth2{face2, kFace2};
  Switch light{headlight, kHeadlight};
  Switch ears{face3, kFace3};
  int64_t endFrame = 0;
  if (mouthMotion != nullptr) {
    endFrame = WalkChangingFrames(*mouthMotion, std::array<int32_t, 1>{kMouthJoint},
                                  [&](int64_t frame, const std::array<int32_t, 1>& angle) {
                                    int32_t tick = FrameTick(frame);
                                    int32_t a = angle[0];
                                    if (a < -5) mouth1.Set(true, tick);
                                    if (a < -25) mouth2.Set(true, tick);
                                    if (a < -40) light.Set(true, tick);
                                    if (a >= -5) mouth1.Set(false, tick);
                                    if (a >= -25) mouth2.Set(false, tick);
                                    if (a >= -40) light.Set(false, tick);
                                  });
  }
  if (earMotion != nullptr) {
    endFrame = WalkChangingFrames(*earMotion, std::array<int32_t, 2>{kEarJoints[0], kEarJoints[1]},
                                  [&](int64_t frame, const std::array<int32_t, 2>& angles) {
                                    ears.Set(angles[0] < -45 || angles[1] < -45, FrameTick(frame));
                                  });
  }
  int32_t endTick = FrameTick(endFrame);
  for (Switch* lit : {&mouth1, &mouth2, &ears, &light}) {
    if (lit->on) SetLedWinning(*lit->led, lit->identifier, 0, endTick);
  }
}

TailWag DetectTailWag(const PtrArray<MotionData>& motions) {
  TailWag wag;
  std::array<int32_t, 2> maximum{};
  std::array<int32_t, 2> minimum{};
  const MotionData* tailMotion = nullptr;
  for (int32_t i = 0; i < motions.count; ++i) {
    const MotionData& motion = *motions.Get(i);
    if (!HasTailJoint(motion)) continue;
    for (int32_t k = 0; k < motion.keyframeCount; ++k) {
      for (size_t j = 0; j < 2; ++j) {
        if (!motion.HasJoint(kTailJoints[j])) continue;
        int32_t value = motion.GetJointValue(k, kTailJoints[j]);
        if (value >= maximum[j] || value <= minimum[j]) tailMotion = &motion;
        maximum[j] = std::max(maximum[j], value);
        minimum[j] = std::min(minimum[j], value);
      }
      wag.frameTotal += int64_t(motion.Keyframe(k).Gap()) + 1;
    }
  }
  if (tailMotion == nullptr) return wag;

  // A swing counts on reaching the top after the bottom; the first top does not.
  enum Side { kNeither, kUp, kDown };
  std::array<Side, 2> side{kNeither, kNeither};
  std::array<int32_t, 2> swings{};
  for (int32_t i = 0; i < motions.count; ++i) {
    const MotionData& motion = *motions.Get(i);
    if (!HasTailJoint(motion)) continue;
    for (int32_t k = 0; k < motion.keyframeCount; ++k) {
      for (size_t j = 0; j < 2; ++j) {
        if (!motion.HasJoint(kTailJoints[j])) continue;
        int32_t value = motion.GetJointValue(k, kTailJoints[j]);
        if (maximum[j] > 0 && value == maximum[j]) {
          if (side[j] == kDown) ++swings[j];
          side[j] = kUp;
        } else if (minimum[j] < 0 && value == minimum[j]) {
          side[j] = kDown;
        }
      }
    }
  }
  if (maximum[0] > kWagThreshold && minimum[1] >= 0 && swings[0] >= 4) {
    wag.joint = kTailJoints[0];
  } else if (maximum[1] > kWagThreshold && swings[1] >= 4) {
    wag.joint = kTailJoints[1];
  } else {
    return wag;
  }
  wag.motion = tailMotion;
  return wag;
}

void AddTailEffect(PtrArray<LedData>& leds, const PtrArray<MotionData>& motions) {
  TailWag wag = DetectTailWag(motions);
  if (wag.motion == nullptr) return;

  LedData* tail = FindRole(leds, kLedGroupTail);
  LedData* fan = FindRole(leds, kLedGroupTailFan);
  bool driveTail = true;
  if (tail != nullptr) {
    int32_t used[33];
    if (tail->UsedPartCodes(used)) {
      for (int32_t i = 0; used[i] != -1; ++i) driveTail = driveTail && used[i] != kLedGroupTail;
    }
  }
  if (driveTail) {
    FillRoles(leds, {&tail, &fan});
  } else {
    FillRoles(leds, {&fan});
  }

  int32_t steps = RoundToInt(double(wag.frameTotal + 16) * 15 / 4);
  if (driveTail) tail->Linearize(steps);
  if (!driveTail || fan != tail) fan->Linearize(steps);
  // Every channel exists before any array is taken, so none moves under us.
  if (driveTail) {
    for (int32_t i = 0; i < 3; ++i) tail->ChannelFor(kTail1 + i);
  }
  for (int32_t i = 0; i < kFanCount; ++i) fan->ChannelFor(kFirstFan + i);
  uint8_t* tailChannel[3] = {};
  uint8_t* fanChannel[kFanCount];
  std::vector<uint8_t*> driven;  // channels carried from frame to frame
  if (driveTail) {
    for (int32_t i = 0; i < 3; ++i) driven.push_back(tailChannel[i] = tail->ChannelValues(kTail1 + i));
  }
  for (int32_t i = 0; i < kFanCount; ++i) driven.push_back(fanChannel[i] = fan->ChannelValues(kFirstFan + i));

  // Both patterns are written at every tick walked, so the shorter one bounds the walk.
  int32_t limit = driveTail ? std::min(fan->stepCount, tail->stepCount) : fan->stepCount;
  static constexpr uint8_t kLevelValues[5] = {0, 0x1F, 0x3F, 0x5F, 0x7F};
  std::array<int32_t, kFanCount> level{};
  std::array<int32_t, kFanCount> lastSet{};
  int32_t previousTick = 0;
  int64_t previousAngle = 0;
  int64_t previousValue = 0;
  bool moving = false;
  int64_t total = 0;
  const MotionData& motion = *wag.motion;
  for (int32_t k = 0; k < motion.keyframeCount; ++k) {
    int64_t frames = int64_t(motion.Keyframe(k).Gap()) + 1;
    int64_t current = motion.HasJoint(wag.joint) ? ToDegrees(motion.GetJointValue(k, wag.joint)) : 0;
    for (int64_t s = 1; s <= frames; ++s) {
      int64_t a = previousValue + (current - previousValue) * s / frames;
      int32_t t = FrameTick(total + s);
      if (t >= limit) FatalError("%s", FormatText("Converted time exceeded.  ledtime=%d  max=%d.", t, limit));
      for (uint8_t* channel : driven) {
        for (int32_t tick = previousTick + 1; tick <= t; ++tick) channel[tick] = channel[tick - 1];
      }
      std::array<int32_t, kFanCount> before = level;
      int32_t position = -1;
      if (a != 0) moving = true;
      if (moving) {
        if (a >= 16) position = 0;
        else if (a >= 8) position = 1;
        else if (a >= 1) position = 2;
        else if (a >= -7 && a <= -1) position = 3;
        else if (a >= -15 && a <= -8) position = 4;
        else if (a < -15) position = 5;
        else if (previousAngle > 0) position = 2;
        else if (previousAngle < 0) position = 3;
      }
      if (position >= 0) level[size_t(position)] = 4;
      for (int32_t i = 0; i < kFanCount; ++i) {
        if (i != position && level[size_t(i)] > 0 && t - lastSet[size_t(i)] >= 7) --level[size_t(i)];
      }
      for (int32_t i = 0; i < kFanCount; ++i) {
        if (level[size_t(i)] == before[size_t(i)]) continue;
        fanChannel[i][t] = kLevelValues[level[size_t(i)]];
        if (level[size_t(i)] > 0) lastSet[size_t(i)] = t;
      }
      if (driveTail) {
        tailChannel[0][t] = a >= 3 ? kLedOn : 0;
        tailChannel[1][t] = 0;
        tailChannel[2][t] = a < -2 ? kLedOn : 0;
      }
      previousTick = t;
      previousAngle = a;
    }
    if (frames > 0) total += frames;
    previousValue = current;
  }
}

void AddHornEffect(PtrArray<LedData>& leds, const PtrArray<MotionData>& motions) {
  // A pattern that already lights the horn or a tail LED keeps it to itself.
  for (int32_t i = 0; i < leds.count; ++i) {
    for (const LedEvent& event : ListLedEvents(*leds.Get(i))) {
      bool hornLed = event.identifier == 84 || event.identifier == 86 || event.identifier == kGreenHorn;
      if (hornLed && event.value != 0) return;
    }
  }
  TailWag wag = DetectTailWag(motions);
  if (wag.motion == nullptr) return;

  LedData* receiver = FindRole(leds, kLedGroupTail);
  if (receiver == nullptr) receiver = FindRole(leds, kLedGroupEyes);
  if (receiver == nullptr) receiver = FindRole(leds, kLedGroupMode);
  FillRoles(leds, {&receiver});

  bool on = false;
  int64_t total = -1;
  int32_t tick = 0;
  const MotionData& motion = *wag.motion;
  for (int32_t k = 0; k < motion.keyframeCount; ++k) {
    total += int64_t(motion.Keyframe(k).Gap()) + 1;
    tick = std::max(0, FrameTick(total));
    int32_t value = motion.GetJointValue(k, wag.joint);
    if (value > kWagThreshold && !on) {
      on = true;
      SetLedRising(*receiver, kGreenHorn, kLedOn, tick);
    } else if (value < kWagThreshold && on) {
      on = false;
      SetLedRising(*receiver, kGreenHorn, 0, tick);
    }
  }
  if (on) SetLedWinning(*receiver, kGreenHorn, 0, tick);
}
