// Timing of the plot command's pictures at their largest: a motion of 16000
// keyframes and an LED pattern of 60000 ticks, from the file's bytes to the SVG.
// The picture's size is reported as the counter "svg_bytes".
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_inputs.h"
#include "picture/plot_file.h"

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

}  // namespace
