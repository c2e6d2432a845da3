// How long each action of an index plays, from the records its entries name in
// the three archives, for people to read beside the index.
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

#include "index/mwc_records.h"

class OdaArchive;

class ActionLengths {
 public:
  // The archives the entries' records are looked up in; null for one not at hand.
  ActionLengths(const OdaArchive* motions, const OdaArchive* leds, const OdaArchive* sounds)
      : archives_{motions, sounds, leds} {}

  // The entry's record in milliseconds times its repeat count (counts below 1
  // play once); -1 when the record is missing or cannot be read. An LED pattern's
  // end tick goes through its own tempo, a WAV sound's data through its byte rate,
  // a MIDI sound's ticks through its tempo, a motion's frames through kMsPerFrame.
  int64_t EntryMs(const MwcEntry& entry);
  // The longest entry of the action, starts not counted (their unit is the
  // robot's); -1 when any entry's length is unknown.
  int64_t ActionMs(const MwcChunk& chunk);

 private:
  int64_t RecordMs(int kind, const char* name);
  const OdaArchive* archives_[3];
  std::unordered_map<std::string, int64_t> known_[3];  // by record name, per kind
};
