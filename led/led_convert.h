// Conversion of an LED pattern between robot models: the mapping of LEDs and the
// rule that lets a blinking source LED replace a held one.
#pragma once

#include <cstdint>

#include "led/led_data.h"

// The model a model text names (decimal), 0 when it names none of 210, 220, 310.
int32_t LedModelNumber(const char* text);
