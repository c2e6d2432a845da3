// Whole-file reading, output files with backup, directory listing.
#include "support/file_io.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/build_options.h"
#include "support/messages.h"
#include "support/text.h"

int32_t ReadWholeStream(std::unique_ptr<platform::File> file, uint8_t** data, int32_t* size) {
  int64_t length = file->Length();
  if (length < 0 || !file->Rewind()) {
    *data = nullptr;
    *size = 0;
    return -3;
  }
  // Blocks are sized in 32-bit counts, the padding included.
  if (length > INT32_MAX - kReadPadding) FatalError("Bad memory request.");
  // The read fills the data; only the padding behind it is cleared.
  uint8_t* block = static_cast<uint8_t*>(std::malloc(size_t(length) + kReadPadding));
  if (block == nullptr) FatalOutOfMemory();
  std::memset(block + length, 0, kReadPadding);
  size_t got = file->Read(block, size_t(length));
  file->Close();
  if (got != size_t(length)) {
    std::free(block);
    *data = nullptr;
    *size = 0;
    return -3;
  }
  *data = block;
  *size = int32_t(got);
  return *size;
}

int32_t ReadWholeFile(const char* path, uint8_t** data, int32_t* size) {
  if (data == nullptr || size == nullptr) return -1;
  *data = nullptr;
  *size = 0;
  std::unique_ptr<platform::File> file = platform::File::OpenRead(path);
  if (!file) return -2;
  return ReadWholeStream(std::move(file), data, size);
}

int32_t ReadShortString(char* dest, platform::File& file) {
  if (dest == nullptr) return 0;
  uint8_t length = 0;
  if (file.Read(&length, 1) != 1) return 0;
  size_t got = length == 0 ? 0 : file.Read(dest, length);
  dest[got] = '\0';
  return (length > 0 && got == length) ? 1 : 0;
}

namespace {

constexpr size_t kWriteBufferSize = size_t(1) << 16;

struct WaitingOutput {
  std::string path;
  std::string temp;  // whole, waiting to be moved to path
};

// Outputs not yet in place: those still being written, and the closed ones that
// wait for the batch to be committed.
struct OutputState {
  std::vector<OutputFile*> open;
  std::vector<WaitingOutput> waiting;
  bool batch = false;
};
OutputState Outputs;

// A name beside `base` that nothing has: "<base>~1.tmp", "<base>~2.tmp", ...
std::string UnusedName(const std::string& base) {
  for (int n = 1;; ++n) {
    std::string name = base + "~" + std::to_string(n) + ".tmp";
    if (!platform::FileExists(name)) return name;
  }
}

// What moving one output into place changed, so that it can be put back.
struct MoveStep {
  std::string path;
  std::string temp;
  std::string olderBackup;  // where the replaced "<path>.bak" waits, or empty
  std::string previous;     // where the replaced file went, or empty
  bool placed = false;      // the new file is at path
};

// Puts back what the moves did, newest first; the new files return to their
// temporary names, which the exit cleanup deletes.
void PutBack(const std::vector<MoveStep>& steps) {
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    if (it->placed) platform::RenameFile(it->path, it->temp);
    if (!it->previous.empty()) platform::RenameFile(it->previous, it->path);
    if (!it->olderBackup.empty()) platform::RenameFile(it->olderBackup, it->path + ".bak");
  }
}

[[noreturn]] void FailMove(const std::vector<MoveStep>& steps, const std::string& message) {
  PutBack(steps);
  FatalError("%s", message.c_str());
}

std::string RenameMessage(const std::string& from, const std::string& to) {
  return FormatText("Unable to rename file '%s' to '%s'.", from.c_str(), to.c_str());
}

// Moves one output into place: the older backup aside, the current file to its
// backup (or aside with -NOBACKUP), the new file in. A failed step puts back
// every move of the commit so far and ends the run.
void MoveIntoPlace(const WaitingOutput& output, std::vector<MoveStep>& steps) {
  steps.push_back(MoveStep{output.path, output.temp, "", "", false});
  MoveStep& step = steps.back();
  if (platform::IsDirectory(output.path))
    FailMove(steps, FormatText("Unable to open file '%s' for writing.", output.path.c_str()));
  if (platform::FileExists(output.path)) {
    if (BuildOptions.noBackup) {
      std::string aside = UnusedName(output.path);
      if (!platform::RenameToNewName(output.path, aside)) FailMove(steps, RenameMessage(output.path, aside));
      step.previous = aside;
    } else {
      std::string backup = output.path + ".bak";
      if (platform::IsDirectory(backup)) FailMove(steps, RenameMessage(output.path, backup));
      if (platform::FileExists(backup)) {
        std::string aside = UnusedName(backup);
        if (!platform::RenameToNewName(backup, aside))
          FailMove(steps, FormatText("Unable to delete file '%s'.", backup.c_str()));
        step.olderBackup = aside;
      }
      if (!platform::RenameToNewName(output.path, backup)) FailMove(steps, RenameMessage(output.path, backup));
      step.previous = backup;
    }
  }
  if (!platform::RenameFile(output.temp, output.path)) FailMove(steps, RenameMessage(output.temp, output.path));
  step.placed = true;
}

void MoveWaitingOutputs() {
  std::vector<MoveStep> steps;
  for (const WaitingOutput& output : Outputs.waiting) MoveIntoPlace(output, steps);
  Outputs.waiting.clear();
  // The new build is whole; what it replaced can go. A file that stays is no
  // reason to fail a run whose outputs are all in place.
  auto discard = [](const std::string& replaced) {
    if (!replaced.empty() && !platform::DeleteFile(replaced))
      ShowWarning("Unable to delete file '%s'.", replaced.c_str());
  };
  for (const MoveStep& step : steps) {
    discard(step.olderBackup);
    if (BuildOptions.noBackup) discard(step.previous);
  }
}

}  // namespace

OutputFile::OutputFile(std::unique_ptr<platform::File> file, std::string path, std::string temp, bool text)
    : file_(std::move(file)), path_(std::move(path)), temp_(std::move(temp)), text_(text) {
  Outputs.open.push_back(this);
}

OutputFile::~OutputFile() {
  if (file_) Close();
  std::erase(Outputs.open, this);
}

void OutputFile::Write(const void* data, size_t n) {
  if (!file_) return;
  const char* bytes = static_cast<const char*>(data);
  if (!text_) {
    buffer_.append(bytes, n);
  } else {
    size_t start = 0;
    for (size_t i = 0; i < n; ++i) {
      if (bytes[i] != '\n') continue;
      buffer_.append(bytes + start, i - start);
      buffer_ += "\r\n";
      start = i + 1;
    }
    buffer_.append(bytes + start, n - start);
  }
  if (buffer_.size() >= kWriteBufferSize && !Flush()) Fail();
}

size_t OutputFile::TryWrite(const void* data, size_t n) {
  if (!file_ || !Flush()) return 0;
  return file_->WritePart(data, n);
}

void OutputFile::Print(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  int length = vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  if (length > 0) {
    std::string text(size_t(length) + 1, '\0');
    vsnprintf(text.data(), text.size(), format, args);
    Write(text.data(), size_t(length));
  }
  va_end(args);
}

bool OutputFile::Flush() {
  if (buffer_.empty()) return true;
  bool ok = file_->Write(buffer_.data(), buffer_.size());
  buffer_.clear();
  return ok;
}

void OutputFile::Close() {
  if (!file_) return;
  bool ok = Flush();
  ok = file_->Close() && ok;
  file_.reset();
  if (!ok) Fail();
  std::erase(Outputs.open, this);
  // A device is written in place: there is nothing to keep and nothing to move.
  if (temp_ == path_) return;
  Outputs.waiting.push_back(WaitingOutput{path_, temp_});
  if (!Outputs.batch) MoveWaitingOutputs();
}

void OutputFile::Fail() {
  file_.reset();
  FatalError("Unable to write file '%s'.", path_.c_str());
}

void OutputFile::Abandon() {
  file_.reset();
  buffer_.clear();
  if (temp_ != path_) platform::DeleteFile(temp_);
}

std::unique_ptr<OutputFile> CreateOutputFile(const char* path, const char* mode) {
  SetExitCleanup(AbandonOutputFiles);
  if (platform::IsDirectory(path)) FatalError("Unable to open file '%s' for writing.", path);
  std::string temp = path;
  std::unique_ptr<platform::File> file;
  if (platform::IsSpecialFile(path)) {
    file = platform::File::OpenWrite(path);
  } else {
    temp = UnusedName(path);
    file = platform::File::CreateNew(temp);
  }
  if (!file) FatalError("Unable to open file '%s' for writing.", path);
  if (BuildOptions.verbose) ShowMessage("Writing %s...\n", path);
  bool text = strchr(mode, 'b') == nullptr;
  return std::make_unique<OutputFile>(std::move(file), path, std::move(temp), text);
}

void BeginOutputBatch() {
  SetExitCleanup(AbandonOutputFiles);
  Outputs.batch = true;
}

void CommitOutputFiles() {
  Outputs.batch = false;
  MoveWaitingOutputs();
}

void AbandonOutputFiles() {
  for (OutputFile* output : Outputs.open) output->Abandon();
  Outputs.open.clear();
  for (const WaitingOutput& output : Outputs.waiting) platform::DeleteFile(output.temp);
  Outputs.waiting.clear();
  Outputs.batch = false;
}

bool DirScanner::First(const char* pattern) {
  entries_.clear();
  index_ = 0;
  open_ = platform::ListDirectory(pattern, entries_) && !entries_.empty();
  return open_;
}

bool DirScanner::Next() {
  if (!open_) return false;
  if (index_ + 1 >= entries_.size()) {
    open_ = false;
    return false;
  }
  ++index_;
  return true;
}

void ReadRequiredFile(const char* path, FileBlock& block) {
  int32_t result = block.Read(path);
  if (result == -2) FatalError("Unable to open file '%s'.", path);
  if (result < 0) FatalReadError(result, path);
}
