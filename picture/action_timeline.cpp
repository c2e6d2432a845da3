// The action's timeline. A page may hold thousands of them, so each is small:
// whole pixels, relative path steps, a long motion as a band from the lowest to
// the highest angle of each column with the mean on top, and the repeats of a
// part as references to its first play.
#include "picture/action_timeline.h"

#include <algorithm>
#include <cmath>

#include "index/timing.h"
#include "picture/plot_style.h"

namespace {

constexpr int kLeft = 120;  // room for the LED rows' names and the panels' labels
constexpr int kWidth = kReportPlotWidth;
constexpr int kLegendWidth = 150;
constexpr int kTop = 26;
constexpr int kBottom = 34;
constexpr int kPanelGap = 8;
constexpr int kMotionHeight = 90;
constexpr int kLegendRow = 11;
constexpr int kLedRowHeight = 12;
constexpr int kSoundHeight = 36;
constexpr int kColumnPixels = 30;       // a dense motion is drawn in columns this wide
constexpr int kPixelsPerKeyframe = 4;   // sparser motions are drawn keyframe by keyframe
constexpr int kMostPlaysDrawn = 64;     // more repeats than this are said, not drawn
constexpr double kRepeatOpacity = 0.35;
constexpr double kBandOpacity = 0.3;

// A path in whole pixels, each step relative to the last point: "h" and "v"
// where it goes straight across or down, a command letter said once for a run of
// steps, no blank before a minus sign, and steps that go on in the same direction
// joined into one (the same line, fewer numbers).
class PixelPath {
 public:
  void Move(double x, double y) {
    Flush();
    const long nx = std::lround(x), ny = std::lround(y);
    if (d_.empty()) {
      d_ += Formatted("M%ld %ld", nx, ny);
    } else {
      command_ = 0;
      Step('m', nx - x_, ny - y_);
    }
    command_ = 0;  // numbers after a move would draw: the next step says its letter
    x_ = nx, y_ = ny;
  }
  void Line(double x, double y) {
    const long nx = std::lround(x), ny = std::lround(y);
    const long dx = nx - x_, dy = ny - y_;
    x_ = nx, y_ = ny;
    if (dx == 0 && dy == 0) return;
    // The same direction: cross product zero, pointing the same way.
    if (pending_ && dx * dy_ == dy * dx_ && dx * dx_ + dy * dy_ > 0) {
      dx_ += dx, dy_ += dy;
      return;
    }
    Flush();
    pending_ = true;
    dx_ = dx, dy_ = dy;
  }
  bool Empty() const { return d_.empty(); }
  const std::string& Text() {
    Flush();
    return d_;
  }

 private:
  void Flush() {
    if (!pending_) return;
    pending_ = false;
    if (dy_ == 0) Step('h', dx_);
    else if (dx_ == 0) Step('v', dy_);
    else Step('l', dx_, dy_);
  }
  void Step(char command, long a) {
    if (command != command_) d_ += command;
    else if (a >= 0) d_ += ' ';
    d_ += std::to_string(a);
    command_ = command;
  }
  void Step(char command, long a, long b) {
    Step(command, a);
    if (b >= 0) d_ += ' ';
    d_ += std::to_string(b);
    command_ = command;
  }
  std::string d_;
  long x_ = 0, y_ = 0;
  bool pending_ = false;
  long dx_ = 0, dy_ = 0;  // the step not yet written
  char command_ = 0;      // of the last step written
};

int PanelHeight(const TimelinePart& part) {
  switch (part.kind) {
    case TimelinePart::Kind::kMotion:
      return std::max(kMotionHeight, int(CoincidentCurves(*part.motion).size()) * kLegendRow + 6);
    case TimelinePart::Kind::kLed:
      return std::max<int>(kLedRowHeight, int(part.led->rows.size()) * kLedRowHeight);
    case TimelinePart::Kind::kSound:
      break;
  }
  return kSoundHeight;
}

std::string PlaysText(const TimelinePart& part) {
  return part.plays > 1 ? Formatted(" \xD7%d", part.plays) : std::string();
}

// One play of a motion: per group of coincident joints its curve, or its band
// with the mean on top where keyframes lie closer than the columns.
void DrawMotionPlay(SvgWriter& svg, const Timeline& timeline, const TimelinePart& part, const PlotArea& area) {
  const MotionPlot& plot = *part.motion;
  const size_t count = plot.frames.size();
  if (count == 0) return;
  const PlotArea axis = TimelineArea(timeline);
  // The first play's x of each keyframe, worked out once.
  std::vector<double> xs(count);
  for (size_t k = 0; k < count; ++k) xs[k] = axis.X(part.startMs + FramesMs(plot.frames[k]));
  const double from = axis.X(part.startMs);
  const double span = std::max(1.0, xs.back() - from);
  const bool dense = double(count) > span / kPixelsPerKeyframe;
  struct Column {
    size_t first, last;
  };
  std::vector<Column> columns;
  for (size_t k = 0; k < count; ++k) {
    const long column = std::lround(std::floor((xs[k] - from) / kColumnPixels));
    const long previous = columns.empty() ? -1 : std::lround(std::floor((xs[columns.back().first] - from) / kColumnPixels));
    if (dense && !columns.empty() && column == previous) {
      columns.back().last = k;
    } else {
      columns.push_back({k, k});
    }
  }
  auto columnX = [&](const Column& col) { return (xs[col.first] + xs[col.last]) / 2; };
  // The bands first, every line over them: no band hides another joint's line.
  std::string bands, lines;
  for (const CurveGroup& group : CoincidentCurves(plot)) {
    const MotionCurve& curve = plot.curves[group.members.front()];
    PixelPath line, band;
    bool wide = false;
    std::vector<std::pair<double, double>> lows;
    for (const Column& col : columns) {
      const auto first = curve.degrees.begin() + long(col.first), last = curve.degrees.begin() + long(col.last) + 1;
      const auto [low, high] = std::minmax_element(first, last);
      double sum = 0;
      for (auto it = first; it != last; ++it) sum += *it;
      const double x = columnX(col), mean = sum / double(last - first);
      if (line.Empty()) line.Move(x, area.Y(mean)); else line.Line(x, area.Y(mean));
      if (band.Empty()) band.Move(x, area.Y(*high)); else band.Line(x, area.Y(*high));
      lows.push_back({x, area.Y(*low)});
      wide = wide || *high - *low >= 1;
    }
    if (dense && wide) {
      for (auto it = lows.rbegin(); it != lows.rend(); ++it) band.Line(it->first, it->second);
      bands += "<path d=\"" + band.Text() + "Z\" fill=\"" + curve.colour + "\"/>";
    }
    lines += "<path d=\"" + line.Text() + "\" stroke=\"" + curve.colour + "\"/>";
  }
  if (!bands.empty()) svg.Raw(Formatted("<g fill-opacity=\"%g\">", kBandOpacity) + bands + "</g>");
  svg.StrokeGroup(2);
  svg.Raw(lines);
  svg.EndGroup();
}

// What a motion's curves span, for the part's hover: a joint's range, or a group's.
std::string CurveRanges(const MotionPlot& plot) {
  std::string text;
  for (const CurveGroup& group : CoincidentCurves(plot)) {
    const MotionCurve& curve = plot.curves[group.members.front()];
    const auto [lowest, highest] = std::minmax_element(curve.degrees.begin(), curve.degrees.end());
    text += "\n" + (group.members.size() > 1 ? group.label + " (" + group.names + ")" : group.label) +
            Formatted(": %d\xB0 to %d\xB0", *lowest, *highest);
  }
  return text;
}

void DrawSoundPlay(SvgWriter& svg, const SoundPicture& sound, double left, double width, const PlotArea& area) {
  if (sound.wave) {
    if (sound.envelope.empty() || sound.envelope.front().empty()) return;
    const auto& columns = sound.envelope.front();
    const double step = width / double(columns.size());
    PixelPath d;
    // Columns that fall on one pixel are one stroke from the highest to the lowest
    // of them: each reaches across the 0 line, so together they cover the same.
    long x = 0;
    double high = 0, low = 0;
    auto stroke = [&] {
      d.Move(double(x), high);
      d.Line(double(x), low);
    };
    for (size_t c = 0; c < columns.size(); ++c) {
      const long at = std::lround(left + (double(c) + 0.5) * step);
      const double top = std::min(area.Y(columns[c].second), area.Y(0) - 1);
      const double bottom = std::max(area.Y(columns[c].first), area.Y(0) + 1);
      if (c > 0 && at == x) {
        high = std::min(high, top), low = std::max(low, bottom);
        continue;
      }
      if (c > 0) stroke();
      x = at, high = top, low = bottom;
    }
    stroke();
    svg.Path(d.Text(), "#1f5fa0", std::max(1.0, step), "");
    return;
  }
  if (sound.notes.empty()) return;
  int32_t low = sound.notes.front().note, high = low;
  for (const SoundNote& note : sound.notes) low = std::min(low, note.note), high = std::max(high, note.note);
  const double msWidth = std::max(sound.durationMs, 1.0);
  for (const SoundNote& note : sound.notes) {
    const double y = area.top + 4 + (area.height - 8) * (high == low ? 0.5 : double(high - note.note) / (high - low));
    const double x = left + note.fromMs / msWidth * width;
    svg.Rect(std::round(x), std::round(y) - 1, std::max(1.0, std::round((note.toMs - note.fromMs) / msWidth * width)),
             3, "#1f5fa0", Formatted("note %s, %s to %s", NoteName(note.note).c_str(), Milliseconds(note.fromMs).c_str(),
                                    Milliseconds(note.toMs).c_str()));
  }
}

}  // namespace

PlotArea TimelineArea(const Timeline& timeline) {
  PlotArea area;
  area.left = kLeft;
  area.top = kTop;
  area.width = kWidth;
  double height = 0;
  for (const TimelinePart& part : timeline.parts) height += PanelHeight(part) + kPanelGap;
  area.height = std::max(height - kPanelGap, 20.0);
  area.xLow = 0;
  area.xHigh = std::max(timeline.lengthMs, 1.0);
  area.yLow = 0;
  area.yHigh = area.height;
  return area;
}

std::vector<double> TimelinePanelTops(const Timeline& timeline) {
  std::vector<double> tops;
  double top = kTop;
  for (const TimelinePart& part : timeline.parts) {
    tops.push_back(top);
    top += PanelHeight(part) + kPanelGap;
  }
  return tops;
}

double TimelineFrameX(const Timeline& timeline, const TimelinePart& part, int32_t play, double frame) {
  return TimelineArea(timeline).X(part.startMs + play * part.playMs + FramesMs(frame));
}

PlotArea TimelineMotionArea(const Timeline& timeline, const TimelinePart& part, double top) {
  PlotArea area = TimelineArea(timeline);
  const PlotArea angles = MotionPlotArea(*part.motion, kPlotScale);  // its angles, whatever the scale
  area.top = top;
  area.height = PanelHeight(part);
  area.yLow = angles.yLow;
  area.yHigh = angles.yHigh;
  return area;
}

std::string RenderTimelineSvg(const Timeline& timeline, const std::string& title, SharedDrawings* shared) {
  const PlotArea axis = TimelineArea(timeline);
  const int totalWidth = kLeft + kWidth + 10 + kLegendWidth;
  const int totalHeight = int(axis.top + axis.height) + kBottom;
  SvgWriter svg(totalWidth, totalHeight, title, true);
  // A drawing that only depends on `key`, drawn at `top`: the first one under an
  // id, every later one a reference moved to its own top.
  auto once = [&](const std::string& key, double top, auto draw) {
    if (shared == nullptr) return draw();
    auto [it, added] = shared->drawn.insert({key, {Formatted("k%zu", shared->drawn.size()), top}});
    if (!added) return svg.Use(it->second.first, 0, top - it->second.second, 1);
    svg.BeginId(it->second.first);
    draw();
    svg.EndGroup();
  };
  svg.Text(kLeft, 16, title, 12);

  const double bottom = axis.top + axis.height;
  std::vector<double> ticks = AxisTicks(0, axis.xHigh, 4);
  std::vector<std::string> labels;
  for (double t : ticks) labels.push_back(GroupedNumber(std::llround(t)));
  svg.Axes(axis, ticks, labels, {}, {});
  svg.Text(kLeft + kWidth, bottom + 30, "milliseconds", 10, "end", "#444");

  const std::vector<double> tops = TimelinePanelTops(timeline);
  for (size_t i = 0; i < timeline.parts.size(); ++i) {
    const TimelinePart& part = timeline.parts[i];
    const double top = tops[i], height = PanelHeight(part);
    const double left = axis.X(part.startMs), width = std::max(1.0, axis.X(part.startMs + part.playMs) - left);
    const int32_t drawnPlays = std::min(part.plays, kMostPlaysDrawn);
    std::string heading;
    if (part.kind == TimelinePart::Kind::kMotion) heading = "motion" + PlaysText(part);
    if (part.kind == TimelinePart::Kind::kSound) heading = "sound" + PlaysText(part);
    if (part.kind == TimelinePart::Kind::kLed && part.plays > 1) heading = "LED" + PlaysText(part);
    std::string hover = Formatted("%s: start %d (%s), %s a play, played %d time%s", part.label.c_str(), part.start,
                                  Milliseconds(part.startMs).c_str(), Milliseconds(part.playMs).c_str(), part.plays,
                                  part.plays == 1 ? "" : "s");
    // Per joint or LED row what it does, said once for the part rather than on
    // each of its many elements.
    if (part.kind == TimelinePart::Kind::kMotion) hover += CurveRanges(*part.motion);
    if (part.kind == TimelinePart::Kind::kLed) hover += LedRowsSummary(*part.led);
    svg.BeginGroup(hover);
    if (!heading.empty()) svg.Text(4, top + 10, heading, 10, "start", "#444");
    if (part.startMs > 0) svg.Line(std::round(left), top, std::round(left), top + height, "#888888", 1);

    PlotArea area = axis;
    area.top = top;
    area.height = height;
    // The first play drawn once under its id; a record drawn before is shown again.
    auto first = [&](auto draw) {
      if (part.drawn) {
        svg.Use(part.id, 0, 0, 1);
        return;
      }
      svg.BeginId(part.id);
      draw();
      svg.EndGroup();
    };
    switch (part.kind) {
      case TimelinePart::Kind::kMotion: {
        area = TimelineMotionArea(timeline, part, top);
        if (area.Y(0) > top && area.Y(0) < top + height)
          svg.Line(kLeft, std::round(area.Y(0)), kLeft + kWidth, std::round(area.Y(0)), "#e4e4e4", 1);
        svg.Text(kLeft - 4, top + 8, Formatted("%d\xB0", int(area.yHigh)), 9, "end", "#666");
        svg.Text(kLeft - 4, top + height, Formatted("%d\xB0", int(area.yLow)), 9, "end", "#666");
        if (part.motion->frames.empty()) {
          svg.Text(left + 4, top + height / 2, "no keyframes", 10, "start", "#a33");
          break;
        }
        first([&] { DrawMotionPlay(svg, timeline, part, area); });
        // The legend: motions of one joint list, the usual case, share it.
        const std::vector<CurveGroup> groups = CoincidentCurves(*part.motion);
        std::string key = "joints";
        for (const CurveGroup& group : groups)
          key += "\n" + part.motion->curves[group.members.front()].colour + " " + group.label;
        once(key, top, [&] {
          svg.FontGroup(9);
          for (size_t g = 0; g < groups.size(); ++g) {
            const double y = top + 4 + double(g) * kLegendRow;
            svg.Rect(kLeft + kWidth + 10, y, 8, 8, part.motion->curves[groups[g].members.front()].colour);
            svg.Text(kLeft + kWidth + 22, y + 8, groups[g].label);
          }
          svg.EndGroup();
        });
        break;
      }
      case TimelinePart::Kind::kLed: {
        area.left = left;
        area.width = width;
        area.xLow = 0;
        area.xHigh = std::max(part.led->endTick, 1);
        area.yLow = 0;
        area.yHigh = std::max<double>(1, double(part.led->rows.size()));
        std::string key = "LEDs";
        for (const LedRow& row : part.led->rows) key += "\n" + row.name;
        once(key, top, [&] {
          svg.FontGroup(9);
          for (size_t r = 0; r < part.led->rows.size(); ++r)
            svg.Text(kLeft - 4, area.Y(double(r) + 0.5) + 3, part.led->rows[r].name, 11, "end");
          svg.EndGroup();
        });
        if (part.led->rows.empty()) svg.Text(left + 4, top + 9, "no LED events", 10, "start", "#a33");
        else first([&] { DrawLedRows(svg, *part.led, area, kReportColumnPixels); });
        break;
      }
      case TimelinePart::Kind::kSound: {
        area.yLow = -1;
        area.yHigh = 1;
        const bool empty = part.sound->wave ? part.sound->frameCount == 0 : part.sound->notes.empty();
        if (empty) {
          svg.Text(left + 4, top + height / 2, part.sound->wave ? "no samples" : "no notes", 10, "start", "#a33");
          break;
        }
        first([&] { DrawSoundPlay(svg, *part.sound, left, width, area); });
        break;
      }
    }
    for (int32_t play = 1; play < drawnPlays; ++play)
      svg.Use(part.id, std::round(play * part.playMs * axis.width / (axis.xHigh - axis.xLow)), 0, kRepeatOpacity);
    svg.EndGroup();
  }
  if (timeline.parts.empty()) svg.Text(kLeft + 8, kTop + 14, "nothing to play", 11, "start", "#a33");

  const double end = axis.X(timeline.lengthMs);
  svg.BeginGroup("end of the action: " + GroupedNumber(std::llround(timeline.lengthMs)) + " ms");
  svg.Line(end, axis.top - 4, end, bottom + 4, "#cc0000", 2);
  svg.EndGroup();
  return svg.Finish();
}
