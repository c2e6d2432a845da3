// The motion picture: its curves built from a motion file, and its size for the
// longest motions.
#include "picture/motion_plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>

#include "motion/motion_data.h"
#include "picture/plot_style.h"
#include "tests/support/motion_builder.h"

using testing_support::BuildOmtn;
using testing_support::JointNamesFor;
using testing_support::OmtnImage;

namespace {

// Counts plain text, not elements, so the pattern has to be specific: "keyframes " with its final
// space does not match a single strip's "keyframe 1,".
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// The <path> elements stroked in `colour`.
size_t CountPaths(const std::string& svg, const std::string& colour) {
  size_t n = 0;
  for (size_t at = svg.find("<path"); at != std::string::npos; at = svg.find("<path", at + 1)) {
    // Cut at the end of the opening tag, so that the stroke of a later element is not credited to
    // this path.
    const std::string element = svg.substr(at, svg.find('>', at) - at);
    n += element.find("stroke=\"" + colour + "\"") != std::string::npos;
  }
  return n;
}

// Goes through the file format on purpose: images hold microradians, the plot holds whole degrees,
// and a test sees the loading and the conversion together.
MotionPlot PlotOf(const OmtnImage& image) {
  const std::vector<uint8_t> file = BuildOmtn(image);
  MotionData motion;
  motion.LoadImage("T.MTN", file.data(), int32_t(file.size()));
  return BuildMotionPlot(motion, "T.MTN");
}

TEST(MotionPlot, CurvesFollowTheJointList) {
  OmtnImage image;
  image.name = "h_sit#sit_look";
  image.design = "DRX-801";
  image.joints = JointNamesFor(310, {24, 10});
  // A name outside the joint table still gets a curve, with id -1 and the raw name as its label.
  image.joints.push_back("PRM:/r9/c1-Joint2:x");
  // A row is the gap before the keyframe, then one angle per joint in list order. A gap of 9 puts
  // the second keyframe on frame 10, since the gap counts the frames between. The last joint's 5
  // is raw microradians, far below one degree, so its curve reads 0.
  image.keyframes = {{0, ToMicroradians(-30), ToMicroradians(45), 5}, {9, ToMicroradians(-10), ToMicroradians(-90), 5}};
  const MotionPlot plot = PlotOf(image);
  EXPECT_EQ("310", plot.model);
  EXPECT_EQ("h_sit#sit_look", plot.motionName);
  EXPECT_EQ((std::vector<int32_t>{0, 10}), plot.frames);
  const struct {
    int32_t id;
    const char* label;
    std::vector<int32_t> degrees;
  } kCurves[] = {{24, "Head Tilt2", {-30, -10}},
                 {10, "Front Left Leg Vertical", {45, -90}},
                 {-1, "PRM:/r9/c1-Joint2:x", {0, 0}}};
  ASSERT_EQ(std::size(kCurves), plot.curves.size());
  for (size_t i = 0; i < plot.curves.size(); ++i) {
    SCOPED_TRACE(kCurves[i].label);
    EXPECT_EQ(kCurves[i].id, plot.curves[i].id);
    EXPECT_EQ(kCurves[i].label, plot.curves[i].label);
    EXPECT_EQ(kCurves[i].degrees, plot.curves[i].degrees);
    // The position is passed along with the id because an unnamed joint has only -1 as its id.
    EXPECT_EQ(JointColour(kCurves[i].id, int32_t(i)), plot.curves[i].colour);
  }
  // The extremes are taken over all curves; here both come from the front leg.
  EXPECT_EQ(-90, plot.lowest);
  EXPECT_EQ(45, plot.highest);

  const std::string svg = RenderMotionSvg(plot, kPlotScale);
  EXPECT_NE(std::string::npos, svg.find("<title>ERS-310 motion h_sit#sit_look</title>"));
  // Each keyframe's angles are on hover.
  EXPECT_NE(std::string::npos, svg.find("<title>keyframe 1, frame 10 (156.2 ms)\nHead Tilt2: -10&#176;\n"
                                        "Front Left Leg Vertical: -90&#176;\nPRM:/r9/c1-Joint2:x: 0&#176;</title>"))
      << svg;
  // Two keyframes on three curves make six dots.
  EXPECT_EQ(6u, Count(svg, "<circle"));
}

TEST(MotionPlot, LongestMotionStaysSmall) {
  OmtnImage image;
  image.joints = JointNamesFor(210, {4, 5, 6, 7, 9, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23});
  for (int32_t k = 0; k < kMaxKeyframes; ++k) {
    // A gap of 1 after the first keyframe puts keyframe k on frame 2k.
    std::vector<int32_t> row = {k == 0 ? 0 : 1};
    // Angles run from -45 to 44 and are shifted by 13 degrees per joint, so the curves are jagged
    // and do not coincide. The first joint starts -45, -38, -31.
    for (size_t j = 0; j < image.joints.size(); ++j) row.push_back(ToMicroradians((k * 7 + int32_t(j) * 13) % 90 - 45));
    image.keyframes.push_back(row);
  }
  const MotionPlot plot = PlotOf(image);
  const std::string svg = RenderMotionSvg(plot, kPlotScale);
  EXPECT_LT(svg.size(), size_t(3) << 20);
  // One hover strip per pixel column at most, each giving the range it covers.
  EXPECT_LE(Count(svg, "keyframes "), size_t(kPlotWidth) + 1);
  // At this density the dots of single keyframes are left out altogether.
  EXPECT_EQ(0u, Count(svg, "<circle"));
  // The first column: the keyframes the area maps onto its first pixel.
  const PlotArea area = MotionPlotArea(plot, kPlotScale);
  // Ends as the index of the last keyframe whose x, cut to a whole pixel, is still column 0.
  size_t last = 0;
  while (int(area.X(plot.frames[last + 1]) - area.left) == 0) ++last;
  // With one keyframe in the column there would be no range to check.
  ASSERT_GT(last, 0u);
  // The end of the range is exclusive, hence the + 1 to take in keyframe `last` itself.
  const auto [low, high] = std::minmax_element(plot.curves[0].degrees.begin(),
                                               plot.curves[0].degrees.begin() + long(last) + 1);
  // The closing " (" pins the last frame number, so that 20 cannot match the start of 200.
  const std::string first = "<title>keyframes 0 to " + std::to_string(last) + ", frames 0 to " +
                            std::to_string(plot.frames[last]) + " (";
  const size_t at = svg.find(first);
  ASSERT_NE(std::string::npos, at);
  // Both searches start at the strip's title and must meet at the same place: the head's range has
  // to be the first line after the heading. A plain search could be satisfied by a later strip.
  EXPECT_EQ(svg.find("\nHead Tilt/Pitch: " + std::to_string(*low) + "&#176; to " + std::to_string(*high) + "&#176;\n", at),
            svg.find("\n", at));
}

// dance.mtn's four lateral joints at +10 degrees: one line, named "4 x Leg Lateral".
TEST(MotionPlot, CoincidentCurvesDrawnOnceAndNamedTogether) {
  OmtnImage image;
  image.joints = JointNamesFor(210, {4, 11, 14, 17, 20});
  const int32_t ten = ToMicroradians(10);
  // The head moves from -5 to 5 and so stays out of the group; the four lateral joints share both
  // values.
  image.keyframes = {{0, ToMicroradians(-5), ten, ten, ten, ten}, {20, ToMicroradians(5), ten, ten, ten, ten}};
  const MotionPlot plot = PlotOf(image);
  const std::vector<CurveGroup> groups = CoincidentCurves(plot);
  ASSERT_EQ(2u, groups.size());
  EXPECT_EQ("Head Tilt/Pitch", groups[0].label);
  // The label holds the multiplication sign as the single byte D7, which the SVG writes as &#215;,
  // the same number in decimal.
  EXPECT_EQ("4 \xD7 Leg Lateral", groups[1].label);
  // Members are positions in plot.curves, not joint ids.
  EXPECT_EQ((std::vector<size_t>{1, 2, 3, 4}), groups[1].members);
  const std::string svg = RenderMotionSvg(plot, kPlotScale);
  EXPECT_EQ(1u, Count(svg, ">4 &#215; Leg Lateral</text>"));
  // One curve per group, in the group's colour.
  EXPECT_EQ(1u, CountPaths(svg, plot.curves[1].colour));
  // The group takes its first member's colour, so the second member's must not appear on a path.
  EXPECT_EQ(0u, CountPaths(svg, plot.curves[2].colour));
}

// Relative luminance and contrast as the web's accessibility rules define them.
double Luminance(const std::string& hex) {
  double sum = 0;
  const double weights[] = {0.2126, 0.7152, 0.0722};
  for (int i = 0; i < 3; ++i) {
    // The offsets 1, 3 and 5 step over the leading # to the red, green and blue pairs.
    const double c = std::stoi(hex.substr(size_t(1 + 2 * i), 2), nullptr, 16) / 255.0;
    sum += weights[i] * (c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4));
  }
  return sum;
}

TEST(PlotStyle, EveryCurveColourStandsOutFromTheBackground) {
  ASSERT_GE(PaletteSize(), 28);
  std::vector<std::string> seen;
  for (int i = 0; i < PaletteSize(); ++i) {
    const std::string colour = PaletteColour(i);
    SCOPED_TRACE(colour);
    // White has luminance 1, so 1.05 is its side of the ratio. A contrast of 3 allows a curve
    // colour a luminance of at most 0.30.
    EXPECT_GE(1.05 / (Luminance(colour) + 0.05), 3.0);
    EXPECT_EQ(seen.end(), std::find(seen.begin(), seen.end(), colour));
    seen.push_back(colour);
  }
}

// The vertical range holds the data with room to spare, and every point of every
// curve lies inside the plot area.
TEST(MotionPlot, VerticalRangeHoldsTheData) {
  const struct {
    const char* name;
    std::vector<int32_t> angles;
  } kCases[] = {{"-25 to 95", {-25, 95, 0}}, {"all zero", {0, 0}}, {"-90 to -41", {-90, -41}}, {"1 to 9", {1, 9}}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    OmtnImage image;
    image.joints = JointNamesFor(210, {10});
    for (int32_t angle : c.angles) image.keyframes.push_back({4, ToMicroradians(angle)});
    const MotionPlot plot = PlotOf(image);
    const int32_t low = *std::min_element(c.angles.begin(), c.angles.end());
    const int32_t high = *std::max_element(c.angles.begin(), c.angles.end());
    const PlotArea area = MotionPlotArea(plot, kPlotScale);
    // Zero belongs to the range even when the data stays on one side of it: -90 to -41 needs at
    // least -95 to 5, and 1 to 9 needs -5 to 14. All zeros still give an axis with height.
    EXPECT_LE(area.yLow, std::min(low, 0) - 5);
    EXPECT_GE(area.yHigh, std::max(high, 0) + 5);
    const std::string svg = RenderMotionSvg(plot, kPlotScale);
    const std::string colour = "stroke=\"" + plot.curves[0].colour + "\"";
    // Searches backwards from the curve's stroke to the start of its own path, which works because
    // d is the first attribute. The 9 below is the length of that opening text.
    const size_t path = svg.rfind("<path d=\"", svg.find(colour));
    ASSERT_NE(std::string::npos, path);
    const std::string d = svg.substr(path + 9, svg.find('"', path + 9) - path - 9);
    // "Mx yLx y...": every second number is a y.
    std::vector<double> numbers;
    for (size_t at = 0; at < d.size();) {
      size_t used = 0;
      // std::stod reports how many characters it used, so the scan jumps past the whole number;
      // letters and spaces are skipped one by one.
      if (std::isdigit(uint8_t(d[at])) || d[at] == '-') {
        numbers.push_back(std::stod(d.substr(at), &used));
        at += used;
      } else {
        ++at;
      }
    }
    // One x and one y per keyframe: three angles give six numbers. This also shows that no point
    // was dropped before the y values are checked.
    ASSERT_EQ(2 * c.angles.size(), numbers.size()) << d;
    for (size_t i = 1; i < numbers.size(); i += 2) {
      // SVG y grows downwards, so the top edge is the smaller number. The comparison is strict: a
      // point on the edge fails.
      EXPECT_GT(numbers[i], area.top) << d;
      EXPECT_LT(numbers[i], area.top + area.height) << d;
    }
  }
}

// A one-keyframe motion's time axis has whole frames, and an empty one says so.
TEST(MotionPlot, ShortAndEmptyMotions) {
  OmtnImage image;
  image.joints = JointNamesFor(210, {4});
  // A single keyframe at frame 0 spans no time, yet the axis must show 0 and 1 once each.
  image.keyframes = {{0, ToMicroradians(3)}};
  std::string svg = RenderMotionSvg(PlotOf(image), kPlotScale);
  EXPECT_EQ(1u, Count(svg, "text-anchor=\"middle\">0</text>")) << svg;
  EXPECT_EQ(1u, Count(svg, "text-anchor=\"middle\">1</text>"));
  // The joint list stays, so this is a motion with curves but no points on them.
  image.keyframes.clear();
  svg = RenderMotionSvg(PlotOf(image), kPlotScale);
  EXPECT_EQ(1u, Count(svg, ">no keyframes</text>"));
}

}  // namespace
