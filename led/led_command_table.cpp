// Keyword lookup for the LED_ editing commands.
#include "led/led_command_table.h"

#include "led/led_commands.h"

// Maps a keyword to a code and the code to its command, so table and switch must agree; the
// closing row's -1 falls to the default, null.
const OptionEntry kLedCommandKeywords[] = {
    {"LED_SET", 23},
    {"LED_MIRROR", 24},
    {"LED_DUMP", 26},
    {"", -1},
};

LedCommand LedCommandForCode(int32_t code) {
  switch (code) {
    case 23: return LedSet;
    case 24: return LedMirror;
    case 26: return LedDump;
    default: return nullptr;
  }
}

LedCommand FindLedCommand(const char* keyword) {
  return LedCommandForCode(LookupOption(keyword, kLedCommandKeywords));
}
