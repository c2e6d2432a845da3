// R-CODE.R: a program for the robot that steps through every action of the build
// and plays it, with the touch sensors as buttons.
#pragma once

#include <string>

class ActionNameList;
class MwcFile;

// The program text ("\n" line ends) for the two lists, numbered from the index's
// chunks: only actions whose chunk has entries, and a first entry without 0x100.
std::string BuildTestProgram(const ActionNameList& user, const ActionNameList& builtin,
                             const MwcFile& index);
// Writes "<outDir>R-CODE.R" from UserActions, BuiltinActions and ActionIndex.
void WriteTestProgram();
