// The LED picture. A row with no more spans than its pixels gets one shaded
// rectangle per span with its exact value; busier rows are drawn per pixel column
// (the mean brightness there, the lowest and highest value on hover), so a pattern
// of any length stays a picture of the same size.
#include "picture/led_plot.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

#include "index/timing.h"
#include "led/led_data.h"
#include "led/led_tables.h"
#include "led/led_timeline.h"
#include "picture/plot_style.h"

namespace {

// Row names are drawn right-aligned, ending 8 pixels before this edge, so a longer name needs a
// wider margin.
constexpr int kLeft = 150;
constexpr int kTop = 44;  // room for the end mark's label under the title
constexpr int kRowHeight = 20;
constexpr int kBottom = kPlotMarginBottom;
constexpr int kRight = kPlotMarginRight;
constexpr uint8_t kMetaEvent = 0xFF;
constexpr uint8_t kMetaText = 0x01;

// A header event's meta type and data, or false for another kind of event.
bool MetaEventData(const std::vector<uint8_t>& event, uint8_t& type, std::string& data) {
  // delta 0, 0xFF, type, length, data
  if (event.size() < 4 || event[1] != kMetaEvent) return false;
  type = event[2];
  // The length byte may claim more than the event holds, so it is cut to what is there: 20 in a
  // 10-byte event gives 6. The size check above keeps the subtraction from wrapping below zero.
  const size_t length = std::min<size_t>(event[3], event.size() - 4);
  data.assign(reinterpret_cast<const char*>(event.data() + 4), length);
  return true;
}

// The table has no count; a row with identifier -1 ends it. A null table is allowed and finds
// nothing, which lets callers pass the result of LedTableFor unchecked.
const LedInfo* FindRow(const LedInfo* table, int32_t identifier) {
  if (table == nullptr) return nullptr;
  for (const LedInfo* row = table; row->identifier != -1; ++row) {
    if (row->identifier == identifier) return row;
  }
  return nullptr;
}

std::string TickText(int32_t tick, double tickMs) {
  return Formatted("tick %d (%s)", tick, Milliseconds(tick * tickMs).c_str());
}

// "ticks 40 to 90 (166.7 to 375 ms)": short, as a busy picture holds thousands.
std::string TicksText(int32_t from, int32_t to, double tickMs) {
  return Formatted("ticks %d to %d (%s to %s)", from, to, SvgNumber(from * tickMs).c_str(),
                   Milliseconds(to * tickMs).c_str());
}

// Per pixel column of a row: ticks lit times value summed, and the values met.
struct LedColumn {
  double weighted = 0, lit = 0;
  // Both start outside the range of brightness values, so the first span in the column sets them.
  // A high still at -1 means that no span touched the column.
  int32_t low = 256, high = -1;
  // Divides by the whole column, not by its lit ticks, so darkness counts as 0: value 200 over
  // half a column gives 100. The 0.5 rounds to the nearest whole value.
  int32_t Mean(double ticksPerColumn) const { return int32_t(weighted / ticksPerColumn + 0.5); }
  bool SameAs(const LedColumn& other, double ticksPerColumn) const {
    return high == other.high && low == other.low && Mean(ticksPerColumn) == other.Mean(ticksPerColumn);
  }
};

// Spreads each span over the columns it overlaps, in proportion to the overlap. With 4 ticks per
// column, a span from 2 to 10 at value 100 gives three columns 2, 4 and 2 lit ticks, so means of
// 50, 100 and 50 and lows of 0, 100 and 0.
std::vector<LedColumn> RowColumns(const LedRow& row, int columnCount, double ticksPerColumn) {
  std::vector<LedColumn> columns(static_cast<size_t>(columnCount));
  for (const LedSpan& span : row.spans) {
    for (int c = std::max(0, int(span.from / ticksPerColumn)); c < columnCount && c * ticksPerColumn < span.to; ++c) {
      const double from = std::max<double>(span.from, c * ticksPerColumn);
      const double to = std::min<double>(span.to, (c + 1) * ticksPerColumn);
      // Rounding in the division can yield a column that the span does not really reach; without
      // this test its value would still enter that column's low and high.
      if (to <= from) continue;
      LedColumn& column = columns[size_t(c)];
      column.weighted += (to - from) * span.value;
      column.lit += to - from;
      column.low = std::min(column.low, span.value);
      column.high = std::max(column.high, span.value);
    }
  }
  // A column that is dark for part of its ticks reaches down to 0.
  for (LedColumn& column : columns) {
    // The lit ticks are a sum of floating-point pieces, so a fully lit column can come out
    // slightly short; the factor keeps it from being taken for a partly dark one.
    if (column.lit < ticksPerColumn * 0.999) column.low = 0;
  }
  return columns;
}

// The report shades in this many steps, so all rows make a few paths, one per shade.
constexpr int32_t kReportShadeStep = 32;

// Rounds to the nearest multiple of the step, then clamps: 100 becomes 96, 250 becomes 256 and
// then 255. A mean of 5 rounds to 0 but is raised to 32, so a dimly lit column still shows. This
// leaves at most eight shades.
int32_t ReportShade(int32_t mean) {
  return std::clamp((mean + kReportShadeStep / 2) / kReportShadeStep * kReportShadeStep, kReportShadeStep, 255);
}

}  // namespace

// Joins neighbouring columns of equal shade into one horizontal stroke and collects the strokes of
// all rows by shade, so the number of paths depends on the shades and not on the length of the
// pattern. The value of columnPixels must be above 0.
void DrawLedRows(SvgWriter& svg, const LedTimeline& timeline, const PlotArea& area, int columnPixels) {
  const int columnCount = std::max(1, int(area.width) / columnPixels);
  const double rowHeight = area.height / std::max<double>(1, area.yHigh - area.yLow);
  const double ticksPerColumn = (area.xHigh - area.xLow) / columnCount;
  std::map<int32_t, std::string> shades;  // value -> path
  for (size_t r = 0; r < timeline.rows.size(); ++r) {
    const LedRow& row = timeline.rows[r];
    // A stroke spreads evenly to both sides of its line, so it runs through the middle of the row.
    const long middle = std::lround(area.Y(double(r) + 0.5));
    const std::vector<LedColumn> columns = RowColumns(row, columnCount, ticksPerColumn);
    for (int c = 0; c < columnCount;) {
      int end = c + 1;
      // Tests the highest value and not the mean, because a short or dim flash can have a mean
      // that rounds to 0.
      if (columns[size_t(c)].high > 0) {
        const int32_t value = ReportShade(columns[size_t(c)].Mean(ticksPerColumn));
        while (end < columnCount && columns[size_t(end)].high > 0 &&
               ReportShade(columns[size_t(end)].Mean(ticksPerColumn)) == value)
          ++end;
        // Positions are scaled from the area's width, not counted in columnPixels, so the last
        // column ends at the area's edge even when the width does not divide evenly: 100 pixels in
        // columns of 3 make 33 columns that still span 100.
        shades[value] += Formatted("M%ld %ldh%ld", std::lround(area.left + c * area.width / columnCount), middle,
                                   std::lround((end - c) * area.width / columnCount));
      }
      c = end;
    }
  }
  // Leaves a gap of 4 pixels between rows, but very low rows keep a stroke of at least 1.
  svg.StrokeGroup(std::max(1.0, rowHeight - 4));
  for (const auto& [value, d] : shades) svg.Stroke(d, LedShade(value));
  svg.EndGroup();
}

std::string LedRowsSummary(const LedTimeline& timeline) {
  std::string text;
  for (const LedRow& row : timeline.rows) {
    // The range covers lit spans only, so dark stretches do not pull the low end to 0. Spans 0 to
    // 10 at 100 and 20 to 25 at 50 in a 40-tick pattern read as 50 to 100, lit for 15 of 40 ticks.
    int32_t low = 255, high = 0;
    int64_t lit = 0;
    for (const LedSpan& span : row.spans) {
      low = std::min(low, span.value);
      high = std::max(high, span.value);
      lit += span.to - span.from;
    }
    text += Formatted("\n%s (identifier %d): ", row.name.c_str(), row.identifier);
    text += row.spans.empty() ? std::string("dark")
                              : Formatted("%d to %d, lit for %lld of %d ticks", low, high, (long long)lit,
                                          timeline.endTick);
  }
  return text;
}

// The text must match exactly, with nothing before or after it, and name one of the three models
// below. The first header event that does so decides; other texts are passed over.
int32_t LedPatternModel(const LedData& led) {
  for (int32_t i = 0; i < led.headerEventCount; ++i) {
    uint8_t type = 0;
    std::string data;
    if (!MetaEventData(led.headerEvents[size_t(i)], type, data) || type != kMetaText) continue;
    for (int32_t model : {210, 220, 310}) {
      if (data == Formatted("MODEL=%d", model)) return model;
    }
  }
  return 0;
}

// Replays the events while remembering what each LED currently holds: a new event ends the LED's
// running span and starts the next. Value 200 at tick 10 followed by 0 at tick 40 leaves one span
// from 10 to 40.
LedTimeline BuildLedTimeline(LedData& led, const std::string& source) {
  LedTimeline timeline;
  timeline.source = source;
  timeline.model = LedPatternModel(led);
  timeline.tickMilliseconds = LedTickMs(led);
  // Time code divisions and zero say nothing usable about ticks: drawn at the
  // timing of the patterns the system makes.
  if (timeline.tickMilliseconds < 0) timeline.tickMilliseconds = kLedMicrosecondsPerQuarter / 1000.0 / kLedTicksPerQuarter;

  const std::vector<LedEvent> events = ListLedEvents(led);
  timeline.endTick = led.EndTick();
  // The value each LED holds since when.
  std::map<int32_t, std::pair<int32_t, int32_t>> lit;  // identifier -> (since, value)
  std::map<int32_t, std::vector<LedSpan>> spans;
  auto close = [&](int32_t identifier, int32_t tick) {
    auto it = lit.find(identifier);
    if (it == lit.end()) return;
    // Dark stretches and empty spans are dropped. Of two events for one LED on the same tick only
    // the later one therefore shows, and a value set at or after the end tick leaves nothing when
    // the remaining LEDs are closed.
    if (it->second.second > 0 && tick > it->second.first)
      spans[identifier].push_back({it->second.first, tick, it->second.second});
    lit.erase(it);
  };
  for (const LedEvent& event : events) {
    // Must come before the new value is stored, since closing reads the old start and value. A
    // repeated equal value also starts a new span.
    close(event.identifier, event.tick);
    lit[event.identifier] = {event.tick, event.value};
    spans[event.identifier];  // an LED that is only switched off still gets its row
  }
  while (!lit.empty()) close(lit.begin()->first, timeline.endTick);

  // Moves the LED's spans into a row and erases them, so an identifier gets one row even if it is
  // asked for twice. The loop over the leftovers below relies on the erase to end.
  auto addRow = [&](int32_t identifier) {
    auto it = spans.find(identifier);
    if (it == spans.end()) return;
    LedRow row;
    row.identifier = identifier;
    // The model's own table is asked first, then the others, so an LED foreign to the model, or
    // one with an empty name there, can still get a name.
    const LedInfo* tables[] = {LedTableFor(timeline.model), LedTable210, LedTable220, LedTable310};
    for (const LedInfo* table : tables) {
      const LedInfo* info = FindRow(table, identifier);
      if (info != nullptr && info->name[0] != '\0') {
        // The length is bounded because a name may fill its whole field with no terminating zero.
        row.name.assign(info->name, strnlen(info->name, kLedNameSize));
        break;
      }
    }
    if (row.name.empty()) row.name = Formatted("LED %d", identifier);
    row.spans = std::move(it->second);
    spans.erase(it);
    timeline.rows.push_back(std::move(row));
  };
  // With a table, rows follow its order. LEDs it lacks, or all of them when there is no table,
  // come after by rising identifier, as the map is sorted.
  if (const LedInfo* table = LedTableFor(timeline.model)) {
    for (const LedInfo* row = table; row->identifier != -1; ++row) addRow(row->identifier);
  }
  while (!spans.empty()) addRow(spans.begin()->first);
  return timeline;
}

PlotArea LedPlotArea(const LedTimeline& timeline, int width) {
  PlotArea area;
  area.left = kLeft;
  area.top = kTop;
  area.width = width;
  // A pattern without rows keeps the height of one, which leaves room for the message drawn in
  // place of rows.
  area.height = std::max<double>(kRowHeight, double(timeline.rows.size()) * kRowHeight);
  area.xLow = 0;
  // At least 1, so that an empty pattern does not give the axis a width of zero to divide by.
  area.xHigh = std::max(timeline.endTick, 1);
  area.yLow = 0;
  area.yHigh = std::max<double>(1, double(timeline.rows.size()));
  return area;
}

std::string RenderLedSvg(const LedTimeline& timeline, const PictureScale& scale) {
  const int width = scale.width, columnPixels = scale.columnPixels;
  const PlotArea area = LedPlotArea(timeline, width);
  const int totalWidth = kLeft + width + kRight;
  const int totalHeight = kTop + int(area.height) + kBottom;
  const std::string title =
      timeline.model != 0 ? Formatted("ERS-%d LED pattern", timeline.model) : std::string("LED pattern");
  SvgWriter svg(totalWidth, totalHeight, title);
  svg.Heading(kLeft, kLeft + width, title, timeline.source);

  std::vector<double> xTicks = AxisTicks(area.xLow, area.xHigh, std::max(2, width / 110));
  std::vector<std::string> xLabels;
  for (double t : xTicks) xLabels.push_back(Formatted("%d", int(t)));
  svg.Axes(area, xTicks, xLabels, {}, {});
  const double bottom = area.top + area.height;
  for (double t : xTicks)
    svg.Text(area.X(t), bottom + 30, Milliseconds(t * timeline.tickMilliseconds), 10, "middle", "#666");
  svg.Text(area.left + width, bottom + 48, "ticks (ms)", 11, "end", "#444");

  const double tickMs = timeline.tickMilliseconds;
  // Also the limit for drawing span by span: 880 pixels in columns of 2 make 440 columns, so a row
  // of 440 spans is drawn exactly and one of 441 by column. No row makes more rectangles than
  // that.
  const int columnCount = width / columnPixels;
  const double ticksPerColumn = (area.xHigh - area.xLow) / columnCount;
  for (size_t r = 0; r < timeline.rows.size(); ++r) {
    const LedRow& row = timeline.rows[r];
    // Two pixels are left free above and below each row's bar, which matches the height of
    // kRowHeight less 4.
    const double top = area.Y(double(r) + 1) + 2;
    const double height = kRowHeight - 4;
    svg.BeginGroup(Formatted("%s (identifier %d)", row.name.c_str(), row.identifier));
    svg.Text(area.left - 8, top + 12, row.name, 11, "end");
    if (row.spans.size() <= size_t(columnCount)) {
      for (const LedSpan& span : row.spans) {
        const double x = area.X(span.from);
        // A span shorter than half a pixel is widened to that, so a brief flash does not vanish.
        svg.Rect(x, top, std::max(area.X(span.to) - x, 0.5), height, LedShade(span.value),
                 Formatted("%s: %d, %s", row.name.c_str(), span.value,
                           TicksText(span.from, span.to, tickMs).c_str()));
      }
    } else {
      const std::vector<LedColumn> columns = RowColumns(row, columnCount, ticksPerColumn);
      for (int c = 0; c < columnCount;) {
        const LedColumn& column = columns[size_t(c)];
        const int32_t mean = column.Mean(ticksPerColumn);
        int end = c + 1;
        while (end < columnCount && columns[size_t(end)].SameAs(column, ticksPerColumn)) ++end;
        // A lit column is drawn even when its mean rounds to 0, as its hover text still gives the
        // highest value.
        if (column.high > 0) {
          const int32_t fromTick = int32_t(c * ticksPerColumn);
          const int32_t toTick = std::min(int32_t(end * ticksPerColumn), timeline.endTick);
          svg.Rect(area.left + c * columnPixels, top, (end - c) * columnPixels, height, LedShade(mean),
                   Formatted("%s: %d to %d (mean %d), %s", row.name.c_str(), column.low, column.high, mean,
                             TicksText(fromTick, toTick, tickMs).c_str()));
        }
        c = end;
      }
    }
    svg.EndGroup();
  }
  if (timeline.rows.empty()) svg.Text(area.left + 10, area.top + 14, "no LED events", 12);

  // The end falls on the right edge, except in a pattern of length 0, where the axis runs to 1 and
  // the mark stands at the left.
  const double endX = area.X(timeline.endTick);
  svg.BeginGroup("end of pattern: " + TickText(timeline.endTick, tickMs));
  svg.Line(endX, area.top - 6, endX, bottom + 6, "#cc0000", 2);
  svg.Text(endX, area.top - 8, "end", 10, "middle", "#cc0000");
  svg.EndGroup();
  return svg.Finish();
}
