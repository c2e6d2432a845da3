// Timing of the motion work a build does at its largest: loading, converting to the
// ERS-310 and writing a motion of 16000 keyframes and 28 joints.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/bench_inputs.h"
#include "motion/motion_data.h"
#include "support/build_options.h"

namespace {
// Builds one motion of the greatest size and times reading its image, converting it and writing
// it. FillLargestMotion is the common source: LargestMotionImage turns its result into bytes for
// the load benchmark and for benchmarks elsewhere, while converting and writing start from the
// filled object. It is declared ahead because the exported function that calls it stands before
// its definition.
void FillLargestMotion(MotionData& motion);
}  // namespace

std::vector<uint8_t> LargestMotionImage() {
  MotionData motion;
  FillLargestMotion(motion);
  std::vector<uint8_t> image;
  motion.write(image);
  return image;
}

namespace {

// All twenty ERS-210 joints and eight ERS-310 ones, so every name resolves.
void FillLargestMotion(MotionData& motion) {
  motion.motionName = "a_stand#stand_bench";
  motion.designCode = "DRX-910";
  int32_t p = 0;
  for (const JointInfo* row = JointTable210; row->id != -1; ++row) motion.jointNames[size_t(p++)] = row->name;
  // `p` runs on from the first loop, so these rows fill what is left up to kMaxJoints: 28 - 20 =
  // 8. No end row is tested here, so the table must have that many.
  for (const JointInfo* row = JointTable310; p < kMaxJoints; ++row) motion.jointNames[size_t(p++)] = row->name;
  motion.jointCount = kMaxJoints;
  motion.ResolveJoints("bench");
  motion.ReserveKeyframes(kMaxKeyframes);
  motion.keyframeCount = kMaxKeyframes;
  for (int32_t k = 0; k < kMaxKeyframes; ++k) {
    KeyframeRecord& record = motion.Keyframe(k);
    record.Gap() = k % 5;
    // Values stay within -60 to 59: keyframe 1, joint 2 gives 7 + 26 - 60 = -27.
    for (int32_t j = 0; j < kMaxJoints; ++j)
      record.ints[kRecordHeaderInts + j] = ToMicroradians((k * 7 + j * 13) % 120 - 60);
  }
}


void BM_LoadMotion(benchmark::State& state) {
  std::vector<uint8_t> image = LargestMotionImage();
  for (auto _ : state) {
    MotionData motion;
    benchmark::DoNotOptimize(motion.LoadImage("bench", image.data(), int32_t(image.size())));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(image.size()));
}
BENCHMARK(BM_LoadMotion)->Unit(benchmark::kMillisecond);

void BM_ConvertMotionTo310(benchmark::State& state) {
  ResetBuildOptions();
  BuildOptions.platformName = "310";
  BuildOptions.platformNumber = 310;
  MotionData original;
  FillLargestMotion(original);
  for (auto _ : state) {
    state.PauseTiming();
    MotionData motion;
    // Each pass converts a fresh copy, made with the clock paused, so none starts from a motion
    // already converted.
    motion.Assign(original);
    state.ResumeTiming();
    benchmark::DoNotOptimize(motion.convert("210"));
  }
}
BENCHMARK(BM_ConvertMotionTo310)->Unit(benchmark::kMillisecond);

void BM_WriteMotion(benchmark::State& state) {
  MotionData motion;
  FillLargestMotion(motion);
  for (auto _ : state) {
    std::vector<uint8_t> out;
    // Reserved in advance so that repeated growth of the vector is not timed as writing.
    out.reserve(size_t(motion.size()));
    motion.write(out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * motion.size());
}
BENCHMARK(BM_WriteMotion)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
