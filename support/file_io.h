// Whole-file reading into a zero-padded block, output files with a one-generation
// ".bak" backup, and the wildcard directory listing the loaders use.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "support/platform.h"

// Bytes of zeros kept behind loaded data, so the block can be read as a text.
constexpr int32_t kReadPadding = 16;

// Reads the rest of an open file from its start and closes it. Returns the size,
// or -3 when fewer bytes than the file's length could be read.
int32_t ReadWholeStream(std::unique_ptr<platform::File> file, uint8_t** data, int32_t* size);
// Returns the size, -1 for a missing out argument, -2 when the file cannot be
// opened, -3 for a short read. The block is released with free().
int32_t ReadWholeFile(const char* path, uint8_t** data, int32_t* size);

// Reads a length byte and that many characters into `dest` (room for 256 bytes).
// Returns 1 for a non-empty string read whole, else 0; `dest` is untouched when
// not even the length byte can be read.
int32_t ReadShortString(char* dest, platform::File& file);

// A block from ReadWholeFile that releases itself.
struct FileBlock {
  uint8_t* data = nullptr;
  int32_t size = 0;
  FileBlock() = default;
  FileBlock(const FileBlock&) = delete;
  FileBlock& operator=(const FileBlock&) = delete;
  ~FileBlock() { std::free(data); }
  // Same result codes as ReadWholeFile.
  int32_t Read(const char* path) {
    std::free(data);
    data = nullptr;
    size = 0;
    return ReadWholeFile(path, &data, &size);
  }
};

// Reads a file the user named: a missing file ends the run with "Unable to open
// file '%s'.", a failed read with the read error.
void ReadRequiredFile(const char* path, FileBlock& block);

// An output file. It is written under a temporary name of its own beside its
// place ("<path>~1.tmp", the first such name not in use, created exclusively)
// and only moved into place once it is whole: at Close, or, while an output batch
// is open, by CommitOutputFiles with the rest of the batch. In text mode every
// "\n" is written as CR LF. A failed write or close ends the run with "Unable to
// write file '%s'." and leaves nothing behind but the old file.
class OutputFile {
 public:
  OutputFile(std::unique_ptr<platform::File> file, std::string path, std::string temp, bool text);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void Write(const void* data, size_t n);
  void Write(const std::vector<uint8_t>& data) { Write(data.data(), data.size()); }
  // Binary write for callers with their own failure messages: returns the bytes
  // written instead of ending the run.
  size_t TryWrite(const void* data, size_t n);
  void Print(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void Close();
  const std::string& Path() const { return path_; }

 private:
  friend void AbandonOutputFiles();
  [[noreturn]] void Fail();
  bool Flush();
  // Closes the handle and deletes the temporary file; nothing is moved.
  void Abandon();
  std::unique_ptr<platform::File> file_;
  std::string path_;
  std::string tempHost_;  // where it is written; empty for a device, written in place
  std::shared_ptr<platform::FileHold> hold_;  // tells other runs the file is not stale
  bool text_;
  std::string buffer_;
};

// Opens an output for `path` with mode "w" (text) or "wb" (binary) and prints
// "Writing %s...\n" when verbose. Ends the run with "Unable to open file '%s' for
// writing." when the path is a folder or the temporary file cannot be created.
// The existing file is moved to "<path>.bak" (unless -NOBACKUP) only when the new
// one is moved into place.
std::unique_ptr<OutputFile> CreateOutputFile(const char* path, const char* mode);

// From here on, closed outputs wait for CommitOutputFiles, so that a build replaces
// its previous files all together or not at all.
void BeginOutputBatch();
// Moves every waiting output into place, each with its ".bak" step. Until all are
// in place nothing is deleted: a replaced backup waits under a temporary name, so
// a failed step puts every output and every backup back as it was and ends the run
// with a message. Only then are the replaced files deleted; one that cannot be is
// warned about, since the new build is already whole.
void CommitOutputFiles();
// Deletes the temporary files of unfinished outputs and ends any batch; runs on
// every fatal exit.
void AbandonOutputFiles();

// Walks a wildcard listing ("dir\*.UAC") one entry at a time.
class DirScanner {
 public:
  bool First(const char* pattern);
  bool Next();
  const platform::DirEntry& Current() const { return entries_[index_]; }
  const char* Name() const { return Current().name.c_str(); }
  bool IsOrdinaryFile() const {
    const platform::DirEntry& e = Current();
    return !e.hidden && !e.system && !e.directory;
  }

 private:
  std::vector<platform::DirEntry> entries_;
  size_t index_ = 0;
  bool open_ = false;
};
