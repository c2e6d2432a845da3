// The build benchmark: N generated user actions (motion, LED pattern and sound each)
// and a reference package, built by the compiler, timed against the I/O floor.
// Usage: vortanex-bench-build COMPILER KORBAS [N]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "motion/joint_tables.h"
#include "motion/motion_data.h"
#include "support/build_options.h"
#include "support/bytes.h"
#include "tests/support/led_builder.h"

extern char** environ;

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.string().c_str());
    std::exit(1);
  }
}

Bytes ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// An ERS-210 motion of head and legs, distinct for each seed.
Bytes MotionBytes(int32_t seed, int32_t keyframes) {
  static const int32_t kIds[] = {4, 5, 6, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};
  MotionData motion;
  motion.motionName = "a_stand#stand_bench";
  motion.designCode = "DRX-910";
  motion.jointCount = int16_t(std::size(kIds));
  for (size_t p = 0; p < std::size(kIds); ++p)
    motion.jointNames[p] = FindJointRow(JointTable210, kIds[p])->name;
  motion.ResolveJoints("bench");
  motion.ReserveKeyframes(keyframes);
  motion.keyframeCount = keyframes;
  for (int32_t k = 0; k < keyframes; ++k) {
    KeyframeRecord& record = motion.Keyframe(k);
    record.Gap() = k == 0 ? 0 : 3;
    for (size_t p = 0; p < std::size(kIds); ++p) {
      int32_t degrees = int32_t((seed * 7 + k * 3 + int32_t(p) * 5) % 30) - 10;
      record.ints[kRecordHeaderInts + p] = ToMicroradians(degrees);
    }
    // The first keyframes carry the seed's digits, so no two seeds give one motion.
    if (k < 4) record.ints[kRecordHeaderInts] = ToMicroradians(seed / (k == 0 ? 1 : k == 1 ? 20 : k == 2 ? 400 : 8000) % 20);
  }
  Bytes out;
  motion.write(out);
  return out;
}

// An ERS-210 LED pattern: the usual leading events, then `events` LED changes.
Bytes LedBytes(int32_t seed, int32_t events) {
  static const uint8_t kLeds[] = {60, 61, 62, 63, 64, 65, 84, 86};
  Bytes track = {0x00, 0xFF, 0x03, 8, 'u', 'n', 't', 'i', 't', 'l', 'e', 'd',  // track name
                 0x00, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20,                        // tempo
                 0x00, 0xFF, 0x01, 9, 'M', 'O', 'D', 'E', 'L', '=', '2', '1', '0'};
  for (int32_t i = 0; i < events; ++i) {
    track.push_back(i == 0 ? 0 : 4);  // delta time
    track.push_back(0x90);
    track.push_back(kLeds[(seed + i) % std::size(kLeds)]);
    // The first values carry the seed's digits, so no two seeds give one pattern.
    track.push_back(uint8_t(i < 3 ? seed / (i == 0 ? 1 : i == 1 ? 128 : 16384) % 128 : (seed * 13 + i * 7) % 128));
  }
  track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
  return testing_support::WrapLedTrack(track);
}

Bytes WaveBytes(int32_t seed, int32_t samples) {
  Bytes out;
  PutBytes(out, "RIFF", 4);
  PutU32LE(out, uint32_t(36 + samples));
  PutBytes(out, "WAVEfmt ", 8);
  PutU32LE(out, 16);
  PutU16LE(out, 1);
  PutU16LE(out, 1);
  PutU32LE(out, 8000);
  PutU32LE(out, 8000);
  PutU16LE(out, 1);
  PutU16LE(out, 8);
  PutBytes(out, "data", 4);
  PutU32LE(out, uint32_t(samples));
  for (int32_t i = 0; i < samples; ++i) PutU8(out, uint8_t(128 + (i * (seed % 17 + 1)) % 64));
  // The first samples carry the seed, so no two seeds give one sound.
  for (int i = 0; i < 4; ++i) out[size_t(44 + i)] = uint8_t(uint32_t(seed) >> (8 * i));
  return out;
}

uint64_t TreeBytes(const fs::path& root, std::vector<fs::path>* files) {
  uint64_t total = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    total += entry.file_size();
    if (files != nullptr) files->push_back(entry.path());
  }
  return total;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "Usage: vortanex-bench-build COMPILER KORBAS [N]\n");
    return 2;
  }
  const std::string compiler = fs::absolute(argv[1]).string();
  const int32_t count = argc > 3 ? std::atoi(argv[3]) : 2000;
  // A build takes at most this many user actions; more would only time its refusal.
  if (count < 1 || count > kMaxUserActions) {
    std::fprintf(stderr, "N must be 1 to %d\n", kMaxUserActions);
    return 2;
  }
  char pattern[] = "/tmp/vortanex-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  const fs::path work = pattern;
  fs::copy(argv[2], work / "KORBAS", fs::copy_options::recursive);
  fs::create_directories(work / "acts");
  fs::create_directories(work / "out");
  fs::create_directories(work / "floor");

  std::printf("Generating %d actions in %s...\n", count, work.string().c_str());
  std::fflush(stdout);
  for (int32_t i = 0; i < count; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%05d", i);
    const std::string id = name;
    // Every tenth action repeats the one before, so some records are shared.
    const int32_t seed = i % 10 == 9 ? i - 1 : i;
    WriteFile(work / "acts" / ("m" + id + ".mtn"), MotionBytes(seed, 500));
    WriteFile(work / "acts" / ("l" + id + ".led"), LedBytes(seed, 2000));
    WriteFile(work / "acts" / ("s" + id + ".wav"), WaveBytes(seed, 8000));
    const std::string script = "ACTION Act" + id + "\r\nMOTION m" + id + ".mtn\r\nLED l" + id +
                               ".led\r\nSOUND s" + id + ".wav\r\n";
    WriteFile(work / "acts" / ("A" + id + ".UAC"), Bytes(script.begin(), script.end()));
  }
  std::vector<fs::path> inputs;
  const uint64_t inputBytes = TreeBytes(work / "acts", &inputs) + TreeBytes(work / "KORBAS", &inputs);

  // The build, as a user runs it, in the work folder.
  std::printf("Building...\n");
  std::fflush(stdout);
  fs::current_path(work);
  const std::string log = (work / "build.log").string();
  const char* args[] = {compiler.c_str(), "210", "-REFDIR", ".", "-OUTDIR", "out", "acts", nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, compiler.c_str(), &actions, nullptr, const_cast<char**>(args), environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", compiler.c_str());
    return 1;
  }
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  const double buildSeconds = Seconds(start);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "the build failed; see %s\n", log.c_str());
    return 1;
  }
  std::vector<fs::path> outputs;
  const uint64_t outputBytes = TreeBytes(work / "out", &outputs);

  // Taking the build apart again, with the tool beside the compiler.
  std::printf("Extracting...\n");
  std::fflush(stdout);
  const std::string tool = (fs::path(compiler).parent_path() / "vortanex-tool").string();
  const std::string extractLog = (work / "extract.log").string();
  const char* extractArgs[] = {tool.c_str(), "extract", "--refdir", ".", "out", "taken", nullptr};
  posix_spawn_file_actions_t extractActions;
  posix_spawn_file_actions_init(&extractActions);
  posix_spawn_file_actions_addopen(&extractActions, 1, extractLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  start = std::chrono::steady_clock::now();
  if (posix_spawn(&pid, tool.c_str(), &extractActions, nullptr, const_cast<char**>(extractArgs), environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", tool.c_str());
    return 1;
  }
  waitpid(pid, &status, 0);
  const double extractSeconds = Seconds(start);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "the extract failed; see %s\n", extractLog.c_str());
    return 1;
  }

  // The floor: read every input whole and write files of the outputs' sizes.
  start = std::chrono::steady_clock::now();
  uint64_t read = 0;
  for (const fs::path& file : inputs) read += ReadFile(file).size();
  for (const fs::path& file : outputs) {
    Bytes bytes(fs::file_size(file), 0x5A);
    WriteFile(work / "floor" / file.filename(), bytes);
  }
  const double floorSeconds = Seconds(start);

  const double mb = 1024.0 * 1024.0;
  const double peak = double(usage.ru_maxrss) * 1024.0;
  const double limit = double(inputBytes + outputBytes) + 64 * mb;
  const double target = count > 2000 ? 3.0 : 2.0;
  std::printf("actions          %d\n", count);
  std::printf("input            %.1f MB in %zu files\n", double(inputBytes) / mb, inputs.size());
  std::printf("output           %.1f MB in %zu files\n", double(outputBytes) / mb, outputs.size());
  std::printf("build time       %.2f s\n", buildSeconds);
  std::printf("I/O floor        %.2f s (read %.1f MB, wrote %.1f MB)\n", floorSeconds,
              double(read) / mb, double(outputBytes) / mb);
  std::printf("ratio            %.2f (target at most %.0f)\n", buildSeconds / floorSeconds, target);
  std::printf("extract time     %.2f s (%.2f of the build time, target at most 1)\n", extractSeconds,
              extractSeconds / buildSeconds);
  std::printf("peak memory      %.1f MB (target at most %.1f MB)\n", peak / mb, limit / mb);
  std::printf("load average     ");
  std::fflush(stdout);
  std::ifstream loadavg("/proc/loadavg");
  std::string load;
  std::getline(loadavg, load);
  std::printf("%s\n", load.c_str());
  fs::current_path("/");
  if (std::getenv("VORTANEX_BENCH_KEEP") == nullptr) fs::remove_all(work);
  return 0;
}
