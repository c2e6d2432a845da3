// The language server as an editor meets it: a recorded session through the
// server's own framing and loop, every reply checked; malformed and hostile
// messages; scripts too large or not text; the pieces the answers rest on.
#include "editor/lsp_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "action/action_script.h"
#include "check/action_check.h"
#include "editor/script_assist.h"
#include "editor/script_grammar.h"
#include "motion/joint_tables.h"
#include "motion/motion_timing_commands.h"
#include "reference/script_reference.h"
#include "support/text.h"
#include "tests/support/test_helpers.h"

using namespace testing_support;
using nlohmann::json;

namespace {

// Drives the language server in two ways: whole sessions go as framed bytes through
// RunLanguageServer by way of RunOnBytes, and single messages go straight to
// LanguageServer::Handle. A session has to begin with initialize and end with shutdown and then
// exit, or the exit code is 1. Small builders make the JSON messages, and other helpers work out
// the expected answers from the joint tables, the checker and the help text, so that the server is
// held to the same sources. The later tests call the column, URI, completion, hover and grammar
// functions without a server.
const std::string kSource = VORTANEX_SOURCE_DIR;
const std::string kWavePath = kSource + "/examples/actions/WAVE.UAC";

// Runs the server's loop on a byte stream, as the tool does on its standard input.
struct ServerRun {
  // Everything the server sends, in order, so published diagnostics stand here between the replies
  // to requests.
  std::vector<json> replies;
  // Starts at -1, a value that no test expects, so a run that never set it could not pass for a
  // clean or an unclean end.
  int exitCode = -1;
};

// The whole input is written before the server starts, so nothing is sent in answer to a reply,
// and the server meets the end of the file if no exit message stops it.
ServerRun RunOnBytes(const std::string& input) {
  FILE* in = tmpfile();
  FILE* out = tmpfile();
  EXPECT_TRUE(in != nullptr && out != nullptr);
  fwrite(input.data(), 1, input.size(), in);
  // The server reads from the current position, and C requires a reposition between writing and
  // reading the same stream.
  rewind(in);
  ServerRun run;
  run.exitCode = RunLanguageServer(in, out);
  rewind(out);
  std::string written;
  char buffer[4096];
  for (size_t got; (got = fread(buffer, 1, sizeof buffer, out)) > 0;) written.append(buffer, got);
  fclose(in);
  fclose(out);
  // Every frame the server writes must itself be well framed.
  size_t at = 0;
  while (at < written.size()) {
    const std::string prefix = "Content-Length: ";
    // A frame must start exactly where the one before it ended, so stray bytes between frames or a
    // wrong length show up here.
    EXPECT_EQ(written.compare(at, prefix.size(), prefix), 0) << written.substr(at, 40);
    size_t headerEnd = written.find("\r\n\r\n", at);
    // Without the blank line there is no telling where the body starts, so the walk stops instead
    // of computing offsets from npos.
    if (headerEnd == std::string::npos) {
      ADD_FAILURE() << "unterminated header";
      break;
    }
    // The length counts bytes of the body, not characters, which matches the indexing of a
    // std::string.
    size_t length = std::stoul(written.substr(at + prefix.size(), headerEnd - at - prefix.size()));
    // substr stops at the end of the text, so a body shorter than announced reaches the parser cut
    // off and makes it throw.
    run.replies.push_back(json::parse(written.substr(headerEnd + 4, length)));
    // The 4 is the length of the "\r\n\r\n" that closes the header.
    at = headerEnd + 4 + length;
  }
  return run;
}

std::string Frames(const std::vector<json>& messages) {
  std::string bytes;
  for (const json& message : messages) bytes += FrameMessage(message);
  return bytes;
}

// A null params value is sent as "params": null, as the shutdown requests here do, and is not left
// out.
json Request(int id, const std::string& method, const json& params) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"method", method}, {"params", params}};
}

// It carries no id, which is what marks it as a message that gets no reply.
json Notification(const std::string& method, const json& params) {
  return {{"jsonrpc", "2.0"}, {"method", method}, {"params", params}};
}

json At(const std::string& uri, int line, int character) {
  return {{"textDocument", {{"uri", uri}}}, {"position", {{"line", line}, {"character", character}}}};
}

// The joint options the tables give the model a joint for, worked out here from
// the joint masks and the model's joint table.
std::set<std::string> JointOptionsOf(int32_t model) {
  std::set<std::string> options;
  // The option table ends with an empty name and the joint table with a negative id; neither has a
  // stored length.
  for (const OptionEntry* row = kJointGroupOptions; row->name[0] != '\0'; ++row) {
    for (const JointInfo* joint = JointTableFor(model); joint->id >= 0; ++joint) {
      // Bit n of the code stands for joint n: joint 4 belongs to an option whose code has 0x10
      // set. The test for id < 32 has to come first, because a shift by 32 or more is undefined.
      // Several matching joints add the name once, as the result is a set.
      if (joint->id < 32 && (uint32_t(row->code) >> joint->id & 1u)) options.insert(row->name);
    }
  }
  return options;
}

// Being a set, the result hides order and repeats; tests that care about order look at the entries
// themselves.
std::set<std::string> Labels(const json& completion) {
  std::set<std::string> labels;
  for (const json& item : completion["items"]) labels.insert(item["label"].get<std::string>());
  return labels;
}

// The section of `help script` that starts with the keyword.
std::string HelpSection(const std::string& keyword) {
  // The title must be the keyword itself or go on with a comma. A plain prefix test would let
  // MTN_SERVODEL also match a section titled MTN_SERVODELETE.
  for (const ReferenceSection& section : ScriptTopic()) {
    if (section.title.compare(0, keyword.size() + 1, keyword + ",") == 0 || section.title == keyword)
      return RenderText({section});
  }
  return "";
}

std::vector<json> ErrorsOn(const json& publish, int line) {
  std::vector<json> errors;
  for (const json& diagnostic : publish["params"]["diagnostics"]) {
    // Severity 1 is an error in the protocol; warnings have higher numbers and are passed over.
    if (diagnostic["severity"] == 1 && diagnostic["range"]["start"]["line"] == line) errors.push_back(diagnostic);
  }
  return errors;
}

int ErrorCount(const json& publish) {
  int count = 0;
  // The comparison adds 1 or 0, so this counts errors on all lines, where ErrorsOn looks at a
  // single one.
  for (const json& diagnostic : publish["params"]["diagnostics"]) count += diagnostic["severity"] == 1;
  return count;
}

TEST(LspServerTest, RecordedSessionGetsEveryReplyRight) {
  const std::string text = ReadHostFile(kWavePath);
  const std::string uri = UriFromPath(kWavePath);
  // The edit misspells the neck option of the bow and the next mends it; the lines
  // are found by their text, so comments added to the example move nothing here.
  const std::vector<std::string> lines = SplitScriptLines(text);
  // Compares whole lines and takes the first that is equal. A missing line is recorded as a
  // failure and gives 0, so the test runs on.
  auto lineOf = [&](const std::string& wanted) {
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i] == wanted) return int(i);
    }
    ADD_FAILURE() << "no line " << wanted;
    return 0;
  };
  const int bow = lineOf("MTN_SET 15 -neck -20");
  const int scale = lineOf("MTN_SCALE 150");
  const int motion = lineOf("MOTION wave.mtn");
  // In "MTN_SET 15 -neck -20" the option starts at column 11 and is 5 characters long; the end of
  // a range is exclusive, hence 16.
  const json neck = {{"start", {{"line", bow}, {"character", 11}}}, {"end", {{"line", bow}, {"character", 16}}}};
  // The second edit applies to the text as the first one left it, where "-nek" ends at 15. The
  // same range serves below as the expected place of the error.
  const json nek = {{"start", {{"line", bow}, {"character", 11}}}, {"end", {{"line", bow}, {"character", 15}}}};
  // The order is part of the test: the requests come after both edits, so they are answered from
  // the mended text. Column 12 is just behind the '-' on the bow's line, and column 9 of the
  // MOTION line is inside the file name.
  const std::string input = Frames({
      Request(1, "initialize", {{"processId", nullptr}, {"rootUri", nullptr}, {"capabilities", json::object()}}),
      Notification("initialized", json::object()),
      Notification("textDocument/didOpen",
                   {{"textDocument", {{"uri", uri}, {"languageId", "vortanexuac"}, {"version", 1}, {"text", text}}}}),
      Notification("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 2}}},
                                              {"contentChanges", {{{"range", neck}, {"text", "-nek"}}}}}),
      Notification("textDocument/didChange", {{"textDocument", {{"uri", uri}, {"version", 3}}},
                                              {"contentChanges", {{{"range", nek}, {"text", "-neck"}}}}}),
      Request(2, "textDocument/completion", At(uri, bow, 12)),
      Request(3, "textDocument/hover", At(uri, scale, 4)),
      Request(4, "textDocument/definition", At(uri, motion, 9)),
      Request(5, "textDocument/documentSymbol", {{"textDocument", {{"uri", uri}}}}),
      Request(6, "shutdown", nullptr),
      Notification("exit", nullptr),
      // Nothing after exit is read.
      Request(7, "shutdown", nullptr),
  });
  const ServerRun run = RunOnBytes(input);
  EXPECT_EQ(run.exitCode, 0);
  // Nine messages: the reply to initialize, diagnostics for the opening and for each of the two
  // changes, and replies to requests 2 to 6. The initialized and exit notifications add none.
  ASSERT_EQ(run.replies.size(), 9u);

  const json& init = run.replies[0];
  EXPECT_EQ(init["id"], 1);
  // 2 stands for incremental sync, which lets the client send ranges with new text, as the two
  // changes do.
  EXPECT_EQ(init["result"]["capabilities"]["textDocumentSync"]["change"], 2);
  EXPECT_TRUE(init["result"]["capabilities"]["hoverProvider"].get<bool>());

  // Open: the example builds, so no errors; what the checker warns about is there.
  const json& opened = run.replies[1];
  EXPECT_EQ(opened["method"], "textDocument/publishDiagnostics");
  EXPECT_EQ(opened["params"]["uri"], uri);
  EXPECT_EQ(opened["params"]["version"], 1);
  EXPECT_EQ(ErrorCount(opened), 0) << opened.dump(2);
  CheckOptions options;
  // The server may neither add to nor hold back what the checker finds when called directly on the
  // same path and text.
  EXPECT_EQ(opened["params"]["diagnostics"].size(), CheckScriptText(kWavePath, text, options).size());

  // The misspelt option: one error on its line, on its word, in the checker's words.
  const json& broken = run.replies[2];
  EXPECT_EQ(broken["params"]["version"], 2);
  // (MTN_SET then finds no joint option either, as the build says.)
  std::vector<json> errors = ErrorsOn(broken, bow);
  // Must stop the test when empty, because errors[0] is read next.
  ASSERT_FALSE(errors.empty()) << broken.dump(2);
  EXPECT_EQ(errors[0]["message"], "Unknown option '-nek'");
  EXPECT_EQ(errors[0]["range"], nek);
  // Every error in the file is on the bow's line, so the misspelling has not upset the lines after
  // it.
  EXPECT_EQ(ErrorCount(broken), int(errors.size()));

  const json& mended = run.replies[3];
  EXPECT_EQ(mended["params"]["version"], 3);
  // The two edits cancel out, so the full list must be back, not just the error gone. This fails
  // if an edit is applied at the wrong place.
  EXPECT_EQ(mended["params"]["diagnostics"], opened["params"]["diagnostics"]);

  // Completion at "MTN_SET 15 -": the ERS-210's joint options, replacing the '-'.
  const json& completion = run.replies[4];
  EXPECT_EQ(completion["id"], 2);
  EXPECT_EQ(Labels(completion["result"]), JointOptionsOf(210));
  for (const json& item : completion["result"]["items"]) {
    // The range takes in the '-' already typed; otherwise choosing "-neck" would leave "--neck" in
    // the script.
    EXPECT_EQ(item["textEdit"]["range"]["start"]["character"], 11);
    EXPECT_EQ(item["textEdit"]["range"]["end"]["character"], 12);
  }

  const json& hover = run.replies[5];
  EXPECT_EQ(hover["id"], 3);
  EXPECT_EQ(hover["result"]["contents"]["value"], HelpSection("MTN_SCALE"));

  const json& definition = run.replies[6];
  EXPECT_EQ(definition["id"], 4);
  // The URI is turned back into a path first, so the check doesn't rest on how the server escapes
  // it.
  EXPECT_EQ(PathFromUri(definition["result"]["uri"]), kSource + "/examples/actions/wave.mtn");

  const json& symbols = run.replies[7]["result"];
  ASSERT_EQ(symbols.size(), 1u);
  EXPECT_EQ(symbols[0]["name"], "Wave");
  std::vector<std::string> children;
  for (const json& child : symbols[0]["children"]) children.push_back(child["name"]);
  // A vector and not a set, since the outline has to list the files in this order.
  EXPECT_EQ(children, (std::vector<std::string>{"wave.mtn", "blink.led", "hello.wav"}));

  // Compared whole, because a reply to shutdown must carry a result member even though it is null.
  EXPECT_EQ(run.replies[8], (json{{"jsonrpc", "2.0"}, {"id", 6}, {"result", nullptr}}));
}

TEST(LspServerTest, MalformedMessagesGetErrorRepliesAndTheServerGoesOn) {
  const json init = Request(1, "initialize", json::object());
  // The codes are those of JSON-RPC and the protocol: -32700 for text that doesn't parse, -32600
  // for an invalid request, -32601 for an unknown method, -32602 for bad parameters and -32002 for
  // a request before initialize. The id is null where no usable one could be read from the
  // message.
  const struct {
    const char* name;
    std::string bytes;
    bool initialized;
    json id;
    int code;  // 0: no reply at all
  } kCases[] = {
      {"not JSON", "Content-Length: 5\r\n\r\n{bad}", true, nullptr, -32700},
      {"JSON but no object", FrameMessage(json::array({1, 2})), true, nullptr, -32600},
      {"no method", FrameMessage({{"jsonrpc", "2.0"}, {"id", 9}}), true, 9, -32600},
      {"method not a string", FrameMessage({{"jsonrpc", "2.0"}, {"id", 9}, {"method", 4}}), true, 9, -32600},
      {"id of no allowed type", FrameMessage({{"jsonrpc", "2.0"}, {"id", json::array()}, {"method", "x"}}), true,
       nullptr, -32600},
      {"before initialize", FrameMessage(Request(9, "textDocument/hover", json::object())), false, 9, -32002},
      {"unknown request", FrameMessage(Request(9, "workspace/symbolz", json::object())), true, 9, -32601},
      {"unknown notification", FrameMessage(Notification("$/cancelRequest", {{"id", 3}})), true, nullptr, 0},
      {"hover without position", FrameMessage(Request(9, "textDocument/hover", {{"textDocument", {{"uri", "x"}}}})),
       true, 9, -32602},
      {"hover on a closed file", FrameMessage(Request(9, "textDocument/hover", At("file:///none.uac", 0, 0))), true,
       9, -32602},
      {"negative line", FrameMessage(Request(9, "textDocument/hover", At("file:///none.uac", -1, 0))), true, 9,
       -32602},
      {"change of a closed file", FrameMessage(Notification("textDocument/didChange", json::object())), true,
       nullptr, 0},
      {"no Content-Length", "Content-Type: x\r\n\r\n", true, nullptr, -32600},
      {"bad Content-Length", "Content-Length: 12x\r\n\r\n", true, nullptr, -32600},
      {"body beyond the limit", "Content-Length: " + std::to_string(kMaxMessageBytes + 1) + "\r\n\r\n", true,
       nullptr, -32600},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.name);
    // The row that tests a request before initialize must leave the first message out, so its
    // input starts with the bad message.
    std::string input = row.initialized ? FrameMessage(init) : "";
    input += row.bytes;
    // A well-formed request after it still gets its answer; after an over-long
    // frame the rest of the input is its body, read past.
    const bool swallowed = std::string(row.name) == "body beyond the limit";
    input += FrameMessage(Request(100, "shutdown", nullptr)) + FrameMessage(Notification("exit", nullptr));
    const ServerRun run = RunOnBytes(input);
    // Here the shutdown and exit messages were read as part of the announced body. That leaves the
    // reply to initialize and the error, and the session counts as ended without a shutdown.
    if (swallowed) {
      ASSERT_EQ(run.replies.size(), 2u);
      EXPECT_EQ(run.replies[1]["error"]["code"], row.code);
      EXPECT_EQ(run.exitCode, 1);
      continue;
    }
    std::vector<json> replies = run.replies;
    if (row.initialized) {
      ASSERT_FALSE(replies.empty());
      EXPECT_EQ(replies.front()["id"], 1);
      // Drops the reply to initialize, so that the checks below find the bad message's reply at
      // index 0 whether or not the session was initialized.
      replies.erase(replies.begin());
    }
    // One reply always belongs to the closing shutdown; a bad message adds one unless it is a
    // notification, which stays unanswered even if it can't be carried out.
    ASSERT_EQ(replies.size(), row.code != 0 ? 2u : 1u);
    if (row.code != 0) {
      EXPECT_EQ(replies[0]["error"]["code"], row.code) << replies[0].dump();
      EXPECT_EQ(replies[0]["id"], row.id);
    }
    EXPECT_EQ(replies.back()["id"], 100);
    // Shut down before initialize is refused too, so exit reports the unclean end.
    EXPECT_EQ(run.exitCode, row.initialized ? 0 : 1);
  }
}

TEST(LspServerTest, EndWithoutShutdownAndRequestsAfterIt) {
  ServerRun run = RunOnBytes(Frames({Request(1, "initialize", json::object()), Notification("exit", nullptr)}));
  EXPECT_EQ(run.exitCode, 1);
  run = RunOnBytes(Frames({Request(1, "initialize", json::object())}));  // the input just ends
  EXPECT_EQ(run.exitCode, 1);
  // A request after shutdown is refused but answered, so three replies are expected, and the
  // refusal doesn't spoil the clean exit code.
  run = RunOnBytes(Frames({Request(1, "initialize", json::object()), Request(2, "shutdown", nullptr),
                           Request(3, "textDocument/hover", At("file:///a.uac", 0, 0)), Notification("exit", nullptr)}));
  ASSERT_EQ(run.replies.size(), 3u);
  EXPECT_EQ(run.replies[2]["error"]["code"], -32600);
  EXPECT_EQ(run.exitCode, 0);
}

TEST(LspServerTest, HugeOrBinaryScriptsGetOneDiagnosticQuickly) {
  // The huge text is 11 bytes over the limit: the line "ACTION Big" with its line break comes on
  // top of kMaxCheckedScriptBytes. The binary one needs its length of 8 spelled out, because it
  // holds zero bytes.
  const struct {
    const char* name;
    std::string text;
    const char* start;
  } kCases[] = {
      {"huge", "ACTION Big\n" + std::string(kMaxCheckedScriptBytes, 'x'), "File too large to check"},
      {"binary", std::string("OACT\0\0\x01\x02", 8), "Binary file, not a script"},
  };
  for (const auto& row : kCases) {
    SCOPED_TRACE(row.name);
    LanguageServer server;
    // Handle takes the bare JSON text without a Content-Length header and returns the messages to
    // send, so no streams are needed here.
    server.Handle(Request(1, "initialize", json::object()).dump());
    const auto started = std::chrono::steady_clock::now();
    const json open = Notification(
        "textDocument/didOpen", {{"textDocument", {{"uri", "file:///tmp/BIG.UAC"}, {"version", 1}, {"text", row.text}}}});
    // By default dump throws on text that isn't valid UTF-8; with replace the message is sent
    // whatever bytes a row holds.
    std::vector<json> out = server.Handle(open.dump(-1, ' ', false, json::error_handler_t::replace));
    // Only a guard against a hang (the refusal itself is what the diagnostic shows):
    // generous enough for the sanitizers on a busy machine.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    ASSERT_EQ(out.size(), 1u);
    const json& diagnostics = out[0]["params"]["diagnostics"];
    ASSERT_EQ(diagnostics.size(), 1u);
    // rfind with position 0 only matches at the start, so more text may follow the expected words.
    EXPECT_EQ(diagnostics[0]["message"].get<std::string>().rfind(row.start, 0), 0u) << diagnostics[0].dump();
    // Completion on it still answers.
    out = server.Handle(Request(2, "textDocument/completion", At("file:///tmp/BIG.UAC", 0, 3)).dump());
    ASSERT_EQ(out.size(), 1u);
    EXPECT_TRUE(out[0].contains("result"));
  }
}

TEST(LspServerTest, ColumnsCountUtf16AndUrisRoundTrip) {
  // "é" is two bytes and one unit, "😀" four bytes and two units.
  const std::string line = "ACTION \xC3\xA9\xF0\x9F\x98\x80x";
  // The 7 bytes of "ACTION " count one unit each. Then the accented letter takes units 7 to 8 and
  // bytes 7 to 9, the emoji units 8 to 10 and bytes 9 to 13, and the x ends at 11 and 14. Column
  // 99 is beyond the line and is held at its end, byte 14.
  const struct {
    int64_t units;
    int32_t bytes;
  } kColumns[] = {{0, 0}, {7, 7}, {8, 9}, {10, 13}, {11, 14}, {99, 14}};
  for (const auto& row : kColumns) {
    SCOPED_TRACE(row.units);
    EXPECT_EQ(ByteColumn(line, row.units), row.bytes);
    // The way back is left out for column 99, as byte 14 gives the true end of the line, 11.
    if (row.units <= 11) {
      EXPECT_EQ(Utf16Column(line, row.bytes), row.units);
    }
  }
  // Space, '%' and '#' all have a meaning or are not allowed in a URI. A '#' left as it is would
  // start a fragment, and a bare '%' would be taken for an escape.
  for (const std::string path : {"/work/my actions/WAVE.UAC", "/a/100%/b#c.uac"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(PathFromUri(UriFromPath(path)), path);
  }
  EXPECT_EQ(UriFromPath("/work/my actions/x"), "file:///work/my%20actions/x");
  EXPECT_EQ(UriFromPath("\\work\\x"), "file:///work/x");  // a Windows host path of the same file
  // The slash before a drive letter belongs to the URI and not to the path, so it is dropped.
  EXPECT_EQ(PathFromUri("file:///C:/dir/A.UAC"), "C:/dir/A.UAC");
  // A document that was never saved has no file, which is reported as an empty path.
  EXPECT_EQ(PathFromUri("untitled:Untitled-1"), "");
}

TEST(ScriptAssistTest, ModelsComeFromCommentsThenTheFolder) {
  // 0 means that no model was given. Case, leading blanks and the ERS- prefix make no difference,
  // and a number that is no known model is ignored like a missing one.
  const struct {
    const char* text;
    int32_t model;
    int32_t from;
  } kComments[] = {
      {"# model: 310\n# from: ERS-210\nACTION A\n", 310, 210},
      {"\n  # Model: ers-220\nACTION A\n", 220, 0},
      {"ACTION A\n# model: 310\n", 0, 0},  // after the first statement it is just a comment
      {"# model: 999\n", 0, 0},
  };
  for (const auto& row : kComments) {
    SCOPED_TRACE(row.text);
    const ScriptModels models = ModelsFromComments(row.text);
    EXPECT_EQ(models.model, row.model);
    EXPECT_EQ(models.fromModel, row.from);
  }
  // The examples' #default converts from210 from the ERS-210; the folder itself is not converted.
  std::string examples = kSource + "/examples/actions/";
  ToBackslashes(examples);
  // The folder is passed with backslashes and one at its end, the form that ToBackslashes has
  // brought the examples path to.
  EXPECT_EQ(ConvertModelForFolder(examples + "from210\\"), 210);
  EXPECT_EQ(ConvertModelForFolder(examples), 0);
}

TEST(ScriptAssistTest, CompletionFollowsTheStatement) {
  AssistContext context;
  std::string folder = kSource + "/examples/actions/";
  ToBackslashes(folder);
  context.folder = folder;
  // Completes at the end of the given line. The context is captured by reference, so a change to
  // it later in the test would count in calls made after it.
  auto labels = [&](const std::string& line) {
    std::set<std::string> names;
    for (const CompletionEntry& entry : CompleteAt(line, int32_t(line.size()), context).entries) names.insert(entry.label);
    return names;
  };
  // What has been typed narrows the list: MTN_SCALE is missing because it doesn't start with
  // MTN_SE.
  EXPECT_EQ(labels("MTN_SE"), (std::set<std::string>{"MTN_SERVOADD", "MTN_SERVODEL", "MTN_SERVODELETE",
                                                      "MTN_SERVOTYPE", "MTN_SET"}));
  EXPECT_EQ(labels("MOTION "), (std::set<std::string>{"NEW", "dance.mtn", "sit.mtn", "wave.mtn"}));
  EXPECT_EQ(labels("SOUND h"), (std::set<std::string>{"hello.wav"}));
  EXPECT_EQ(labels("FROM "), (std::set<std::string>{"210", "220", "310"}));
  // After the model the statement wants an action file, so scripts and action records of the
  // folder are offered and motions are not.
  EXPECT_EQ(labels("FROM 210 "), (std::set<std::string>{"WAVE.UAC", "DANCE.ACT", "SIT.ACT", "SPARE.ACT"}));
  EXPECT_EQ(labels("MTN_SERVOTYPE -"), (std::set<std::string>{"-all", "-mouth", "-head_axis", "-legs", "-tail", "-ears"}));
  // The examples' package has the ERS-210's built-in actions.
  EXPECT_EQ(labels("NAME "), (std::set<std::string>{"Stand", "Bark"}));
  // The '-' stands behind a '#', so it is part of a comment and must bring up no options.
  EXPECT_TRUE(labels("MTN_SCALE 100 # -").empty());
  // LED options: the model's own first.
  context.model = 310;
  // Column 11 is the length of the text, so the cursor is right behind the '-'.
  const std::vector<CompletionEntry> leds = CompleteAt("LED_SET 0 -", 11, context).entries;
  ASSERT_FALSE(leds.empty());
  EXPECT_EQ(leds.front().detail.rfind("LED ", 0), 0u) << leds.front().label;
  // Options of other models are not hidden but put last, with a note saying so. Looking at the
  // first and the last entry is enough to see that order.
  EXPECT_EQ(leds.back().detail, "not on the ERS-310") << leds.back().label;
  EXPECT_TRUE(std::any_of(leds.begin(), leds.end(), [](const CompletionEntry& e) { return e.label == "-310green"; }));
}

TEST(ScriptAssistTest, HoverGivesTheReferenceRowsForTheModel) {
  AssistContext context;
  context.model = 310;
  // Column 13 is the 'e' of "-neck", which starts at column 11; any place within a word should
  // find the whole word.
  const std::string hover = HoverAt("MTN_SET 10 -neck 5", 13, context);
  EXPECT_NE(hover.find("Joint options on the ERS-310"), std::string::npos) << hover;
  EXPECT_NE(hover.find("Joints of the ERS-310"), std::string::npos) << hover;
  // The line is 18 characters long, so the cursor is just behind the 5, where there is nothing to
  // explain.
  EXPECT_EQ(HoverAt("MTN_SET 10 -neck 5", 18, context), "");  // a number
  EXPECT_NE(HoverAt("LED_SET 0 -310green 1", 12, context).find("LED options on the ERS-310"), std::string::npos);
  // Keywords are found in lower case and with '-' in place of '_', and without a word that depends
  // on the model the answer is the same section that help prints.
  EXPECT_EQ(HoverAt("mtn-set 1", 2, context), HelpSection("MTN_SET"));
  EXPECT_EQ(HoverAt("BOGUS 1", 2, context), "");
}

// The file is compared byte for byte, so a change to the keywords, the options or the JSON layout
// calls for writing it again.
TEST(ScriptGrammarTest, CommittedGrammarIsWhatMakeDocsWrites) {
  EXPECT_EQ(ScriptGrammarJson(), ReadHostFile(kSource + "/docs/vortanex-uac.tmLanguage.json"))
      << "docs/vortanex-uac.tmLanguage.json is out of date: run make docs";
}

// One of the alternatives of "(?i:A|B|C)".
bool IsAlternative(const std::string& pattern, const std::string& word) {
  // The word may be first, in the middle or last in the list. The delimiters on both sides keep a
  // short keyword from being found inside a longer one, as MTN_SERVODEL would be in
  // MTN_SERVODELETE.
  for (const std::string& form : {"(?i:" + word + "|", "|" + word + "|", "|" + word + ")"}) {
    if (pattern.find(form) != std::string::npos) return true;
  }
  return false;
}

TEST(ScriptGrammarTest, EveryKeywordAndOptionIsInTheGrammar) {
  const json grammar = json::parse(ScriptGrammarJson());
  const std::string keywords = grammar["repository"]["keyword"]["match"];
  const std::string options = grammar["repository"]["option"]["match"];
  for (const OptionEntry* row = kScriptKeywords; row->name[0] != '\0'; ++row) {
    std::string pattern;
    // Builds the keyword as the grammar spells it, with "[_-]" for each underscore: MTN_SET
    // becomes MTN[_-]SET. It is then searched for as plain text and not run as a pattern.
    for (const char* c = row->name; *c; ++c) pattern += *c == '_' ? std::string("[_-]") : std::string(1, *c);
    EXPECT_TRUE(IsAlternative(keywords, pattern)) << row->name;
  }
  // An option's leading dash is written as "[_-]" too, so the expected text starts with the
  // brackets.
  EXPECT_TRUE(IsAlternative(options, "[_-]neck"));
  EXPECT_TRUE(IsAlternative(options, "[_-]310green"));
}

}  // namespace
