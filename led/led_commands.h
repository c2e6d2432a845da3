// Script commands on an action's LED patterns: LED_SET with its option table,
// LED_MIRROR and LED_DUMP, and the repeat count LED_REPEAT sets.
#pragma once

#include <cstdint>

#include "led/led_command_table.h"

// LED_SET's LED options: one row per identifier, so an option naming several
// LEDs has several rows in a row.
extern const OptionEntry kLedSetOptions[];
constexpr int kLedSetOptionCount = 57;

bool LedSet(PtrArray<LedData>& leds, ScriptState& state);
bool LedMirror(PtrArray<LedData>& leds, ScriptState& state);
bool LedDump(PtrArray<LedData>& leds, ScriptState& state);
// LED_REPEAT's effect: every pattern of the action gets the count.
void SetLedRepeatCount(PtrArray<LedData>& leds, int32_t count);
