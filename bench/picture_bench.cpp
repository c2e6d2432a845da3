// Timing of the plot command's pictures at their largest: a motion of 16000
// keyframes and an LED pattern of 60000 ticks, from the file's bytes to the SVG.
// The picture's size is reported as the counter "svg_bytes". And the report page of
// a build of 2000 generated actions, its size per action as "bytes_per_action".
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_inputs.h"
#include "driver/build_pipeline.h"
#include "picture/build_report.h"
#include "picture/plot_file.h"
#include "tests/support/generated_actions.h"

namespace {

void PlotBench(benchmark::State& state, const char* name, const std::vector<uint8_t>& image) {
  size_t svgBytes = 0;
  for (auto _ : state) {
    const std::string svg = PlotImage(name, image.data(), int32_t(image.size()));
    svgBytes = svg.size();
    benchmark::DoNotOptimize(svg.data());
  }
  state.counters["svg_bytes"] = double(svgBytes);
}

void BM_PlotLargestMotion(benchmark::State& state) {
  PlotBench(state, "bench.mtn", LargestMotionImage());
}
BENCHMARK(BM_PlotLargestMotion)->Unit(benchmark::kMillisecond);

void BM_PlotLargestLed(benchmark::State& state) {
  PlotBench(state, "bench.led", LargestLedImage(220, 0));
}
BENCHMARK(BM_PlotLargestLed)->Unit(benchmark::kMillisecond);

// 2000 generated actions built once by the compiler, its listing kept quiet.
class GeneratedBuild {
 public:
  GeneratedBuild() {
    root_ = std::filesystem::temp_directory_path() / ("vortanex-bench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(root_ / "acts");
    std::filesystem::create_directories(root_ / "out");
    testing_support::WriteGeneratedActions((root_ / "acts").string(), 2000);
    const std::string refDir = std::string(VORTANEX_SOURCE_DIR) + "/examples";
    out_ = (root_ / "out").string();
    const std::string acts = (root_ / "acts").string();
    const char* argv[] = {"vortanex", "210", "-REFDIR", refDir.c_str(), "-OUTDIR", out_.c_str(), acts.c_str()};
    std::fflush(stdout);
    const int saved = dup(1);
    FILE* quiet = std::fopen("/dev/null", "w");
    dup2(fileno(quiet), 1);
    RunCompiler(int(std::size(argv)), argv);
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
    std::fclose(quiet);
  }
  ~GeneratedBuild() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  const std::string& Folder() const { return out_; }

 private:
  std::filesystem::path root_;
  std::string out_;
};

void BM_ReportOf2000GeneratedActions(benchmark::State& state) {
  static GeneratedBuild build;
  size_t bytes = 0, actions = 0;
  for (auto _ : state) {
    BuildReport report = GatherBuildReport(build.Folder().c_str(), nullptr, false);
    const std::string html = RenderReportHtml(report);
    bytes = html.size();
    actions = report.actions.size();
    benchmark::DoNotOptimize(html.data());
  }
  state.counters["bytes"] = double(bytes);
  state.counters["bytes_per_action"] = double(bytes) / double(std::max<size_t>(actions, 1));
}
BENCHMARK(BM_ReportOf2000GeneratedActions)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace
