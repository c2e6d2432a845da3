// Deleting an action's elements needs their classes, so it lives above them.
#include "action/owned_action.h"

#include "led/led_data.h"
#include "motion/motion_data.h"
#include "sound/sound_data.h"

OwnedAction::~OwnedAction() { Clear(); }

void OwnedAction::Clear() {
  for (int32_t i = 0; i < motions.count; ++i) delete motions.Get(i);
  for (int32_t i = 0; i < sounds.count; ++i) delete sounds.Get(i);
  for (int32_t i = 0; i < leds.count; ++i) delete leds.Get(i);
  motions.count = sounds.count = leds.count = 0;
  name.clear();
}
