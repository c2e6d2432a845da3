// Builders for the LED command, effect and conversion tests: LED files from
// event rows, an action's element lists that own their elements, and one script
// line run through an LED command.
#pragma once

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "element/index_entry.h"
#include "element/ptr_array.h"

class LedData;
class MotionData;

namespace testing_support {

// One LED event with its absolute tick.
struct LedRow {
  int32_t tick;
  int32_t identifier;
  int32_t value;
  bool operator==(const LedRow& other) const = default;
};
inline void PrintTo(const LedRow& row, std::ostream* out) {
  *out << "{" << row.tick << ", " << row.identifier << ", " << row.value << "}";
}

// An LED file (led_builder.h) for the model (MODEL text) with the rows (rising
// ticks) and the end of track at endTick (the last row's tick when smaller).
std::vector<uint8_t> LedFileFor(int32_t model, const std::vector<LedRow>& rows, int32_t endTick = 0);

// The pattern's events with their ticks (a linear pattern is flattened first).
std::vector<LedRow> LedRows(LedData& led);
// The tick of the end of track.
int32_t LedEndTick(LedData& led);

// An action's motions and LED patterns, deleted with it.
class LedAction {
 public:
  LedAction() = default;
  LedAction(const LedAction&) = delete;
  LedAction& operator=(const LedAction&) = delete;
  ~LedAction();

  // A pattern loaded from LedFileFor's bytes. With a group it is as an import
  // leaves it: its `source` is an index entry of that chunk type (kept here).
  LedData& AddLed(int32_t model, const std::vector<LedRow>& rows, int32_t endTick = 0,
                  int32_t group = INT32_MIN);
  // An ERS-210 motion of the joints with keyframes {gap, degrees per joint}.
  MotionData& AddMotion(const std::vector<int32_t>& ids, const std::vector<std::vector<int32_t>>& frames);
  LedData& Led(int32_t i) { return *leds.Get(i); }

  // Runs one script line (keyword included) as line 1 of "T.UAC"; the printed
  // text goes to `output`. `model`: the model the script is read for, 0 the target.
  bool Run(const std::string& line, int32_t model = 0);

  PtrArray<MotionData> motions;
  PtrArray<LedData> leds;
  std::vector<std::unique_ptr<MwcEntry>> sourceEntries;
  std::string output;
};

// The error report of line 1 of "T.UAC".
inline std::string LedScriptError(const std::string& message) {
  return "\nERROR in 'T.UAC', line 1!  " + message + "\n";
}

}  // namespace testing_support
