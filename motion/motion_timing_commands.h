// Script commands that change a motion's timing and joint values: MTN_INSERT,
// MTN_DELETE, MTN_SET, MTN_DELTA, MTN_COPY, MTN_SMOOTH, MTN_MIRROR, MTN_REFLECT
// and MTN_SCALE, with the joint-group and mirror-group option tables.
#pragma once

#include <cstdint>

#include "element/ptr_array.h"
#include "element/script_lexer.h"
#include "support/text.h"

class MotionData;

// A command reads its own arguments from the rest of the script line, applies
// itself to every motion of the action and returns false after an error.
using MotionCommand = bool (*)(PtrArray<MotionData>& motions, ScriptState& state);

// Joint-group options: codes are joint masks (bit n = joint id n).
extern const OptionEntry kJointGroupOptions[];
constexpr int kJointGroupOptionCount = 63;
// Mirror groups: 1 head, 2 front legs, 4 rear legs, 8 tail.
extern const OptionEntry kMirrorGroupOptions[];
// The words of MTN_COPY.
extern const OptionEntry kCopyOptions[];

bool MtnInsert(PtrArray<MotionData>& motions, ScriptState& state);
bool MtnDelete(PtrArray<MotionData>& motions, ScriptState& state);
bool MtnSet(PtrArray<MotionData>& motions, ScriptState& state);
bool MtnDelta(PtrArray<MotionData>& motions, ScriptState& state);
bool MtnCopy(PtrArray<MotionData>& motions, ScriptState& state);
bool MtnSmooth(PtrArray<MotionData>& motions, ScriptState& state);
bool MtnMirror(PtrArray<MotionData>& motions, ScriptState& state);
bool MtnReflect(PtrArray<MotionData>& motions, ScriptState& state);
bool MtnScale(PtrArray<MotionData>& motions, ScriptState& state);
