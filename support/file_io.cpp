// Whole-file reading, output files with backup, directory listing.
#include "support/file_io.h"

#include <algorithm>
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
  std::string tempHost;  // whole, waiting to be moved to path
  std::shared_ptr<platform::FileHold> hold;
};

// Outputs not yet in place: those still being written, and the closed ones that
// wait for the batch to be committed.
struct OutputState {
  std::vector<OutputFile*> open;
  std::vector<WaitingOutput> waiting;
  bool batch = false;
};
OutputState Outputs;

std::string TemporaryName(const std::string& base, int n) { return base + "~" + std::to_string(n) + ".tmp"; }

// A name beside `base` that nothing has: "<base>~1.tmp", "<base>~2.tmp", ...
std::string UnusedName(const std::string& base) {
  for (int n = 1;; ++n) {
    std::string name = TemporaryName(base, n);
    if (!platform::FileExists(name)) return name;
  }
}

// The same for a host name, taken exactly.
std::string UnusedHostName(const std::string& baseHost) {
  for (int n = 1;; ++n) {
    std::string name = TemporaryName(baseHost, n);
    if (!platform::HostEntryExists(name)) return name;
  }
}

// Temporary files of earlier runs beside `path` ("<name>~N.tmp", "<name>.bak~N.tmp")
// that no run is writing any more: said once each, never deleted, since only
// their owner knows what they hold.
void ReportStaleTemporaries(const std::string& path) {
  const std::string folder = DirectoryPart(path.c_str());
  for (const std::string& base : {path, path + ".bak"}) {
    std::vector<platform::DirEntry> entries;
    if (!platform::ListDirectory(folder + FileNamePart(base.c_str()) + "~*.tmp", entries)) continue;
    for (const platform::DirEntry& entry : entries) {
      const std::string stale = folder + entry.name;
      if (entry.directory || platform::IsHeldByARun(platform::NewHostPath(stale))) continue;
      ShowWarning("Temporary file '%s' is left from a run that did not end; delete it when it is not wanted.",
                  stale.c_str());
    }
  }
}

// A host name shown as the program names files: the output's folder as given, the
// entry's own name.
std::string ShownBeside(const std::string& path, const std::string& host) {
  const size_t split = host.find_last_of("\\/");
  return std::string(DirectoryPart(path.c_str())) + (split == std::string::npos ? host : host.substr(split + 1));
}

// An unfinished output's temporary file goes; one that cannot go is named.
void DeleteTemporary(const std::string& path, const std::string& tempHost) {
  if (!platform::DeleteHostEntry(tempHost) && platform::HostEntryExists(tempHost))
    ShowWarning("Unable to delete temporary file '%s'.", ShownBeside(path, tempHost).c_str());
  platform::KeepOnInterrupt(tempHost);
}

// One output's names, all found before anything moves, and what moving it did.
struct MoveStep {
  std::string path;
  std::string tempHost;
  std::string finalHost;        // exactly the output's own name
  std::string previousHost;     // the file it replaces, with the name it has, or empty
  std::string backupHost;       // exactly "<path>.bak"
  std::string olderBackupHost;  // the backup it replaces, or empty
  std::string olderAside;       // where that backup waits, once moved
  std::string previousAt;       // where the replaced file went, once moved
  bool placed = false;          // the new file is at finalHost
};

std::string Shown(const MoveStep& step, const std::string& host) { return ShownBeside(step.path, host); }

// Puts back what the moves did, newest first, each file under the name it had; the
// new files return to their temporary names, which the exit cleanup deletes. A
// step that fails is named with where the bytes are, and the rest still goes on.
void PutBack(std::vector<MoveStep>& steps) {
  for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
    MoveStep& step = *it;
    if (step.placed && !platform::RenameHostEntry(step.finalHost, step.tempHost)) {
      ShowMessage("ERROR!  '%s' could not be taken back and holds the new build's file.\n",
                  Shown(step, step.finalHost).c_str());
    }
    if (!step.previousAt.empty() && !platform::RenameHostEntry(step.previousAt, step.previousHost)) {
      ShowMessage("ERROR!  '%s' could not be put back; what it held is in '%s'.\n",
                  Shown(step, step.previousHost).c_str(), Shown(step, step.previousAt).c_str());
    }
    if (!step.olderAside.empty() && !platform::RenameHostEntry(step.olderAside, step.olderBackupHost)) {
      ShowMessage("ERROR!  '%s' could not be put back; what it held is in '%s'.\n",
                  Shown(step, step.olderBackupHost).c_str(), Shown(step, step.olderAside).c_str());
    }
  }
}

// Every file the undo could not put back is named before the failure itself.
[[noreturn]] void FailMove(std::vector<MoveStep>& steps, const std::string& message) {
  PutBack(steps);
  FatalError("%s", message.c_str());
}

std::string RenameMessage(const MoveStep& step, const std::string& fromHost, const std::string& toHost) {
  return FormatText("Unable to rename file '%s' to '%s'.", Shown(step, fromHost).c_str(), Shown(step, toHost).c_str());
}

// Finds the names of one output before any move.
MoveStep NamesFor(const WaitingOutput& output) {
  MoveStep step;
  step.path = output.path;
  step.tempHost = output.tempHost;
  step.finalHost = platform::NewHostPath(output.path);
  step.previousHost = platform::ExistingHostPath(output.path);
  step.backupHost = platform::NewHostPath(output.path + ".bak");
  if (platform::HostEntryExists(step.backupHost)) step.olderBackupHost = step.backupHost;
  return step;
}

// Moves one output into place: the older backup aside, the current file to its
// backup (or aside with -NOBACKUP), the new file in, each under an exact name
// that must be free. A failed step puts back every move so far and ends the run.
void MoveIntoPlace(std::vector<MoveStep>& steps, size_t at) {
  MoveStep& step = steps[at];
  if (!step.previousHost.empty()) {
    if (BuildOptions.noBackup) {
      std::string aside = UnusedHostName(step.previousHost);
      if (!platform::RenameHostEntry(step.previousHost, aside)) FailMove(steps, RenameMessage(step, step.previousHost, aside));
      step.previousAt = aside;
    } else {
      if (platform::IsDirectory(step.path + ".bak"))
        FailMove(steps, RenameMessage(step, step.previousHost, step.backupHost));
      if (!step.olderBackupHost.empty()) {
        std::string aside = UnusedHostName(step.olderBackupHost);
        if (!platform::RenameHostEntry(step.olderBackupHost, aside))
          FailMove(steps, FormatText("Unable to delete file '%s'.", Shown(step, step.olderBackupHost).c_str()));
        step.olderAside = aside;
      }
      if (!platform::RenameHostEntry(step.previousHost, step.backupHost))
        FailMove(steps, RenameMessage(step, step.previousHost, step.backupHost));
      step.previousAt = step.backupHost;
    }
  }
  if (!platform::RenameHostEntry(step.tempHost, step.finalHost))
    FailMove(steps, RenameMessage(step, step.tempHost, step.finalHost));
  step.placed = true;
}

void MoveWaitingOutputs() {
  // An interrupt waits: the moves below end whole or put back.
  platform::InterruptsHeld held;
  std::vector<MoveStep> steps;
  std::vector<std::string> folders;
  for (const WaitingOutput& output : Outputs.waiting) {
    steps.push_back(NamesFor(output));
    if (platform::IsDirectory(output.path))
      FailMove(steps, FormatText("Unable to open file '%s' for writing.", output.path.c_str()));
    const std::string folder = DirectoryPart(output.path.c_str());
    if (std::find(folders.begin(), folders.end(), folder) == folders.end()) folders.push_back(folder);
  }
  // The new files' entries reach the device before any old one is moved, so a power
  // cut leaves either build whole.
  for (const std::string& folder : folders) {
    if (!platform::SyncFolder(folder))
      FailMove(steps, FormatText("Unable to store folder '%s'.", folder.empty() ? "." : folder.c_str()));
  }
  for (size_t i = 0; i < steps.size(); ++i) MoveIntoPlace(steps, i);
  for (const WaitingOutput& output : Outputs.waiting) platform::KeepOnInterrupt(output.tempHost);
  Outputs.waiting.clear();
  // The new build is whole; what it replaced can go. A file that stays is no
  // reason to fail a run whose outputs are all in place.
  auto discard = [](const MoveStep& step, const std::string& replaced) {
    if (!replaced.empty() && !platform::DeleteHostEntry(replaced))
      ShowWarning("Unable to delete file '%s'.", Shown(step, replaced).c_str());
  };
  for (const MoveStep& step : steps) {
    discard(step, step.olderAside);
    if (BuildOptions.noBackup) discard(step, step.previousAt);
  }
  for (const std::string& folder : folders) {
    if (!platform::SyncFolder(folder))
      ShowWarning("Unable to store folder '%s'; the files are in place.", folder.empty() ? "." : folder.c_str());
  }
}

}  // namespace

OutputFile::OutputFile(std::unique_ptr<platform::File> file, std::string path, std::string temp, bool text)
    : file_(std::move(file)), path_(std::move(path)), text_(text) {
  if (temp != path_) {
    tempHost_ = platform::NewHostPath(temp);
    platform::RemoveOnInterrupt(tempHost_);
    hold_ = std::make_shared<platform::FileHold>(tempHost_);
  }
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
  // A device is written in place: there is nothing to keep and nothing to move.
  const bool inPlace = tempHost_.empty();
  // Stored on the device before it replaces anything.
  if (!inPlace) ok = ok && file_->Sync();
  ok = file_->Close() && ok;
  file_.reset();
  if (!ok) Fail();
  std::erase(Outputs.open, this);
  if (inPlace) return;
  Outputs.waiting.push_back(WaitingOutput{path_, tempHost_, hold_});
  hold_.reset();
  if (!Outputs.batch) MoveWaitingOutputs();
}

void OutputFile::Fail() {
  file_.reset();
  FatalError("Unable to write file '%s'.", path_.c_str());
}

void OutputFile::Abandon() {
  file_.reset();
  buffer_.clear();
  hold_.reset();
  if (!tempHost_.empty()) DeleteTemporary(path_, tempHost_);
}

std::unique_ptr<OutputFile> CreateOutputFile(const char* path, const char* mode) {
  SetExitCleanup(AbandonOutputFiles);
  if (platform::IsDirectory(path)) FatalError("Unable to open file '%s' for writing.", path);
  std::string temp = path;
  std::unique_ptr<platform::File> file;
  if (platform::IsSpecialFile(path)) {
    file = platform::File::OpenWrite(path);
  } else {
    ReportStaleTemporaries(path);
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
  for (WaitingOutput& output : Outputs.waiting) {
    output.hold.reset();
    DeleteTemporary(output.path, output.tempHost);
  }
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
