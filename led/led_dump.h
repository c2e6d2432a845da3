// The printed form of an LED pattern: the LEDs it uses, then one row of values
// per tick at which something changes, times in frames.
#pragma once

#include <string>

class LedData;

// The whole printout, lines ended by "\n". A linear pattern is flattened first.
std::string LedDumpText(LedData& led);
// Prints the printout on the console.
void ShowLedDump(LedData& led);
