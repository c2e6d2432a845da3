// Script commands on a motion's joint list, servo groups, names and printout:
// MTN_SERVOADD, MTN_SERVODEL, MTN_SERVOTYPE, MTN_RENAME and MTN_DUMP.
#pragma once

#include "motion/motion_timing_commands.h"

// Servo groups of MTN_SERVOTYPE: 31 all, 1 mouth, 2 head, 4 legs, 8 tail, 16 ears.
extern const OptionEntry kServoGroupOptions[];

// A servo group a motion may be split into (MTN_SERVOTYPE).
struct ServoGroup {
  int32_t bit;        // the group's bit in kServoGroupOptions' codes
  char letter;        // first letter of the motion's name
  int32_t code;       // servo-group code kept in chunkType
  uint32_t keptMask;  // joint ids the group's motion keeps
};
constexpr int kServoGroupCount = 5;
// In the order groups are handed out: lowest bit first.
extern const ServoGroup kServoGroups[kServoGroupCount];
// MTN_RENAME's words; words in no row are passed over.
extern const OptionEntry kRenameOptions[];

bool MtnServoAdd(PtrArray<MotionData>& motions, ScriptState& state);
bool MtnServoDelete(PtrArray<MotionData>& motions, ScriptState& state);
bool MtnServoType(PtrArray<MotionData>& motions, ScriptState& state);
bool MtnRename(PtrArray<MotionData>& motions, ScriptState& state);
bool MtnDump(PtrArray<MotionData>& motions, ScriptState& state);
