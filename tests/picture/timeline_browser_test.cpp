// An action's timeline in the report as a user sees it in headless Chromium: the
// motion's repeat drawn again along the shared axis, the sound where its start
// puts it, a long motion's band reaching its extremes in the right columns, and
// two coincident joints drawn once and named together. One build, one shot.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "index/timing.h"
#include "motion/motion_data.h"
#include "picture/action_timeline.h"
#include "picture/build_report.h"
#include "tests/support/browser.h"
#include "tests/support/motion_builder.h"
#include "tests/support/program_runs.h"
#include "tests/support/test_helpers.h"

using testing_support::NearColour;
using testing_support::Pixels;
using testing_support::TempDir;

namespace {

uint32_t Rgb(const std::string& hex) { return uint32_t(std::strtoul(hex.c_str() + 1, nullptr, 16)); }

// `colour` seen through at `opacity` over white.
uint32_t OverWhite(uint32_t colour, double opacity) {
  uint32_t out = 0;
  for (int shift : {16, 8, 0}) {
    const double c = (colour >> shift & 0xFF) * opacity + 255 * (1 - opacity);
    out |= uint32_t(std::lround(c)) << shift;
  }
  return out;
}

constexpr int32_t kKeyframes = 120;  // frames 0 to 119: dense in a play of 180 pixels
constexpr int32_t kHigh = 50, kLow = 90;  // the keyframes of the two extremes
constexpr int32_t kHighAngle = 60, kLowAngle = -40;
constexpr int32_t kSoundStart = 40;  // script units: stored 80
constexpr double kColumnPixels = 30;  // the report's columns of a dense motion

// Two lateral legs moving together, at 0 but for one keyframe at 60 and one at
// -40; played twice, with the example sound started late.
class BrowserTimeline : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new TempDir;
    testing_support::MakeHostDir(dir_->File("acts"));
    testing_support::MakeHostDir(dir_->File("out"));
    testing_support::OmtnImage image;
    image.joints = testing_support::JointNamesFor(210, {11, 14});
    for (int32_t k = 0; k < kKeyframes; ++k) {
      const int32_t angle = k == kHigh ? kHighAngle : k == kLow ? kLowAngle : 0;
      image.keyframes.push_back({0, ToMicroradians(angle), ToMicroradians(angle)});
    }
    testing_support::WriteHostFile(dir_->File("acts/legs.mtn"), testing_support::BuildOmtn(image));
    testing_support::WriteHostFile(dir_->File("acts/hello.wav"),
                                   testing_support::ReadHostFile(VORTANEX_SOURCE_DIR "/examples/actions/hello.wav"));
    testing_support::WriteHostFile(dir_->File("acts/T.UAC"),
                                   "ACTION T\r\nMOTION legs.mtn\r\nMTN_REPEAT 2\r\nSOUND hello.wav\r\nSOUND_START " +
                                       std::to_string(kSoundStart) + "\r\n");
    std::string output;
    ASSERT_TRUE(testing_support::BuildWithExamplesPackage(dir_->File("acts"), dir_->File("out"), &output)) << output;
    testing_support::ToolRun run =
        testing_support::RunToolInProcess({"report", dir_->File("out"), "-o", dir_->File("report.html")});
    ASSERT_EQ(0, run.code) << run.output;
    html_ = new std::string(testing_support::ReadHostFile(dir_->File("report.html")));
    const size_t heading = html_->find("\">T</h3>");
    ASSERT_NE(std::string::npos, heading);
    const size_t from = html_->find("<svg", heading);
    const std::string svg = html_->substr(from, html_->find("</svg>", from) + 6 - from);
    testing_support::WriteHostFile(dir_->File("page.html"),
                                   "<!DOCTYPE html><html><body style=\"margin:0\">" + svg + "</body></html>");
    std::vector<testing_support::View> views(1);
    views[0].file = dir_->File("page.html");
    views[0].width = 700;
    views[0].height = 400;
    std::string log;
    const bool shot = testing_support::Screenshots(views, log);
    pixels_ = new Pixels(views[0].pixels);
    dom_ = new std::string(views[0].dom);
    ASSERT_TRUE(shot) << log;

    testing_support::ResetProgramState();
    report_ = new BuildReport(GatherBuildReport(dir_->File("out").c_str(), nullptr));
    testing_support::ResetProgramState();
    for (const ReportAction& action : report_->actions)
      if (action.name == "T") timeline_ = new Timeline(BuildActionTimeline(*report_, action, nullptr));
  }
  static void TearDownTestSuite() {
    delete timeline_;
    delete report_;
    delete pixels_;
    delete dom_;
    delete html_;
    delete dir_;
  }
  void SetUp() override {
    ASSERT_NE(nullptr, timeline_);
    ASSERT_FALSE(pixels_->Empty());
    ASSERT_EQ(2u, timeline_->parts.size());
  }
  const TimelinePart& Motion() const { return timeline_->parts[0]; }
  const TimelinePart& Sound() const { return timeline_->parts[1]; }
  uint32_t At(double x, double y) const { return pixels_->At(int(std::lround(x)), int(std::lround(y))); }

  static TempDir* dir_;
  static std::string* html_;
  static std::string* dom_;  // the page's text as rendered
  static Pixels* pixels_;
  static BuildReport* report_;
  static Timeline* timeline_;
};

TempDir* BrowserTimeline::dir_ = nullptr;
std::string* BrowserTimeline::html_ = nullptr;
std::string* BrowserTimeline::dom_ = nullptr;
Pixels* BrowserTimeline::pixels_ = nullptr;
BuildReport* BrowserTimeline::report_ = nullptr;
Timeline* BrowserTimeline::timeline_ = nullptr;

TEST_F(BrowserTimeline, RepeatedMotionDrawnTwiceAlongTheAxis) {
  ASSERT_EQ(2, Motion().plays);
  EXPECT_DOUBLE_EQ(FramesMs(kKeyframes), Motion().playMs);
  EXPECT_DOUBLE_EQ(2 * FramesMs(kKeyframes), timeline_->lengthMs);
  const PlotArea area = TimelineMotionArea(*timeline_, Motion(), TimelinePanelTops(*timeline_)[0]);
  const uint32_t colour = Rgb(Motion().motion->curves[0].colour);
  // Frame 10 lies in a column where the legs rest at 0: the line, full in the
  // first play, faded in the second.
  const struct {
    const char* what;
    int32_t play;
    uint32_t expected;
  } kChecks[] = {{"first play", 0, colour}, {"second play, faded", 1, OverWhite(colour, 0.35)}};
  for (const auto& c : kChecks) {
    SCOPED_TRACE(c.what);
    const double x = TimelineFrameX(*timeline_, Motion(), c.play, 10);
    EXPECT_TRUE(NearColour(c.expected, At(x, area.Y(0)), 40)) << std::hex << At(x, area.Y(0));
  }
}

TEST_F(BrowserTimeline, SoundStartsWhereItsStartSays) {
  EXPECT_EQ(2 * kSoundStart, Sound().start);
  EXPECT_DOUBLE_EQ(2 * kSoundStart * kMsPerStartUnit, Sound().startMs);
  const PlotArea axis = TimelineArea(*timeline_);
  const double middle = TimelinePanelTops(*timeline_)[1] + 18;  // the sound panel's 0 line
  const double x = axis.X(Sound().startMs + Sound().playMs / 2);
  EXPECT_TRUE(NearColour(0x1F5FA0, At(x, middle), 60)) << std::hex << At(x, middle);
  const double before = axis.X(Sound().startMs - 40);
  EXPECT_TRUE(NearColour(0xFFFFFF, At(before, middle), 12)) << std::hex << At(before, middle);
  const double after = axis.X(Sound().startMs + Sound().playMs + 40);
  EXPECT_TRUE(NearColour(0xFFFFFF, At(after, middle), 12)) << std::hex << At(after, middle);
}

// The band of the column holding an extreme reaches it; columns without one do not.
TEST_F(BrowserTimeline, LongMotionsBandHoldsTheExtremesInTheirColumns) {
  const PlotArea area = TimelineMotionArea(*timeline_, Motion(), TimelinePanelTops(*timeline_)[0]);
  const uint32_t colour = Rgb(Motion().motion->curves[0].colour);
  const double from = TimelineFrameX(*timeline_, Motion(), 0, 0);
  // The columns are kColumnPixels from the first keyframe; a column's band points sit
  // between its first and last keyframe.
  auto columnCentre = [&](int32_t frame) {
    const double x = TimelineFrameX(*timeline_, Motion(), 0, frame);
    const long column = std::lround(std::floor((x - from) / kColumnPixels));
    double first = -1, last = -1;
    for (int32_t k = 0; k < kKeyframes; ++k) {
      const double x = TimelineFrameX(*timeline_, Motion(), 0, k);
      if (std::lround(std::floor((x - from) / kColumnPixels)) != column) continue;
      if (first < 0) first = x;
      last = x;
    }
    return (first + last) / 2;
  };
  const struct {
    const char* what;
    double x, angle;
    bool inBand;
  } kChecks[] = {
      {"the high column near 60", columnCentre(kHigh), kHighAngle - 6, true},
      {"the low column near -40", columnCentre(kLow), kLowAngle + 6, true},
      {"a quiet column at 60", columnCentre(10), kHighAngle - 6, false},
      {"a quiet column at -40", columnCentre(10), kLowAngle + 6, false},
  };
  for (const auto& c : kChecks) {
    SCOPED_TRACE(c.what);
    const uint32_t seen = At(c.x, area.Y(c.angle));
    if (c.inBand) {
      EXPECT_FALSE(NearColour(0xFFFFFF, seen, 12)) << std::hex << seen;
      EXPECT_TRUE(NearColour(OverWhite(colour, 0.3), seen, 40) || NearColour(colour, seen, 40)) << std::hex << seen;
    } else {
      EXPECT_TRUE(NearColour(0xFFFFFF, seen, 12)) << std::hex << seen;
    }
  }
  EXPECT_LT(area.yLow, kLowAngle);
  EXPECT_GT(area.yHigh, kHighAngle);
}

TEST_F(BrowserTimeline, CoincidentJointsDrawnOnceAndNamedTogether) {
  const MotionPlot& plot = *Motion().motion;
  ASSERT_EQ(2u, plot.curves.size());
  const PlotArea area = TimelineMotionArea(*timeline_, Motion(), TimelinePanelTops(*timeline_)[0]);
  // The second joint's colour is nowhere on the curve: the first one's line is the pair's.
  const double x = TimelineFrameX(*timeline_, Motion(), 0, 10);
  EXPECT_TRUE(NearColour(Rgb(plot.curves[0].colour), At(x, area.Y(0)), 40));
  EXPECT_FALSE(NearColour(Rgb(plot.curves[1].colour), At(x, area.Y(0)), 40));
  const std::string& dom = *dom_;
  EXPECT_NE(std::string::npos, dom.find("2 \xC3\x97 Left Leg Lateral</text>")) << dom;
  EXPECT_EQ(std::string::npos, dom.find("Front Left Leg Lateral</text>"));
}

}  // namespace
