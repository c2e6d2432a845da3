// Timing of linking many actions into the archives and the index: every action
// distinct, every action the same (all records shared), and every action linked
// twice (the second link replaces the first).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "archive/oda_archive.h"
#include "index/link_action.h"
#include "index/mwc_file.h"
#include "led/led_data.h"
#include "motion/motion_data.h"
#include "sound/sound_data.h"
#include "support/build_options.h"

namespace {

struct BenchAction {
  PtrArray<MotionData> motions;
  PtrArray<SoundData> sounds;
  PtrArray<LedData> leds;
};

// One motion of 3 joints and 20 keyframes, a sound and an LED pattern, all of the
// same size for every action; `variant` makes their contents differ.
void FillAction(BenchAction& action, int32_t variant) {
  MotionData* motion = AddNewMotion(action.motions);
  motion->motionName = "a_stand#stand_bench";
  motion->designCode = "DRX-801";
  for (int32_t p = 0; p < 3; ++p) motion->jointNames[size_t(p)] = JointTable310[p].name;
  motion->jointCount = 3;
  motion->ResolveJoints("bench");
  motion->ReserveKeyframes(20);
  motion->keyframeCount = 20;
  for (int32_t k = 0; k < 20; ++k) {
    KeyframeRecord& record = motion->Keyframe(k);
    record.Gap() = 4;
    for (int32_t j = 0; j < 3; ++j)
      record.ints[kRecordHeaderInts + j] = ToMicroradians((variant * 7 + k * 3 + j) % 40 - 20);
  }

  std::string bytes = "MThd" + std::to_string(1000000 + variant % 1000000) + std::string(200, 's');
  AddNewSound(action.sounds)->CopyData("", reinterpret_cast<const uint8_t*>(bytes.data()),
                                       int32_t(bytes.size()));

  LedData* led = AddNewLed(action.leds);
  led->MakeEmpty();
  led->SetLedAt(72, 1 + variant % 127, 1, false);
  led->SetLedAt(60, 1 + variant / 127 % 127, 2, false);
}

// range(0) actions; range(1): 0 distinct, 1 all equal, 2 each linked twice.
void BM_LinkActions(benchmark::State& state) {
  const int32_t count = int32_t(state.range(0));
  const int64_t mode = state.range(1);
  for (auto _ : state) {
    state.PauseTiming();
    ResetBuildOptions();
    BuildOptions.platformNumber = 310;
    BuildOptions.platformName = "310";
    ResetIndexes();
    ResetArchives();
    ActionIndex = new MwcFile;
    int32_t rounds = mode == 2 ? 2 : 1;
    std::vector<std::unique_ptr<BenchAction>> actions;
    for (int32_t i = 0; i < count * rounds; ++i) {
      actions.push_back(std::make_unique<BenchAction>());
      FillAction(*actions.back(), mode == 1 ? 0 : i);
    }
    state.ResumeTiming();
    for (int32_t i = 0; i < count * rounds; ++i) {
      BenchAction& action = *actions[size_t(i)];
      LinkAction("bench", action.motions, action.sounds, action.leds, kFirstUserNumber + i % count);
    }
    benchmark::DoNotOptimize(ActionIndex->ChunkCount());
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * count);
  // Elements that shared a record stay with their actions; the run ends here anyway.
  ResetIndexes();
  ResetArchives();
}
BENCHMARK(BM_LinkActions)
    ->ArgsProduct({{1000, 10000}, {0, 1, 2}})
    ->ArgNames({"actions", "mode"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
