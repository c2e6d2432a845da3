// The motion picture: its curves built from a motion file, and its size for the
// longest motions.
#include "picture/motion_plot.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "motion/motion_data.h"
#include "picture/plot_style.h"
#include "tests/support/motion_builder.h"

using testing_support::BuildOmtn;
using testing_support::JointNamesFor;
using testing_support::OmtnImage;

namespace {

size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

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
  image.joints.push_back("PRM:/r9/c1-Joint2:x");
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
    EXPECT_EQ(JointColour(kCurves[i].id, int32_t(i)), plot.curves[i].colour);
  }
  EXPECT_EQ(-90, plot.lowest);
  EXPECT_EQ(45, plot.highest);

  const std::string svg = RenderMotionSvg(plot, kPlotScale);
  EXPECT_NE(std::string::npos, svg.find("<title>ERS-310 motion h_sit#sit_look</title>"));
  // Each keyframe's angles are on hover.
  EXPECT_NE(std::string::npos, svg.find("<title>keyframe 1, frame 10 (156.2 ms)\nHead Tilt2: -10&#176;\n"
                                        "Front Left Leg Vertical: -90&#176;\nPRM:/r9/c1-Joint2:x: 0&#176;</title>"))
      << svg;
  EXPECT_EQ(6u, Count(svg, "<circle"));
}

TEST(MotionPlot, LongestMotionStaysSmall) {
  OmtnImage image;
  image.joints = JointNamesFor(210, {4, 5, 6, 7, 9, 8, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23});
  for (int32_t k = 0; k < kMaxKeyframes; ++k) {
    std::vector<int32_t> row = {k == 0 ? 0 : 1};
    for (size_t j = 0; j < image.joints.size(); ++j) row.push_back(ToMicroradians((k * 7 + int32_t(j) * 13) % 90 - 45));
    image.keyframes.push_back(row);
  }
  const MotionPlot plot = PlotOf(image);
  const std::string svg = RenderMotionSvg(plot, kPlotScale);
  EXPECT_LT(svg.size(), size_t(3) << 20);
  // One hover strip per pixel column at most, each giving the range it covers.
  EXPECT_LE(Count(svg, "keyframes "), size_t(kPlotWidth) + 1);
  EXPECT_EQ(0u, Count(svg, "<circle"));
  // The first column: the keyframes the area maps onto its first pixel.
  const PlotArea area = MotionPlotArea(plot, kPlotScale);
  size_t last = 0;
  while (int(area.X(plot.frames[last + 1]) - area.left) == 0) ++last;
  ASSERT_GT(last, 0u);
  const auto [low, high] = std::minmax_element(plot.curves[0].degrees.begin(),
                                               plot.curves[0].degrees.begin() + long(last) + 1);
  const std::string first = "<title>keyframes 0 to " + std::to_string(last) + ", frames 0 to " +
                            std::to_string(plot.frames[last]) + " (";
  const size_t at = svg.find(first);
  ASSERT_NE(std::string::npos, at);
  EXPECT_EQ(svg.find("\nHead Tilt/Pitch: " + std::to_string(*low) + "&#176; to " + std::to_string(*high) + "&#176;\n", at),
            svg.find("\n", at));
}

}  // namespace
