// The LED_ editing statements of action scripts and the command behind each.
#pragma once

#include <cstdint>

#include "element/ptr_array.h"
#include "element/script_lexer.h"
#include "support/text.h"

class LedData;

// A command reads its own arguments from the rest of the script line, applies
// itself to the action's LED patterns and returns false after an error.
using LedCommand = bool (*)(PtrArray<LedData>& leds, ScriptState& state);

// The script keywords of the editing commands with their statement codes;
// LED_REPEAT is the parser's own and is not here.
extern const OptionEntry kLedCommandKeywords[];

// The command of a statement code from kLedCommandKeywords; null for any other.
LedCommand LedCommandForCode(int32_t code);
// The command of a keyword (case ignored, '_' and '-' alike); null when none.
LedCommand FindLedCommand(const char* keyword);
