// preview as a user runs it: the page it writes for each kind of input, the same
// action from a script and from the build made of it, the report's pages, and
// what it makes of damaged files and hostile names.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/led_builder.h"
#include "tests/support/motion_builder.h"
#include "tests/support/program_runs.h"
#include "tests/support/test_helpers.h"

using testing_support::Contains;
using testing_support::ReadHostFile;
using testing_support::RunToolInProcess;
using testing_support::TempDir;
using testing_support::ToolRun;
using testing_support::WriteHostFile;

namespace {

// Runs the tool's preview and report commands on the examples, on builds made of them and on files
// made up in a TempDir, then searches the HTML as plain text. A test writes its inputs, runs a
// command, checks the exit code and only then reads the page, since a failed run leaves none.
// PlayedData cuts out the part that two routes to the same action must share, and Count counts
// tags. Each test has its own TempDir, so output of one is not seen by another.
const std::string kExamples = std::string(VORTANEX_SOURCE_DIR) + "/examples/actions/";

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// The page's data from its motions on: what it plays, without the figure and names.
std::string PlayedData(const std::string& html) {
  // The cut ends at the next closing script tag. A page without the key gives an empty string, and
  // two such pages compare equal.
  const size_t from = html.find("\"motions\":");
  return from == std::string::npos ? "" : html.substr(from, html.find("</script>", from) - from);
}

TEST(ToolPreview, DamagedFilesWriteNothing) {
  TempDir dir;
  const std::string wholeMotion = ReadHostFile(kExamples + "wave.mtn");
  // The example must be at least 120 bytes long, because begin() + 120 may not point past its end.
  const std::vector<uint8_t> motion(wholeMotion.begin(), wholeMotion.begin() + 120);
  testing_support::LedFileImage unknownLed;
  // LED number 73 is 0x49 and the message names it in hex, hence the '49' expected below.
  unknownLed.events = {{73, 1, 0}};
  unknownLed.endTick = 5;
  WriteHostFile(dir.File("CUT.MTN"), motion);
  WriteHostFile(dir.File("BAD.LED"), testing_support::BuildLedFile(unknownLed));
  // The script names the cut motion beside it, so the same reader error has to come through a
  // script as well as from the motion file itself.
  WriteHostFile(dir.File("CUT.UAC"), "ACTION Cut\r\nMOTION CUT.MTN\r\n");
  testing_support::MakeHostDir(dir.File("build"));
  std::string output;
  ASSERT_TRUE(testing_support::BuildExamples(210, dir.File("build"), &output)) << output;
  const std::string archive = ReadHostFile(dir.File("build/MOTION.ODA"));
  // Half an archive keeps the folder recognisable as a build while its contents can't be read; the
  // message need only name the file.
  WriteHostFile(dir.File("build/MOTION.ODA"), archive.substr(0, archive.size() / 2));
  // The last three rows use the wrong arguments for their kind of input: a script without a model,
  // a motion file with an action name, and a build folder without one.
  const struct {
    std::vector<std::string> arguments;
    const char* message;
  } kCases[] = {
      {{dir.File("CUT.MTN")}, "runs past end of file"},
      {{dir.File("BAD.LED")}, "Unknown LED identifier '49'"},
      {{"--model", "210", dir.File("CUT.UAC")}, "runs past end of file"},
      {{dir.File("build"), "Wave"}, "MOTION.ODA"},
      {{dir.File("MISSING.MTN")}, "MISSING.MTN"},
      {{dir.File("CUT.UAC")}, "give --model"},
      {{dir.File("CUT.MTN"), "Wave"}, "is not a build folder"},
      {{dir.File("build")}, "name the action"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.arguments[0] + " " + c.message);
    std::vector<std::string> words = {"preview"};
    words.insert(words.end(), c.arguments.begin(), c.arguments.end());
    words.insert(words.end(), {"-o", dir.File("p.html")});
    ToolRun run = RunToolInProcess(words);
    EXPECT_EQ(1, run.code);
    EXPECT_TRUE(Contains(run.output, c.message)) << run.output;
    // All cases share this output path, so a page left by one of them would also fail the cases
    // after it.
    EXPECT_FALSE(testing_support::HostFileExists(dir.File("p.html")));
  }
  // The reader's own message, as dump gives it.
  for (const char* file : {"CUT.MTN", "BAD.LED"}) {
    SCOPED_TRACE(file);
    ToolRun dump = RunToolInProcess({"dump", dir.File(file)});
    ToolRun preview = RunToolInProcess({"preview", dir.File(file), "-o", dir.File("p.html")});
    // The search for the line end starts at index 2, so that a line break among the first two
    // characters doesn't cut the message down to nothing.
    const std::string first = dump.output.substr(0, dump.output.find('\n', 2));
    EXPECT_TRUE(Contains(preview.output, first)) << first << "\n---\n" << preview.output;
  }
  // Wrong usage: no input, -o without its path, a model that is refused and an unknown option. No
  // row gives a usable output path.
  for (const std::vector<std::string>& usage : std::vector<std::vector<std::string>>{
           {"preview"}, {"preview", dir.File("CUT.MTN"), "-o"}, {"preview", "--model", "410", dir.File("CUT.MTN")},
           {"preview", "--fast", dir.File("CUT.MTN")}}) {
    EXPECT_EQ(1, RunToolInProcess(usage).code) << usage.back();
  }
  EXPECT_FALSE(testing_support::HostFileExists(dir.File("preview.html")));
  // This run takes one command string, so the paths are put in single quotes to stay one word
  // each.
  ToolRun program = testing_support::RunToolProgram("preview '" + dir.File("BAD.LED") + "' -o '" + dir.File("p.html") + "'");
  EXPECT_EQ(1, program.code) << program.output;
}

TEST(ToolPreview, HostileNamesComeOutEscaped) {
  TempDir dir;
  testing_support::OmtnImage image;
  // A \x escape takes in every hex digit that follows it, so the character after \xE9 must not be
  // one; here and in the names below it is a quote, a dot or a '<'.
  image.name = "h\"<&\xE9'x</script>";
  image.joints = testing_support::JointNamesFor(210, {4});
  image.keyframes = {{0, 0}, {5, 17453}};
  testing_support::MakeHostDir(dir.File("<i>"));
  WriteHostFile(dir.File("<i>/m\"<&\xE9.mtn"), testing_support::BuildOmtn(image));
  WriteHostFile(dir.File("<i>/A.UAC"), "ACTION <b>&\"'\xE9</b>\r\nMOTION m\"<&\xE9.mtn\r\n");
  ToolRun run = RunToolInProcess({"preview", "--model", "210", dir.File("<i>/A.UAC"), "-o", dir.File("p.html")});
  ASSERT_EQ(0, run.code) << run.output;
  const std::string html = ReadHostFile(dir.File("p.html"));
  EXPECT_TRUE(Contains(html, "<h1>&lt;b&gt;&amp;&quot;&#39;&#233;&lt;/b&gt; on the ERS-210</h1>")) << html.substr(0, 3000);
  EXPECT_TRUE(Contains(html, "/&lt;i&gt;/A.UAC")) << html.substr(0, 3000);
  EXPECT_TRUE(Contains(html, "\"name\":\"h\\\"\\u003c\\u0026\\u00e9'x\\u003c/script\\u003e\""));
  // These two checks cover the whole page, so its own markup can't use a bare <b> or <i> either.
  EXPECT_FALSE(Contains(html, "<b>"));
  EXPECT_FALSE(Contains(html, "<i>"));
  // The page has two script elements of its own. A motion name written raw would add a third
  // closing tag and end the data early.
  EXPECT_EQ(2u, Count(html, "<script"));
  EXPECT_EQ(2u, Count(html, "</script>"));
}

// A built action plays what its script played: the same keyframes, repeat,
// LED spans and sound.
TEST(ToolPreview, BuiltActionPlaysAsItsScript) {
  TempDir dir;
  std::string output;
  ASSERT_TRUE(testing_support::BuildExamples(210, dir.Path(), &output)) << output;
  ToolRun script = RunToolInProcess({"preview", "--model", "210", kExamples + "WAVE.UAC", "-o", dir.File("s.html")});
  ASSERT_EQ(0, script.code) << script.output;
  // No --model here: the script needs one, while a build folder is previewed without it.
  ToolRun built = RunToolInProcess({"preview", dir.Path(), "Wave", "-o", dir.File("b.html")});
  ASSERT_EQ(0, built.code) << built.output;
  const std::string fromScript = PlayedData(ReadHostFile(dir.File("s.html")));
  // This also shows that the cut is not empty, without which the comparison at the end would prove
  // nothing.
  EXPECT_TRUE(Contains(fromScript, "\"repeat\":2")) << fromScript.substr(0, 300);
  EXPECT_TRUE(Contains(fromScript, "\"wave\":true"));
  EXPECT_EQ(fromScript, PlayedData(ReadHostFile(dir.File("b.html"))));
}

// The report links each action to its page in a folder beside it, and grows by
// no more than those links.
TEST(ToolPreview, ReportWritesAPagePerActionBesideIt) {
  TempDir dir;
  testing_support::MakeHostDir(dir.File("out"));
  std::string output;
  ASSERT_TRUE(testing_support::BuildExamples(220, dir.File("out"), &output)) << output;
  // The same build is reported with and without previews, so that the sizes can be compared at the
  // end.
  ToolRun plain = RunToolInProcess({"report", dir.File("out"), "-o", dir.File("plain.html")});
  ASSERT_EQ(0, plain.code) << plain.output;
  ToolRun run = RunToolInProcess({"report", "--previews", dir.File("out"), "-o", dir.File("r.html")});
  ASSERT_EQ(0, run.code) << run.output;
  const std::string html = ReadHostFile(dir.File("r.html"));
  const std::string withoutLinks = ReadHostFile(dir.File("plain.html"));
  size_t links = 0, linkBytes = 0;
  // The opening text is 12 characters long, which is the offset at which the link's target starts.
  for (size_t at = html.find("<p><a href=\""); at != std::string::npos; at = html.find("<p><a href=\"", at + 1)) {
    // The 5 covers "</p>" and its line break, so linkBytes counts the whole line that the link
    // adds.
    const size_t end = html.find("</p>\n", at) + 5;
    const std::string page = html.substr(at + 12, html.find('"', at + 12) - at - 12);
    SCOPED_TRACE(page);
    EXPECT_EQ(0u, page.rfind("r-previews/", 0));
    // The link is relative to the report, and r.html lies directly in the TempDir, so the same
    // relative path finds the page.
    const std::string preview = ReadHostFile(dir.File(page));
    EXPECT_TRUE(Contains(preview, "on the ERS-220</h1>"));
    // The action whose section the link sits in is the one the page shows.
    const size_t heading = html.find('>', html.rfind("<h3 id=", at)) + 1;
    // The name is compared as the HTML holds it, still escaped, since both pages write it into a
    // heading.
    const std::string name = html.substr(heading, html.find("</h3>", heading) - heading);
    EXPECT_TRUE(Contains(preview, "<h1>" + name + " on the ERS-220</h1>")) << name;
    ++links;
    linkBytes += end - at;
  }
  EXPECT_GT(links, 5u);
  EXPECT_EQ(links, Count(html, "<h3 id="));
  // Equal to the byte, so the report may hold nothing else that differs between the runs, not even
  // its own file name: plain.html and r.html differ in length.
  EXPECT_EQ(withoutLinks.size() + linkBytes, html.size());
}

}  // namespace

namespace {

// The README's commands, run as written from a folder holding the demo's ERS-210
// build, do what its text says.
TEST(ToolPreview, ReadmeCommandsDoWhatTheySay) {
  const std::string readme = ReadHostFile(VORTANEX_SOURCE_DIR "/README.md");
  const size_t section = readme.find("### Previewing an action");
  ASSERT_NE(std::string::npos, section);
  // The fence must be bare: "```" directly followed by a line break, 4 characters in all. A fence
  // with a language name would not be found here.
  const size_t from = readme.find("```\n", section) + 4;
  const std::string block = readme.substr(from, readme.find("```", from) - from);
  TempDir dir;
  testing_support::MakeHostDir(dir.File("demo-out"));
  testing_support::MakeHostDir(dir.File("demo-out/210"));
  std::string output;
  ASSERT_TRUE(testing_support::BuildExamples(210, dir.File("demo-out/210"), &output)) << output;
  int commands = 0;
  // Each command, the last included, must end in a line break, which holds as long as the closing
  // fence stands on its own line.
  for (size_t at = 0; at < block.size();) {
    const size_t end = block.find('\n', at);
    std::string line = block.substr(at, end - at);
    at = end + 1;
    SCOPED_TRACE(line);
    // A blank line or a remark inside the README's block stops the test here.
    ASSERT_EQ(0u, line.rfind("build/vortanex-tool ", 0));
    std::vector<std::string> words;
    // The first word, the program, is dropped and the rest is split at single spaces without
    // regard to quotes, so the README's arguments must not contain spaces.
    for (size_t w = line.find(' ') + 1; w < line.size();) {
      const size_t stop = std::min(line.find(' ', w), line.size());
      // Words starting with "examples" are pointed at the source tree, because the run's folder is
      // the TempDir; the demo-out paths stay relative and land there.
      std::string word = line.substr(w, stop - w);
      // With its drive, for the Windows run.
      if (word.rfind("examples", 0) == 0) word = std::filesystem::absolute(VORTANEX_SOURCE_DIR "/" + word).string();
      words.push_back(word);
      w = stop + 1;
    }
    ToolRun run = RunToolInProcess(words, dir.Path());
    EXPECT_EQ(0, run.code) << run.output;
    ++commands;
  }
  // A command added to or taken from the README's block needs this number changed, and checks for
  // what it writes.
  EXPECT_EQ(4, commands);
  const std::string on210 = ReadHostFile(dir.File("demo-out/wave-210.html"));
  const std::string on310 = ReadHostFile(dir.File("demo-out/wave-310.html"));
  EXPECT_TRUE(Contains(on210, "<h1>Wave on the ERS-210</h1>"));
  EXPECT_TRUE(Contains(on310, "<h1>Wave on the ERS-310</h1>"));
  EXPECT_TRUE(Contains(on310, "{\"model\":310,"));
  // Self-contained: nothing loaded from elsewhere, the sound inside the page.
  for (const char* outside : {"src=\"", "href=", "<link", "<img", "<iframe", "url("}) {
    EXPECT_FALSE(Contains(on210, outside)) << outside;
  }
  // The sound sits in the JSON as "src": with a colon, so the search for src=" above doesn't trip
  // over it.
  EXPECT_TRUE(Contains(on210, "\"src\":\"data:audio/wav;base64,UklGR"));
  EXPECT_EQ(PlayedData(on210), PlayedData(ReadHostFile(dir.File("demo-out/wave-built.html"))));
  const std::string report = ReadHostFile(dir.File("demo-out/210/report.html"));
  // The folder takes its name from the report: report.html gives report-previews, as r.html gives
  // r-previews above.
  EXPECT_TRUE(Contains(report, "<a href=\"report-previews/action-0001.html\">preview</a>"));
  EXPECT_TRUE(testing_support::HostFileExists(dir.File("demo-out/210/report-previews/action-0001.html")));
}

}  // namespace
