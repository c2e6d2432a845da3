// An LED pattern as a picture: one row per LED, its brightness as shade over the
// ticks, the end of the pattern marked. The timeline is built first, then drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture/plot_style.h"
#include "picture/svg_writer.h"

class LedData;

struct LedSpan {
  int32_t from = 0, to = 0;  // ticks, the end not included
  int32_t value = 0;         // above 0: the LED is lit
};

struct LedRow {
  int32_t identifier = 0;
  std::string name;             // from the LED tables; "LED <identifier>" for an unnamed one
  std::vector<LedSpan> spans;   // lit spans in time order
};

struct LedTimeline {
  std::string source;           // the file or record drawn
  int32_t model = 0;            // from the pattern's MODEL text; 0 when it has none
  std::vector<LedRow> rows;     // the model's table order, then other LEDs by identifier
  int32_t endTick = 0;
  double tickMilliseconds = 0;  // from the pattern's tempo and division
};

// The pattern must have loaded (a linear pattern is flattened first).
LedTimeline BuildLedTimeline(LedData& led, const std::string& source);

// The model a pattern names in its MODEL text, or 0.
int32_t LedPatternModel(const LedData& led);

// Where a picture of `width` data pixels puts ticks and rows (row r spans
// Y(r + 1) to Y(r)).
PlotArea LedPlotArea(const LedTimeline& timeline, int width);

// The report's rows of a pattern: one path per shade over all rows (means of
// columns `columnPixels` wide, in steps of 32). `area` maps the pattern's ticks
// across and rows (r from Y(r + 1) to Y(r)) upwards.
void DrawLedRows(SvgWriter& svg, const LedTimeline& timeline, const PlotArea& area, int columnPixels);
// A line per row, each beginning with a line break: its name, identifier and the
// values it takes, or "dark".
std::string LedRowsSummary(const LedTimeline& timeline);

// A row busier than its columns of the scale's width is drawn per column.
std::string RenderLedSvg(const LedTimeline& timeline, const PictureScale& scale);
