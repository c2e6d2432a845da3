// Pictures and reports as a user sees them, in headless Chromium: the colours
// of curves and LED rows where the data puts them, and the text of the demo's
// reports. One browser for all of them (tests/support/browser.h).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "catalogue/action_lists.h"
#include "led/led_data.h"
#include "motion/motion_data.h"
#include "picture/build_report.h"
#include "picture/led_plot.h"
#include "picture/motion_plot.h"
#include "picture/plot_style.h"
#include "picture/svg_writer.h"
#include "support/file_io.h"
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
using testing_support::WriteHostFile;

namespace {

uint32_t Rgb(const std::string& hex) { return uint32_t(std::strtoul(hex.c_str() + 1, nullptr, 16)); }

// The suite's two plots, a motion and an LED pattern, drawn by the tool from the
// files and shot together at their own sizes in one load of the browser; each
// test checks its own.
class Browser : public testing::Test {
 protected:
  enum Plot { kMotion, kLed };

  // Head tilt held at -40 degrees, a front leg at 30 and then 60.
  static std::vector<uint8_t> MotionFile() {
    testing_support::OmtnImage image;
    image.joints = testing_support::JointNamesFor(210, {4, 10});
    image.keyframes = {{0, ToMicroradians(-40), ToMicroradians(30)},
                       {99, ToMicroradians(-40), ToMicroradians(30)},
                       {99, ToMicroradians(-40), ToMicroradians(60)},
                       {99, ToMicroradians(-40), ToMicroradians(60)}};
    return testing_support::BuildOmtn(image);
  }
  static std::vector<uint8_t> LedFile() {
    testing_support::LedFileImage image;
    image.events = {{63, 255, 0}, {62, 64, 300}, {63, 0, 600}, {62, 0, 900}};
    image.endTick = 1200;
    return testing_support::BuildLedFile(image);
  }

  static void SetUpTestSuite() {
    dir_ = new TempDir;
    WriteHostFile(dir_->File("m.mtn"), MotionFile());
    WriteHostFile(dir_->File("p.led"), LedFile());
    views_ = new std::vector<testing_support::View>(2);
    const struct {
      const char* file;
      int width, height;
    } kPlots[] = {{"m.mtn", 1300, 500}, {"p.led", 1200, 200}};
    std::vector<std::string> svgs;
    for (size_t i = 0; i < views_->size(); ++i) {
      svgs.push_back(dir_->File(kPlots[i].file) + ".svg");
      ToolRun run = RunToolInProcess({"plot", dir_->File(kPlots[i].file), "-o", svgs.back()});
      EXPECT_EQ(0, run.code) << run.output;
      (*views_)[i].file = svgs.back();
      (*views_)[i].width = kPlots[i].width;
      (*views_)[i].height = kPlots[i].height;
    }
    EXPECT_EQ("", testing_support::XmlProblems(svgs));
  }
  static void TearDownTestSuite() {
    delete views_;
    delete dir_;
  }
  // Both shot on first use: the browser starts meanwhile (the suite's first test
  // builds the demo first).
  static const Pixels& Shot(Plot plot) {
    if (!shot_) {
      shot_ = true;
      std::string log;
      EXPECT_TRUE(testing_support::Screenshots(*views_, log)) << log;
    }
    return (*views_)[plot].pixels;
  }

  static TempDir* dir_;
  static std::vector<testing_support::View>* views_;
  static bool shot_;
};

TempDir* Browser::dir_ = nullptr;
std::vector<testing_support::View>* Browser::views_ = nullptr;
bool Browser::shot_ = false;

TEST_F(Browser, DemoReportsNameEveryAction) {
  const int kModels[] = {210, 220, 310};
  TempDir dirs[3];
  std::vector<testing_support::View> views(3);
  for (size_t m = 0; m < views.size(); ++m) {
    SCOPED_TRACE(kModels[m]);
    std::string output;
    ASSERT_TRUE(testing_support::BuildExamples(kModels[m], dirs[m].Path(), &output)) << output;
    ToolRun run = RunToolInProcess({"report", dirs[m].Path(), "-o", dirs[m].File("report.html")});
    ASSERT_EQ(0, run.code) << run.output;
    views[m].file = dirs[m].File("report.html");
  }
  std::string log;
  ASSERT_TRUE(testing_support::RenderedTexts(views, log)) << log;
  for (size_t m = 0; m < views.size(); ++m) {
    const int model = kModels[m];
    SCOPED_TRACE(model);
    const std::string& dom = views[m].dom;
    EXPECT_NE(std::string::npos, dom.find("ERS-" + std::to_string(model) + " build report"));
    int32_t names = 0;
    for (const char* list : {"ACTION.CFG", "ACTION.EXT"}) {
      FileBlock block;
      ASSERT_GE(block.Read(dirs[m].File(list).c_str()), 0);
      ActionNameList actions;
      ReadActionListImage(actions, list, block.data, block.size);
      for (int32_t i = 0; i < actions.Count(); ++i, ++names) {
        EXPECT_NE(std::string::npos, dom.find("\">" + EscapeMarkup(actions.Entry(i).names) + "</h3>"))
            << actions.Entry(i).names;
      }
    }
    EXPECT_GT(names, 5);
  }
}

TEST_F(Browser, MotionCurvesWhereTheAnglesAre) {
  const std::vector<uint8_t> file = MotionFile();
  MotionData motion;
  motion.LoadImage("m.mtn", file.data(), int32_t(file.size()));
  const MotionPlot plot = BuildMotionPlot(motion, "m.mtn");
  const PlotArea area = MotionPlotArea(plot, kPlotScale);
  const Pixels& pixels = Shot(kMotion);
  ASSERT_FALSE(pixels.Empty());
  const struct {
    const char* what;
    int32_t frame, angle;
    uint32_t colour;
  } kChecks[] = {
      {"tilt early", 50, -40, Rgb(JointColour(4, 0))},
      {"tilt late", 250, -40, Rgb(JointColour(4, 0))},
      {"leg low", 50, 30, Rgb(JointColour(10, 1))},
      {"leg high", 250, 60, Rgb(JointColour(10, 1))},
      {"no leg where it has left", 250, 30, 0xFFFFFF},
      {"nothing between", 50, 5, 0xFFFFFF},
  };
  for (const auto& c : kChecks) {
    SCOPED_TRACE(c.what);
    const int x = int(area.X(c.frame)), y = int(area.Y(c.angle));
    if (c.colour == 0xFFFFFF) {
      // No curve here: at most the joints' faint range bands.
      for (int32_t id : {4, 10})
        EXPECT_FALSE(NearColour(Rgb(JointColour(id, id == 4 ? 0 : 1)), pixels.At(x, y), 60)) << std::hex << pixels.At(x, y);
      EXPECT_TRUE(NearColour(0xFFFFFF, pixels.At(x, y), 60)) << std::hex << pixels.At(x, y);
      continue;
    }
    EXPECT_TRUE(NearColour(c.colour, pixels.At(x, y), 40)) << std::hex << pixels.At(x, y) << " at " << std::dec
                                                           << x << "," << y;
  }
}

TEST_F(Browser, LedRowsShadedWhereTheyAreLit) {
  const std::vector<uint8_t> file = LedFile();
  LedData led;
  ASSERT_GE(led.LoadImage("p.led", file.data(), int32_t(file.size())), 0);
  const LedTimeline timeline = BuildLedTimeline(led, "p.led");
  ASSERT_EQ(2u, timeline.rows.size());
  ASSERT_EQ(63, timeline.rows[0].identifier);
  const PlotArea area = LedPlotArea(timeline, kPlotWidth);
  const Pixels& pixels = Shot(kLed);
  ASSERT_FALSE(pixels.Empty());
  auto shade = [](int32_t value) {
    int rgb[3];
    LedShadeRgb(value, rgb);
    return uint32_t(rgb[0] << 16 | rgb[1] << 8 | rgb[2]);
  };
  const struct {
    const char* what;
    int32_t tick;
    size_t row;
    uint32_t colour;
  } kChecks[] = {
      {"63 bright", 150, 0, shade(255)}, {"63 dark", 750, 0, 0xFFFFFF}, {"62 dim", 450, 1, shade(64)},
      {"62 not yet", 150, 1, 0xFFFFFF},  {"62 over", 1050, 1, 0xFFFFFF},
  };
  for (const auto& c : kChecks) {
    SCOPED_TRACE(c.what);
    const int x = int(area.X(c.tick));
    const int y = int((area.Y(double(c.row)) + area.Y(double(c.row) + 1)) / 2);
    EXPECT_TRUE(NearColour(c.colour, pixels.At(x, y), 12)) << std::hex << pixels.At(x, y);
  }
  // The end of the pattern, in red.
  EXPECT_TRUE(NearColour(0xCC0000, pixels.At(int(area.X(1200)), int(area.top + 4)), 40))
      << std::hex << pixels.At(int(area.X(1200)), int(area.top + 4));
}

// The report draws a record two actions share once, in the first action's closed
// <details>; the second shows it by reference at the same place of its timeline,
// and must look the same.
TEST_F(Browser, ReportShowsASharedPictureByReference) {
  TempDir dir;
  testing_support::MakeHostDir(dir.File("acts"));
  testing_support::MakeHostDir(dir.File("out"));
  testing_support::LedFileImage image;
  image.events = {{63, 255, 0}, {63, 0, 600}};
  image.endTick = 1200;
  WriteHostFile(dir.File("acts/p.led"), testing_support::BuildLedFile(image));
  for (const char* name : {"A", "B"})
    WriteHostFile(dir.File("acts/") + name + ".UAC", std::string("ACTION ") + name + "\r\nLED p.led\r\n");
  std::string output;
  ASSERT_TRUE(testing_support::BuildWithExamplesPackage(dir.File("acts"), dir.File("out"), &output)) << output;
  ToolRun run = RunToolInProcess({"report", dir.File("out"), "-o", dir.File("report.html")});
  ASSERT_EQ(0, run.code) << run.output;
  const std::string html = testing_support::ReadHostFile(dir.File("report.html"));

  // B's picture on top of a page, A's drawing hidden in its closed <details> below.
  const size_t use = html.find("<use href=\"#p");
  ASSERT_NE(std::string::npos, use) << html;
  const std::string id = html.substr(use + 12, html.find('"', use + 12) - use - 12);
  const size_t drawn = html.find("<g id=\"" + id + "\">");
  ASSERT_NE(std::string::npos, drawn);
  auto svgAround = [&](size_t at) {
    const size_t from = html.rfind("<svg", at);
    return html.substr(from, html.find("</svg>", at) + 6 - from);
  };
  WriteHostFile(dir.File("page.html"), "<!DOCTYPE html><html><body style=\"margin:0\">" + svgAround(use) +
                                           "<details><summary>A</summary>" + svgAround(drawn) +
                                           "</details></body></html>");
  Pixels pixels;
  std::string log;
  ASSERT_TRUE(testing_support::Screenshot(dir.File("page.html"), 700, 300, pixels, log)) << log;

  testing_support::ResetProgramState();
  const BuildReport report = GatherBuildReport(dir.File("out").c_str(), nullptr);
  testing_support::ResetProgramState();
  const ReportRecord* shared = nullptr;
  for (const ReportRecord& record : report.records) {
    if (record.users == std::vector<std::string>{"A", "B"}) shared = &record;
  }
  ASSERT_NE(nullptr, shared);
  ASSERT_EQ(ReportRecord::Picture::kLed, shared->picture);
  ASSERT_EQ(1u, shared->led.rows.size());
  const Timeline timeline = BuildActionTimeline(report, report.actions[1], nullptr);
  ASSERT_EQ("B", report.actions[1].name);
  ASSERT_EQ(1u, timeline.parts.size());
  const PlotArea axis = TimelineArea(timeline);
  const int middle = int(TimelinePanelTops(timeline)[0]) + 6;  // of the one 12-pixel row
  const double tickMs = 500.0 / 120;
  const struct {
    const char* what;
    int32_t tick;
    uint32_t colour;
  } kChecks[] = {{"lit", 300, Rgb(LedShade(255))}, {"dark", 900, 0xFFFFFF}};
  for (const auto& c : kChecks) {
    SCOPED_TRACE(c.what);
    const int x = int(axis.X(c.tick * tickMs));
    EXPECT_TRUE(NearColour(c.colour, pixels.At(x, middle), 12)) << std::hex << pixels.At(x, middle);
  }
  // The action ends with its pattern, in red.
  EXPECT_DOUBLE_EQ(1200 * tickMs, timeline.lengthMs);
  const int end = int(std::lround(axis.X(timeline.lengthMs)));
  EXPECT_TRUE(NearColour(0xCC0000, pixels.At(end, int(axis.top + 4)), 40)) << std::hex << pixels.At(end, int(axis.top + 4));
}

// Pages with script of their own (a preview that reads its fragment) are captured
// after the script has run, and a new fragment of the page that is open is a new
// load, not the old picture; so too for many pages shown in one load.
TEST_F(Browser, PageScriptRunsWithItsFragmentBeforeTheCapture) {
  TempDir dir;
  WriteHostFile(dir.File("page.html"),
                "<!DOCTYPE html><html><body style=\"margin:0\"><p id=\"t\"></p><script>\n"
                "addEventListener('load', () => requestAnimationFrame(() => {\n"
                "  const t = location.hash.slice(3);\n"
                "  document.getElementById('t').textContent = 'at ' + t;\n"
                "  document.body.style.background = t === '1250' ? '#ff0000' : '#0000ff';\n"
                "}));\n</script></body></html>");
  const struct {
    const char* fragment;
    uint32_t colour;
  } kLoads[] = {{"#t=1250", 0xFF0000}, {"#t=20", 0x0000FF}, {"#t=1250", 0xFF0000}};
  for (const auto& load : kLoads) {
    SCOPED_TRACE(load.fragment);
    Pixels pixels;
    std::string log;
    ASSERT_TRUE(testing_support::Screenshot(dir.File("page.html") + load.fragment, 200, 100, pixels, log)) << log;
    EXPECT_TRUE(NearColour(load.colour, pixels.At(150, 80), 8)) << std::hex << pixels.At(150, 80);
    std::string dom;
    ASSERT_TRUE(testing_support::RenderedText(dir.File("page.html") + load.fragment, dom, log)) << log;
    EXPECT_NE(std::string::npos, dom.find(std::string(">at ") + (load.fragment + 3) + "</p>")) << dom;
  }
  // The same pages in one load, each in a frame of its own size: each frame's
  // script has read its own fragment, and each picture is its own frame's.
  std::vector<testing_support::View> views(std::size(kLoads));
  for (size_t i = 0; i < views.size(); ++i) {
    views[i].file = dir.File("page.html") + kLoads[i].fragment;
    views[i].width = 150 + 50 * int(i);
    views[i].height = 120 - 30 * int(i);
  }
  std::string log;
  ASSERT_TRUE(testing_support::Screenshots(views, log)) << log;
  for (size_t i = 0; i < views.size(); ++i) {
    SCOPED_TRACE(kLoads[i].fragment);
    const Pixels& pixels = views[i].pixels;
    ASSERT_FALSE(pixels.Empty());
    for (const int x : {0, pixels.width - 1}) {
      for (const int y : {0, pixels.height - 1})
        EXPECT_TRUE(NearColour(kLoads[i].colour, pixels.At(x, y), 8)) << std::hex << pixels.At(x, y);
    }
    EXPECT_NE(std::string::npos, views[i].dom.find(std::string(">at ") + (kLoads[i].fragment + 3) + "</p>"));
  }
}

}  // namespace
