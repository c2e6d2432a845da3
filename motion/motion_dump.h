// The printed form of a motion: its name, a legend of joint ids, and one row of
// whole-degree angles per keyframe.
#pragma once

#include <string>

class MotionData;

// The whole printout, lines ended by "\n".
std::string MotionDumpText(const MotionData& motion);
// Prints the printout on the console, one message per line.
void ShowMotionDump(const MotionData& motion);
