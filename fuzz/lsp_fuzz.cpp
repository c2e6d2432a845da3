// Fuzz target: the language server's input stream after an initialize, framing
// included, through the message loop the tool runs. The server must answer every
// message and never reach a fatal exit, whatever a script or a message holds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "editor/lsp_server.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::string input = FrameMessage({{"jsonrpc", "2.0"}, {"id", 0}, {"method", "initialize"}, {"params", nlohmann::json::object()}});
  input.append(reinterpret_cast<const char*>(data), size);
  FILE* in = fmemopen(input.data(), input.size(), "rb");
  FILE* out = fopen("/dev/null", "wb");
  if (in == nullptr || out == nullptr) std::abort();
  if (fuzz_support::RunGuarded([&] { RunLanguageServer(in, out); })) {
    std::fprintf(stderr, "the language server reached a fatal exit\n");
    std::abort();
  }
  fclose(in);
  fclose(out);
  return 0;
}
