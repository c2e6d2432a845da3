// Timing of action loading at a large build's size: 2000 action files (scripts
// and OATN records) read with their motion, sound and LED files.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "action/action_file.h"
#include "led/led_data.h"
#include "motion/motion_data.h"
#include "sound/sound_data.h"
#include "support/build_options.h"

namespace {

// Measures how long LoadActionFile takes over a generated set of small action files. ActionFolder
// builds its input in a temporary directory: one motion, one sound and one LED file, then the
// action files that all refer to those three. Its constructor also sets the global BuildOptions,
// so the folder has to exist before the first load. The benchmark walks the folder's names, loads
// each action, counts its elements and deletes them again, so that time includes reading, building
// and freeing.
constexpr int kActions = 2000;

void WriteBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Appends the body's length and the type, both 16-bit with the low byte first, then the body. The
// length leaves out these four bytes, and a body must stay below 65536 bytes to fit it. Type
// 0x0002 with body "A1" gives 02 00 02 00 41 31.
void Frame(std::vector<uint8_t>& out, uint16_t type, const std::string& body) {
  for (uint16_t v : {uint16_t(body.size()), type}) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
  }
  out.insert(out.end(), body.begin(), body.end());
}

// A folder of 2000 actions, made once: even numbers scripts, odd numbers OATN
// records, all naming a 60-keyframe motion of every ERS-210 joint, a sound and an
// LED pattern of 40 events.
class ActionFolder {
 public:
  ActionFolder() {
    ResetBuildOptions();
    BuildOptions.platformName = "210";
    BuildOptions.platformNumber = 210;
    // The random number keeps runs that share the temporary directory apart.
    root_ = std::filesystem::temp_directory_path() / ("vortanex-bench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(root_);

    MotionData motion;
    motion.motionName = "a_stand#stand_bench";
    int32_t p = 0;
    // The table ends at the row with id -1; p leaves the loop as the joint count.
    for (const JointInfo* row = JointTable210; row->id != -1; ++row) motion.jointNames[size_t(p++)] = row->name;
    motion.jointCount = int16_t(p);
    motion.ResolveJoints("bench");
    motion.ReserveKeyframes(60);
    motion.keyframeCount = 60;
    for (int32_t k = 0; k < 60; ++k) {
      motion.Keyframe(k).Gap() = k == 0 ? 0 : 4;
      // Values run from -20 to 19 and shift by one per keyframe, so neighbouring keyframes differ.
      for (int32_t j = 0; j < p; ++j) motion.Keyframe(k).ints[kRecordHeaderInts + j] = ToMicroradians((k + j) % 40 - 20);
    }
    std::vector<uint8_t> bytes;
    motion.write(bytes);
    WriteBytes(root_ / "walk.mtn", bytes);

    LedData led;
    led.MakeEmpty();
    for (int32_t e = 0; e < 40; ++e) led.SetLedAt(60 + e % 6, (e * 37) % 128, e * 8, false);
    bytes.clear();
    led.write(bytes);
    WriteBytes(root_ / "blink.led", bytes);

    std::vector<uint8_t> wave(8000, 0x80);
    std::copy_n("RIFF", 4, wave.begin());
    WriteBytes(root_ / "hello.wav", wave);

    for (int i = 0; i < kActions; ++i) {
      char name[32];
      if (i % 2 == 0) {
        std::snprintf(name, sizeof name, "A%04d.UAC", i);
        std::string text = "ACTION A" + std::to_string(i) +
                           "\nMOTION walk.mtn\nMTN_REPEAT 2\nSOUND hello.wav\nSOUND_START +4\n"
                           "LED blink.led\nLED_REPEAT 1\n";
        WriteBytes(root_ / name, std::vector<uint8_t>(text.begin(), text.end()));
      } else {
        std::snprintf(name, sizeof name, "A%04d.ACT", i);
        std::vector<uint8_t> record{'O', 'A', 'T', 'N'};
        std::vector<uint8_t> header;
        Frame(header, 0x0002, "A" + std::to_string(i));
        Frame(record, 0x0000, std::string(header.begin(), header.end()));
        // Frames nest: "walk.mtn" is 8 bytes, 12 in its inner frame and 16 in the outer one.
        for (const char* file : {"walk.mtn", "hello.wav", "blink.led"}) {
          std::vector<uint8_t> item;
          Frame(item, 0x0102, file);
          Frame(record, 0x0100, std::string(item.begin(), item.end()));
        }
        Frame(record, 0xFFFF, "");
        WriteBytes(root_ / name, record);
      }
      names_.push_back(name);
    }
    folder_ = root_.string() + "/";
    // Only the text given to the loader gets backslashes; root_ keeps the native form for writing
    // and removal.
    for (char& c : folder_) {
      if (c == '/') c = '\\';
    }
  }
  ~ActionFolder() {
    // With an error code, a failed removal is not thrown out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  const std::vector<std::string>& Names() const { return names_; }
  const std::string& Folder() const { return folder_; }

 private:
  std::filesystem::path root_;
  std::vector<std::string> names_;
  std::string folder_;
};

void BM_Load2000ActionFiles(benchmark::State& state) {
  // Static, because the library may call this function several times while it settles the
  // iteration count; the files are made once and removed at exit.
  static ActionFolder folder;
  int64_t elements = 0;
  for (auto _ : state) {
    for (const std::string& name : folder.Names()) {
      ActionDef action;
      LoadActionFile("", name.c_str(), folder.Folder().c_str(), action);
      elements += action.motions.count + action.sounds.count + action.leds.count;
      // ActionDef does not delete its elements, so they are freed here, within the timed loop.
      for (int32_t i = 0; i < action.motions.count; ++i) delete action.motions.Get(i);
      for (int32_t i = 0; i < action.sounds.count; ++i) delete action.sounds.Get(i);
      for (int32_t i = 0; i < action.leds.count; ++i) delete action.leds.Get(i);
    }
  }
  // The total is divided by the iterations, giving the elements of one pass over the folder.
  state.counters["elements"] = benchmark::Counter(double(elements), benchmark::Counter::kAvgIterations);
  state.SetItemsProcessed(state.iterations() * kActions);
}
BENCHMARK(BM_Load2000ActionFiles)->Unit(benchmark::kMillisecond);

}  // namespace
