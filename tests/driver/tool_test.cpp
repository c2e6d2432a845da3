// The inspection tool as a command-line program: what each command writes to
// standard output and what to standard error, the version, model names.
#include "driver/tool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/program_runs.h"
#include "tests/support/test_helpers.h"

using namespace testing_support;

namespace {

const std::string kExamples = VORTANEX_SOURCE_DIR "/examples/";

// Every command, used well and badly: data on standard output, every message on
// standard error, so a redirect never takes in a message.
TEST(Tool, MessagesNeverReachStandardOutput) {
  TempDir dir;
  const std::string actions = kExamples + "actions/";
  const struct {
    std::vector<std::string> words;
    int code;
    bool output;  // standard output holds something
    bool errors;  // standard error holds something
  } kCases[] = {
      {{"--version"}, 0, true, false},
      {{"help", "dump"}, 0, true, false},
      {{"help", "nothing"}, 1, false, true},
      {{"nothing"}, 1, false, true},
      {{"dump", actions + "wave.mtn"}, 0, true, false},
      {{"dump", actions + "none.mtn"}, 1, false, true},
      {{"dump"}, 1, false, true},
      {{"cat", kExamples + "KORBAS", "ACTION.REQ"}, 0, true, false},
      {{"cat", kExamples + "KORBAS", "NONE"}, 1, false, true},
      {{"list", kExamples + "KORBAS", "*.REQ"}, 0, true, false},
      {{"list", kExamples + "NONE.ZIP"}, 1, false, true},
      {{"convert", "--from", "210", "--to", "ERS-310", actions + "blink.led", dir.File("out.led")}, 0, true, false},
      {{"convert", "--from", "210", "--to", "410", actions + "blink.led", dir.File("out.led")}, 1, false, true},
      {{"convert", "--from", "ERS-210", "--to", "220", actions + "wave.mtn", dir.File("out.mtn")}, 0, true, false},
      {{"edit", "--model", "ERS-210", actions + "wave.mtn", dir.File("e.mtn"), "-e", "MTN_DUMP"}, 0, true, false},
      {{"edit", "--model", "210", actions + "wave.mtn", dir.File("e.mtn"), "-e", "MTN_NONE"}, 1, false, true},
      {{"edit", "--model", "210"}, 1, false, true},
      {{"action", "--model", "210", "--refdir", kExamples, actions + "WAVE.UAC"}, 0, true, false},
      {{"action", "--model", "210", "--refdir", kExamples, actions + "NONE.UAC"}, 1, false, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    ToolRun run = RunToolApart(c.words);
    EXPECT_EQ(c.code, run.code);
    EXPECT_EQ(c.output, !run.output.empty()) << run.output;
    EXPECT_EQ(c.errors, !run.errors.empty()) << run.errors;
  }
  EXPECT_EQ("vortanex-tool (Kestrix Action Compiler) 2.01b\n", RunToolApart({"--version"}).output);
}

// A user's redirect of cat: the member's bytes, or an empty file and the message
// on the terminal.
TEST(Tool, RedirectedCatHoldsOnlyTheMember) {
  TempDir dir;
  const struct {
    const char* member;
    int code;
    std::string bytes;
  } kCases[] = {
      {"ACTION.REQ", 0, ReadHostFile(kExamples + "KORBAS/ACTION.REQ")},
      {"210\\NONE", 1, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.member);
    std::string errors;
    int code = RunCommand("'" VORTANEX_TOOL_BINARY "' cat '" + kExamples + "KORBAS' '" + c.member + "' 2>&1 > '" +
                              dir.File("member") + "'",
                          errors);
    EXPECT_EQ(c.code, code);
    EXPECT_EQ(c.bytes, ReadHostFile(dir.File("member")));
    EXPECT_EQ(c.code != 0, !errors.empty()) << errors;
  }
}

}  // namespace
