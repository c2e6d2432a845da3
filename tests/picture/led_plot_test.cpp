// The LED picture: its timeline built from an LED file, and its size for the
// longest patterns.
#include "picture/led_plot.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "led/led_data.h"
#include "picture/plot_style.h"
#include "tests/support/led_builder.h"

using testing_support::BuildLedFile;
using testing_support::LedFileImage;
using testing_support::StandardHeaderEvents;

namespace {

// Matches may overlap, because the search resumes one character after the start of the last hit.
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The load is checked with EXPECT, not ASSERT, because ASSERT returns without a value and so works
// only in void functions. A failed load is recorded and the timeline is still built.
LedTimeline TimelineOf(const LedFileImage& image) {
  const std::vector<uint8_t> file = BuildLedFile(image);
  LedData led;
  EXPECT_GE(led.LoadImage("T.LED", file.data(), int32_t(file.size())), 0);
  return BuildLedTimeline(led, "T.LED");
}

TEST(LedPlot, RowsAndSpansFromTheEvents) {
  LedFileImage image;
  image.headerEvents = StandardHeaderEvents(220);
  // 100 is unnamed; 63 is a visor LED of the 220; 90 is lit and put out at once.
  image.events = {{100, 64, 10}, {63, 255, 10}, {90, 9, 20}, {90, 0, 20}, {63, 0, 30}, {63, 7, 40}, {100, 0, 60}};
  // LED 63 is lit again at tick 40 and never put out, so the end tick has to close that span: {40,
  // 90, 7}.
  image.endTick = 90;
  const LedTimeline timeline = TimelineOf(image);
  EXPECT_EQ(220, timeline.model);
  EXPECT_EQ(90, timeline.endTick);
  // One tick is about 4.167 ms, which gives the hover times below: tick 40 is 166.7 ms and tick 90
  // is 375 ms.
  EXPECT_DOUBLE_EQ(500000.0 / 120 / 1000, timeline.tickMilliseconds);
  const struct {
    int32_t identifier;
    const char* name;
    std::vector<LedSpan> spans;
  } kRows[] = {{63, "220 Visor 1", {{10, 30, 255}, {40, 90, 7}}},
               {90, "220 Tail 1", {}},
               {100, "LED 100", {{10, 60, 64}}}};
  // ASSERT, since the loop below indexes the expected rows by the timeline's own count.
  ASSERT_EQ(std::size(kRows), timeline.rows.size());
  for (size_t r = 0; r < timeline.rows.size(); ++r) {
    SCOPED_TRACE(kRows[r].name);
    EXPECT_EQ(kRows[r].identifier, timeline.rows[r].identifier);
    EXPECT_EQ(kRows[r].name, timeline.rows[r].name);
    ASSERT_EQ(kRows[r].spans.size(), timeline.rows[r].spans.size());
    for (size_t s = 0; s < kRows[r].spans.size(); ++s) {
      EXPECT_EQ(kRows[r].spans[s].from, timeline.rows[r].spans[s].from);
      EXPECT_EQ(kRows[r].spans[s].to, timeline.rows[r].spans[s].to);
      EXPECT_EQ(kRows[r].spans[s].value, timeline.rows[r].spans[s].value);
    }
  }
  const std::string svg = RenderLedSvg(timeline, kPlotScale);
  EXPECT_NE(std::string::npos, svg.find("<title>ERS-220 LED pattern</title>"));
  EXPECT_NE(std::string::npos, svg.find("<title>220 Visor 1: 7, ticks 40 to 90 (166.7 to 375 ms)</title>"));
  // Fill and title are searched as one string, so the shade must belong to this very span.
  EXPECT_NE(std::string::npos, svg.find("fill=\"" + LedShade(64) + "\"><title>LED 100: 64, ticks 10 to 60"));
  EXPECT_NE(std::string::npos, svg.find("<title>end of pattern: tick 90 (375 ms)</title>"));
}

TEST(LedPlot, LongestPatternStaysSmall) {
  LedFileImage image;
  constexpr int32_t kTicks = 60000;
  // Four LEDs changing every tick.
  for (int32_t tick = 0; tick < kTicks; ++tick) {
    // None of the four identifiers is a multiple of 128, so consecutive values differ and all
    // 240,000 events are real changes.
    for (int32_t identifier : {60, 61, 62, 63}) image.events.push_back({identifier, (tick * identifier) % 128, tick});
  }
  image.endTick = kTicks;
  const LedTimeline timeline = TimelineOf(image);
  ASSERT_EQ(4u, timeline.rows.size());
  const std::string svg = RenderLedSvg(timeline, kPlotScale);
  // The limit is 3 MiB, about 13 bytes per event, so a rectangle for each event could not fit.
  EXPECT_LT(svg.size(), size_t(3) << 20);
  // At most one rectangle per pixel column and row, each with its values on hover.
  EXPECT_LE(Count(svg, "<rect"), 4u * kPlotWidth + 2);
  // The first column of LED 60: its ticks' values, 0 (dark) at tick 0.
  int32_t high = 0;
  // Repeats the event formula for identifier 60 over the ticks of column 0: 0, 60, 120, then 180 %
  // 128 = 52, and so on. The low end is 0 because tick 0 has value 0.
  for (int32_t tick = 0; tick < kTicks / kPlotWidth; ++tick) high = std::max(high, tick * 60 % 128);
  EXPECT_NE(std::string::npos, svg.find("<title>210 Left Eye 2: 0 to " + std::to_string(high) + " (mean "));
}

}  // namespace
