// The build benchmark: N generated user actions (motion, LED pattern and sound each)
// and a reference package, built by the compiler, timed against the I/O floor. Then
// the build's report page, and the report of the same actions with motions of all
// 20 joints: their size, time and memory, and how long headless Chromium takes to
// load each.
// Usage: vortanex-bench-build COMPILER KORBAS [N]
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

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
#include "tests/support/generated_actions.h"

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

uint64_t TreeBytes(const fs::path& root, std::vector<fs::path>* files) {
  uint64_t total = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    total += entry.file_size();
    if (files != nullptr) files->push_back(entry.path());
  }
  return total;
}

// Runs `args` (the program first, looked up on the PATH when it has no folder)
// with its standard output into `log`; false when it cannot start or fails.
bool Run(const std::vector<std::string>& args, const std::string& log, struct rusage& usage) {
  std::vector<char*> argv;
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, (log + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) {
    std::fprintf(stderr, "cannot start %s\n", argv[0]);
    return false;
  }
  int status = 0;
  wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed; see %s\n", argv[0], log.c_str());
    return false;
  }
  return true;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

double CpuSeconds(const struct rusage& usage) {
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool BrowserFound() {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "";
  for (size_t at = 0; at <= folders.size();) {
    const size_t end = std::min(folders.find(':', at), folders.size());
    if (access((folders.substr(at, end - at) + "/chromium").c_str(), X_OK) == 0) return true;
    at = end + 1;
  }
  return false;
}

// Wall and CPU time of headless Chromium loading a page, the lowest of `runs`
// (the machine is shared; the lowest is the least disturbed): to its first
// picture (a screenshot of its top, as a person opening it sees it), or to its
// DOM printed whole (which adds writing the page out again).
struct BrowserLoad {
  bool ok = false;
  double seconds = 0, cpuSeconds = 0;
};

BrowserLoad LoadInBrowser(const fs::path& work, const fs::path& page, int runs, bool printDom) {
  BrowserLoad best;
  for (int run = 0; run < runs; ++run) {
    const fs::path profile = work / ("browser-profile-" + std::to_string(run));
    const fs::path shot = work / "shot.png";
    fs::remove(shot);
    std::vector<std::string> args = {"chromium", "--headless", "--disable-gpu", "--no-first-run",
                                     "--disable-background-networking", "--disable-component-update",
                                     "--user-data-dir=" + profile.string()};
    if (printDom) {
      args.push_back("--dump-dom");
    } else {
      args.push_back("--window-size=1000,800");
      args.push_back("--screenshot=" + shot.string());
    }
    args.push_back("file://" + fs::absolute(page).string());
    if (geteuid() == 0) args.insert(args.begin() + 1, "--no-sandbox");
    struct rusage usage {};
    const auto start = std::chrono::steady_clock::now();
    const std::string dump = (work / "dom.html").string();
    if (!Run(args, dump, usage)) return {};
    const double seconds = Seconds(start);
    fs::remove_all(profile);
    // A page that did not load prints an empty document, or takes no picture.
    if (printDom ? fs::file_size(dump) < fs::file_size(page) / 2 : !fs::exists(shot)) {
      std::fprintf(stderr, "chromium did not load %s\n", page.c_str());
      return {};
    }
    if (!best.ok || seconds < best.seconds) best = {true, seconds, CpuSeconds(usage)};
  }
  return best;
}

// The tool's report of `out` into `page`: its size, time and peak memory.
struct ReportFigures {
  bool ok = false;
  double bytes = 0, seconds = 0, peakBytes = 0;
};

ReportFigures WriteReport(const std::string& tool, const fs::path& work, const std::string& out,
                          const fs::path& page) {
  struct rusage usage {};
  const auto start = std::chrono::steady_clock::now();
  ReportFigures figures;
  figures.ok = Run({tool, "report", out, "-o", page.string()}, (work / (page.stem().string() + ".log")).string(), usage);
  figures.seconds = Seconds(start);
  figures.bytes = figures.ok ? double(fs::file_size(page)) : 0;
  figures.peakBytes = double(usage.ru_maxrss) * 1024.0;
  return figures;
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
  testing_support::WriteGeneratedActions((work / "acts").string(), count);
  std::vector<fs::path> inputs;
  const uint64_t inputBytes = TreeBytes(work / "acts", &inputs) + TreeBytes(work / "KORBAS", &inputs);

  // The build, as a user runs it, in the work folder.
  std::printf("Building...\n");
  std::fflush(stdout);
  fs::current_path(work);
  const std::string log = (work / "build.log").string();
  struct rusage usage {};
  auto start = std::chrono::steady_clock::now();
  if (!Run({compiler, "210", "-REFDIR", ".", "-OUTDIR", "out", "acts"}, log, usage)) return 1;
  const double buildSeconds = Seconds(start);
  std::vector<fs::path> outputs;
  const uint64_t outputBytes = TreeBytes(work / "out", &outputs);

  // Taking the build apart again, with the tool beside the compiler.
  std::printf("Extracting...\n");
  std::fflush(stdout);
  const std::string tool = (fs::path(compiler).parent_path() / "vortanex-tool").string();
  const std::string extractLog = (work / "extract.log").string();
  struct rusage extractUsage {};
  start = std::chrono::steady_clock::now();
  // A failed extract is reported, and the build's own figures still measured.
  const bool extracted = Run({tool, "extract", "--refdir", ".", "out", "taken"}, extractLog, extractUsage);
  const double extractSeconds = Seconds(start);

  // The floor: read every input whole and write files of the outputs' sizes, in a
  // process of its own: a program started later would inherit its peak memory.
  start = std::chrono::steady_clock::now();
  std::fflush(stdout);
  const pid_t floorRun = fork();
  if (floorRun == 0) {
    uint64_t read = 0;
    for (const fs::path& file : inputs) read += ReadFile(file).size();
    for (const fs::path& file : outputs) {
      Bytes bytes(fs::file_size(file), 0x5A);
      WriteFile(work / "floor" / file.filename(), bytes);
    }
    _exit(read == inputBytes ? 0 : 1);
  }
  int floorStatus = -1;
  if (floorRun > 0) waitpid(floorRun, &floorStatus, 0);
  const double floorSeconds = Seconds(start);
  if (floorStatus != 0) {
    std::fprintf(stderr, "the I/O floor could not read or write its files\n");
    return 1;
  }
  const uint64_t read = inputBytes;

  // The build's report page, as a user writes it with the tool beside the compiler.
  std::printf("Writing the report...\n");
  std::fflush(stdout);
  const ReportFigures report = WriteReport(tool, work, "out", work / "report.html");

  // The same actions with every motion moving all 20 joints, no two curves alike:
  // the report's largest drawings.
  std::printf("Building and reporting the actions with motions of all 20 joints...\n");
  std::fflush(stdout);
  fs::create_directories(work / "acts20");
  fs::create_directories(work / "out20");
  testing_support::GeneratedActionSizes allJoints;
  allJoints.allJoints = true;
  testing_support::WriteGeneratedActions((work / "acts20").string(), count, allJoints);
  struct rusage build20Usage {};
  ReportFigures report20;
  if (Run({compiler, "210", "-REFDIR", ".", "-OUTDIR", "out20", "acts20"}, (work / "build20.log").string(),
          build20Usage))
    report20 = WriteReport(tool, work, "out20", work / "report20.html");

  // Each page as a person opens it: headless Chromium loads it and prints its DOM;
  // an empty page gives the browser's own start-up.
  const bool browser = BrowserFound();
  struct Loads {
    BrowserLoad shown, printed;
  } empty, loaded15, loaded20;
  auto loadPage = [&](const fs::path& page) {
    return Loads{LoadInBrowser(work, page, 2, false), LoadInBrowser(work, page, 1, true)};
  };
  if (browser) {
    std::printf("Loading the reports in headless Chromium...\n");
    std::fflush(stdout);
    WriteFile(work / "empty.html", Bytes{});
    empty = loadPage(work / "empty.html");
    if (report.ok) loaded15 = loadPage(work / "report.html");
    if (report20.ok) loaded20 = loadPage(work / "report20.html");
  }

  const double mb = 1024.0 * 1024.0;
  const double peak = double(usage.ru_maxrss) * 1024.0;
  const double limit = double(inputBytes + outputBytes) + 64 * mb;
  const double target = 1.10;
  std::printf("actions          %d\n", count);
  std::printf("input            %.1f MB in %zu files\n", double(inputBytes) / mb, inputs.size());
  std::printf("output           %.1f MB in %zu files\n", double(outputBytes) / mb, outputs.size());
  std::printf("build time       %.2f s\n", buildSeconds);
  std::printf("I/O floor        %.2f s (read %.1f MB, wrote %.1f MB)\n", floorSeconds,
              double(read) / mb, double(outputBytes) / mb);
  std::printf("ratio            %.2f (target at most %.2f)\n", buildSeconds / floorSeconds, target);
  if (extracted)
    std::printf("extract time     %.2f s (%.2f of the build time, target at most 1)\n", extractSeconds,
                extractSeconds / buildSeconds);
  else
    std::printf("extract time     failed, see %s\n", extractLog.c_str());
  std::printf("peak memory      %.1f MB (target at most %.1f MB)\n", peak / mb, limit / mb);
  auto printReport = [&](const char* label, const ReportFigures& figures, const Loads& loaded) {
    if (!figures.ok) {
      std::printf("%s failed\n", label);
      return;
    }
    std::printf("%s %.1f MB (%.1f KB per action, target at most 12) in %.2f s, peak memory %.1f MB (target at "
                "most %.1f MB)\n",
                label, figures.bytes / mb, figures.bytes / 1024.0 / count, figures.seconds, figures.peakBytes / mb,
                (figures.bytes + 64 * mb) / mb);
    const struct {
      const char* what;
      const BrowserLoad& page;
      const BrowserLoad& blank;
    } kLoads[] = {{"shown", loaded.shown, empty.shown}, {"DOM printed", loaded.printed, empty.printed}};
    for (const auto& l : kLoads) {
      if (!browser)
        std::printf("  Chromium       not measured: chromium is not installed\n");
      else if (!l.page.ok || !l.blank.ok)
        std::printf("  Chromium       failed to load it\n");
      else
        std::printf("  Chromium, %-11s %.2f s, %.2f s of CPU; beyond an empty page %.2f s, %.2f s of CPU (target "
                    "under 3)\n",
                    l.what, l.page.seconds, l.page.cpuSeconds, l.page.seconds - l.blank.seconds,
                    l.page.cpuSeconds - l.blank.cpuSeconds);
    }
  };
  printReport("report          ", report, loaded15);
  printReport("report 20 joints", report20, loaded20);
  if (browser && empty.shown.ok && empty.printed.ok)
    std::printf("Chromium start  %.2f s (%.2f s of CPU) to show an empty page, %.2f s (%.2f s) to print it\n",
                empty.shown.seconds, empty.shown.cpuSeconds, empty.printed.seconds, empty.printed.cpuSeconds);
  std::printf("load average     ");
  std::fflush(stdout);
  std::ifstream loadavg("/proc/loadavg");
  std::string load;
  std::getline(loadavg, load);
  std::printf("%s\n", load.c_str());
  fs::current_path("/");
  if (std::getenv("VORTANEX_BENCH_KEEP") == nullptr) fs::remove_all(work);
  return extracted && report.ok && report20.ok ? 0 : 1;
}
