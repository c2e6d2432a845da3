// Edits of an LED pattern's timeline: events inserted at ticks, merging, and the
// linear form of one byte per LED and tick. The operations are LedData members;
// this adds the event listing the editing commands walk.
#pragma once

#include <cstdint>
#include <vector>

#include "led/led_data.h"

// One LED event of the event form.
struct LedEvent {
  int32_t offset;      // of the identifier byte in the event data
  int32_t tick;
  uint8_t identifier;
  uint8_t value;
  int32_t delta;       // ticks to the next event or the end of track
};

// The LED events in file order (a linear pattern is flattened first).
std::vector<LedEvent> ListLedEvents(LedData& led);

