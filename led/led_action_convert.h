// Conversion of one action's elements to the build's target model: its LED
// patterns, the LED effects of ERS-210 motions, the ERS-310 fold of all patterns
// into one, and its motions.
#pragma once

#include "element/ptr_array.h"

class LedData;
class MotionData;
class SoundData;

// `name` serves the messages of merging only; sounds are not converted. Elements
// that cannot live on the target are removed from their list and deleted. An
// action whose patterns were all converted for the target before is left as it
// is, so a second call (an import inside a converted folder) changes nothing.
void ConvertActionElements(const char* name, const char* sourceModel, PtrArray<MotionData>& motions,
                           PtrArray<SoundData>& sounds, PtrArray<LedData>& leds);

// The ERS-310 fold: the eye-group pattern (or else the first tail-group pattern,
// which becomes the eye group) takes in every pattern of no group or of the tail
// group.
void FoldLedPatterns(const char* name, PtrArray<LedData>& leds);
