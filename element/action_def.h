// One action as the readers build it and the linker consumes it: a name and the
// three element lists, in the order motions, sounds, LED patterns.
#pragma once

#include <string>

#include "element/ptr_array.h"

class MotionData;
class SoundData;
class LedData;

struct ActionDef {
  ActionDef() = default;
  ActionDef(const ActionDef&) = delete;
  ActionDef& operator=(const ActionDef&) = delete;

  std::string name;  // at most 255 characters; empty until a reader sets it
  PtrArray<MotionData> motions;
  PtrArray<SoundData> sounds;
  PtrArray<LedData> leds;
};
