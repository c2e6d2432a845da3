// `vortanex-tool lsp`: the language server of action scripts. It speaks JSON-RPC
// over a byte stream framed by "Content-Length" headers, keeps the open scripts'
// texts, and answers from the checker and the script assist. Every message is
// handled in one call that returns what goes back, so tests and the fuzz target
// drive the same code the server runs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "editor/script_assist.h"

// Scripts longer than this get one diagnostic instead of a check.
constexpr size_t kMaxCheckedScriptBytes = 4u << 20;
// A message body longer than this is read past and refused.
constexpr size_t kMaxMessageBytes = 64u << 20;

class LanguageServer {
 public:
  // Handles one message body (the JSON text of a request or notification) and
  // returns the messages to send: its reply and any notifications, in order.
  std::vector<nlohmann::json> Handle(const std::string& body);

  // Set by "exit": the server is to end with exitCode (0 after "shutdown").
  bool exited() const { return exited_; }
  int exitCode() const { return shutdown_ ? 0 : 1; }

 private:
  struct Document {
    std::string uri;
    std::string text;
    int64_t version = 0;
  };

  nlohmann::json Dispatch(const std::string& method, const nlohmann::json& params, std::vector<nlohmann::json>& out);
  nlohmann::json Initialize(const nlohmann::json& params);
  void ApplySettings(const nlohmann::json& settings);
  void ApplyChanges(Document& document, const nlohmann::json& changes);
  nlohmann::json PublishDiagnostics(const Document& document) const;
  AssistContext ContextFor(const Document& document) const;
  Document& DocumentFor(const nlohmann::json& params);

  nlohmann::json Completion(const nlohmann::json& params);
  nlohmann::json Hover(const nlohmann::json& params);
  nlohmann::json Definition(const nlohmann::json& params);
  nlohmann::json Symbols(const nlohmann::json& params);

  std::map<std::string, Document> documents_;
  int32_t settingsModel_ = 0;  // 0: none given
  int32_t settingsFrom_ = 0;
  std::string settingsRefDir_;
  bool initialized_ = false;
  bool shutdown_ = false;
  bool exited_ = false;
};

// Reads framed messages from `in` until "exit" or the end of the input, hands each
// to the server and writes every reply and notification, framed, to `out`.
// Returns the process's exit code.
int RunLanguageServer(FILE* in, FILE* out);

// The frame of one message: its header and body.
std::string FrameMessage(const nlohmann::json& message);

// Reads one framed body from `in`. False at the end of the input. A frame the
// server cannot take (no or a bad Content-Length, or a body over the limit) gives
// true with `error` set and the body skipped where its length was known.
bool ReadFramedMessage(FILE* in, std::string& body, std::string& error);

// The host path of a "file:" URI (percent escapes decoded); empty for any other.
std::string PathFromUri(const std::string& uri);
std::string UriFromPath(const std::string& path);

// Columns: LSP counts UTF-16 code units, the lexer bytes.
int32_t ByteColumn(const std::string& line, int64_t utf16Column);
int64_t Utf16Column(const std::string& line, int32_t byteColumn);
