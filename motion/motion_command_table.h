// The MTN_ editing statements of action scripts and the command behind each.
#pragma once

#include <cstdint>

#include "motion/motion_timing_commands.h"

// The script keywords of the editing commands with their statement codes
// (synonyms share a code); MTN_REPEAT is the parser's own and is not here.
extern const OptionEntry kMotionCommandKeywords[];

// The command of a statement code from kMotionCommandKeywords; null for any other.
MotionCommand MotionCommandForCode(int32_t code);
// The command of a keyword (case ignored, '_' and '-' alike); null when none.
MotionCommand FindMotionCommand(const char* keyword);
