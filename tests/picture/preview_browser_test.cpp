// The preview page as a user sees it, in headless Chromium: where the figure puts
// a paw, the head, the tail and an eye LED at moments set in the address (#t=),
// the regions computed from the model's geometry table; and the pose the page
// shows at a moment against the program's own keyframe interpolation.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

#include "motion/motion_data.h"
#include "picture/pose_model.h"
#include "tests/support/browser.h"
#include "tests/support/led_builder.h"
#include "tests/support/motion_builder.h"
#include "tests/support/program_runs.h"
#include "tests/support/test_helpers.h"

using testing_support::NearColour;
using testing_support::Pixels;
using testing_support::RunToolInProcess;
using testing_support::TempDir;
using testing_support::ToolRun;
using testing_support::View;
using testing_support::WriteHostFile;

namespace {

constexpr uint32_t kNearPaw = 0x1F5FA0;
constexpr uint32_t kHead = 0xC8D3E0;
constexpr uint32_t kTail = 0x8A5A2B;
constexpr uint32_t kLedOff = 0x505050;
constexpr double kPi = 3.14159265358979323846;

struct Point {
  double x, y;
};

// A leg's paw in the side view, knee straight: the table's hip, the two segments
// swung by the elevation (0 hangs down, positive toward the nose for a front leg).
Point SidePaw(const FigureGeometry& g, double hipX, int sign, double elevation) {
  const double a = sign * elevation * kPi / 180, length = g.upperLeg + g.lowerLeg;
  return {hipX + std::sin(a) * length, g.hipY + std::cos(a) * length};
}

// A point of the head (its own coordinates, nose toward +x) with the head tilted.
Point OnHead(const FigureGeometry& g, double x, double y, double tilt) {
  const double a = -tilt * kPi / 180;
  return {g.neckX + x * std::cos(a) - y * std::sin(a), g.neckY + x * std::sin(a) + y * std::cos(a)};
}

uint32_t Colour(const Pixels& pixels, Point p) { return pixels.At(int(std::lround(p.x)), int(std::lround(p.y))); }

std::vector<uint8_t> Motion(int32_t model, const std::vector<int32_t>& ids,
                            const std::vector<std::vector<int32_t>>& keyframes) {
  testing_support::OmtnImage image;
  image.design = model == 210 ? "DRX-910" : model == 220 ? "DRX-900" : "DRX-801";
  image.joints = testing_support::JointNamesFor(model, ids);
  for (const auto& degrees : keyframes) {
    std::vector<int32_t> keyframe{degrees[0]};
    for (size_t i = 1; i < degrees.size(); ++i) keyframe.push_back(ToMicroradians(degrees[i]));
    image.keyframes.push_back(keyframe);
  }
  return testing_support::BuildOmtn(image);
}

// A page in a window of the figure's size (and room for the table below it).
View Window(const std::string& page, const FigureGeometry& g) {
  View view;
  view.file = page;
  view.width = g.width;
  view.height = g.height + 200;
  return view;
}

// The pictures and texts of all the views, in one load of the browser.
void Shoot(std::vector<View>& views) {
  std::string log;
  EXPECT_TRUE(testing_support::Screenshots(views, log)) << log;
}

// The rendered texts of the pages, in one load of the browser.
std::vector<std::string> Doms(const std::vector<std::string>& pages) {
  std::vector<View> views(pages.size());
  for (size_t i = 0; i < pages.size(); ++i) views[i].file = pages[i];
  std::string log;
  EXPECT_TRUE(testing_support::RenderedTexts(views, log)) << log;
  std::vector<std::string> doms;
  for (const View& view : views) doms.push_back(view.dom);
  return doms;
}

// The angle the page shows for a joint, or NoJointValue when it shows none.
int32_t ShownAngle(const std::string& dom, int32_t id) {
  std::smatch match;
  const std::regex cell("id=\"angle-" + std::to_string(id) + "\"[^>]*>(-?[0-9]+)<");
  return std::regex_search(dom, match, cell) ? std::stoi(match[1]) : NoJointValue;
}

// A script as a trick writer has it: a motion that holds the front leg down, the
// head level and the tail to one side for a second, then the leg forward (+90),
// the head down (-60) and the tail to the other side; an eye LED lit from tick 60
// to tick 300.
TEST(BrowserPreview, PawHeadTailAndEyeWhereTheTableSays) {
  TempDir dir;
  WriteHostFile(dir.File("trick.mtn"), Motion(210, {4, 10, 12, 22}, {{0, 0, 0, 0, 20},
                                                                    {63, 0, 0, 0, 20},
                                                                    {0, -60, 90, 0, -20},
                                                                    {63, -60, 90, 0, -20}}));
  testing_support::LedFileImage led;
  led.events = {{63, 255, 60}, {63, 0, 300}};
  led.endTick = 400;
  WriteHostFile(dir.File("eye.led"), testing_support::BuildLedFile(led));
  WriteHostFile(dir.File("TRICK.UAC"), "ACTION Trick\r\nMOTION trick.mtn\r\nLED eye.led\r\n");
  ToolRun run = RunToolInProcess({"preview", "--model", "210", dir.File("TRICK.UAC"), "-o", dir.File("p.html")});
  ASSERT_EQ(0, run.code) << run.output;

  const FigureGeometry& g = *FigureFor(210);
  const LedPlace* eye = nullptr;
  for (const LedPlace& place : g.leds) {
    if (place.identifier == 63) eye = &place;
  }
  ASSERT_NE(nullptr, eye);
  const uint32_t eyeLit = uint32_t(std::strtoul(eye->colour + 1, nullptr, 16));
  const Point pawDown = SidePaw(g, g.frontHipX, g.frontElevationSign, 0);
  const Point pawForward = SidePaw(g, g.frontHipX, g.frontElevationSign, 90);
  auto tailTip = [&](double angle) {
    const double a = angle * kPi / 180;
    return Point{g.frontX + std::sin(a) * g.tailLength * 0.8, g.frontBodyY - std::cos(a) * g.tailLength * 0.8};
  };
  const struct {
    int t;
    double tilt;
    bool forward, eyeLit;
    double tail;
  } kMoments[] = {{100, 0, false, false, 20}, {500, 0, false, true, 20}, {1500, -60, true, false, -20}};
  std::vector<View> views;
  for (const auto& m : kMoments) views.push_back(Window(dir.File("p.html") + "#t=" + std::to_string(m.t), g));
  Shoot(views);
  for (size_t i = 0; i < views.size(); ++i) {
    const auto& m = kMoments[i];
    SCOPED_TRACE(m.t);
    const Pixels& pixels = views[i].pixels;
    ASSERT_FALSE(pixels.Empty());
    const Point paw = m.forward ? pawForward : pawDown, away = m.forward ? pawDown : pawForward;
    EXPECT_TRUE(NearColour(kNearPaw, Colour(pixels, paw), 30)) << std::hex << Colour(pixels, paw);
    EXPECT_FALSE(NearColour(kNearPaw, Colour(pixels, away), 30)) << std::hex << Colour(pixels, away);
    const Point nose = OnHead(g, g.headLength * 0.9, 0, m.tilt);
    const Point level = OnHead(g, g.headLength * 0.9, 0, 0);
    EXPECT_TRUE(NearColour(kHead, Colour(pixels, nose), 20)) << std::hex << Colour(pixels, nose);
    if (m.tilt != 0) {
      EXPECT_FALSE(NearColour(kHead, Colour(pixels, level), 20));
    }
    EXPECT_TRUE(NearColour(kTail, Colour(pixels, tailTip(m.tail)), 30)) << std::hex << Colour(pixels, tailTip(m.tail));
    EXPECT_FALSE(NearColour(kTail, Colour(pixels, tailTip(-m.tail)), 30));
    const Point led = OnHead(g, eye->x, eye->y, m.tilt);
    EXPECT_TRUE(NearColour(m.eyeLit ? eyeLit : kLedOff, Colour(pixels, led), 20)) << std::hex << Colour(pixels, led);
  }
}

// Uneven gaps, several joints moving at once: at each moment the page shows, per
// joint, what the program's own interpolation puts in a keyframe made at that
// frame.
TEST(BrowserPreview, PoseAtAMomentIsTheProgramsInterpolation) {
  TempDir dir;
  const std::vector<int32_t> ids = {4, 5, 6, 7, 10, 11, 12, 13, 15, 22, 23};
  const std::vector<uint8_t> file = Motion(210, ids, {{0, 0, 0, 0, -3, 0, 0, 0, 0, 0, 0, 0},
                                                      {6, -40, 30, 10, -40, 60, 20, 90, -30, 100, 20, -20},
                                                      {40, 20, -60, -19, -10, -100, 80, 10, 100, 5, -22, 22},
                                                      {3, 21, -61, -18, -11, -99, 81, 11, 99, 6, -21, 21},
                                                      {70, -68, 68, 19, -47, 107, -8, 137, -117, 147, 22, -22}});
  WriteHostFile(dir.File("m.mtn"), file);
  ToolRun run = RunToolInProcess({"preview", dir.File("m.mtn"), "-o", dir.File("p.html")});
  ASSERT_EQ(0, run.code) << run.output;
  const int kMoments[] = {0, 47, 109, 700, 1337, 1900};
  std::vector<std::string> pages;
  for (int t : kMoments) pages.push_back(dir.File("p.html") + "#t=" + std::to_string(t));
  const std::vector<std::string> doms = Doms(pages);
  ASSERT_EQ(pages.size(), doms.size());
  for (size_t i = 0; i < pages.size(); ++i) {
    const int t = kMoments[i];
    SCOPED_TRACE(t);
    const std::string& dom = doms[i];
    ASSERT_NE(std::string::npos, dom.find("id=\"angle-4\"")) << dom.substr(0, 2000);
    MotionData motion;
    motion.LoadImage("m.mtn", file.data(), int32_t(file.size()));
    const int32_t frame = int32_t(t / 15.625);
    const int32_t k = motion.EnsureKeyframeAt(frame);
    ASSERT_GE(k, 0);
    for (int32_t id : ids) {
      SCOPED_TRACE(id);
      EXPECT_EQ(ToDegrees(motion.GetJointValue(k, id)), ShownAngle(dom, id));
    }
  }
}

// Each model's figure follows its own table, and shows only its own joints; a
// motion made for the ERS-210 previewed for the ERS-310 is converted and drawn on
// the ERS-310's figure.
TEST(BrowserPreview, EveryModelsFigureFromItsTable) {
  TempDir dir;
  const struct {
    const char* what;
    int32_t madeFor, shownAs;
  } kCases[] = {{"210", 210, 210}, {"220", 220, 220}, {"310", 310, 310}, {"210 to 310", 210, 310}};
  std::vector<View> views;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string motion = dir.File(std::string("m") + std::to_string(c.madeFor) + ".mtn");
    WriteHostFile(motion, Motion(c.madeFor, {10, 16}, {{0, 80, 80}, {30, 80, 80}}));
    const std::string page = dir.File(std::to_string(views.size()) + ".html");
    ToolRun run = RunToolInProcess({"preview", motion, "--model", std::to_string(c.shownAs), "-o", page});
    ASSERT_EQ(0, run.code) << run.output;
    views.push_back(Window(page + "#t=100", *FigureFor(c.shownAs)));
  }
  Shoot(views);
  for (size_t i = 0; i < views.size(); ++i) {
    const auto& c = kCases[i];
    SCOPED_TRACE(c.what);
    const std::string& dom = views[i].dom;
    EXPECT_NE(std::string::npos, dom.find("on the ERS-" + std::to_string(c.shownAs)));
    const int32_t shown = ShownAngle(dom, 10);
    ASSERT_NE(NoJointValue, shown);
    for (int32_t id : {7, 22, 24}) {
      SCOPED_TRACE(id);
      EXPECT_EQ(FindJointRow(JointTableFor(c.shownAs), id) != nullptr,
                dom.find("id=\"angle-" + std::to_string(id) + "\"") != std::string::npos);
    }
    const FigureGeometry& g = *FigureFor(c.shownAs);
    const Pixels& pixels = views[i].pixels;
    ASSERT_FALSE(pixels.Empty());
    const Point paw = SidePaw(g, g.frontHipX, g.frontElevationSign, shown);
    EXPECT_TRUE(NearColour(kNearPaw, Colour(pixels, paw), 30)) << std::hex << Colour(pixels, paw);
  }
}

// A joint beyond its range is drawn at its angle and named as outside it.
TEST(BrowserPreview, JointOutsideItsRangeFlagged) {
  TempDir dir;
  WriteHostFile(dir.File("m.mtn"), Motion(210, {4, 10}, {{0, 40, 0}, {30, 40, 0}}));
  ToolRun run = RunToolInProcess({"preview", dir.File("m.mtn"), "-o", dir.File("p.html")});
  ASSERT_EQ(0, run.code) << run.output;
  const FigureGeometry& g = *FigureFor(210);
  std::vector<View> views = {Window(dir.File("p.html"), g)};
  Shoot(views);
  const std::string& dom = views[0].dom;
  EXPECT_EQ(40, ShownAngle(dom, 4));
  EXPECT_NE(std::string::npos, dom.find("Outside its range: Head Tilt/Pitch 40"));
  const Pixels& pixels = views[0].pixels;
  ASSERT_FALSE(pixels.Empty());
  const Point nose = OnHead(g, g.headLength * 0.9, 0, 40);
  EXPECT_TRUE(NearColour(kHead, Colour(pixels, nose), 20)) << std::hex << Colour(pixels, nose);
}

// A script's repeat plays the motion again on the same clock; its sound starts
// where SOUND_START puts it; an LED the tables do not place lights in the row of
// unplaced LEDs.
TEST(BrowserPreview, RepeatStartAndUnplacedLedsOnOneClock) {
  TempDir dir;
  WriteHostFile(dir.File("m.mtn"), Motion(210, {10}, {{0, 0}, {31, 64}}));
  testing_support::LedFileImage led;
  led.events = {{100, 255, 0}, {100, 0, 120}};
  led.endTick = 240;
  WriteHostFile(dir.File("p.led"), testing_support::BuildLedFile(led));
  WriteHostFile(dir.File("s.wav"), testing_support::ReadHostFile(std::string(VORTANEX_SOURCE_DIR) + "/examples/actions/hello.wav"));
  WriteHostFile(dir.File("R.UAC"), "ACTION R\r\nMOTION m.mtn\r\nMTN_REPEAT 2\r\nLED p.led\r\nSOUND s.wav\r\n"
                                   "SOUND_START 8\r\n");
  ToolRun run = RunToolInProcess({"preview", "--model", "210", dir.File("R.UAC"), "-o", dir.File("p.html")});
  ASSERT_EQ(0, run.code) << run.output;
  const double motionMs = 33 * 15.625;
  const std::vector<std::string> doms =
      Doms({dir.File("p.html") + "#t=100", dir.File("p.html") + "#t=" + std::to_string(int(100 + motionMs))});
  ASSERT_EQ(2u, doms.size());
  const std::string &first = doms[0], &again = doms[1];
  EXPECT_EQ(12, ShownAngle(first, 10));  // 64 x 6 / 31 at frame 6
  EXPECT_EQ(ShownAngle(first, 10), ShownAngle(again, 10));
  EXPECT_NE(std::string::npos, first.find("from 125 ms")) << first.substr(first.find("id=\"sound\""), 200);
  const size_t row = first.find("LEDs not placed on the figure:");
  ASSERT_NE(std::string::npos, row);
  const size_t dot = first.find("data-led=\"100\"", row);
  ASSERT_NE(std::string::npos, dot);
  const std::string tag = first.substr(first.rfind('<', dot), first.find('>', dot) - first.rfind('<', dot));
  EXPECT_NE(std::string::npos, tag.find("rgb(255, 176, 0)")) << tag;
  const size_t darkDot = again.find("data-led=\"100\"", again.find("LEDs not placed on the figure:"));
  const std::string darkTag = again.substr(again.rfind('<', darkDot), again.find('>', darkDot) - again.rfind('<', darkDot));
  EXPECT_NE(std::string::npos, darkTag.find("rgb(80, 80, 80)")) << darkTag;
}

}  // namespace
