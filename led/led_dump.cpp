// LED_DUMP's table: a heading of the identifiers in use and the values of each
// after every tick that ends a run of events.
#include "led/led_dump.h"

#include <algorithm>
#include <array>
#include <vector>

#include "led/led_data.h"
#include "led/led_timeline.h"
#include "support/messages.h"
#include "support/text.h"

namespace {

constexpr size_t kMaxDumpedLeds = 128;

void AppendRow(std::string& text, int32_t tick, const std::vector<int32_t>& identifiers,
               const std::array<uint8_t, 256>& values) {
  text += FormatText("%6d: ", RoundToInt(tick * 4.0 / 15));
  for (int32_t identifier : identifiers) text += FormatText("0x%02x  ", values[size_t(identifier)]);
  text += "\n";
}

}  // namespace

std::string LedDumpText(LedData& led) {
  std::vector<LedEvent> events = ListLedEvents(led);
  std::vector<int32_t> identifiers;
  std::array<bool, 256> seen{};
  for (const LedEvent& event : events) {
    if (seen[event.identifier] || identifiers.size() >= kMaxDumpedLeds) continue;
    seen[event.identifier] = true;
    identifiers.push_back(event.identifier);
  }
  std::sort(identifiers.begin(), identifiers.end());

  std::string text = FormatText("%d LED's used\n\n", int32_t(identifiers.size()));
  text += "  Time: ";
  for (int32_t identifier : identifiers) text += FormatText("0x%02x  ", identifier);
  text += "\n ------ ";
  for (size_t i = 0; i < identifiers.size(); ++i) text += "----  ";
  text += "\n";

  std::array<uint8_t, 256> values{};
  int32_t tick = events.empty() ? 0 : events.front().tick;
  for (const LedEvent& event : events) {
    tick = event.tick;
    values[event.identifier] = event.value;
    if (event.delta > 0) AppendRow(text, tick, identifiers, values);
    tick += event.delta;
  }
  AppendRow(text, tick, identifiers, values);
  return text;
}

void ShowLedDump(LedData& led) {
  std::string text = LedDumpText(led);
  // A message holds at most 255 characters; a row of many LEDs is longer.
  for (size_t at = 0; at < text.size(); at += 200) ShowListing("%s", text.substr(at, 200).c_str());
}
