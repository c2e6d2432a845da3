// The language server: JSON-RPC framing, the message loop and the answers.
#include "editor/lsp_server.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "check/action_check.h"
#include "support/platform.h"
#include "support/text.h"

using nlohmann::json;

namespace {

// JSON-RPC and LSP error codes.
constexpr int kParseError = -32700;
constexpr int kInvalidRequest = -32600;
constexpr int kMethodNotFound = -32601;
constexpr int kInvalidParams = -32602;
constexpr int kInternalError = -32603;
// Handle's answer to a request that comes before "initialize".
constexpr int kServerNotInitialized = -32002;

// LSP enumerations used here.
constexpr int kSeverityError = 1;
constexpr int kSeverityWarning = 2;
// Announced in Initialize: the editor may send changed ranges instead of the whole text.
constexpr int kSyncIncremental = 2;

// Thrown while a message is worked on and caught in Handle, which turns it into an error reply for
// a request and drops it for a notification. It is no std::exception, so it needs a catch clause
// of its own.
struct RequestError {
  int code;
  std::string message;
};

// The id is null where the request's own id could not be read.
json ErrorReply(const json& id, int code, const std::string& message) {
  return {{"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", code}, {"message", message}}}};
}

json Position(int64_t line, int64_t character) { return {{"line", line}, {"character", character}}; }

// A range within one line; lines count from 0, columns are UTF-16 units and the end is exclusive.
json Range(int64_t line, int64_t start, int64_t end) {
  return {{"start", Position(line, start)}, {"end", Position(line, end)}};
}

// A required member of the given type, else an invalid-params error.
const json& Member(const json& object, const char* name, json::value_t type) {
  if (!object.is_object() || !object.contains(name)) throw RequestError{kInvalidParams, std::string("missing ") + name};
  const json& value = object.at(name);
  // The JSON library stores 5 as unsigned and -5 as signed, so an exact type comparison would
  // refuse valid integers; both kinds are accepted here.
  const bool numberAsked = type == json::value_t::number_integer || type == json::value_t::number_unsigned;
  if (numberAsked ? !value.is_number_integer() : value.type() != type)
    throw RequestError{kInvalidParams, std::string("bad ") + name};
  // The reference points into the caller's object, which has to outlive it.
  return value;
}

// For line and character numbers, which cannot be negative; a negative one is refused before it
// can become an offset.
int64_t IntegerMember(const json& object, const char* name) {
  int64_t value = Member(object, name, json::value_t::number_integer).get<int64_t>();
  if (value < 0) throw RequestError{kInvalidParams, std::string("negative ") + name};
  return value;
}

// The -1 for other characters is what PathFromUri uses to tell a real escape from a plain percent
// sign.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The model a setting names: "310", "ERS-310" or the number 310; 0 for none.
int32_t SettingModel(const json& value) {
  // A number is turned into text first, so both spellings pass through the same parser.
  if (value.is_number_integer()) return ParseModelWord(std::to_string(value.get<int64_t>()));
  if (value.is_string()) return ParseModelWord(value.get<std::string>());
  return 0;
}

// The document's line, or empty past its end.
std::string LineOf(const std::string& text, int64_t number) {
  size_t at = 0;
  for (int64_t i = 0; i < number; ++i) {
    at = text.find('\n', at);
    if (at == std::string::npos) return "";
    ++at;
  }
  size_t end = text.find('\n', at);
  std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
  // The '\r' of a CRLF line end is no part of the line, so columns and word ends do not count it.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

// Byte offset of an LSP position in the text, clamped to the text.
size_t OffsetOf(const std::string& text, const json& position) {
  int64_t line = IntegerMember(position, "line");
  int64_t character = IntegerMember(position, "character");
  size_t at = 0;
  for (int64_t i = 0; i < line; ++i) {
    size_t next = text.find('\n', at);
    // A line past the end means the end of the text, so an edit there appends.
    if (next == std::string::npos) return text.size();
    at = next + 1;
  }
  size_t end = text.find('\n', at);
  if (end == std::string::npos) end = text.size();
  return at + size_t(ByteColumn(text.substr(at, end - at), character));
}

// Maps the assistant's kinds to the protocol's CompletionItemKind numbers; the 1 after the switch
// (text) is for a value outside the enumerators.
int CompletionItemKind(CompletionKind kind) {
  switch (kind) {
    case CompletionKind::kKeyword: return 14;
    case CompletionKind::kOption: return 5;  // field
    case CompletionKind::kFile: return 17;
    case CompletionKind::kAction: return 18;  // reference
    case CompletionKind::kValue: return 12;
  }
  return 1;
}

int SymbolKindNumber(SymbolKind kind) {
  switch (kind) {
    case SymbolKind::kAction: return 5;  // class
    case SymbolKind::kSource: return 3;  // namespace
    default: return 1;  // file
  }
}

// Cuts at the last slash of either kind, since paths here come with both; a path without one is
// returned whole.
std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The finding's words without the "ERROR in 'FILE', line N!  " the console
// needs: the editor shows file, line and severity itself.
std::string EditorMessage(const std::string& message) {
  std::string text = message;
  while (!text.empty() && (text[0] == '\n' || text[0] == ' ')) text.erase(0, 1);
  for (const char* kind : {"ERROR in '", "WARNING in '"}) {
    if (text.compare(0, strlen(kind), kind) != 0) continue;
    size_t mark = text.find("!  ");
    if (mark != std::string::npos) text.erase(0, mark + 3);
  }
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

// Why a text is no script the checker should read, or empty.
std::string RefusalOf(const std::string& text) {
  // The size is tested first, so an oversized text is refused without being searched for zero
  // bytes.
  if (text.size() > kMaxCheckedScriptBytes)
    return FormatText("File too large to check: %zu bytes (a script is checked up to %zu bytes).", text.size(),
                      kMaxCheckedScriptBytes);
  if (text.find('\0') != std::string::npos) return "Binary file, not a script: it holds zero bytes.";
  return "";
}

}  // namespace

// The editor counts columns in UTF-16 units, while the text is held as UTF-8 bytes. In "é=x"
// column 1 is byte 2, as "é" is one unit but two bytes. A four-byte character is two units, and a
// column between them moves on to the character's end.
int32_t ByteColumn(const std::string& line, int64_t utf16Column) {
  int64_t units = 0;
  size_t at = 0;
  while (at < line.size() && units < utf16Column) {
    unsigned char c = static_cast<unsigned char>(line[at]);
    // The lead byte tells the length. A stray continuation byte counts as one, so the loop moves
    // forward on damaged text as well.
    size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    units += length == 4 ? 2 : 1;
    // A character cut off at the end of the line must not carry the offset past it.
    at = std::min(line.size(), at + length);
  }
  return int32_t(at);
}

// The way back from ByteColumn. A negative column counts as 0 and one past the end as the line's
// end; a column inside a character counts that whole character, so byte 1 of "é" gives 1.
int64_t Utf16Column(const std::string& line, int32_t byteColumn) {
  int64_t units = 0;
  size_t end = std::min(line.size(), size_t(std::max(0, byteColumn)));
  for (size_t at = 0; at < end;) {
    unsigned char c = static_cast<unsigned char>(line[at]);
    size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    units += length == 4 ? 2 : 1;
    at += length;
  }
  return units;
}

std::string PathFromUri(const std::string& uri) {
  const std::string scheme = "file://";
  // Documents that are no files, such as unsaved ones under another scheme, have no path; callers
  // take the empty string for that.
  if (uri.compare(0, scheme.size(), scheme) != 0) return "";
  std::string path;
  for (size_t i = scheme.size(); i < uri.size(); ++i) {
    // "%20" gives 2 * 16 + 0 = 32, a blank. A percent sign without two hex digits after it stays
    // as it is.
    if (uri[i] == '%' && i + 2 < uri.size() && HexDigit(uri[i + 1]) >= 0 && HexDigit(uri[i + 2]) >= 0) {
      path += char(HexDigit(uri[i + 1]) * 16 + HexDigit(uri[i + 2]));
      i += 2;
    } else {
      path += uri[i];
    }
  }
  // "file:///C:/dir" names the drive path "C:/dir".
  if (path.size() >= 3 && path[0] == '/' && isalpha(static_cast<unsigned char>(path[1])) && path[2] == ':')
    path.erase(0, 1);
  // An escaped zero byte would end the path early in C file calls, so such a URI counts as having
  // no path.
  if (path.find('\0') != std::string::npos) return "";
  return path;
}

std::string UriFromPath(const std::string& path) {
  std::string uri = "file://";
  if (!path.empty() && path[0] != '/' && path[0] != '\\') uri += '/';
  for (char c : path) {
    // Bytes from 0x80 up may be negative as char, which isalnum does not accept and which would
    // print as more than two hex digits.
    unsigned char byte = static_cast<unsigned char>(c);
    if (isalnum(byte) || strchr("/-._~:", c) != nullptr) {
      uri += c == '\\' ? '/' : c;
    } else if (c == '\\') {
      uri += '/';
    } else {
      uri += FormatText("%%%02X", byte);
    }
  }
  return uri;
}

std::string FrameMessage(const json& message) {
  // Bytes that are no UTF-8 are replaced rather than refused: a reply always goes out.
  std::string body = message.dump(-1, ' ', false, json::error_handler_t::replace);
  // The length counts the bytes of the finished body, not its characters, so it can only be taken
  // after the dump.
  return "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

// Reads one message. False means the input ended, also in the middle of a header or body. True
// with an error text means this message is unusable but reading may go on; true with an empty
// error means body holds the message.
bool ReadFramedMessage(FILE* in, std::string& body, std::string& error) {
  body.clear();
  error.clear();
  // -1 stands for no Content-Length seen yet, -2 for one whose value is unusable; the two lead to
  // different error texts below.
  int64_t length = -1;
  bool sawHeader = false;
  std::string header;
  while (true) {
    int c = fgetc(in);
    if (c == EOF) return false;
    if (c != '\n') {
      // A header line has no business being long; the rest of it is dropped.
      if (header.size() < 1024) header += char(c);
      continue;
    }
    if (!header.empty() && header.back() == '\r') header.pop_back();
    if (header.empty()) {
      // The blank line after at least one header line ends the header block.
      if (sawHeader) break;
      continue;  // blank lines before a header are passed over
    }
    sawHeader = true;
    const std::string name = "content-length:";
    std::string lower = header.substr(0, name.size());
    for (char& ch : lower) ch = char(tolower(static_cast<unsigned char>(ch)));
    if (lower == name) {
      std::string value = header.substr(name.size());
      value.erase(0, value.find_first_not_of(" \t"));
      length = -2;
      // Twelve digits at most, so stoll cannot overflow; signs, blanks after the number and other
      // characters leave the length at -2.
      if (!value.empty() && value.size() <= 12 && std::all_of(value.begin(), value.end(), isdigit))
        length = std::stoll(value);
    }
    header.clear();
  }
  // Without a length the body's extent is unknown, so nothing is skipped and the next call reads
  // on from here.
  if (length < 0) {
    error = length == -1 ? "message without Content-Length" : "bad Content-Length";
    return true;
  }
  // Tested before the body is resized, so a huge length does not lead to a huge allocation.
  if (size_t(length) > kMaxMessageBytes) {
    error = "message too long: " + std::to_string(length) + " bytes";
    // Read past it; where the input ends first, the next call finds the end.
    char skip[65536];
    for (int64_t left = length; left > 0;) {
      size_t got = fread(skip, 1, size_t(std::min<int64_t>(left, sizeof skip)), in);
      if (got == 0) break;
      left -= int64_t(got);
    }
    return true;
  }
  body.resize(size_t(length));
  // A length of 0 gives an empty body and still returns true; Handle then answers it with a parse
  // error.
  size_t got = length > 0 ? fread(body.data(), 1, body.size(), in) : 0;
  if (got != body.size()) return false;
  return true;
}

// Takes one message body and returns what is to be sent, in order: the reply, if the message was a
// request, then the notifications it caused. Failures while a message is worked on become error
// replies here and do not end the loop in RunLanguageServer.
std::vector<json> LanguageServer::Handle(const std::string& body) {
  std::vector<json> out;
  // With exceptions switched off, bad JSON comes back as a discarded value, tested next.
  json message = json::parse(body, nullptr, false);
  if (message.is_discarded()) {
    out.push_back(ErrorReply(nullptr, kParseError, "Parse error"));
    return out;
  }
  // A batch is allowed by JSON-RPC, not by the protocol; it is refused whole.
  if (!message.is_object() || !message.contains("method") || !message["method"].is_string()) {
    json id = message.is_object() && message.contains("id") ? message["id"] : json(nullptr);
    // An id of another type cannot be echoed, so the error goes out with a null id.
    if (!id.is_string() && !id.is_number_integer()) id = nullptr;
    // A reply from the client (to a request the server never makes) needs nothing.
    if (message.is_object() && (message.contains("result") || message.contains("error"))) return out;
    out.push_back(ErrorReply(id, kInvalidRequest, "Invalid request"));
    return out;
  }
  const std::string method = message["method"].get<std::string>();
  // The id makes a message a request. Without one it is a notification, which gets no reply, not
  // even for an error.
  const bool isRequest = message.contains("id");
  json id = isRequest ? message["id"] : json(nullptr);
  if (isRequest && !id.is_string() && !id.is_number_integer()) {
    out.push_back(ErrorReply(nullptr, kInvalidRequest, "Invalid request id"));
    return out;
  }
  // Missing params become an empty object, so Member reports the missing name in the usual way.
  const json params = message.contains("params") ? message["params"] : json::object();
  try {
    if (!initialized_ && method != "initialize" && method != "exit") {
      if (isRequest) out.push_back(ErrorReply(id, kServerNotInitialized, "Server not initialized"));
      return out;
    }
    // Once "shutdown" has been handled, "exit" alone still gets through.
    if (shutdown_ && method != "exit") {
      if (isRequest) out.push_back(ErrorReply(id, kInvalidRequest, "Server is shutting down"));
      return out;
    }
    // Collected apart so that the reply can go first; if Dispatch throws, they are dropped with
    // it.
    std::vector<json> notifications;
    json result = Dispatch(method, params, notifications);
    if (isRequest) out.push_back({{"jsonrpc", "2.0"}, {"id", id}, {"result", result}});
    for (json& notification : notifications) out.push_back(std::move(notification));
  } catch (const RequestError& error) {
    if (isRequest) out.push_back(ErrorReply(id, error.code, error.message));
  } catch (const json::exception& error) {
    // json::exception derives from std::exception, so this clause must stay ahead of the next one,
    // or bad parameters would be reported as an internal error.
    if (isRequest) out.push_back(ErrorReply(id, kInvalidParams, error.what()));
  } catch (const std::exception& error) {
    if (isRequest) out.push_back(ErrorReply(id, kInternalError, error.what()));
  }
  return out;
}

// Returns the result for the reply and puts notifications into out. Null is the result of
// "shutdown" and also the return for notifications, where Handle discards it. A method unknown
// here throws, which a client sees only if it sent a request.
json LanguageServer::Dispatch(const std::string& method, const json& params, std::vector<json>& out) {
  if (method == "initialize") return Initialize(params);
  if (method == "initialized") return nullptr;
  if (method == "shutdown") {
    shutdown_ = true;
    return nullptr;
  }
  if (method == "exit") {
    exited_ = true;
    return nullptr;
  }
  if (method == "workspace/didChangeConfiguration") {
    if (params.is_object() && params.contains("settings")) ApplySettings(params["settings"]);
    // New settings can change the models or the reference folder a script is checked with, so the
    // open documents are all checked again.
    for (const auto& [uri, document] : documents_) out.push_back(PublishDiagnostics(document));
    return nullptr;
  }
  if (method == "textDocument/didOpen") {
    const json& item = Member(params, "textDocument", json::value_t::object);
    Document document;
    document.uri = Member(item, "uri", json::value_t::string).get<std::string>();
    document.text = Member(item, "text", json::value_t::string).get<std::string>();
    if (item.contains("version") && item["version"].is_number_integer()) document.version = item["version"].get<int64_t>();
    // Opening a URI that is already open replaces its text and version.
    Document& stored = documents_[document.uri] = std::move(document);
    out.push_back(PublishDiagnostics(stored));
    return nullptr;
  }
  if (method == "textDocument/didChange") {
    Document& document = DocumentFor(params);
    ApplyChanges(document, Member(params, "contentChanges", json::value_t::array));
    // DocumentFor has already shown that this member exists; operator[] on a const object must not
    // be used with a missing key.
    const json& item = params["textDocument"];
    if (item.contains("version") && item["version"].is_number_integer()) document.version = item["version"].get<int64_t>();
    out.push_back(PublishDiagnostics(document));
    return nullptr;
  }
  if (method == "textDocument/didClose") {
    const std::string uri = Member(Member(params, "textDocument", json::value_t::object), "uri", json::value_t::string);
    documents_.erase(uri);
    // The empty list makes the editor remove the findings it still shows for the closed document.
    out.push_back({{"jsonrpc", "2.0"},
                   {"method", "textDocument/publishDiagnostics"},
                   {"params", {{"uri", uri}, {"diagnostics", json::array()}}}});
    return nullptr;
  }
  // Saving changes nothing here: the text is already known from didChange.
  if (method == "textDocument/didSave") return nullptr;
  if (method == "textDocument/completion") return Completion(params);
  if (method == "textDocument/hover") return Hover(params);
  if (method == "textDocument/definition") return Definition(params);
  if (method == "textDocument/documentSymbol") return Symbols(params);
  throw RequestError{kMethodNotFound, "Method not found: " + method};
}

json LanguageServer::Initialize(const json& params) {
  if (!params.is_object()) throw RequestError{kInvalidParams, "params must be an object"};
  if (params.contains("initializationOptions")) ApplySettings(params["initializationOptions"]);
  // Set last, so a refused "initialize" leaves the server uninitialized and the client may try
  // again.
  initialized_ = true;
  // Editors ask for what is announced here, so a feature added to Dispatch needs its entry too.
  // Typing "-" or a blank makes the editor request completions.
  return {{"capabilities",
           {{"textDocumentSync", {{"openClose", true}, {"change", kSyncIncremental}, {"save", false}}},
            {"completionProvider", {{"triggerCharacters", {"-", " "}}}},
            {"hoverProvider", true},
            {"definitionProvider", true},
            {"documentSymbolProvider", true}}},
          {"serverInfo", {{"name", "vortanex-tool lsp"}}}};
}

// Settings that are not named keep their value. A model that cannot be read becomes 0, which
// ContextFor treats as not set.
void LanguageServer::ApplySettings(const json& settings) {
  if (!settings.is_object()) return;
  // Editors pass settings either bare or under the server's own name.
  const json& values = settings.contains("vortanex") && settings["vortanex"].is_object() ? settings["vortanex"] : settings;
  if (values.contains("model")) settingsModel_ = SettingModel(values["model"]);
  if (values.contains("from")) settingsFrom_ = SettingModel(values["from"]);
  if (values.contains("refDir") && values["refDir"].is_string()) settingsRefDir_ = values["refDir"].get<std::string>();
}

// The reference points into documents_ and must not be used after that document is erased.
LanguageServer::Document& LanguageServer::DocumentFor(const json& params) {
  const json& item = Member(params, "textDocument", json::value_t::object);
  const std::string uri = Member(item, "uri", json::value_t::string).get<std::string>();
  auto found = documents_.find(uri);
  if (found == documents_.end()) throw RequestError{kInvalidParams, "document not open: " + uri};
  return found->second;
}

// Applies the changes in order, because the positions of each refer to the text the one before it
// left. Replacing characters 1 to 2 of "abc" with "XY" gives offsets 1 and 2 and the text "aXYc".
void LanguageServer::ApplyChanges(Document& document, const json& changes) {
  for (const json& change : changes) {
    const std::string text = Member(change, "text", json::value_t::string).get<std::string>();
    // A change without a range carries the whole new text.
    if (!change.contains("range")) {
      document.text = text;
      continue;
    }
    const json& range = Member(change, "range", json::value_t::object);
    size_t start = OffsetOf(document.text, Member(range, "start", json::value_t::object));
    size_t end = OffsetOf(document.text, Member(range, "end", json::value_t::object));
    // Refused because end - start would wrap round to a huge count and replace the rest of the
    // text.
    if (end < start) throw RequestError{kInvalidParams, "range ends before it starts"};
    document.text.replace(start, end - start, text);
  }
}

// Works out the folder and models that checking, completion, hover and definition all use, so
// their answers agree for one document.
AssistContext LanguageServer::ContextFor(const Document& document) const {
  AssistContext context;
  std::string path = PathFromUri(document.uri);
  if (!path.empty()) {
    ToBackslashes(path);
    context.folder = DirectoryPart(path.c_str());
  }
  // Model comments are looked for in the first 4096 bytes, not in the whole script.
  const ScriptModels comments = ModelsFromComments(document.text.substr(0, 4096));
  // The script's own comment wins over the editor's setting, and 210 is used when neither names a
  // model.
  context.model = comments.model != 0 ? comments.model : settingsModel_ != 0 ? settingsModel_ : 210;
  int32_t from = comments.fromModel;
  // For the source model, the folder's answer comes between the comment and the setting.
  if (from == 0) from = ConvertModelForFolder(context.folder);
  if (from == 0) from = settingsFrom_;
  // Equal models mean there is nothing to convert, which is written as 0: with 220 for both,
  // fromModel is 0.
  context.fromModel = from == context.model ? 0 : from;
  context.refDir = settingsRefDir_;
  return context;
}

// Checks the document's current text and builds the complete list of findings. The editor replaces
// its earlier list with it, so a clean script must still send an empty one.
json LanguageServer::PublishDiagnostics(const Document& document) const {
  json diagnostics = json::array();
  auto add = [&](int64_t line, int64_t start, int64_t end, int severity, const std::string& message) {
    diagnostics.push_back({{"range", Range(line, start, end)},
                           {"severity", severity},
                           {"source", "vortanex"},
                           {"message", message}});
  };
  const std::string refusal = RefusalOf(document.text);
  if (!refusal.empty()) {
    // The refusal stands at the very start of the document and the checker is not run.
    add(0, 0, 0, kSeverityError, refusal);
  } else {
    const AssistContext context = ContextFor(document);
    std::string path = PathFromUri(document.uri);
    // A document without a file path still needs a name for the checker and for the comparison
    // with each finding's file.
    if (path.empty()) path = "SCRIPT.UAC";
    ToBackslashes(path);
    CheckOptions options;
    options.model = context.model;
    options.fromModel = context.fromModel;
    options.refDir = context.refDir;
    const std::vector<CheckFinding> findings = CheckScriptText(path, document.text, options);
    const std::string name = BaseName(path);
    const std::vector<std::string> lines = SplitScriptLines(document.text);
    for (const CheckFinding& finding : findings) {
      const int severity = finding.severity == FindingSeverity::kError ? kSeverityError : kSeverityWarning;
      std::string message = EditorMessage(finding.message);
      // Findings count lines from 1 and the protocol from 0; a finding without a line goes to the
      // first one.
      int64_t line = finding.line > 0 ? finding.line - 1 : 0;
      // A finding in a file this script takes in is shown on the whole file's first line.
      if (!finding.file.empty() && !SameText(BaseName(finding.file).c_str(), name.c_str())) {
        message = BaseName(finding.file) + (finding.line > 0 ? ", line " + std::to_string(finding.line) : "") + ": " +
                  message;
        line = 0;
      }
      const std::string text = line < int64_t(lines.size()) ? lines[size_t(line)] : "";
      int64_t start = 0;
      // Without a usable column the whole line is marked.
      int64_t end = Utf16Column(text, int32_t(text.size()));
      if (finding.line > 0 && finding.column >= 0 && line == finding.line - 1) {
        start = Utf16Column(text, finding.column);
        end = Utf16Column(text, finding.column + std::max(finding.length, 0));
      }
      add(line, start, std::max(start, end), severity, message);
    }
  }
  // The version tells the editor which state of the text these findings belong to.
  return {{"jsonrpc", "2.0"},
          {"method", "textDocument/publishDiagnostics"},
          {"params", {{"uri", document.uri}, {"version", document.version}, {"diagnostics", diagnostics}}}};
}

json LanguageServer::Completion(const json& params) {
  const Document& document = DocumentFor(params);
  const json& position = Member(params, "position", json::value_t::object);
  const int64_t lineNumber = IntegerMember(position, "line");
  const std::string line = LineOf(document.text, lineNumber);
  // CompleteAt works in bytes, so the column is converted on the way in and its start and end are
  // converted back below.
  const int32_t column = ByteColumn(line, IntegerMember(position, "character"));
  const CompletionResult result = CompleteAt(line, column, ContextFor(document));
  json items = json::array();
  // One range serves all entries: accepting one replaces the word at the cursor instead of adding
  // to it.
  const json range = Range(lineNumber, Utf16Column(line, result.start), Utf16Column(line, result.end));
  for (const CompletionEntry& entry : result.entries) {
    json item = {{"label", entry.label},
                 {"kind", CompletionItemKind(entry.kind)},
                 {"textEdit", {{"range", range}, {"newText", entry.label}}}};
    if (!entry.detail.empty()) item["detail"] = entry.detail;
    items.push_back(std::move(item));
  }
  // The list is complete, so the editor can narrow it down itself while the user types on.
  return {{"isIncomplete", false}, {"items", items}};
}

json LanguageServer::Hover(const json& params) {
  const Document& document = DocumentFor(params);
  const json& position = Member(params, "position", json::value_t::object);
  const std::string line = LineOf(document.text, IntegerMember(position, "line"));
  const std::string text = HoverAt(line, ByteColumn(line, IntegerMember(position, "character")), ContextFor(document));
  // Null is the protocol's way to say there is nothing to show.
  if (text.empty()) return nullptr;
  return {{"contents", {{"kind", "plaintext"}, {"value", text}}}};
}

json LanguageServer::Definition(const json& params) {
  const Document& document = DocumentFor(params);
  const json& position = Member(params, "position", json::value_t::object);
  const std::string line = LineOf(document.text, IntegerMember(position, "line"));
  const std::string path =
      DefinitionAt(line, ByteColumn(line, IntegerMember(position, "character")), ContextFor(document));
  if (path.empty()) return nullptr;
  // The target is a whole file, so the range points at its start.
  return {{"uri", UriFromPath(path)}, {"range", Range(0, 0, 0)}};
}

// Builds the outline: the first action becomes the parent, and symbols after it become its
// children.
json LanguageServer::Symbols(const json& params) {
  const Document& document = DocumentFor(params);
  const std::vector<std::string> lines = SplitScriptLines(document.text);
  json action;
  json loose = json::array();
  for (const ScriptSymbol& symbol : ScriptSymbols(document.text)) {
    // symbol.line indexes the lines from 0; both come from the same text, and a symbol's line has
    // to lie within them.
    const std::string& text = lines[size_t(symbol.line)];
    json entry = {{"name", symbol.name},
                  {"detail", symbol.detail},
                  {"kind", SymbolKindNumber(symbol.kind)},
                  {"range", Range(symbol.line, 0, Utf16Column(text, symbol.lineEnd))},
                  {"selectionRange",
                   Range(symbol.line, Utf16Column(text, symbol.start), Utf16Column(text, symbol.end))}};
    // A second action symbol fails this test and becomes a child of the first.
    if (symbol.kind == SymbolKind::kAction && action.is_null()) {
      action = entry;
      action["children"] = json::array();
    } else if (!action.is_null()) {
      action["children"].push_back(entry);
      // The action spans its elements.
      action["range"]["end"] = entry["range"]["end"];
    } else {
      // Symbols ahead of the action, or in a script without one, stay at the top level and are
      // listed after it.
      loose.push_back(entry);
    }
  }
  json result = json::array();
  if (!action.is_null()) result.push_back(action);
  for (json& entry : loose) result.push_back(std::move(entry));
  return result;
}

int RunLanguageServer(FILE* in, FILE* out) {
  LanguageServer server;
  std::string body;
  std::string error;
  // The exit flag is tested first, so after "exit" the server does not wait for input that may not
  // come.
  while (!server.exited() && ReadFramedMessage(in, body, error)) {
    std::vector<json> replies;
    if (!error.empty()) {
      // The message could not be read, so its id is unknown and null is sent.
      replies.push_back(ErrorReply(nullptr, kInvalidRequest, error));
    } else {
      replies = server.Handle(body);
    }
    for (const json& reply : replies) {
      const std::string frame = FrameMessage(reply);
      fwrite(frame.data(), 1, frame.size(), out);
    }
    // The editor waits for the answer, so it must not stay in the stream's buffer while the next
    // read blocks.
    fflush(out);
  }
  // Input that ends without an "exit" message counts as a failure.
  return server.exited() ? server.exitCode() : 1;
}
