// Time, defined once for the whole program: how long motion frames, LED ticks,
// sound samples and notes, index starts, records and actions last, in
// milliseconds. The pictures, dump and the help all read time from here.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "index/mwc_records.h"
#include "led/led_data.h"

class MotionData;
class OdaArchive;
struct MidiContent;
struct WaveContent;

// A motion frame is 3.75 LED ticks (LED_SET and the LED effects place frames so);
// at the timing of the patterns the system makes (120 ticks per quarter note of
// 500000 us) it lasts 15.625 ms.
constexpr double kMsPerFrame = 3.75 * kLedMicrosecondsPerQuarter / kLedTicksPerQuarter / 1000;

// No rule gives the index's start field a unit of time. Assumed here: one stored
// start unit is half a motion frame, so a script's SOUND_START unit (two stored
// units) is one frame, as every other time of a script is.
constexpr double kMsPerStartUnit = kMsPerFrame / 2;
// The assumption above in words, for wherever a start is shown.
std::string StartUnitNote();

// A length that could not be found (a record missing, unreadable or of no time).
constexpr double kUnknownMs = -1;

// Milliseconds of `frames` motion frames.
double FramesMs(double frames);
// Milliseconds from the action's beginning to a stored start; a negative start counts as 0.
double StartMs(int32_t start);
// How many times an entry plays: its repeat count, at least once.
int32_t PlayCount(int32_t repeatCount);

// Milliseconds of one tick of the pattern, from its division and tempo event (500000 us per quarter without one); kUnknownMs for time code or a zero division.
double LedTickMs(const LedData& led);
// A motion plays from frame 0 to its last keyframe's frame inclusive; 0 without keyframes.
double MotionMs(const MotionData& motion);
// A pattern lasts to its end-of-track tick; kUnknownMs when its ticks have no time.
double LedMs(LedData& led);
// A WAVE sound lasts its sample frames at its sample rate (its data at its byte rate when the samples are of an unknown kind); kUnknownMs at 0 Hz.
double WaveMs(const WaveContent& wave);
// A MIDI sound lasts to the end of its longest track through its tempo changes; kUnknownMs for time code or a zero division.
double MidiMs(const MidiContent& midi);
// An archive record of the kind the chunk type names, read silently; kUnknownMs when it does not read.
double RecordMs(uint32_t chunkType, const char* name, const uint8_t* data, int32_t size);

// An entry plays its record PlayCount(repeatCount) times in a row; kUnknownMs for an unknown record.
double EntryMs(double recordMs, int32_t repeatCount);
// When an entry ends: its start plus EntryMs; kUnknownMs for an unknown record.
double EntryEndMs(int32_t start, double recordMs, int32_t repeatCount);

// Whole milliseconds (rounded down) as a listing shows them, "-" for an unknown length.
std::string WholeMsText(double ms);

// The lengths of an index's entries and actions from the records in three archives.
class ActionLengths {
 public:
  // The archives the entries' records are looked up in; null for one not at hand.
  ActionLengths(const OdaArchive* motions, const OdaArchive* leds, const OdaArchive* sounds)
      : archives_{motions, sounds, leds} {}
  // The entry's record's length (RecordMs), remembered by name; kUnknownMs when missing.
  double RecordOfEntryMs(const MwcEntry& entry);
  // When the entry ends within its action (EntryEndMs).
  double EntryEndMs(const MwcEntry& entry);
  // The action's length: the latest end of its entries; kUnknownMs when any is unknown.
  double ActionMs(const MwcChunk& chunk);

 private:
  const OdaArchive* archives_[3];
  std::unordered_map<std::string, double> known_[3];  // by record name, per kind
};
