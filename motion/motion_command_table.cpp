// Keyword lookup for the MTN_ editing commands.
#include "motion/motion_command_table.h"

#include "motion/motion_joint_commands.h"

// Turns an MTN_ script keyword into the function that carries it out, in two steps: LookupOption
// finds the keyword's statement code in this table, and MotionCommandForCode picks the function
// for that code. A new command therefore needs both a row here and a case in the switch.
const OptionEntry kMotionCommandKeywords[] = {
    {"MTN_INSERT", 5},      {"MTN_INS", 5},         {"MTN_DELETE", 6},
    {"MTN_DEL", 6},         {"MTN_SET", 7},         {"MTN_DELTA", 8},
    {"MTN_ADJUST", 8},      {"MTN_COPY", 9},        {"MTN_SMOOTH", 10},
    {"MTN_INTERP", 10},     {"MTN_INTERPOLATE", 10}, {"MTN_MIRROR", 11},
    {"MTN_REFLECT", 12},    {"MTN_SCALE", 13},      {"MTN_RENAME", 14},
    {"MTN_SERVOADD", 16},   {"MTN_SERVODEL", 17},   {"MTN_SERVODELETE", 17},
    {"MTN_SERVOTYPE", 18},  {"MTN_DUMP", 19},       {"", -1},
};

MotionCommand MotionCommandForCode(int32_t code) {
  switch (code) {
    case 5: return MtnInsert;
    case 6: return MtnDelete;
    case 7: return MtnSet;
    case 8: return MtnDelta;
    case 9: return MtnCopy;
    case 10: return MtnSmooth;
    case 11: return MtnMirror;
    case 12: return MtnReflect;
    case 13: return MtnScale;
    case 14: return MtnRename;
    case 16: return MtnServoAdd;
    case 17: return MtnServoDelete;
    case 18: return MtnServoType;
    case 19: return MtnDump;
    // Neither 15 nor the end row's -1 has a case, so both give null.
    default: return nullptr;
  }
}

MotionCommand FindMotionCommand(const char* keyword) {
  return MotionCommandForCode(LookupOption(keyword, kMotionCommandKeywords));
}
