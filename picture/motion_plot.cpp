// The motion picture. Up to one keyframe per four pixels every keyframe gets a dot
// on each curve and a hover strip with its angles; denser motions are drawn per
// pixel column (the lowest and highest angle there), so a motion of any length
// stays a picture of the same size.
#include "picture/motion_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "index/timing.h"
#include "motion/joint_tables.h"
#include "motion/motion_convert.h"
#include "motion/motion_data.h"
#include "picture/plot_style.h"
#include "support/text.h"

namespace {

constexpr int kLeft = kPlotMarginLeft;
constexpr int kTop = kPlotMarginTop;
constexpr int kPlotHeight = 360;
constexpr int kLegendWidth = 230;
constexpr int kLegendRow = 17;
constexpr int kBottom = kPlotMarginBottom;
constexpr int kPixelsPerKeyframe = 4;  // closer keyframes are drawn per column
// Kept low because the bands of several joints can lie over one another and over the grid.
constexpr double kLimitOpacity = 0.08;

// An unknown code gives an empty string; the title then names no model and the curves get no joint
// ranges.
std::string ModelOfDesignCode(const std::string& code) {
  for (const DesignCodeRow& row : DesignCodeTable) {
    if (SameText(row.code, code.c_str())) return row.model;
  }
  return "";
}

std::string JointLabel(int32_t id) {
  const JointInfo* row = FindJointRow(JointLabels, id);
  return row != nullptr ? row->name : "";
}

// At the last word find returns npos, which the minimum turns into the end of the text. Repeated
// spaces yield no empty words, so the word-by-word comparison in CoincidentCurves is not upset by
// them.
std::vector<std::string> SplitWords(const std::string& text) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = std::min(text.find(' ', at), text.size());
    if (end > at) words.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

std::string FrameText(int32_t frame) {
  return Formatted("frame %d (%s)", frame, Milliseconds(FramesMs(frame)).c_str());
}

// The legend has one row per group of coinciding curves, and the plot grows when it needs more
// room: 20 groups take 348 pixels and fit in 360, 21 take 365.
int PlotHeight(const MotionPlot& plot) {
  return std::max(kPlotHeight, int(CoincidentCurves(plot).size()) * kLegendRow + 8);
}

// Frame ticks fall on whole frames: a one-keyframe motion gets 0 and 1, not five zeros.
std::vector<double> FrameTicks(double low, double high, int wanted) {
  std::vector<double> ticks = AxisTicks(low, high, wanted);
  ticks.erase(std::remove_if(ticks.begin(), ticks.end(), [](double t) { return t != std::floor(t); }), ticks.end());
  return ticks;
}

}  // namespace

MotionPlot BuildMotionPlot(const MotionData& motion, const std::string& source) {
  MotionPlot plot;
  plot.source = source;
  plot.motionName = motion.motionName;
  plot.designCode = motion.designCode;
  plot.model = ModelOfDesignCode(motion.designCode);
  // KeyframePosition sums the gaps from the start each time; one running sum here.
  int64_t position = -1;
  for (int32_t k = 0; k < motion.keyframeCount; ++k) {
    // The gap counts the frames between two keyframes, and the 1 is the keyframe's own frame.
    // Starting from -1, gaps of 0, 3 and 0 give frames 0, 4 and 5.
    position += int64_t(motion.Keyframe(k).Gap()) + 1;
    plot.frames.push_back(int32_t(position));
  }
  for (int32_t p = 0; p < motion.jointCount; ++p) {
    MotionCurve curve;
    curve.jointName = motion.jointNames[size_t(p)];
    // The slot map names the joint only where it resolved to this position.
    for (int32_t id = 1; id < kJointSlots; ++id) {
      // The search runs on after a match, so if several ids resolve to this position the highest
      // one is kept.
      if (motion.jointSlot[size_t(id)] == kRecordHeaderInts + p) curve.id = id;
    }
    // An id below 0 means the slot map did not lead to this joint, so the name from the motion
    // itself has to serve.
    curve.label = curve.id >= 0 ? JointLabel(curve.id) : curve.jointName;
    curve.colour = JointColour(curve.id, p);
    const JointInfo* table = plot.model.empty() ? nullptr : JointTableFor(std::atoi(plot.model.c_str()));
    // A range needs both a known model and a resolved joint found in its table. Otherwise the
    // curve is not marked as limited, and its band and range text are left out.
    if (const JointInfo* row = table == nullptr || curve.id < 0 ? nullptr : FindJointRow(table, curve.id)) {
      curve.limited = true;
      curve.minimum = row->minimum;
      curve.maximum = row->maximum;
    }
    for (int32_t k = 0; k < motion.keyframeCount; ++k) {
      // Angles are kept in whole degrees, one per keyframe, so the same index serves here and in
      // plot.frames. CoincidentCurves compares these values, so differences lost in the conversion
      // do not separate two curves.
      const int32_t angle = ToDegrees(motion.Keyframe(k).ints[kRecordHeaderInts + p]);
      curve.degrees.push_back(angle);
      // Tracked over all the curves together, since they share one angle axis, which
      // MotionPlotArea derives from these two.
      plot.lowest = std::min(plot.lowest, angle);
      plot.highest = std::max(plot.highest, angle);
    }
    plot.curves.push_back(std::move(curve));
  }
  return plot;
}

// Groups keep the order of their first curves. Comparing with a group's first member is enough, as
// all members hold equal angles. In a motion without keyframes all curves are empty and fall into
// one group.
std::vector<CurveGroup> CoincidentCurves(const MotionPlot& plot) {
  std::vector<CurveGroup> groups;
  for (size_t i = 0; i < plot.curves.size(); ++i) {
    auto same = std::find_if(groups.begin(), groups.end(), [&](const CurveGroup& group) {
      return plot.curves[group.members.front()].degrees == plot.curves[i].degrees;
    });
    if (same == groups.end()) {
      groups.push_back({{i}, plot.curves[i].label, plot.curves[i].label});
      continue;
    }
    same->members.push_back(i);
    same->names += ", " + plot.curves[i].label;
  }
  for (CurveGroup& group : groups) {
    if (group.members.size() < 2) continue;
    // The words every member's label ends with: "Leg Lateral" of the four lateral joints.
    std::vector<std::string> common = SplitWords(plot.curves[group.members.front()].label);
    for (size_t member : group.members) {
      const std::vector<std::string> words = SplitWords(plot.curves[member].label);
      // Counts matching words from the end backwards, then cuts away what stands before them.
      // Right Leg Lateral against Left Leg Lateral matches two words and leaves Leg Lateral. Once
      // nothing is left, later members cannot bring a word back.
      size_t n = 0;
      while (n < common.size() && n < words.size() &&
             common[common.size() - 1 - n] == words[words.size() - 1 - n])
        ++n;
      common.erase(common.begin(), common.end() - long(n));
    }
    std::string tail;
    for (const std::string& word : common) tail += (tail.empty() ? "" : " ") + word;
    // Four lateral joints become a 4, the times sign and Leg Lateral; a group whose labels share
    // no last word is called joints.
    group.label = Formatted("%zu \xD7 %s", group.members.size(), tail.empty() ? "joints" : tail.c_str());
  }
  return groups;
}

PlotArea MotionPlotArea(const MotionPlot& plot, const PictureScale& scale) {
  PlotArea area;
  area.left = kLeft;
  area.top = kTop;
  area.width = scale.width;
  area.height = PlotHeight(plot);
  area.xLow = 0;
  // An empty motion, or one whose only keyframe is on frame 0, still gets an axis one frame long,
  // so positions are never divided by zero.
  area.xHigh = std::max(plot.frames.empty() ? 0 : plot.frames.back(), 1);
  // At least five degrees of room above and below, on whole tens.
  area.yLow = std::floor((plot.lowest - 5) / 10.0) * 10;
  // Rounds outward after adding the room: a highest angle of 40 gives 50, while 46 gives 60. In
  // the same way a lowest of -12 gives -20.
  area.yHigh = std::ceil((plot.highest + 5) / 10.0) * 10;
  return area;
}

// What is drawn later lies on top, so the order matters: axes, hover strips, keyframe marks, joint
// ranges, curves with their dots, and last the legend beside the plot.
std::string RenderMotionSvg(const MotionPlot& plot, const PictureScale& scale) {
  const PlotArea area = MotionPlotArea(plot, scale);
  const int width = scale.width, columnPixels = scale.columnPixels;
  const int totalWidth = kLeft + width + 20 + kLegendWidth;
  const int totalHeight = kTop + int(area.height) + kBottom;
  const std::string title = (plot.model.empty() ? std::string("Motion ") : "ERS-" + plot.model + " motion ") +
                            plot.motionName;
  SvgWriter svg(totalWidth, totalHeight, title);
  svg.Heading(kLeft, kLeft + width, title, plot.source);

  std::vector<double> xTicks = FrameTicks(area.xLow, area.xHigh, std::max(2, width / 110));
  std::vector<std::string> xLabels;
  for (double t : xTicks) xLabels.push_back(Formatted("%d", int(t)));
  std::vector<double> yTicks = AxisTicks(area.yLow, area.yHigh, 8);
  std::vector<std::string> yLabels;
  for (double t : yTicks) yLabels.push_back(Formatted("%d\xB0", int(t)));
  svg.Axes(area, xTicks, xLabels, yTicks, yLabels);
  const double bottom = area.top + area.height;
  for (double t : xTicks) svg.Text(area.X(t), bottom + 30, Milliseconds(FramesMs(t)), 10, "middle", "#666");
  svg.Text(area.left + width, bottom + 48, "frames (ms)", 11, "end", "#444");

  const size_t count = plot.frames.size();
  // Decided by the number of keyframes, not by their spacing. At 880 pixels with columns of up to
  // 4 pixels, 220 keyframes are drawn singly and 221 by column; wider columns lower the limit.
  const bool dense = count > size_t(width / std::max(kPixelsPerKeyframe, columnPixels));
  // Columns: the keyframes each pixel column holds (all of them one each when sparse).
  struct Column {
    // Indexes into plot.frames, both included. Frames rise from keyframe to keyframe, so those
    // sharing a pixel column are neighbours and two indexes describe them.
    size_t first, last;
  };
  std::vector<Column> columns;
  for (size_t k = 0; k < count; ++k) {
    const int column = int(area.X(plot.frames[k]) - area.left) / columnPixels;
    // In a sparse motion each keyframe opens its own column, even if two fall on the same pixel,
    // so that each keeps its exact angles.
    if (dense && !columns.empty() &&
        int(area.X(plot.frames[columns.back().first]) - area.left) / columnPixels == column) {
      columns.back().last = k;
    } else {
      columns.push_back({k, k});
    }
  }

  // Hover strips first, so the curves drawn over them keep their own titles.
  for (size_t c = 0; c < columns.size(); ++c) {
    const Column& col = columns[c];
    const double x = area.X(plot.frames[col.first]);
    // The first and last strips have no neighbour on one side and act as if one stood 8 pixels
    // away.
    const double next = c + 1 < columns.size() ? area.X(plot.frames[columns[c + 1].first]) : x + 8;
    const double previous = c > 0 ? area.X(plot.frames[columns[c - 1].last]) : x - 8;
    // Half the way to the nearer neighbour, so strips at least a pixel apart do not cover each
    // other. With neighbours 10 and 30 pixels away the half width is 5; the limits keep a strip
    // between 1 and 16 pixels wide.
    const double half = std::clamp(std::min(next - x, x - previous) / 2, 0.5, 8.0);
    std::string hover;
    if (col.first == col.last) {
      hover = Formatted("keyframe %zu, %s", col.first, FrameText(plot.frames[col.first]).c_str());
    } else {
      hover = Formatted("keyframes %zu to %zu, frames %d to %d (%s to %s)", col.first, col.last,
                         plot.frames[col.first], plot.frames[col.last],
                         Milliseconds(FramesMs(plot.frames[col.first])).c_str(),
                         Milliseconds(FramesMs(plot.frames[col.last])).c_str());
    }
    for (const MotionCurve& curve : plot.curves) {
      // The end of the searched range is exclusive while col.last is included, hence the added 1.
      const auto [low, high] = std::minmax_element(curve.degrees.begin() + long(col.first),
                                                   curve.degrees.begin() + long(col.last) + 1);
      hover += "\n" + curve.label + ": ";
      hover += *low == *high ? Formatted("%d\xB0", *low) : Formatted("%d\xB0 to %d\xB0", *low, *high);
    }
    // A transparent fill still catches the pointer in SVG, where a fill of none would not, so the
    // hover text works over an unseen strip.
    svg.Rect(x - half, area.top, 2 * half, area.height, "transparent", hover);
  }

  // Keyframe marks along the time axis.
  std::string marks;
  // One path holds all the marks. A dense motion gets one mark per column, while the title still
  // counts every keyframe.
  for (const Column& col : columns) marks += "M" + SvgNumber(area.X(plot.frames[col.first])) + " " + SvgNumber(bottom) + "v-6";
  if (!marks.empty()) svg.Path(marks, "#444444", 1, Formatted("%zu keyframes", count));

  const std::vector<CurveGroup> groups = CoincidentCurves(plot);
  // Each joint's range from the joint table, faint in its colour, within the area.
  for (const CurveGroup& group : groups) {
    const MotionCurve& curve = plot.curves[group.members.front()];
    if (!curve.limited) continue;
    // Pixels grow downwards, so the maximum angle gives the upper edge. Both edges are held within
    // the plot; a range lying wholly outside it leaves no height and is skipped below.
    const double top = std::max(area.Y(curve.maximum), area.top);
    const double low = std::min(area.Y(curve.minimum), area.top + area.height);
    if (low > top) svg.Band(area.left, top, area.width, low - top, curve.colour, kLimitOpacity);
  }
  for (const CurveGroup& group : groups) {
    const MotionCurve& curve = plot.curves[group.members.front()];
    std::string d;
    for (const Column& col : columns) {
      const std::string x = SvgNumber(area.X(plot.frames[col.first]));
      const char* move = d.empty() ? "M" : "L";
      if (col.first == col.last) {
        // A column with one keyframe adds just its point, so in a sparse motion the curve runs
        // straight from keyframe to keyframe.
        d += move + x + " " + SvgNumber(area.Y(curve.degrees[col.first]));
        continue;
      }
      const auto [low, high] = std::minmax_element(curve.degrees.begin() + long(col.first),
                                                   curve.degrees.begin() + long(col.last) + 1);
      // Enter the column at the end nearer the way the curve comes from.
      const bool rising = curve.degrees[col.first] <= curve.degrees[col.last];
      d += move + x + " " + SvgNumber(area.Y(rising ? *low : *high));
      d += "V" + SvgNumber(area.Y(rising ? *high : *low));
    }
    // Without keyframes there is no path to draw; the curve's legend row still appears.
    if (d.empty()) continue;
    std::string hover = group.members.size() > 1 ? group.label + ": " + group.names
                                                  : curve.label + " (" + curve.jointName + ")";
    if (curve.limited) hover += Formatted(", range %d\xB0 to %d\xB0", curve.minimum, curve.maximum);
    svg.Path(d, curve.colour, 2, hover);
    // In a dense motion the dots would run together and their number would grow with its length.
    if (!dense) {
      svg.BeginGroup();
      for (size_t k = 0; k < count; ++k) {
        svg.Circle(area.X(plot.frames[k]), area.Y(curve.degrees[k]), 2.5, curve.colour);
      }
      svg.EndGroup();
    }
  }

  // Legend: a swatch of each curve's colour, then its name.
  const double legendX = kLeft + width + 20;
  for (size_t i = 0; i < groups.size(); ++i) {
    const MotionCurve& curve = plot.curves[groups[i].members.front()];
    // The row spacing matches the one PlotHeight reserves, so the last legend row stays within the
    // plot's height.
    const double y = area.top + 10 + double(i) * kLegendRow;
    std::string hover;
    // The label may stand for several joints, so the hover text lists each one on its own line
    // with its name from the motion and its id.
    for (size_t member : groups[i].members) {
      const MotionCurve& joint = plot.curves[member];
      hover += (hover.empty() ? "" : "\n") + joint.jointName +
               (joint.id >= 0 ? Formatted(" (id %d)", joint.id) : " (unknown joint)");
    }
    svg.BeginGroup(hover);
    svg.Line(legendX, y, legendX + 18, y, curve.colour, 3);
    svg.Text(legendX + 24, y + 4, groups[i].label, 11);
    svg.EndGroup();
  }
  // Missing joints are reported first, so a motion with neither joints nor keyframes shows a
  // single message.
  if (plot.curves.empty()) svg.Text(area.left + 10, area.top + 20, "no joints", 12);
  else if (plot.frames.empty()) svg.Text(area.left + 10, area.top + 20, "no keyframes", 12);
  return svg.Finish();
}
