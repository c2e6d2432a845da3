// One action converted to the target model: LED patterns by their mapping, the
// effects that stand in for the ERS-210's mouth, ears and tail, the ERS-310 fold,
// then the motions.
#include "led/led_action_convert.h"

#include "led/led_convert.h"
#include "led/led_data.h"
#include "led/led_effects.h"
#include "motion/motion_data.h"

namespace {

bool AllConvertedFor(const PtrArray<LedData>& leds, int32_t target) {
  if (leds.count == 0) return false;
  for (int32_t i = 0; i < leds.count; ++i) {
    if (leds.Get(i)->convertedFor != target) return false;
  }
  return true;
}

}  // namespace

void FoldLedPatterns(const char* name, PtrArray<LedData>& leds) {
  LedData* keeper = nullptr;
  for (int32_t i = 0; i < leds.count; ++i) {
    if (LedGroupOf(*leds.Get(i)) == kLedGroupEyes) keeper = leds.Get(i);
  }
  if (keeper == nullptr) {
    for (int32_t i = 0; i < leds.count && keeper == nullptr; ++i) {
      if (LedGroupOf(*leds.Get(i)) == kLedGroupTail) keeper = leds.Get(i);
    }
    // The pattern's own chunk type, never its index entry's: that entry belongs
    // to the index it was imported from. Linking takes the pattern's type first.
    if (keeper != nullptr) keeper->chunkType = kLedGroupEyes;
  }
  if (keeper == nullptr) return;
  for (int32_t i = 0; i < leds.count; ++i) {
    LedData* led = leds.Get(i);
    int32_t group = LedGroupOf(*led);
    if (led != keeper && (group == kNotSet || group == kLedGroupTail)) keeper->Merge(name, led);
  }
}

void ConvertActionElements(const char* name, const char* sourceModel, PtrArray<MotionData>& motions,
                           PtrArray<SoundData>&, PtrArray<LedData>& leds) {
  int32_t target = LedData::TargetModel();
  if (!AllConvertedFor(leds, target)) {
    for (int32_t i = 0; i < leds.count;) {
      LedData* led = leds.Get(i);
      if (led->convert(sourceModel)) {
        ++i;
      } else {
        leds.RemoveAt(i);
        delete led;
      }
    }
    if (LedModelNumber(sourceModel) == 210) {
      if (target == 220) {
        AddFaceEffect(leds, motions);
        AddTailEffect(leds, motions);
      } else if (target == 310) {
        AddHornEffect(leds, motions);
      }
    }
    if (target == 310) FoldLedPatterns(name, leds);
    for (int32_t i = 0; i < leds.count; ++i) leds.Get(i)->convertedFor = target;
  }
  for (int32_t i = 0; i < motions.count;) {
    MotionData* motion = motions.Get(i);
    if (motion->convert(sourceModel)) {
      ++i;
    } else {
      motions.RemoveAt(i);
      delete motion;
    }
  }
}
