// Whole-file reading, output files with backup, directory listing.
#include "support/file_io.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "support/build_options.h"
#include "support/messages.h"

int32_t ReadWholeStream(std::unique_ptr<platform::File> file, uint8_t** data, int32_t* size) {
  int64_t length = file->Length();
  if (length < 0 || !file->Rewind()) {
    *data = nullptr;
    *size = 0;
    return -3;
  }
  // Blocks are sized in 32-bit counts, the padding included.
  if (length > INT32_MAX - kReadPadding) FatalError("Bad memory request.");
  uint8_t* block = static_cast<uint8_t*>(AllocZeroed(int32_t(length) + kReadPadding));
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

// Outputs not yet in place: those still being written, and the closed ones that
// wait for the batch to be committed.
struct OutputState {
  std::vector<OutputFile*> open;
  std::vector<std::string> waiting;  // final paths; their temporary files are whole
  size_t moved = 0;                  // waiting outputs already moved into place
  bool batch = false;
};
OutputState Outputs;

struct MovedOutput {
  std::string path;
  std::string aside;  // where the previous file went, or empty when there was none
};

// Where a previous file waits while its replacement moves in: its backup, or with
// -NOBACKUP a name that is deleted once every output is in place.
std::string AsideName(const std::string& path) {
  return path + (BuildOptions.noBackup ? ".old" : ".bak");
}

// Puts back what the moves did, newest first.
void PutBack(const std::vector<MovedOutput>& moved) {
  for (auto it = moved.rbegin(); it != moved.rend(); ++it) {
    if (it->aside.empty())
      platform::DeleteFile(it->path);
    else
      platform::RenameFile(it->aside, it->path);
  }
}

// Moves the waiting outputs into place one after another; on a failure the files
// already moved are put back, so the previous files stay together.
void MoveWaitingOutputs() {
  std::vector<MovedOutput> moved;
  while (Outputs.moved < Outputs.waiting.size()) {
    const std::string path = Outputs.waiting[Outputs.moved];
    const std::string temp = path + OutputFile::kTempSuffix;
    MovedOutput step{path, ""};
    if (platform::FileExists(path)) {
      std::string aside = AsideName(path);
      if (platform::FileExists(aside) && !platform::DeleteFile(aside)) {
        PutBack(moved);
        FatalError("Unable to delete file '%s'.", aside.c_str());
      }
      if (!platform::RenameFile(path, aside)) {
        PutBack(moved);
        FatalError("Unable to rename file '%s' to '%s'.", path.c_str(), aside.c_str());
      }
      step.aside = aside;
    }
    if (!platform::RenameFile(temp, path)) {
      if (!step.aside.empty()) platform::RenameFile(step.aside, path);
      PutBack(moved);
      FatalError("Unable to rename file '%s' to '%s'.", temp.c_str(), path.c_str());
    }
    moved.push_back(step);
    ++Outputs.moved;
  }
  Outputs.waiting.clear();
  Outputs.moved = 0;
  if (!BuildOptions.noBackup) return;
  // Every new file is in place; the previous ones are no longer needed.
  for (const MovedOutput& step : moved) {
    if (!step.aside.empty() && !platform::DeleteFile(step.aside))
      FatalError("Unable to delete file '%s'.", step.aside.c_str());
  }
}

}  // namespace

OutputFile::OutputFile(std::unique_ptr<platform::File> file, std::string path, bool text)
    : file_(std::move(file)), path_(std::move(path)), text_(text) {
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
  if (direct_) return;
  Outputs.waiting.push_back(path_);
  if (!Outputs.batch) MoveWaitingOutputs();
}

void OutputFile::Fail() {
  file_.reset();
  FatalError("Unable to write file '%s'.", path_.c_str());
}

void OutputFile::Abandon() {
  file_.reset();
  buffer_.clear();
  if (!direct_) platform::DeleteFile(TempPath());
}

std::unique_ptr<OutputFile> CreateOutputFile(const char* path, const char* mode) {
  SetExitCleanup(AbandonOutputFiles);
  // A device is written as it is: there is nothing to keep and nothing to move.
  bool direct = platform::IsSpecialFile(path);
  std::string target = direct ? std::string(path) : std::string(path) + OutputFile::kTempSuffix;
  std::unique_ptr<platform::File> file = platform::File::OpenWrite(target);
  if (!file) FatalError("Unable to open file '%s' for writing.", path);
  if (BuildOptions.verbose) ShowMessage("Writing %s...\n", path);
  bool text = strchr(mode, 'b') == nullptr;
  auto output = std::make_unique<OutputFile>(std::move(file), path, text);
  output->direct_ = direct;
  return output;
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
  for (size_t i = Outputs.moved; i < Outputs.waiting.size(); ++i)
    platform::DeleteFile(Outputs.waiting[i] + OutputFile::kTempSuffix);
  Outputs.waiting.clear();
  Outputs.moved = 0;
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
