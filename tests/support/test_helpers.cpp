// Shared helpers for tests.
#include "tests/support/test_helpers.h"

#include <cstdio>
#include <cstdlib>
#ifdef _WIN32
#include <fcntl.h>
#endif
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include <gtest/gtest.h>

#include "support/messages.h"
#include "support/platform.h"

namespace testing_support {

namespace {
[[noreturn]] void ThrowFatalExit() { throw FatalExit(); }

#ifdef _WIN32
// GoogleTest captures the output in files opened in the default mode: binary, so that
// a capture comes back whole (in text mode a byte 0x1A ends it).
const bool capturesAreBinary = [] {
  _fmode = _O_BINARY;
  return true;
}();
#endif
}  // namespace

bool EndsFatally(const std::function<void()>& body, std::string* output) {
  // Undone on every way out, a stray exception included, so that later tests
  // neither throw on a fatal error nor lose their output.
  struct Interception {
    FatalHandler previous = SetFatalHandler(ThrowFatalExit);
    Interception() { testing::internal::CaptureStdout(); }
    ~Interception() {
      if (!taken) testing::internal::GetCapturedStdout();
      SetFatalHandler(previous);
    }
    std::string Take() {
      taken = true;
      return testing::internal::GetCapturedStdout();
    }
    bool taken = false;
  } interception;
  bool ended = false;
  try {
    body();
  } catch (const FatalExit&) {
    ended = true;
  }
  std::string printed = interception.Take();
  if (output != nullptr) *output = printed;
  return ended;
}

#ifdef _WIN32
// The C library of Windows has no mkdtemp: a random name is tried until one is new.
TempDir::TempDir() {
  std::random_device random;
  std::filesystem::path base = std::filesystem::temp_directory_path();
  for (;;) {
    std::filesystem::path dir = base / ("vortanex-test-" + std::to_string(random()));
    if (std::filesystem::create_directory(dir)) {
      path_ = dir.string();
      return;
    }
  }
}
#else
// In TMPDIR where one is set (ctest sets a memory file system where the host has
// one: every output is synced to storage, which on a disk costs more than the tests).
TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/vortanex-test-XXXXXX";
  const char* made = mkdtemp(pattern.data());
  path_ = made ? made : "/tmp";
}
#endif

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Backslashed() const {
  std::string text = path_;
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

void WriteHostFile(const std::string& hostPath, const std::string& contents) {
  std::ofstream out(hostPath, std::ios::binary);
  out << contents;
}

void WriteHostFile(const std::string& hostPath, const std::vector<uint8_t>& contents) {
  std::ofstream out(hostPath, std::ios::binary);
  out.write(reinterpret_cast<const char*>(contents.data()), std::streamsize(contents.size()));
}

std::string ReadHostFile(const std::string& hostPath) {
  std::ifstream in(hostPath, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

bool HostFileExists(const std::string& hostPath) { return std::filesystem::exists(hostPath); }

void MakeHostDir(const std::string& hostPath) { std::filesystem::create_directories(hostPath); }

FolderContents ReadFolder(const std::string& hostDir) {
  FolderContents contents;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(hostDir)) {
    std::string name = std::filesystem::relative(entry.path(), hostDir).generic_string();
    if (entry.is_directory())
      contents[name + "/"] = "";
    else
      contents[name] = ReadHostFile(entry.path().string());
  }
  return contents;
}

void RestoreFolder(const std::string& hostDir, const FolderContents& contents) {
  std::filesystem::remove_all(hostDir);
  MakeHostDir(hostDir);
  for (const auto& [name, bytes] : contents) {
    if (name.back() == '/')
      MakeHostDir(hostDir + "/" + name);
    else
      WriteHostFile(hostDir + "/" + name, bytes);
  }
}

int RunCommand(const std::string& command, std::string& output) {
  output.clear();
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return -1;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, n);
  int status = pclose(pipe);
#ifdef _WIN32
  return status;
#else
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
}

void SendStdoutToStderr() { platform::RedirectStdoutToStderr(); }

}  // namespace testing_support
