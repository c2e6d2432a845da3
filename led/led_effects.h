// LED activity that stands in for the ERS-210's mouth, ears and tail on models
// without them: the face LEDs and headlight and the tail and fan LEDs of the
// ERS-220, the green horn of the ERS-310.
#pragma once

#include <cstdint>

#include "element/ptr_array.h"

class LedData;
class MotionData;

// Mouth and ears: Face 1, Face 2 and the headlight follow the mouth's opening,
// Face 3 the ears laid back.
void AddFaceEffect(PtrArray<LedData>& leds, const PtrArray<MotionData>& motions);
// A wagging tail: Tail 1 and Tail 3 follow its side, a fading sweep runs over
// the six tail fan LEDs.
void AddTailEffect(PtrArray<LedData>& leds, const PtrArray<MotionData>& motions);
// A wagging tail lights the green horn while it is out to one side.
void AddHornEffect(PtrArray<LedData>& leds, const PtrArray<MotionData>& motions);

// The tail motion and the joint that wags it, when there is a wag.
struct TailWag {
  const MotionData* motion = nullptr;  // null: no wag
  int32_t joint = 0;                   // 22 or 23
  int64_t frameTotal = 0;              // frames of all motions that have a tail joint
};
TailWag DetectTailWag(const PtrArray<MotionData>& motions);
