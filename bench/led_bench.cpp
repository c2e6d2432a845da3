// Timing of the LED work a build does at its largest: a pattern of 60000 ticks
// with events on every LED of its model, loaded, converted between every pair of
// models, normalised and merged into another.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/bench_inputs.h"
#include "led/led_data.h"
#include "led/led_timeline.h"
#include "support/build_options.h"

namespace {

constexpr int32_t kTicks = 60000;

void SetTarget(int32_t model) {
  ResetBuildOptions();
  BuildOptions.platformNumber = model;
  BuildOptions.platformName = std::to_string(model);
}

}  // namespace

// Every LED of the model's table switches between brightnesses at its own pace.
std::vector<uint8_t> LargestLedImage(int32_t model, int32_t phase) {
  SetTarget(model);
  LedData led;
  led.MakeEmpty();
  led.Linearize(kTicks);
  const LedInfo* table = LedTableFor(model);
  for (int32_t r = 0; table[r].identifier != -1; ++r) {
    uint8_t* values = led.ChannelValues(table[r].identifier);
    int32_t period = 3 + (r + phase) % 7;
    for (int32_t t = 0; t < kTicks; ++t) values[t] = uint8_t((t / period) % 3 * 0x3F);
  }
  std::vector<uint8_t> image;
  led.write(image);
  return image;
}

namespace {


void BM_LoadLed(benchmark::State& state) {
  std::vector<uint8_t> image = LargestLedImage(220, 0);
  for (auto _ : state) {
    LedData led;
    benchmark::DoNotOptimize(led.LoadImage("bench", image.data(), int32_t(image.size())));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.size()));
}
BENCHMARK(BM_LoadLed)->Unit(benchmark::kMillisecond);

void BM_ConvertLed(benchmark::State& state) {
  int32_t source = int32_t(state.range(0));
  int32_t target = int32_t(state.range(1));
  std::vector<uint8_t> image = LargestLedImage(source, 0);
  std::string sourceText = std::to_string(source);
  SetTarget(target);
  for (auto _ : state) {
    state.PauseTiming();
    LedData led;
    led.LoadImage("bench", image.data(), int32_t(image.size()));
    state.ResumeTiming();
    benchmark::DoNotOptimize(led.convert(sourceText.c_str()));
  }
}
BENCHMARK(BM_ConvertLed)
    ->Args({210, 220})->Args({210, 310})->Args({220, 210})
    ->Args({220, 310})->Args({310, 210})->Args({310, 220})
    ->Unit(benchmark::kMillisecond);

void BM_NormalizeLed(benchmark::State& state) {
  std::vector<uint8_t> image = LargestLedImage(220, 0);
  for (auto _ : state) {
    state.PauseTiming();
    LedData led;
    led.LoadImage("bench", image.data(), int32_t(image.size()));
    state.ResumeTiming();
    led.Normalize();
    benchmark::DoNotOptimize(led.eventLength);
  }
}
BENCHMARK(BM_NormalizeLed)->Unit(benchmark::kMillisecond);

// Two long patterns of the same model folded into one, as the ERS-310 build does.
void BM_MergeLed(benchmark::State& state) {
  std::vector<uint8_t> keeperImage = LargestLedImage(310, 0);
  std::vector<uint8_t> otherImage = LargestLedImage(310, 3);
  for (auto _ : state) {
    state.PauseTiming();
    LedData keeper;
    LedData other;
    keeper.LoadImage("bench", keeperImage.data(), int32_t(keeperImage.size()));
    other.LoadImage("bench", otherImage.data(), int32_t(otherImage.size()));
    state.ResumeTiming();
    benchmark::DoNotOptimize(keeper.Merge("bench", &other));
  }
}
BENCHMARK(BM_MergeLed)->Unit(benchmark::kMillisecond);

}  // namespace
