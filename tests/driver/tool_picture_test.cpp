// plot and report as a user runs them: the files they write, their messages, and
// what they make of damaged files and hostile names.
#include <gtest/gtest.h>

#include <filesystem>

#include "catalogue/action_lists.h"
#include "picture/build_report.h"
#include "picture/svg_writer.h"
#include "support/file_io.h"
#include "tests/support/browser.h"
#include "tests/support/generated_actions.h"
#include "tests/support/led_builder.h"
#include "tests/support/motion_builder.h"
#include "tests/support/program_runs.h"
#include "tests/support/sound_builder.h"
#include "tests/support/test_helpers.h"

using testing_support::Contains;
using testing_support::ReadHostFile;
using testing_support::RunToolInProcess;
using testing_support::TempDir;
using testing_support::ToolRun;
using testing_support::WriteHostFile;

namespace {

const std::string kExamples = std::string(VORTANEX_SOURCE_DIR) + "/examples/actions/";

TEST(ToolPlot, DrawsEachKindOfFile) {
  TempDir dir;
  const struct {
    const char* file;
    const char* title;
  } kCases[] = {
      {"wave.mtn", "<title>ERS-210 motion a_stand#stand_wave</title>"},
      {"dance.led", "<title>ERS-210 LED pattern</title>"},
      {"hello.wav", "<title>WAVE sound: 1 channel, 8000 Hz, 8-bit, 150 ms</title>"},
      {"tune.mid", "<title>MIDI sound: 4 notes, 2000 ms</title>"},
  };
  std::vector<std::string> written;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    std::filesystem::copy_file(kExamples + c.file, dir.File(c.file));
    ToolRun run = RunToolInProcess({"plot", dir.File(c.file)});
    const std::string svgPath = dir.File(c.file) + ".svg";
    EXPECT_EQ(0, run.code) << run.output;
    EXPECT_TRUE(Contains(run.output, "Wrote '" + svgPath + "'")) << run.output;
    const std::string svg = ReadHostFile(svgPath);
    EXPECT_EQ(0u, svg.find("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg "));
    EXPECT_TRUE(Contains(svg, c.title)) << svg.substr(0, 400);
    written.push_back(svgPath);
    // To standard output, the same picture and nothing else.
    ToolRun out = RunToolInProcess({"plot", dir.File(c.file), "-o", "-"});
    EXPECT_EQ(0, out.code);
    EXPECT_EQ(svg, out.output);
  }
  EXPECT_EQ("", testing_support::XmlProblems(written));
}

TEST(ToolPlot, DamagedFilesWriteNothing) {
  TempDir dir;
  const std::string wholeMotion = ReadHostFile(kExamples + "wave.mtn");
  const std::vector<uint8_t> motion(wholeMotion.begin(), wholeMotion.begin() + 120);
  testing_support::LedFileImage unknownLed;
  unknownLed.events = {{73, 1, 0}};
  unknownLed.endTick = 5;
  std::vector<uint8_t> wave = testing_support::BuildWave({1, 1, 8000, 16, {1, 2, 3, 4}});
  wave.resize(wave.size() - 3);
  const struct {
    const char* file;
    std::vector<uint8_t> bytes;
    const char* message;
  } kCases[] = {
      {"CUT.MTN", motion, "runs past end of file"},
      {"BAD.LED", testing_support::BuildLedFile(unknownLed), "Unknown LED identifier '49'"},
      {"CUT.WAV", wave, "CUT.WAV: chunk 'data' at offset 0x24 runs past end of file."},
      {"ADPCM.WAV", testing_support::BuildWave({2, 1, 8000, 4, {1, 2}}), "holds samples of a kind not drawn (format 2"},
      {"NOTE.TXT", {'h', 'i'}, "NOTE.TXT' is of no kind this tool can plot."},
      {"ZERO.WAV", testing_support::BuildWave({1, 1, 0, 8, {1, 2}}), "gives a sample rate of 0 Hz"},
      {"MOTION.ODA", {'O', 'D', 'A', 'R', 0, 0, 0, 0}, "is an archive: plot one of its records, written out by "
                                                        "'vortanex-tool cat "},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    WriteHostFile(dir.File(c.file), c.bytes);
    ToolRun run = RunToolInProcess({"plot", dir.File(c.file), "-o", dir.File("OUT.svg")});
    EXPECT_EQ(1, run.code);
    EXPECT_TRUE(Contains(run.output, c.message)) << run.output;
    EXPECT_TRUE(Contains(run.output, "  Halted.\n")) << run.output;
    EXPECT_FALSE(testing_support::HostFileExists(dir.File("OUT.svg")));
    EXPECT_FALSE(testing_support::HostFileExists(dir.File(std::string(c.file) + ".svg")));
  }
  // The program itself, for its exit code.
  ToolRun program = testing_support::RunToolProgram("plot '" + dir.File("NOTE.TXT") + "'");
  EXPECT_EQ(1, program.code) << program.output;
  EXPECT_EQ(1, RunToolInProcess({"plot", dir.File("MISSING.MTN")}).code);
  EXPECT_EQ(1, RunToolInProcess(std::vector<std::string>{"plot"}).code);
  EXPECT_EQ(1, RunToolInProcess({"plot", dir.File("CUT.MTN"), "-o"}).code);
}

TEST(ToolPlot, HostileNamesComeOutEscaped) {
  TempDir dir;
  testing_support::OmtnImage image;
  image.name = "h\"<&\xE9'x";
  image.joints = testing_support::JointNamesFor(210, {4});
  image.keyframes = {{0, 0}, {5, 17453}};
  const std::string file = dir.File("m\"<&\xE9.mtn");
  WriteHostFile(file, testing_support::BuildOmtn(image));
  ToolRun run = RunToolInProcess({"plot", file, "-o", "-"});
  ASSERT_EQ(0, run.code) << run.output;
  EXPECT_TRUE(Contains(run.output, "<title>ERS-210 motion h&quot;&lt;&amp;&#233;&#39;x</title>")) << run.output;
  EXPECT_TRUE(Contains(run.output, "m&quot;&lt;&amp;&#233;.mtn</text>"));
  EXPECT_FALSE(Contains(run.output, "\"<&"));
  WriteHostFile(dir.File("out.svg"), run.output);
  EXPECT_EQ("", testing_support::XmlProblems({dir.File("out.svg")}));
}

// The names of both action lists of a build folder, in list order.
std::vector<std::string> ListedActions(const std::string& folder) {
  std::vector<std::string> names;
  for (const char* file : {"ACTION.CFG", "ACTION.EXT"}) {
    FileBlock block;
    EXPECT_GE(block.Read((folder + "/" + file).c_str()), 0);
    ActionNameList list;
    ReadActionListImage(list, file, block.data, block.size);
    for (int32_t i = 0; i < list.Count(); ++i) names.push_back(list.Entry(i).names);
  }
  return names;
}

const ReportRecord* RecordOf(const BuildReport& report, const std::string& action, const char* archive) {
  for (const ReportAction& a : report.actions) {
    if (a.name != action) continue;
    for (const ReportEntry& entry : a.entries) {
      if (entry.record >= 0 && report.records[size_t(entry.record)].archive == archive)
        return &report.records[size_t(entry.record)];
    }
  }
  return nullptr;
}

TEST(ToolReport, ShowsEveryActionOfABuild) {
  TempDir dir;
  std::string output;
  ASSERT_TRUE(testing_support::BuildExamples(210, dir.Path(), &output)) << output;
  testing_support::ResetProgramState();
  const BuildReport report = GatherBuildReport(dir.Path().c_str(), nullptr);
  testing_support::ResetProgramState();
  EXPECT_EQ(210, report.model);
  std::vector<std::string> names;
  for (const ReportAction& action : report.actions) names.push_back(action.name);
  EXPECT_EQ(ListedActions(dir.Path()), names);

  // Dance and SitDown play the same tune: one record, its bytes saved once.
  const ReportRecord* tune = RecordOf(report, "Dance", "AUDIO.ODA");
  ASSERT_NE(nullptr, tune);
  EXPECT_EQ(tune, RecordOf(report, "SitDown", "AUDIO.ODA"));
  EXPECT_EQ((std::vector<std::string>{"Dance", "SitDown"}), tune->users);
  EXPECT_EQ(ReportRecord::Picture::kSound, tune->picture);
  EXPECT_EQ(4u, tune->sound.notes.size());
  const ReportArchive& audio = report.archives[2];
  EXPECT_EQ("AUDIO.ODA", audio.file);
  EXPECT_GE(audio.savedBytes, tune->size);
  const ReportRecord* wave = RecordOf(report, "Wave", "MOTION.ODA");
  ASSERT_NE(nullptr, wave);
  EXPECT_EQ(ReportRecord::Picture::kMotion, wave->picture);
  EXPECT_EQ("a_stand#stand_wave", wave->motion.motionName);

  // The built-in Stand is drawn only from the reference package.
  const ReportRecord* stand = RecordOf(report, "Stand", "MOTION.ODA");
  ASSERT_NE(nullptr, stand);
  EXPECT_EQ(-1, stand->size);
  EXPECT_EQ(ReportRecord::Picture::kNone, stand->picture);

  ToolRun run = RunToolInProcess({"report", "--refdir", std::string(VORTANEX_SOURCE_DIR) + "/examples", dir.Path(),
                                  "-o", dir.File("r.html")});
  ASSERT_EQ(0, run.code) << run.output;
  EXPECT_TRUE(Contains(run.output, "Wrote the report of '" + dir.Path() + "' to '" + dir.File("r.html") + "'"));
  const std::string html = ReadHostFile(dir.File("r.html"));
  EXPECT_TRUE(Contains(html, "<title>ERS-210 build report</title>"));
  for (const std::string& name : names) EXPECT_TRUE(Contains(html, "\">" + name + "</h3>")) << name;
  EXPECT_TRUE(Contains(html, "from the reference package"));
  EXPECT_FALSE(Contains(html, "not in this build"));
  EXPECT_FALSE(Contains(html, "src=")) << "the page needs no other file";
}

TEST(ToolReport, HostileActionNamesAndDamagedBuilds) {
  TempDir dir;
  const std::string actions = dir.File("acts");
  testing_support::MakeHostDir(actions);
  testing_support::MakeHostDir(dir.File("out"));
  std::filesystem::copy_file(kExamples + "wave.mtn", actions + "/wave.mtn");
  WriteHostFile(actions + "/Q.UAC", "ACTION Q<&\xE9'>\nMOTION wave.mtn\n");
  std::string output;
  ASSERT_FALSE(testing_support::RunCompilerInFolder(
      "", "210 -ALL -REFDIR " + std::string(VORTANEX_SOURCE_DIR) + "/examples -OUTDIR " + dir.File("out") + " " + actions,
      &output))
      << output;
  ToolRun run = RunToolInProcess({"report", dir.File("out"), "-o", dir.File("r.html")});
  ASSERT_EQ(0, run.code) << run.output;
  const std::string html = ReadHostFile(dir.File("r.html"));
  EXPECT_TRUE(Contains(html, "\">Q&lt;&amp;&#233;&#39;&gt;</h3>")) << html;
  EXPECT_FALSE(Contains(html, "Q<&"));

  // A cut archive, its records read one by one: the reader's message, no page.
  const std::string motions = ReadHostFile(dir.File("out/MOTION.ODA"));
  WriteHostFile(dir.File("out/MOTION.ODA"), motions.substr(0, motions.size() - 1));
  run = RunToolInProcess({"report", dir.File("out"), "-o", dir.File("r2.html")});
  EXPECT_EQ(1, run.code);
  EXPECT_TRUE(Contains(run.output, "lies outside the file")) << run.output;
  EXPECT_FALSE(testing_support::HostFileExists(dir.File("r2.html")));
  WriteHostFile(dir.File("out/MOTION.ODA"), motions);

  // A damaged index: the reader's message, exit code 1, no page.
  std::string index = ReadHostFile(dir.File("out/ERS-210.MWC"));
  index[0] = 'X';
  WriteHostFile(dir.File("out/ERS-210.MWC"), index);
  run = RunToolInProcess({"report", dir.File("out"), "-o", dir.File("r2.html")});
  EXPECT_EQ(1, run.code);
  EXPECT_TRUE(Contains(run.output, "is not MWC format.")) << run.output;
  EXPECT_FALSE(testing_support::HostFileExists(dir.File("r2.html")));
  run = RunToolInProcess({"report", dir.Path(), "-o", dir.File("r2.html")});
  EXPECT_EQ(1, run.code);
  EXPECT_TRUE(Contains(run.output, "No index ERS-210.MWC, ERS-220.MWC or ERS-310.MWC")) << run.output;
}

// Counted by hand: A, B and C play one sound (a record named by three MWCIDs, so
// stored once instead of three times: twice its size saved); D's motion is its
// own; E is a second name for A's MWCID, one action to the robot, which saves
// nothing more. The index and the archives agree, the list gets E by hand.
TEST(ToolReport, SharingTotalsOfAHandCountedBuild) {
  TempDir dir;
  testing_support::MakeHostDir(dir.File("acts"));
  testing_support::MakeHostDir(dir.File("out"));
  std::filesystem::copy_file(kExamples + "hello.wav", dir.File("acts/hello.wav"));
  std::filesystem::copy_file(kExamples + "wave.mtn", dir.File("acts/wave.mtn"));
  for (const char* name : {"A", "B", "C"})
    WriteHostFile(dir.File("acts/") + name + ".UAC", std::string("ACTION ") + name + "\r\nSOUND hello.wav\r\n");
  WriteHostFile(dir.File("acts/D.UAC"), "ACTION D\r\nMOTION wave.mtn\r\n");
  std::string output;
  ASSERT_TRUE(testing_support::BuildWithExamplesPackage(dir.File("acts"), dir.File("out"), &output)) << output;
  const std::string list = ReadHostFile(dir.File("out/ACTION.CFG"));
  const size_t a = list.find("A\t");
  ASSERT_NE(std::string::npos, a) << list;
  const std::string mwcid = list.substr(a + 2, list.find('\t', a + 2) - a - 2);
  WriteHostFile(dir.File("out/ACTION.CFG"), list + "E\t" + mwcid + "\t0\tE\r\n");
  const int64_t soundBytes = int64_t(ReadHostFile(kExamples + "hello.wav").size());

  testing_support::ResetProgramState();
  const BuildReport report = GatherBuildReport(dir.File("out").c_str(), nullptr);
  testing_support::ResetProgramState();
  const struct {
    const char* file;
    int32_t shared;
    int64_t saved;
  } kTotals[] = {{"MOTION.ODA", 0, 0}, {"LED.ODA", 0, 0}, {"AUDIO.ODA", 1, 2 * soundBytes}};
  ASSERT_EQ(3u, report.archives.size());
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(kTotals[i].file);
    EXPECT_EQ(kTotals[i].file, report.archives[i].file);
    EXPECT_EQ(kTotals[i].shared, report.archives[i].sharedRecords);
    EXPECT_EQ(kTotals[i].saved, report.archives[i].savedBytes);
  }
  const ReportRecord* sound = RecordOf(report, "E", "AUDIO.ODA");
  ASSERT_NE(nullptr, sound);
  EXPECT_EQ((std::vector<std::string>{"A", "B", "C", "E"}), sound->users);
  EXPECT_EQ(3u, sound->mwcids.size());

  ToolRun run = RunToolInProcess({"report", dir.File("out"), "-o", dir.File("r.html")});
  ASSERT_EQ(0, run.code) << run.output;
  const std::string html = ReadHostFile(dir.File("r.html"));
  ASSERT_EQ(1244, soundBytes);  // the figure below, with its thousands separator
  EXPECT_TRUE(Contains(html, "<p>Sharing saved 2,488 bytes in all")) << html;
  // A's section names E as its other name, with a link to E's section, and back.
  const size_t eAt = html.find("\">E</h3>"), aAt = html.find("\">A</h3>");
  ASSERT_NE(std::string::npos, eAt);
  ASSERT_NE(std::string::npos, aAt);
  const std::string eAnchor = html.substr(html.rfind("id=\"", eAt) + 4, eAt - html.rfind("id=\"", eAt) - 4);
  EXPECT_TRUE(Contains(html.substr(aAt, html.find("<h3", aAt) - aAt),
                       "the same MWCID as <a href=\"#" + eAnchor + "\">E</a>"));
  EXPECT_TRUE(Contains(html.substr(aAt, html.find("<h3", aAt) - aAt), "shared with <a href=\"#"));
}

// The page as it is written, each record read again from its archive for its
// first action and freed after its last, is the page of a report drawn whole: A
// and C share a motion with B's between them. A record read from the wrong place,
// or left undrawn, shows.
TEST(ToolReport, RecordsDrawnWhenWrittenGiveThePageDrawnWhole) {
  TempDir dir;
  testing_support::MakeHostDir(dir.File("acts"));
  testing_support::MakeHostDir(dir.File("out"));
  for (const char* file : {"wave.mtn", "sit.mtn", "dance.led", "hello.wav"})
    std::filesystem::copy_file(kExamples + file, dir.File("acts/") + file);
  WriteHostFile(dir.File("acts/A.UAC"), "ACTION A\r\nMOTION wave.mtn\r\nLED dance.led\r\n");
  WriteHostFile(dir.File("acts/B.UAC"), "ACTION B\r\nMOTION sit.mtn\r\nSOUND hello.wav\r\n");
  WriteHostFile(dir.File("acts/C.UAC"), "ACTION C\r\nMOTION wave.mtn\r\nMTN_REPEAT 2\r\nSOUND hello.wav\r\n");
  std::string output;
  ASSERT_TRUE(testing_support::BuildWithExamplesPackage(dir.File("acts"), dir.File("out"), &output)) << output;

  testing_support::ResetProgramState();
  BuildReport whole = GatherBuildReport(dir.File("out").c_str(), nullptr);
  const std::string expected = RenderReportHtml(whole);
  testing_support::ResetProgramState();
  BuildReport streamed = GatherBuildReport(dir.File("out").c_str(), nullptr, false);
  testing_support::ResetProgramState();
  bool sharedMotion = false;
  for (const ReportRecord& record : streamed.records) {
    EXPECT_FALSE(record.drawn) << record.name;
    EXPECT_TRUE(record.motion.curves.empty() && record.led.rows.empty() && record.sound.envelope.empty());
    sharedMotion = sharedMotion || (record.picture == ReportRecord::Picture::kMotion &&
                                    record.users == std::vector<std::string>{"A", "C"});
  }
  EXPECT_TRUE(sharedMotion);
  EXPECT_EQ(expected, RenderReportHtml(streamed));
  for (const ReportRecord& record : streamed.records) EXPECT_FALSE(record.drawn) << record.name;
  // The tool writes that page.
  ToolRun run = RunToolInProcess({"report", dir.File("out"), "-o", dir.File("r.html")});
  ASSERT_EQ(0, run.code) << run.output;
  EXPECT_EQ(expected, ReadHostFile(dir.File("r.html")));
}

// A page of thousands of actions must stay small: each action of realistic size
// (a 500-keyframe motion of 15 joints, or of all 20 joints, no two alike, 2000 LED
// changes, a second of sound) adds at most this much, and a record two actions
// share is drawn once.
constexpr size_t kReportBytesPerAction = 12 * 1024;

class ToolReportSize : public testing::TestWithParam<bool> {};

TEST_P(ToolReportSize, StaysSmallPerActionOfARealisticBuild) {
  TempDir dir;
  testing_support::MakeHostDir(dir.File("acts"));
  testing_support::MakeHostDir(dir.File("out"));
  constexpr int32_t kActions = 20;
  testing_support::GeneratedActionSizes sizes;
  sizes.allJoints = GetParam();
  testing_support::WriteGeneratedActions(dir.File("acts"), kActions, sizes);
  std::string output;
  ASSERT_TRUE(testing_support::BuildWithExamplesPackage(dir.File("acts"), dir.File("out"), &output)) << output;
  ToolRun run = RunToolInProcess({"report", dir.File("out"), "-o", dir.File("r.html")});
  ASSERT_EQ(0, run.code) << run.output;
  const std::string html = ReadHostFile(dir.File("r.html"));
  std::vector<std::string> names = ListedActions(dir.File("out"));
  ASSERT_GE(names.size(), size_t(kActions));
  // The generated actions alone carry the whole page: the built-in ones come on top.
  EXPECT_LE(html.size(), kActions * kReportBytesPerAction) << html.size() / kActions << " bytes per action";
  // Act00009 and Act00019 repeat the action before: their motion, sound and LED
  // pattern are shown by reference.
  auto count = [](const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(6u, count(html, "<use href=\"#p"));
  // Every motion moves the same joints and every pattern the same LEDs: the legend
  // and the LED names are drawn for the first action, then shown by reference.
  for (int32_t i = 1; i < kActions; ++i) {
    const std::string name = Formatted("Act%05d", i);
    SCOPED_TRACE(name);
    const size_t from = html.find("\">" + name + "</h3>");
    ASSERT_NE(std::string::npos, from);
    const std::string section = html.substr(from, html.find("<h3", from) - from);
    EXPECT_EQ(0u, count(section, "<g id=\"k"));
    EXPECT_EQ(2u, count(section, "<use href=\"#k"));
  }
}

INSTANTIATE_TEST_SUITE_P(Joints, ToolReportSize, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "All20" : "Fifteen"; });

}  // namespace
