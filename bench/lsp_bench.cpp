// The language server's answer to a change: a 2000-line script, one line edited,
// until its diagnostics are ready (target: 50 ms). The script loads the
// examples' motion, LED pattern and sound and edits them on every line.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>

#include "editor/lsp_server.h"

namespace {

// Measures how long the language server takes to answer a single edit. The server is started and
// given the whole script once, before the loop; each iteration then sends a one-character
// replacement and keeps what Handle returns. One server lives through all iterations, so each edit
// works on the text left by the one before, and the version must keep rising. The loop keeps its
// own clock because the verdict in the label rests on the slowest change, not on the average.
constexpr int kLines = 2000;
constexpr double kTargetMs = 50.0;

std::string LongScript() {
  std::string text = "# model: 210\nACTION Bench\nMOTION wave.mtn\nLED blink.led\nSOUND hello.wav\n";
  for (int line = 5; line < kLines; ++line) {
    switch (line % 4) {
      case 0: text += "MTN_SET " + std::to_string(line % 60) + " -neck " + std::to_string(line % 20 - 10) + "\n"; break;
      case 1: text += "MTN_DELTA " + std::to_string(line % 60) + " -legs 1\n"; break;
      case 2: text += "LED_SET " + std::to_string(line % 8) + " -210eye1r " + std::to_string(line % 256) + "\n"; break;
      default: text += "# a comment between the statements\n"; break;
    }
  }
  return text;
}

void BM_LspDiagnosticsAfterChange(benchmark::State& state) {
  const std::string uri = UriFromPath(std::string(VORTANEX_SOURCE_DIR) + "/examples/actions/BENCH.UAC");
  LanguageServer server;
  server.Handle(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})");
  nlohmann::json open = {{"jsonrpc", "2.0"}, {"method", "textDocument/didOpen"},
                         {"params", {{"textDocument", {{"uri", uri}, {"version", 1}, {"text", LongScript()}}}}}};
  server.Handle(open.dump());
  int version = 1;
  double worstMs = 0;
  size_t diagnostics = 0;
  for (auto _ : state) {
    // A person types one digit on line 1000.
    nlohmann::json range = {{"start", {{"line", 1000}, {"character", 8}}}, {"end", {{"line", 1000}, {"character", 9}}}};
    nlohmann::json edit = {{"range", range}, {"text", std::to_string(version % 10)}};
    nlohmann::json change = {{"jsonrpc", "2.0"}, {"method", "textDocument/didChange"}};
    change["params"]["textDocument"] = {{"uri", uri}, {"version", ++version}};
    change["params"]["contentChanges"] = nlohmann::json::array({edit});
    const std::string body = change.dump();
    const auto start = std::chrono::steady_clock::now();
    std::vector<nlohmann::json> out = server.Handle(body);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    worstMs = std::max(worstMs, ms);
    // Counted after the clock has stopped, so it adds nothing to worst_ms.
    diagnostics = out.empty() ? 0 : out[0]["params"]["diagnostics"].size();
    benchmark::DoNotOptimize(out);
  }
  state.counters["worst_ms"] = worstMs;
  state.counters["diagnostics"] = double(diagnostics);
  state.SetLabel(worstMs <= kTargetMs ? "within the 50 ms target" : "OVER the 50 ms target");
}
BENCHMARK(BM_LspDiagnosticsAfterChange)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
