// The script reference: every help topic lists every row of the table it comes
// from, the committed docs/scripts.md is what `make docs` writes, every script
// error message the sources print is explained, and the worked examples build.
#include "reference/script_reference.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "action/action_script.h"
#include "led/led_commands.h"
#include "led/led_tables.h"
#include "motion/joint_tables.h"
#include "motion/motion_joint_commands.h"
#include "motion/motion_timing_commands.h"
#include "reference/example_scripts.h"
#include "reference/reference_prose.h"
#include "tests/support/example_promises.h"
#include "tests/support/program_runs.h"
#include "tests/support/test_helpers.h"

using namespace testing_support;

namespace {

// Held as a std::string so that the tests can append paths to it with +.
const std::string kSource = VORTANEX_SOURCE_DIR;

// Checks the run as well as returning its text: exit code 0 and nothing on the error stream. These
// are EXPECTs because gtest's ASSERT macros cannot be used in a function that returns a value.
std::string Help(const std::vector<std::string>& words) {
  std::vector<std::string> all = {"help"};
  all.insert(all.end(), words.begin(), words.end());
  ToolRun run = RunToolApart(all);
  EXPECT_EQ(0, run.code) << run.errors;
  EXPECT_EQ("", run.errors);
  return run.output;
}

bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(ScriptReference, ScriptTopicHasEveryKeywordWithItsStatement) {
  const std::string help = Help({"script"});
  // Sets, because several keywords may share one statement code; the comparison below then fails
  // both for a statement without text and for a text without a statement. The keyword table ends
  // at an empty name, the prose table at a negative code.
  std::set<int32_t> codes;
  for (const OptionEntry* row = kScriptKeywords; row->name[0] != '\0'; ++row) {
    SCOPED_TRACE(row->name);
    EXPECT_TRUE(Holds(help, row->name));
    codes.insert(row->code);
  }
  std::set<int32_t> described;
  for (const StatementProse* row = kStatementProse; row->code >= 0; ++row) described.insert(row->code);
  EXPECT_EQ(codes, described) << "every statement of the keyword table has its text, and no other";
  for (const ReferenceSection& section : ScriptTopic()) {
    SCOPED_TRACE(section.title);
    EXPECT_FALSE(section.text.empty());
    EXPECT_FALSE(section.example.empty());
    EXPECT_TRUE(Holds(help, "Example: " + section.example));
  }
  for (const OptionEntry* table : {kCopyOptions, kMirrorGroupOptions, kRenameOptions, kServoGroupOptions}) {
    for (const OptionEntry* row = table; row->name[0] != '\0'; ++row) EXPECT_TRUE(Holds(help, row->name)) << row->name;
  }
}

TEST(ScriptReference, JointAndLedTopicsListEveryRowOfTheModelsTables) {
  for (int32_t model : {210, 220, 310}) {
    SCOPED_TRACE(model);
    const std::string joints = Help({"joints", "ERS-" + std::to_string(model)});
    for (const JointInfo* row = JointTableFor(model); row->id >= 0; ++row) {
      SCOPED_TRACE(row->name);
      // The newlines at both ends and the [^\n]* between keep the match within one line, so id,
      // name, minimum and maximum must belong to the same row. The inner replace puts a backslash
      // before / [ and ] in the joint's name, which would otherwise be read as regex syntax.
      EXPECT_TRUE(std::regex_search(joints, std::regex("\n  " + std::to_string(row->id) + " +[A-Z][^\n]*" +
                                                       std::regex_replace(row->name, std::regex(R"([/\[\]])"), "\\$&") +
                                                       " +" + std::to_string(row->minimum) + " +" +
                                                       std::to_string(row->maximum) + "\n")));
    }
    // The line start before the name and the space after it make the whole option match; a longer
    // option that merely begins with the same letters does not count.
    for (const OptionEntry* row = kJointGroupOptions; row->name[0] != '\0'; ++row)
      EXPECT_TRUE(Holds(joints, std::string("\n  ") + row->name + " ")) << row->name;
    for (const OptionEntry* row = kServoGroupOptions; row->name[0] != '\0'; ++row)
      EXPECT_TRUE(Holds(joints, std::string("\n  ") + row->name + " ")) << row->name;

    // The model is given here as a bare number and above with the ERS- prefix, so both spellings
    // are exercised.
    const std::string leds = Help({"leds", std::to_string(model)});
    for (const LedInfo* row = LedTableFor(model); row->identifier >= 0; ++row) {
      SCOPED_TRACE(row->identifier);
      EXPECT_TRUE(Holds(leds, "\n  " + std::to_string(row->identifier) + " ")) << leds;
      // A row may have an identifier but no name, and searching for an empty string would succeed
      // without proving anything.
      if (row->name[0] != '\0') {
        EXPECT_TRUE(Holds(leds, row->name));
      }
    }
    for (const OptionEntry* row = kLedSetOptions; row->name[0] != '\0'; ++row)
      EXPECT_TRUE(Holds(leds, std::string("\n  ") + row->name + " ")) << row->name;
  }
  // Options name the joints the model has: the 220 has no mouth, the 310 a second head tilt.
  EXPECT_TRUE(std::regex_search(Help({"joints", "220"}), std::regex("\n  -mouth +\\(none on this model\\)\n")));
  EXPECT_TRUE(std::regex_search(Help({"joints", "310"}), std::regex("\n  -head_axis +4 5 24\n")));
  // A refused model leaves standard output empty and puts the whole message on the error stream,
  // with exit code 1.
  ToolRun bad = RunToolApart({"help", "joints", "ERS-410"});
  EXPECT_EQ(1, bad.code);
  EXPECT_EQ("", bad.output);
  EXPECT_EQ("Unknown model 'ERS-410'; expected 210, 220 or 310.\n", bad.errors);
}

// The messages the sources hand to the script error report, gathered from the
// source text: a message added there and not explained here fails.
std::set<std::string> MessagesInSources() {
  // Captures from the opening bracket to the first semicolon, across line breaks, so a call's
  // arguments may span several lines. A semicolon inside a message would end the capture early,
  // before the closing quote that the literal pattern needs.
  const std::regex report(R"((?:ScriptError|ReportError|ReportImportError|SetRepeatCount)\(([^;]*);)");
  // Finds messages that reach the report through a variable: a static k... array or a refusal
  // built by FormatText. It takes the first literal after the match, which may stand on the next
  // line.
  const std::regex constant(R"re((?:static const char k\w+\[\] =|refusal = FormatText\()\s*"((?:[^"\\]|\\.)*)")re");
  // A backslash is consumed together with the character after it, so an escaped quote does not end
  // the literal. Text is kept as spelled in the source, with escapes undecoded, and adjacent
  // literals count as separate messages; the prose table has to match that form.
  const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
  std::set<std::string> messages;
  for (const char* folder : {"action", "element", "motion", "led"}) {
    // Looks at .cpp files directly inside the folder; subfolders and headers are not searched.
    for (const auto& file : std::filesystem::directory_iterator(kSource + "/" + folder)) {
      if (file.path().extension() != ".cpp") continue;
      std::ifstream in(file.path());
      std::stringstream text;
      text << in.rdbuf();
      // Needs a name of its own: the regex iterators keep pointing into the string, so a temporary
      // would dangle. The same goes for call below.
      const std::string source = text.str();
      for (std::sregex_iterator m(source.begin(), source.end(), report), end; m != end; ++m) {
        const std::string call = (*m)[1];
        for (std::sregex_iterator l(call.begin(), call.end(), literal); l != end; ++l) messages.insert((*l)[1]);
      }
      for (std::sregex_iterator m(source.begin(), source.end(), constant), end; m != end; ++m) messages.insert((*m)[1]);
    }
  }
  // The word that fills "Expecting valid platform number (%s)".
  messages.erase("210, 220, or 310");
  return messages;
}

TEST(ScriptReference, ErrorsTopicExplainsEveryScriptMessage) {
  std::set<std::string> explained;
  const std::string help = Help({"errors"});
  for (const ScriptMessageProse* row = kScriptMessageProse; row->message != nullptr; ++row) {
    // insert reports false for a message already present, which catches a row entered twice.
    EXPECT_TRUE(explained.insert(row->message).second) << "twice: " << row->message;
    EXPECT_TRUE(Holds(help, row->message)) << row->message;
  }
  const std::set<std::string> printed = MessagesInSources();
  // Compared in both directions, so rewording a message in the sources fails twice, once as not
  // explained and once as printed nowhere, until its row in the prose table is reworded too.
  for (const std::string& message : printed) EXPECT_EQ(1u, explained.count(message)) << "not explained: " << message;
  for (const std::string& message : explained) EXPECT_EQ(1u, printed.count(message)) << "printed nowhere: " << message;
}

TEST(ScriptReference, CommittedDocumentIsWhatMakeDocsWrites) {
  EXPECT_EQ(ScriptReferenceDocument(), ReadHostFile(kSource + "/docs/scripts.md"))
      << "docs/scripts.md is out of date: run make docs";
  // It holds every topic of every model.
  const std::string document = ScriptReferenceDocument();
  // The rendered topic must occur in the document character for character, so the 3 passed here
  // has to agree with the way the document itself renders its topics.
  for (int32_t model : {210, 220, 310}) {
    EXPECT_TRUE(Holds(document, RenderMarkdown(JointsTopic(model), 3)));
    EXPECT_TRUE(Holds(document, RenderMarkdown(LedsTopic(model), 3)));
  }
  EXPECT_TRUE(Holds(document, RenderMarkdown(ScriptTopic(), 3)));
  EXPECT_TRUE(Holds(document, RenderMarkdown(ErrorsTopic(), 3)));
}

// A type without a name falls back to its value as four hex digits, even when it lies among named
// ones: 0x1070 follows the motion types yet stays 0x1070, and 0 is padded to 0x0000.
TEST(ScriptReference, ChunkTypesAreNamed) {
  const struct {
    int32_t type;
    const char* name;
  } kCases[] = {
      {0x1010, "motion all"}, {0x1030, "motion head_axis"}, {0x1040, "motion legs"}, {0x1060, "motion ears"},
      {0x2010, "sound"},      {0x3030, "LED eyes"},         {0x3050, "LED tail"},    {0x3002, "LED headlight"},
      {0x3000, "LED mode"},   {0x3099, "0x3099"},           {0x1070, "0x1070"},      {0x0000, "0x0000"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.name, ChunkTypeName(c.type));
  }
}

// Each worked example of the document, as a user follows it: in a folder with a
// copy of the bundled examples, the script checks clean, the build lists the
// action, and the files it wrote bear out what the example's text promises.
TEST(ScriptReference, WorkedExamplesBuild) {
  // One folder serves all the examples in table order, so files written for an earlier one are
  // still there for the later ones.
  TempDir project;
  std::filesystem::copy(kSource + "/examples", project.File("examples"), std::filesystem::copy_options::recursive);
  for (const WorkedExample& example : kWorkedExamples) {
    SCOPED_TRACE(example.title);
    if (example.folder != nullptr) {
      MakeHostDir(project.File(example.folder));
      // Unused slots of copies and files are null. copy_file throws if the target already exists,
      // so two examples must not copy the same file into the same folder.
      for (const char* copy : example.copies) {
        if (copy != nullptr)
          std::filesystem::copy_file(kSource + "/examples/actions/" + copy,
                                     project.File(std::string(example.folder) + "/" + copy));
      }
    }
    for (const ExampleFile& file : example.files) {
      if (file.name != nullptr) WriteHostFile(project.File(file.name), file.text);
    }
    ToolRun check = RunToolInProcess(example.check, project.Path());
    EXPECT_EQ(0, check.code) << check.output;
    EXPECT_TRUE(Holds(check.output, std::string("name=") + example.action + "\n")) << check.output;

    MakeHostDir(project.File(example.outDir));
    std::string output;
    // The program itself: the in-process runner does not look up built-in
    // actions of other models, which importing the required ones needs.
    ASSERT_EQ(0, RunCommand("cd '" + project.Path() + "' && '" VORTANEX_BINARY "' " + example.command + " 2>&1", output))
        << output;
    EXPECT_TRUE(Holds(output, "Done!")) << output;
    // The command's error stream was merged into output by 2>&1, so a warning fails the example
    // even though the program exited with 0.
    EXPECT_FALSE(std::regex_search(output, std::regex("ERROR|WARNING|Warning"))) << output;
    const std::string cfg = ReadHostFile(project.File(std::string(example.outDir) + "/ACTION.CFG"));
    // The name must start a line and be followed by tabs and a five-digit number from 24000 to
    // 24099: 24007 passes, 24100 does not.
    EXPECT_TRUE(std::regex_search(cfg, std::regex(std::string("(^|\n)") + example.action + "\t+240\\d\\d\t"))) << cfg;
    ExpectPromisesKept(project.File(example.outDir), example.model, example.action, example.promises);
  }
}

// Each script of the bundled examples, built as the demo builds them for each
// model: what its comments promise holds in the files written.
TEST(ScriptReference, ExampleScriptsKeepTheirPromises) {
  for (int32_t model : {210, 220, 310}) {
    SCOPED_TRACE(model);
    // A fresh folder for each model, so files left by one model's build cannot satisfy the
    // promises of another.
    TempDir out;
    std::string output;
    ASSERT_TRUE(BuildExamples(model, out.Path(), &output)) << output;
    for (const ExampleScript& script : kExampleScripts) {
      SCOPED_TRACE(script.file);
      // The closing CR LF is part of the search, so a longer action name that begins the same way
      // is not accepted, and neither is a script saved with bare LF line ends.
      EXPECT_TRUE(Holds(ReadHostFile(kSource + "/examples/" + script.file), "ACTION " + std::string(script.action) + "\r\n"));
      for (const ExampleBuildPromises& build : script.builds) {
        // Promises are given per model; a script without an entry for the current one has just its
        // ACTION line checked in this round.
        if (build.model == model) ExpectPromisesKept(out.Path(), model, script.action, build.promises);
      }
    }
  }
}

}  // namespace
