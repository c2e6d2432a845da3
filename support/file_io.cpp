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

OutputFile::OutputFile(std::unique_ptr<platform::File> file, std::string path, bool text)
    : file_(std::move(file)), path_(std::move(path)), text_(text) {}

OutputFile::~OutputFile() {
  if (file_) Close();
}

void OutputFile::Write(const void* data, size_t n) {
  if (!file_) return;
  const char* bytes = static_cast<const char*>(data);
  if (!text_) {
    if (!file_->Write(bytes, n)) Fail();
    return;
  }
  size_t start = 0;
  for (size_t i = 0; i < n; ++i) {
    if (bytes[i] != '\n') continue;
    if (!file_->Write(bytes + start, i - start) || !file_->Write("\r\n", 2)) Fail();
    start = i + 1;
  }
  if (!file_->Write(bytes + start, n - start)) Fail();
}

size_t OutputFile::TryWrite(const void* data, size_t n) {
  if (!file_) return 0;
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

void OutputFile::Close() {
  if (!file_) return;
  bool ok = file_->Close();
  file_.reset();
  if (!ok) Fail();
}

void OutputFile::Fail() {
  file_.reset();
  FatalError("Unable to write file '%s'.", path_.c_str());
}

std::unique_ptr<OutputFile> CreateOutputFile(const char* path, const char* mode) {
  if (platform::File::OpenRead(path) && !BuildOptions.noBackup) {
    std::string backup = std::string(path) + ".bak";
    if (platform::FileExists(backup)) platform::DeleteFile(backup);
    platform::RenameFile(path, backup);
  }
  std::unique_ptr<platform::File> file = platform::File::OpenWrite(path);
  if (!file) FatalError("Unable to open file '%s' for writing.", path);
  if (BuildOptions.verbose) ShowMessage("Writing %s...\n", path);
  bool text = strchr(mode, 'b') == nullptr;
  return std::make_unique<OutputFile>(std::move(file), path, text);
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
