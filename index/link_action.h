// Linking a finished action into the build: each element becomes a record of the
// motion, audio or LED archive (or shares an identical one) and the action gets
// one chunk in the index with an entry per record to play.
#pragma once

#include <cstdint>
#include <string>

#include "element/action_def.h"
#include "element/ptr_array.h"

class MotionData;
class SoundData;
class LedData;

// Replaces the chunk of `mwcid` in ActionIndex by one for these lists. Elements
// given to an archive belong to it from then on; one that shares another's
// record stays with the caller. Returns the chunk's position, or -1 when the
// action has nothing to play (its old chunk is still removed).
int32_t LinkAction(const char* actionName, PtrArray<MotionData>& motions,
                   PtrArray<SoundData>& sounds, PtrArray<LedData>& leds, int32_t mwcid);

// After LinkAction: deletes the elements of the lists that no archive took (those
// that share another's record, and patterns that got no entry) and empties the
// lists. The archives' own elements stay theirs.
void ReleaseUnlinkedElements(PtrArray<MotionData>& motions, PtrArray<SoundData>& sounds,
                             PtrArray<LedData>& leds);

// An action on its way to the archives: whatever way its scope is left, the
// elements no archive took are released. A run that a fatal error ends in a test
// or fuzz target unwinds through it with the action half loaded.
struct PendingAction : ActionDef {
  PendingAction() = default;
  ~PendingAction() { ReleaseUnlinkedElements(motions, sounds, leds); }
};

// The record name of element `position` of a list: head, kind text ("_mtn",
// "snd", "led"), the action's number and, from the second element on, a letter.
// The head is cut so that the name fits an archive's name field; a name some
// record of the three output archives or some entry of ActionIndex already uses
// gets "_2", "_3", ... behind it.
std::string MakeRecordName(const std::string& head, const char* kindText, int32_t mwcid,
                           int32_t position);
