// LED_SET, LED_MIRROR and LED_DUMP: the script commands on an action's LED
// patterns, and the repeat count that LED_REPEAT gives them.
#include "led/led_commands.h"

#include <string>
#include <vector>

#include "led/led_data.h"
#include "led/led_dump.h"
#include "led/led_timeline.h"
#include "support/build_options.h"
#include "support/messages.h"

// Edits an action's LED patterns in place as a script line is read: each command takes its
// operands from the shared ScriptState and returns false after reporting an error. LED_SET looks a
// word up in this table and writes one value for each matching row, through SetLedValue.
// LED_MIRROR swaps identifier bytes between partner LEDs. Both find the bytes to change through
// the offsets that ListLedEvents returns, which hold as long as the event data keeps its length.
const OptionEntry kLedSetOptions[] = {
    {"-210mode", 72},      {"-210mad", 63},       {"-210mad", 62},       {"-210happy", 61},
    {"-210happy", 60},     {"-210sad", 65},       {"-210sad", 64},       {"-210eye1r", 63},
    {"-210eye1l", 62},     {"-210eye2r", 61},     {"-210eye2l", 60},     {"-210eye3r", 65},
    {"-210eye3l", 64},     {"-210tail1", 84},     {"-210tail2", 86},     {"-220mode", 72},
    {"-220mad", 63},       {"-220mad", 62},       {"-220happy", 61},     {"-220happy", 60},
    {"-220sad", 65},       {"-220sad", 64},       {"-220eye1r", 63},     {"-220eye1l", 62},
    {"-220eye2r", 61},     {"-220eye2l", 60},     {"-220eye3r", 65},     {"-220eye3l", 64},
    {"-220visor1", 63},    {"-220visor2", 61},    {"-220visor3", 65},    {"-220visor4", 64},
    {"-220visor5", 60},    {"-220visor6", 62},    {"-220face1", 96},     {"-220face2", 97},
    {"-220face3", 98},     {"-220tail1", 90},     {"-220tail2", 91},     {"-220tail3", 92},
    {"-220tailfan1", 84},  {"-220tailfan2", 85},  {"-220tailfan3", 86},  {"-220tailfan4", 87},
    {"-220tailfan5", 88},  {"-220tailfan6", 89},  {"-220headlight", 48}, {"-310mode", 72},
    {"-310mad", 62},       {"-310happy", 60},     {"-310sad", 64},       {"-310green", 60},
    {"-310red", 62},       {"-310blue", 64},      {"-310horng", 60},     {"-310hornr", 62},
    {"-310hornb", 64},     {"", -1},
};

namespace {

bool ReportError(ScriptState& state, const char* message) {
  ScriptError(state, message);
  return false;
}

// Wraps the row in a table of its own, so a single row is matched by the same rule as LookupOption
// applies to a whole table. The closing row's -1 means no match.
bool RowMatches(const OptionEntry& row, const char* word) {
  const OptionEntry single[] = {row, {"", -1}};
  return LookupOption(word, single) != -1;
}

// Sets the LED at the tick: in place where a pattern already has events of it
// there, else as a new event.
void SetLedValue(PtrArray<LedData>& leds, int32_t identifier, uint8_t value, int32_t tick) {
  // The search ends at the first pattern that uses this LED at any tick; a new event goes there,
  // or to the first pattern when none uses it.
  LedData* target = nullptr;
  for (int32_t i = 0; i < leds.count && target == nullptr; ++i) {
    LedData* led = leds.Get(i);
    // The listing flattens a linear pattern, so no stale event is changed.
    std::vector<LedEvent> events = ListLedEvents(*led);
    bool changed = false;
    for (const LedEvent& event : events) {
      if (event.identifier != identifier) continue;
      target = led;
      if (event.tick == tick) {
        // The offset is that of the identifier byte and the value follows it. The loop goes on, so
        // several events of this LED at the same tick all get the value.
        led->eventBuffer[size_t(event.offset) + 1] = value;
        changed = true;
      }
    }
    if (changed) return;
  }
  if (target == nullptr) target = leds.Get(0);
  target->SetLedAt(identifier, value, tick, false);
}

// Exchanges 60 with 61, 62 with 63 and 64 with 65; other identifiers map to themselves. Applying
// it twice restores the pattern.
int32_t MirrorPartner(int32_t identifier) {
  switch (identifier) {
    case 60: return 61;
    case 61: return 60;
    case 62: return 63;
    case 63: return 62;
    case 64: return 65;
    case 65: return 64;
    default: return identifier;
  }
}

}  // namespace

bool LedSet(PtrArray<LedData>& leds, ScriptState& state) {
  int32_t time = 0;
  if (!ReadInteger(state, time)) return ReportError(state, "Expecting time field");
  if (time < 0) return ReportError(state, "Invalid target time");
  // One time unit is 3.75 ticks, so time 8 becomes tick 30 and time 1 becomes tick 4 after
  // rounding.
  int32_t tick = RoundToInt(time * 15.0 / 4);
  for (;;) {
    std::string word;
    if (!NextWord(state, word)) return ReportError(state, "Expecting LED identifier");
    if (LookupScriptOption(state, word.c_str(), kLedSetOptions) == 0) {
      return ReportError(state, "Expecting LED identifier");
    }
    int32_t value = 0;
    if (!ReadInteger(state, value)) return ReportError(state, "Expecting LED intensity");
    // The whole table is walked because a name may have several rows: -220sad sets both 65 and 64.
    for (const OptionEntry* row = kLedSetOptions; row->name[0] != '\0'; ++row) {
      if (RowMatches(*row, word.c_str())) SetLedValue(leds, row->code, uint8_t(value), tick);
    }
    // Tested only after a pair has been read, so a line needs at least one LED and intensity.
    // Normalize waits until the last pair has been set.
    if (AtLineEnd(state)) {
      for (int32_t i = 0; i < leds.count; ++i) leds.Get(i)->Normalize();
      return true;
    }
  }
}

bool LedMirror(PtrArray<LedData>& leds, ScriptState& state) {
  // Flags tell a missing limit from a limit of 0, which is a valid time.
  bool hasStart = false;
  bool hasStop = false;
  int32_t start = 0;
  int32_t stop = 0;
  std::string word;
  while (NextWord(state, word)) {
    if (SameText(word.c_str(), "-START")) {
      if (!ReadInteger(state, start)) return ReportError(state, "Expecting start time");
      hasStart = true;
    } else if (SameText(word.c_str(), "-STOP")) {
      if (!ReadInteger(state, stop)) return ReportError(state, "Expecting stop time");
      hasStop = true;
    } else {
      return ReportError(state, FormatText("Unexpected operand '%s'", word.c_str()));
    }
  }
  // The 310 has no left and right LEDs to exchange; a script written for another
  // model mirrors its pattern before the pattern is converted.
  if ((state.model != 0 ? state.model : LedData::TargetModel()) == 310) return true;
  for (int32_t i = 0; i < leds.count; ++i) {
    LedData& led = *leds.Get(i);
    for (const LedEvent& event : ListLedEvents(led)) {
      // Both limits are exclusive and are compared with ticks directly: -START 30 -STOP 60 mirrors
      // ticks 31 to 59.
      if (hasStart && event.tick <= start) continue;
      if (hasStop && event.tick >= stop) continue;
      // Only the identifier byte changes, so values, times and the offsets of the remaining events
      // stay valid.
      led.eventBuffer[size_t(event.offset)] = uint8_t(MirrorPartner(event.identifier));
    }
  }
  return true;
}

bool LedDump(PtrArray<LedData>& leds, ScriptState&) {
  for (int32_t i = 0; i < leds.count; ++i) ShowLedDump(*leds.Get(i));
  return true;
}

void SetLedRepeatCount(PtrArray<LedData>& leds, int32_t count) {
  for (int32_t i = 0; i < leds.count; ++i) leds.Get(i)->repeatCount = count;
}
