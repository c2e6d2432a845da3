// Shared helpers for tests: temporary folders, file contents, captured output.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testing_support {

// A fresh directory under /tmp, removed with its contents when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // Host path ("/tmp/...") and the program's backslash form of it.
  const std::string& Path() const { return path_; }
  std::string Backslashed() const;
  // Host path of a file inside, with "/" separators.
  std::string File(const std::string& relative) const { return path_ + "/" + relative; }

 private:
  std::string path_;
};

void WriteHostFile(const std::string& hostPath, const std::string& contents);
void WriteHostFile(const std::string& hostPath, const std::vector<uint8_t>& contents);
std::string ReadHostFile(const std::string& hostPath);
// True when `part` stands anywhere in `text`.
inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }
bool HostFileExists(const std::string& hostPath);
void MakeHostDir(const std::string& hostPath);

// What a folder holds, by path relative to it: each file with its bytes, each
// folder inside as "<path>/" with no bytes.
using FolderContents = std::map<std::string, std::string>;
FolderContents ReadFolder(const std::string& hostDir);
// Makes the folder hold exactly `contents` again.
void RestoreFolder(const std::string& hostDir, const FolderContents& contents);

// Runs a shell command; returns its exit code and puts its standard output in `output`.
int RunCommand(const std::string& command, std::string& output);

// Thrown by the fatal handler that InProcessRun installs.
struct FatalExit {};

// Runs `body` with standard output captured and the fatal path turned into a
// FatalExit exception. Returns true when the body ended the run (where the
// program would exit with code 1); the printed text goes to `output`.
bool EndsFatally(const std::function<void()>& body, std::string* output = nullptr);

// For EXPECT_EXIT: the program's messages go to standard output, death tests read stderr.
void SendStdoutToStderr();

}  // namespace testing_support
