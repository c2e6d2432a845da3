// Operating-system calls: files, directory listings, current directory, program path.
// Windows takes the program's backslash paths as they are; elsewhere they become
// host paths matched to directory entries ignoring case.
#include "support/platform.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// <windows.h> maps DeleteFile and RemoveDirectory to their A forms, which would hide ours.
#undef DeleteFile
#undef RemoveDirectory
#else
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>

namespace platform {
namespace {

#ifdef _WIN32
// Wraps files, folders, renames, locks and interrupt clean-up in one set of functions, with a
// Windows and a POSIX body for most of them. Program paths pass through HostPath or a relative of
// it before they reach the system, while the functions that take a host path use it exactly as
// given. Storage and input calls run through two counters that can make a chosen call fail. A File
// opened for reading on POSIX starts as a bare descriptor and turns into a stream only when one is
// needed. Files registered with RemoveOnInterrupt are deleted by the interrupt handler until
// KeepOnInterrupt releases them.
DWORD Attributes(const std::string& hostPath) { return GetFileAttributesA(hostPath.c_str()); }

bool Exists(const std::string& hostPath) { return Attributes(hostPath) != INVALID_FILE_ATTRIBUTES; }

bool IsHostDirectory(const std::string& hostPath) {
  DWORD attributes = Attributes(hostPath);
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// Console output is the program's bytes as they are, without CR LF translation, so
// that it is the same on every system.
const bool consoleIsBinary = [] {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  return true;
}();
#else
// lstat looks at the link itself, so a link whose target is missing still counts as an existing
// name.
bool Exists(const std::string& hostPath) {
  struct stat info;
  return lstat(hostPath.c_str(), &info) == 0;
}

#endif

bool SameLetter(char a, char b) {
  // toupper is undefined for negative values other than EOF, and a plain char above 127 may be
  // negative; the cast keeps it in range.
  return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
}

bool EqualIgnoringCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!SameLetter(a[i], b[i])) return false;
  }
  return true;
}

#ifndef _WIN32
// An unreadable folder gives an empty list. Sorting makes the choice in MatchComponent repeatable:
// of "README" and "readme" the upper-case one comes first, whatever order the system lists them
// in.
std::vector<std::string> ReadNames(const std::string& hostDir) {
  std::vector<std::string> names;
  DIR* dir = opendir(hostDir.empty() ? "." : hostDir.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir)) {
    if (strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0)
      names.emplace_back(entry->d_name);
  }
  closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

// The name as it stands in `hostDir`, matched ignoring case, or the name unchanged.
std::string MatchComponent(const std::string& hostDir, const std::string& name) {
  std::string prefix = hostDir.empty() ? "" : hostDir + (hostDir.back() == '/' ? "" : "/");
  // An exact match wins over one that differs in case, and it spares reading the whole folder.
  if (name == "." || name == ".." || Exists(prefix + name)) return name;
  for (const std::string& candidate : ReadNames(hostDir)) {
    if (EqualIgnoringCase(candidate, name)) return candidate;
  }
  return name;
}
#endif

// Greedy match that goes back only to the last "*", so the time stays at most
// pattern length times name length.
bool MatchFrom(const char* p, const char* n) {
  // These remember the place after the last star and where its text began. For "*ab" against
  // "aab", the first try matches "a" and fails on the second "a"; the star then swallows one
  // letter and "ab" matches the rest.
  const char* starPattern = nullptr;
  const char* starName = nullptr;
  while (*n) {
    if (*p == '*') {
      starPattern = ++p;
      starName = n;
    } else if (*p != '\0' && (*p == '?' || SameLetter(*p, *n))) {
      ++p;
      ++n;
    } else if (starPattern != nullptr) {
      p = starPattern;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (*p == '*') ++p;
  // The name is used up, so whatever remains of the pattern would need more characters: "abc?"
  // does not match "abc", but "abc*" does.
  return *p == '\0';
}

// The count is raised before it is compared, so the first call is number 1 and a failing number of
// 0 never matches.
int64_t storageCalls = 0;
int64_t failingStorageCall = 0;
int64_t alsoFailingStorageCall = 0;

// Counts one storage call; false when this is one to fail.
bool StorageCallSucceeds() {
  ++storageCalls;
  return storageCalls != failingStorageCall && storageCalls != alsoFailingStorageCall;
}

int64_t inputCalls = 0;
int64_t failingInputCall = 0;
std::string inputFaultName;  // empty: calls on every file count

std::string LastComponent(const std::string& path) {
  size_t split = path.find_last_of("\\/:");
  return split == std::string::npos ? path : path.substr(split + 1);
}

// Counts one input call on the named file; false when this is the one to fail.
bool InputCallSucceeds(const std::string& name) {
  // Calls on other files neither fail nor move the count, so a call number refers to the named
  // file alone. The name is the last path component, compared ignoring case.
  if (!inputFaultName.empty() && !EqualIgnoringCase(name, inputFaultName)) return true;
  ++inputCalls;
  return inputCalls != failingInputCall;
}

}  // namespace

// Restarts the count, so both numbers are relative to this call. A first number of 0 switches off
// the second as well.
void FailStorageCallAt(int64_t callNumber, int64_t alsoCallNumber) {
  storageCalls = 0;
  failingStorageCall = callNumber;
  alsoFailingStorageCall = callNumber == 0 ? 0 : alsoCallNumber;
}

int64_t StorageCallCount() { return storageCalls; }

// Restarts the count too. With an empty file name the number counts input calls across all files.
void FailInputCallAt(int64_t callNumber, const std::string& fileName) {
  inputCalls = 0;
  failingInputCall = callNumber;
  inputFaultName = fileName;
}

int64_t InputCallCount() { return inputCalls; }

#ifdef _WIN32
// The file system itself knows drive letters and ignores case.
std::string HostPath(const std::string& path) {
  std::string text = path;
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}
#else
namespace {
// The host form of the path as written: no drive, "/" for "\\".
std::string ExactHostPath(const std::string& path) {
  std::string text = path;
  // "C:\data\x" becomes "/data/x", while "C:x" loses its drive and becomes the relative "x".
  if (text.size() >= 2 && text[1] == ':' && std::isalpha(static_cast<unsigned char>(text[0])))
    text.erase(0, 2);
  std::replace(text.begin(), text.end(), '\\', '/');
  return text;
}
}  // namespace

std::string HostPath(const std::string& path) {
  std::string text = ExactHostPath(path);
  // The spelling as written is tried first; only a name that is not there pays for the folder
  // searches below.
  if (text.empty() || Exists(text)) return text;

  // Builds the path from the left, so each folder searched is one whose spelling is already
  // settled. "DATA/walk.bin" first finds "data", then looks inside it and finds "Walk.bin". A
  // component without a match keeps its own spelling, which lets names of files yet to be created
  // through.
  std::string result = text[0] == '/' ? "/" : "";
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('/', pos);
    if (end == std::string::npos) end = text.size();
    std::string component = text.substr(pos, end - pos);
    // Skips the empty parts that a leading, doubled or trailing slash leaves: "a//b" gives "a/b".
    if (!component.empty()) {
      if (!result.empty() && result.back() != '/') result += '/';
      result += MatchComponent(result, component);
    }
    pos = end + 1;
  }
  // The loop loses a trailing slash, so it is added back to keep "a/B/" recognizable as a folder
  // path.
  if (text.back() == '/' && !result.empty() && result.back() != '/') result += '/';
  return result;
}
#endif

File::~File() {
  // Either the stream or the descriptor owns the open file, never both. Closing a descriptor that
  // a stream already owns would close the same number twice.
  if (handle_ != nullptr) {
    fclose(handle_);
  } else if (descriptor_ >= 0) {
#ifndef _WIN32
    close(descriptor_);
#endif
  }
}

bool File::MakeStream() {
#ifndef _WIN32
  // The stream takes over at the descriptor's current offset, so reads and seeks made before it
  // still count. Ownership moves only when fdopen succeeds; otherwise the descriptor stays usable
  // and is closed by this object.
  if (handle_ == nullptr && descriptor_ >= 0) {
    handle_ = fdopen(descriptor_, "rb");
    if (handle_ != nullptr) descriptor_ = -1;
  }
#endif
  return handle_ != nullptr;
}

#ifdef _WIN32
std::unique_ptr<File> File::OpenRead(const std::string& path) {
  std::string name = LastComponent(path);
  // Opening counts as an input call of its own, before the disk is touched, so call 1 on a file is
  // its open and call 2 its first read.
  if (!InputCallSucceeds(name)) return nullptr;
  std::string host = HostPath(path);
  if (host.empty() || !Exists(host) || IsHostDirectory(host)) return nullptr;
  FILE* handle = fopen(host.c_str(), "rb");
  if (handle == nullptr) return nullptr;
  return std::unique_ptr<File>(new File(handle, false, std::move(name)));
}
#else
// The exact name is opened first, which is one call where a build reads thousands
// of files; only a name that is not there is matched ignoring case. The open file
// tells whether it is a folder and how long it is.
std::unique_ptr<File> File::OpenRead(const std::string& path) {
  std::string name = LastComponent(path);
  if (!InputCallSucceeds(name)) return nullptr;
  std::string host = ExactHostPath(path);
  if (host.empty()) return nullptr;
  int descriptor = open(host.c_str(), O_RDONLY | O_CLOEXEC);
  // Only a missing name or folder leads to the slower search. Other errors, such as a refused
  // permission, would not be cured by a different spelling.
  if (descriptor < 0 && (errno == ENOENT || errno == ENOTDIR)) {
    host = HostPath(path);
    descriptor = open(host.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (descriptor < 0) return nullptr;
  struct stat info;
  if (fstat(descriptor, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(descriptor);
    return nullptr;
  }
  // Only a regular file has a size worth keeping. The -1 makes Length measure through a stream
  // instead, which fails for something like a pipe.
  const int64_t length = S_ISREG(info.st_mode) ? int64_t(info.st_size) : -1;
  return std::unique_ptr<File>(new File(descriptor, length, std::move(name)));
}
#endif

std::unique_ptr<File> File::OpenWrite(const std::string& path) {
  std::string host = HostPath(path);
  // An empty path is turned down before the count, so it does not use up a storage call number.
  if (host.empty() || !StorageCallSucceeds()) return nullptr;
  // Mode "wb" empties a file that already exists; CreateNew is the one that refuses it.
  FILE* handle = fopen(host.c_str(), "wb");
  if (handle == nullptr) return nullptr;
  return std::unique_ptr<File>(new File(handle, true));
}

#ifdef _WIN32
namespace {
// A file under exactly this host name, never one that exists already.
FILE* CreateHostFileNew(const std::string& host) {
  // CREATE_NEW tests for the name and creates it in one step. Share mode 0 keeps others from
  // opening the file until this handle is closed.
  HANDLE created = CreateFileA(host.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (created == INVALID_HANDLE_VALUE) return nullptr;
  int fd = _open_osfhandle(intptr_t(created), _O_BINARY | _O_WRONLY);
  if (fd < 0) {
    // Until the conversion succeeds the raw handle is ours to close; afterwards the descriptor
    // owns it, so the next failure uses _close. Both failures delete the empty file just made.
    CloseHandle(created);
    DeleteFileA(host.c_str());
    return nullptr;
  }
  FILE* handle = _fdopen(fd, "wb");
  if (handle == nullptr) {
    _close(fd);
    DeleteFileA(host.c_str());
  }
  return handle;
}
}  // namespace

std::unique_ptr<File> File::CreateNew(const std::string& path) {
  std::string host = HostPath(path);
  if (host.empty() || !StorageCallSucceeds()) return nullptr;
  FILE* handle = CreateHostFileNew(host);
  if (handle == nullptr) return nullptr;
  return std::unique_ptr<File>(new File(handle, true));
}

#else
std::unique_ptr<File> File::CreateNew(const std::string& path) {
  std::string host = HostPath(path);
  if (host.empty() || !StorageCallSucceeds()) return nullptr;
  // O_CREAT with O_EXCL checks and creates in one step, so of two processes creating the same name
  // only one succeeds. The process's umask reduces the 0666.
  int fd = open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
  if (fd < 0) return nullptr;
  FILE* handle = fdopen(fd, "wb");
  // The file exists on disk by now, so a failure here must remove it as well as close it.
  if (handle == nullptr) {
    close(fd);
    unlink(host.c_str());
    return nullptr;
  }
  return std::unique_ptr<File>(new File(handle, true));
}

#endif

#ifdef _WIN32
int64_t File::Length() {
  // The read position stays where it was, as on the other side.
  const int64_t at = _ftelli64(handle_);
  if (at < 0 || _fseeki64(handle_, 0, SEEK_END) != 0) return -1;
  int64_t length = _ftelli64(handle_);
  if (_fseeki64(handle_, at, SEEK_SET) != 0) return -1;
  return length < 0 ? -1 : length;
}

bool File::Rewind() { return _fseeki64(handle_, 0, SEEK_SET) == 0; }

bool File::Seek(int64_t offset) { return offset >= 0 && _fseeki64(handle_, offset, SEEK_SET) == 0; }
#else
int64_t File::Length() {
  // While no stream exists, the size noted at opening answers without a system call. Otherwise the
  // end is found by seeking, and the position is put back afterwards.
  if (length_ >= 0 && handle_ == nullptr) return length_;
  if (!MakeStream()) return -1;
  const off_t at = ftello(handle_);
  if (at < 0 || fseeko(handle_, 0, SEEK_END) != 0) return -1;
  off_t length = ftello(handle_);
  if (fseeko(handle_, at, SEEK_SET) != 0) return -1;
  return length < 0 ? -1 : int64_t(length);
}

bool File::Rewind() {
  if (handle_ != nullptr) return fseeko(handle_, 0, SEEK_SET) == 0;
  // While moved_ is false the descriptor still stands at the start and no system call is needed.
  // Read and Seek set it when they move the position, and any new code that moves the descriptor
  // must do so too.
  if (moved_ && lseek(descriptor_, 0, SEEK_SET) != 0) return false;
  moved_ = false;
  return true;
}

bool File::Seek(int64_t offset) {
  if (offset == 0) return Rewind();
  if (offset < 0) return false;
  if (handle_ != nullptr) return fseeko(handle_, off_t(offset), SEEK_SET) == 0;
  // A position past the end is accepted here; the next read then simply returns no bytes.
  if (lseek(descriptor_, off_t(offset), SEEK_SET) != off_t(offset)) return false;
  moved_ = true;
  return true;
}
#endif

size_t File::Read(void* data, size_t n) {
  // Files open for writing are left out of the input count. A failure made here sets failed_, so
  // ReadFailed reports it like a real one.
  if (!writing_ && !InputCallSucceeds(name_)) {
    failed_ = true;
    return 0;
  }
#ifndef _WIN32
  if (handle_ == nullptr && descriptor_ >= 0) {
    // Straight into the caller's block: no stream buffer, no copy.
    size_t done = 0;
    while (done < n) {
      const ssize_t got = read(descriptor_, static_cast<char*>(data) + done, n - done);
      // A signal that arrived before any data was read is no error, so the same read is tried
      // again.
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) failed_ = true;
      // Zero means the end of the file. A short count without failed_ is therefore an ordinary
      // end, while an error also keeps the bytes read before it.
      if (got <= 0) break;
      done += size_t(got);
    }
    moved_ = moved_ || done > 0;
    return done;
  }
#endif
  return fread(data, 1, n, handle_);
}

// fgets stores at most capacity - 1 characters and keeps the line feed. False covers the end of
// the file as well as a failure. Once the stream exists Read goes through it too, so lines and
// blocks can be mixed.
bool File::ReadLine(char* buffer, int capacity) {
  if (!writing_ && !InputCallSucceeds(name_)) {
    failed_ = true;
    return false;
  }
  return MakeStream() && fgets(buffer, capacity, handle_) != nullptr;
}

bool File::ReadFailed() const { return failed_ || (handle_ != nullptr && ferror(handle_) != 0); }

bool File::Write(const void* data, size_t n) {
  // A failure sticks: later writes also report false, so a caller may write many blocks and look
  // only at the last result or at Close.
  if (n > 0 && WritePart(data, n) != n) failed_ = true;
  return !failed_;
}

size_t File::WritePart(const void* data, size_t n) {
  if (n == 0) return 0;
  // A call chosen to fail writes nothing and returns 0. The count returned tells the caller how
  // much of the block the stream took.
  size_t written = StorageCallSucceeds() ? fwrite(data, 1, n, handle_) : 0;
  if (written != n) failed_ = true;
  return written;
}

bool File::Close() {
  if (handle_ == nullptr && descriptor_ >= 0) {
#ifndef _WIN32
    close(descriptor_);
#endif
    descriptor_ = -1;
    // Only files opened for reading hold a bare descriptor, so there is nothing to flush here.
    return !failed_;
  }
  if (handle_ == nullptr) return !failed_;
  // Closing a written file is a storage call as well, because buffered data may reach the disk
  // only now. A file closed earlier returned above and is not counted twice.
  bool injectedOk = !writing_ || StorageCallSucceeds();
  bool flushed = fflush(handle_) == 0 && !ferror(handle_) && injectedOk;
  // Kept apart from the flush test so that the stream is released even when flushing failed.
  bool closed = fclose(handle_) == 0;
  handle_ = nullptr;
  return flushed && closed && !failed_;
}

bool File::Sync() {
  if (handle_ == nullptr || !writing_) return false;
  // The stream's buffer has to be emptied first, as the system can only force out data it has been
  // given.
  if (!StorageCallSucceeds() || fflush(handle_) != 0) return false;
#ifdef _WIN32
  return _commit(_fileno(handle_)) == 0;
#else
  return fsync(fileno(handle_)) == 0;
#endif
}

#ifdef _WIN32
// Stops at the first failure and returns how many files are complete, while created counts those
// that exist on disk. If the third file fails during writing, created is 3 and the result 2; if it
// cannot be created, both are 2. The caller can tell from this which entry is incomplete.
size_t WriteNewFiles(const std::string& directory, const std::vector<NewFile>& files, size_t& created) {
  created = 0;
  std::string host = HostPath(directory);
  if (host.empty()) return 0;
  if (host.back() != '\\') host += '\\';
  const size_t folderLength = host.size();
  for (const NewFile& file : files) {
    if (file.name->find_first_of("/\\:") != std::string::npos || !StorageCallSucceeds()) return created;
    host.resize(folderLength);
    host += *file.name;
    HANDLE handle = CreateFileA(host.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return created;
    ++created;
    const auto* at = static_cast<const char*>(file.data);
    size_t left = file.size;
    bool ok = left == 0 || StorageCallSucceeds();
    while (ok && left > 0) {
      // WriteFile takes a 32-bit length, so large data goes out in parts of at most 0x40000000
      // bytes; 3 GiB takes three rounds.
      const DWORD part = left > 0x40000000 ? DWORD(0x40000000) : DWORD(left);
      DWORD written = 0;
      // A successful call that wrote nothing counts as a failure, or the loop would never end.
      ok = WriteFile(handle, at, part, &written, nullptr) != 0 && written > 0;
      at += written;
      left -= written;
    }
    // CloseHandle stands first so that it runs after a failed write too.
    ok = CloseHandle(handle) != 0 && ok;
    if (!ok) return created - 1;
  }
  return created;
}
#else
// Only the folder is matched ignoring case; file names are used letter for letter and must be
// single components. The result and created differ by one exactly when the last file was created
// but not completed.
size_t WriteNewFiles(const std::string& directory, const std::vector<NewFile>& files, size_t& created) {
  created = 0;
  std::string host = HostPath(directory);
  if (host.empty()) return 0;
  if (host.back() != '/') host += '/';
  const size_t folderLength = host.size();
  for (const NewFile& file : files) {
    if (file.name->find('/') != std::string::npos || !StorageCallSucceeds()) return created;
    host.resize(folderLength);
    host += *file.name;
    const int handle = open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (handle < 0) return created;
    ++created;
    const auto* at = static_cast<const char*>(file.data);
    size_t left = file.size;
    // The data of one file counts as one storage call however many writes it takes, and an empty
    // file has none. Two files with content use four calls: two creations and two writes.
    bool ok = left == 0 || StorageCallSucceeds();
    while (ok && left > 0) {
      const ssize_t written = write(handle, at, left);
      if (written < 0 && errno == EINTR) continue;
      ok = written > 0;
      if (ok) {
        at += written;
        left -= size_t(written);
      }
    }
    // close comes first in the expression so the descriptor is released even when writing failed;
    // an error it reports makes the file incomplete.
    ok = close(handle) == 0 && ok;
    if (!ok) return created - 1;
  }
  return created;
}
#endif

bool FileExists(const std::string& path) {
  std::string host = HostPath(path);
  return !host.empty() && Exists(host);
}

#ifdef _WIN32
bool IsSpecialFile(const std::string& path) {
  std::string host = HostPath(path);
  if (host.empty()) return false;
  // Access 0 asks only for information and does not need the right to read.
  // FILE_FLAG_BACKUP_SEMANTICS is what allows a folder to be opened this way.
  HANDLE handle = CreateFileA(host.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  bool special = GetFileType(handle) != FILE_TYPE_DISK;
  CloseHandle(handle);
  return special;
}

bool IsDirectory(const std::string& path) {
  std::string host = HostPath(path);
  return !host.empty() && IsHostDirectory(host);
}

bool RenameToNewName(const std::string& from, const std::string& to) {
  if (!StorageCallSucceeds()) return false;
  // Without the replace flag a move refuses an existing target.
  return MoveFileExA(HostPath(from).c_str(), HostPath(to).c_str(), 0) != 0;
}

bool MakeDirectory(const std::string& path) {
  if (!StorageCallSucceeds()) return false;
  std::string host = HostPath(path);
  return !host.empty() && CreateDirectoryA(host.c_str(), nullptr) != 0;
}

bool RemoveDirectory(const std::string& path) {
  if (!StorageCallSucceeds()) return false;
  std::string host = HostPath(path);
  return !host.empty() && RemoveDirectoryA(host.c_str()) != 0;
}

// Replaces an existing target, as a rename does on other systems.
bool RenameFile(const std::string& from, const std::string& to) {
  if (!StorageCallSucceeds()) return false;
  return MoveFileExA(HostPath(from).c_str(), HostPath(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool DeleteFile(const std::string& path) {
  if (!StorageCallSucceeds()) return false;
  return DeleteFileA(HostPath(path).c_str()) != 0;
}

bool ListDirectory(const std::string& pattern, std::vector<DirEntry>& entries) {
  entries.clear();
  size_t split = pattern.find_last_of("\\/:");
  std::string dir = split == std::string::npos ? "" : pattern.substr(0, split + 1);
  std::string namePattern = split == std::string::npos ? pattern : pattern.substr(split + 1);
  // Every name is listed and matched here, so that wildcards mean the same on every
  // system (the system's own matching also tries the short 8.3 names).
  WIN32_FIND_DATAA found;
  HANDLE handle = FindFirstFileExA((HostPath(dir) + "*").c_str(), FindExInfoBasic, &found,
                                   FindExSearchNameMatch, nullptr, 0);
  if (handle == INVALID_HANDLE_VALUE) return false;
  do {
    if (strcmp(found.cFileName, ".") == 0 || strcmp(found.cFileName, "..") == 0) continue;
    if (!MatchFileName(namePattern.c_str(), found.cFileName)) continue;
    DirEntry entry;
    entry.name = found.cFileName;
    entry.hidden = (found.dwFileAttributes & FILE_ATTRIBUTE_HIDDEN) != 0;
    entry.directory = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    entry.system = (found.dwFileAttributes & (FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_DEVICE)) != 0;
    // The size comes in two 32-bit halves: a high part of 1 and a low part of 5 make 4294967301
    // bytes.
    entry.size = uint64_t(found.nFileSizeHigh) << 32 | found.nFileSizeLow;
    // File times count 100 ns steps from 1601.
    uint64_t ticks = uint64_t(found.ftLastWriteTime.dwHighDateTime) << 32 |
                     found.ftLastWriteTime.dwLowDateTime;
    // Ten million steps make a second, and 11644473600 seconds lie between 1601 and 1970. A tick
    // count of 116444736000000000 therefore gives 0, the start of Unix time.
    entry.modified = int64_t(ticks / 10000000) - 11644473600;
    entries.push_back(std::move(entry));
  } while (FindNextFileA(handle, &found));
  FindClose(handle);
  std::sort(entries.begin(), entries.end(),
            [](const DirEntry& a, const DirEntry& b) { return a.name < b.name; });
  return true;
}
#else
bool IsSpecialFile(const std::string& path) {
  struct stat info;
  std::string host = HostPath(path);
  // stat follows links, so a link to a device counts as special and a link to a regular file does
  // not.
  return !host.empty() && stat(host.c_str(), &info) == 0 && !S_ISREG(info.st_mode) &&
         !S_ISDIR(info.st_mode);
}

bool IsDirectory(const std::string& path) {
  struct stat info;
  std::string host = HostPath(path);
  return !host.empty() && stat(host.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool RenameToNewName(const std::string& from, const std::string& to) {
  if (!StorageCallSucceeds()) return false;
  std::string hostFrom = HostPath(from);
  std::string hostTo = HostPath(to);
#ifdef RENAME_NOREPLACE
  // Here the kernel tests for the target and renames in one step, so an existing target is never
  // replaced.
  if (renameat2(AT_FDCWD, hostFrom.c_str(), AT_FDCWD, hostTo.c_str(), RENAME_NOREPLACE) == 0) return true;
  // File systems without the no-replace flag get the check before the rename.
  if (errno != EINVAL && errno != ENOSYS) return false;
#endif
  return !Exists(hostTo) && rename(hostFrom.c_str(), hostTo.c_str()) == 0;
}

bool RenameFile(const std::string& from, const std::string& to) {
  if (!StorageCallSucceeds()) return false;
  // rename puts the file in place of an existing target in one step, unlike RenameToNewName, which
  // refuses it.
  return rename(HostPath(from).c_str(), HostPath(to).c_str()) == 0;
}

bool DeleteFile(const std::string& path) {
  if (!StorageCallSucceeds()) return false;
  // remove also deletes an empty folder, whereas DeleteHostEntry uses unlink for files.
  return remove(HostPath(path).c_str()) == 0;
}

bool MakeDirectory(const std::string& path) {
  if (!StorageCallSucceeds()) return false;
  std::string host = HostPath(path);
  // Creates one level only: a missing parent or an existing name gives false.
  return !host.empty() && mkdir(host.c_str(), 0777) == 0;
}

bool RemoveDirectory(const std::string& path) {
  if (!StorageCallSucceeds()) return false;
  std::string host = HostPath(path);
  return !host.empty() && rmdir(host.c_str()) == 0;
}

bool ListDirectory(const std::string& pattern, std::vector<DirEntry>& entries) {
  entries.clear();
  // Splits the folder from the name pattern: "data\*.bin" gives "data\" and "*.bin". Wildcards
  // therefore work only in the last component.
  size_t split = pattern.find_last_of("\\/:");
  std::string dir = split == std::string::npos ? "" : pattern.substr(0, split + 1);
  std::string namePattern = split == std::string::npos ? pattern : pattern.substr(split + 1);
  std::string hostDir = HostPath(dir);
  // A pattern without a folder, or with only a drive such as "C:*.bin", leaves nothing after
  // HostPath and means the current folder.
  if (hostDir.empty()) hostDir = std::string(1, '.');

  DIR* handle = opendir(hostDir.c_str());
  if (handle == nullptr) return false;
  std::vector<std::string> names;
  while (dirent* entry = readdir(handle)) {
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
    if (MatchFileName(namePattern.c_str(), entry->d_name)) names.emplace_back(entry->d_name);
  }
  closedir(handle);
  // The system lists names in no fixed order; sorting by bytes gives the same list on each run.
  std::sort(names.begin(), names.end());

  std::string prefix = hostDir.back() == '/' ? hostDir : hostDir + "/";
  for (const std::string& name : names) {
    DirEntry entry;
    entry.name = name;
    // There is no hidden attribute here, so the leading dot of the Unix convention stands in for
    // it.
    entry.hidden = name[0] == '.';
    struct stat info;
    if (stat((prefix + name).c_str(), &info) == 0) {
      entry.directory = S_ISDIR(info.st_mode);
      entry.system = !S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode);
      entry.size = uint64_t(info.st_size);
      entry.modified = int64_t(info.st_mtime);
    } else {
      entry.system = true;  // a dangling link is nothing the loaders can read
    }
    entries.push_back(std::move(entry));
  }
  return true;
}

#endif

bool MatchFileName(const char* pattern, const char* name) {
  // "*.*" stands for every name, also those without a dot.
  if (strcmp(pattern, "*.*") == 0) return true;
  return MatchFrom(pattern, name);
}

#ifdef _WIN32
std::string CurrentDirectory() {
  char buffer[MAX_PATH];
  DWORD length = GetCurrentDirectoryA(sizeof buffer, buffer);
  // When the buffer is too small the call returns the size it needs, so a length at or above the
  // buffer size means there is no usable text.
  if (length == 0 || length >= sizeof buffer) return "";
  std::string text(buffer, length);
  // A drive's root keeps its backslash: "C:" alone names the drive's current folder.
  if (text.size() > 3 && text.back() == '\\') text.pop_back();
  return text;
}

std::string ProgramPath() {
  char buffer[MAX_PATH];
  DWORD length = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
  // A path that was cut short returns the full buffer size, so it gives an empty result rather
  // than part of a path.
  if (length == 0 || length >= sizeof buffer) return "";
  return std::string(buffer, length);
}

void RedirectStdoutToStderr() {
  // Text still in the buffer belongs to the old destination and has to leave before descriptor 1
  // is switched.
  fflush(stdout);
  _dup2(2, 1);
}

FILE* TakeStandardStreams() {
  fflush(stdout);
  int channel = _dup(1);
  if (channel < 0) return nullptr;
  _dup2(2, 1);
  // Frame lengths count bytes: no line-end translation either way.
  _setmode(0, _O_BINARY);
  _setmode(channel, _O_BINARY);
  return _fdopen(channel, "wb");
}
#else
std::string CurrentDirectory() {
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof buffer) == nullptr) return "";
  std::string text = buffer;
  // Callers get backslashes on every system; HostPath turns them back when the path is used.
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

std::string ProgramPath() {
  char buffer[PATH_MAX];
  // readlink does not end the text with a null, so the string below is built from the length it
  // returns.
  ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (length <= 0) return "";
  std::string text(buffer, size_t(length));
  std::replace(text.begin(), text.end(), '/', '\\');
  return text;
}

void RedirectStdoutToStderr() {
  fflush(stdout);
  dup2(2, 1);
}

FILE* TakeStandardStreams() {
  fflush(stdout);
  // The original output has to be duplicated before descriptor 1 is pointed at standard error, or
  // it would be lost. Ordinary printing then goes to standard error, and only the returned stream
  // reaches the original output; closing that stream is up to the caller.
  int channel = dup(1);
  if (channel < 0) return nullptr;
  dup2(2, 1);
  return fdopen(channel, "wb");
}
#endif

#ifdef _WIN32
std::string ShellWord(const std::string& path) {
  std::string word = HostPath(path);
  // An empty word needs quotes as well, or the argument would vanish from the command line. Quote
  // marks inside the text are dropped, as a Windows file name cannot contain them.
  if (word.empty() || word.find_first_of(" \t&|<>^()%,;=\"") != std::string::npos) {
    std::string quoted;
    for (char c : word) {
      if (c != '"') quoted += c;
    }
    return "\"" + quoted + "\"";
  }
  return word;
}
#else
std::string ShellWord(const std::string& path) {
  std::string word = path;
  std::replace(word.begin(), word.end(), '\\', '/');
  const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || strchr("_./:+,=@%-", c) != nullptr;
  });
  if (plain) return word;
  std::string quoted = "'";
  // Nothing is special inside single quotes except the quote itself, so each one closes the text,
  // adds an escaped quote and opens it again: it's becomes 'it'\''s'.
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}
#endif

// Replacing files by exact names -------------------------------------------------

#ifdef _WIN32
std::string ExistingHostPath(const std::string& path) {
  std::string host = HostPath(path);
  if (host.empty() || !Exists(host)) return "";
  // The file system matches ignoring case; the entry's own name is what it lists.
  WIN32_FIND_DATAA found;
  HANDLE handle = FindFirstFileA(host.c_str(), &found);
  // Some existing paths have no entry to find, a drive's root among them; they are returned as
  // they were given.
  if (handle == INVALID_HANDLE_VALUE) return host;
  FindClose(handle);
  size_t split = host.find_last_of("\\/:");
  // The folder part stays as written and only the last name is replaced: "data\WALK.BIN" becomes
  // "data\Walk.bin" when that is how the entry is stored.
  return (split == std::string::npos ? "" : host.substr(0, split + 1)) + found.cFileName;
}

std::string NewHostPath(const std::string& path) { return HostPath(path); }

bool RenameHostEntry(const std::string& fromHost, const std::string& toHost) {
  if (!StorageCallSucceeds()) return false;
  return MoveFileExA(fromHost.c_str(), toHost.c_str(), 0) != 0;
}

bool DeleteHostEntry(const std::string& hostPath) {
  if (!StorageCallSucceeds()) return false;
  return DeleteFileA(hostPath.c_str()) != 0;
}

// The file system keeps its own folder entries safe; only the call is counted.
bool SyncFolder(const std::string&) { return StorageCallSucceeds(); }
#else
std::string ExistingHostPath(const std::string& path) {
  std::string host = HostPath(path);
  return !host.empty() && Exists(host) ? host : "";
}

// Only the folder is matched to what exists; the last name keeps the caller's letters. With
// "new.bin" present in the folder, "data\New.bin" gives "data/New.bin", where HostPath would
// answer "data/new.bin".
std::string NewHostPath(const std::string& path) {
  size_t split = path.find_last_of("\\/:");
  if (split == std::string::npos) return path;
  std::string folder = HostPath(path.substr(0, split + 1));
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder + path.substr(split + 1);
}

bool RenameHostEntry(const std::string& fromHost, const std::string& toHost) {
  if (!StorageCallSucceeds()) return false;
#ifdef RENAME_NOREPLACE
  // The names are used exactly as given, which allows a rename that changes only the case of a
  // name.
  if (renameat2(AT_FDCWD, fromHost.c_str(), AT_FDCWD, toHost.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
#endif
  return !Exists(toHost) && rename(fromHost.c_str(), toHost.c_str()) == 0;
}

bool DeleteHostEntry(const std::string& hostPath) {
  if (!StorageCallSucceeds()) return false;
  return unlink(hostPath.c_str()) == 0;
}

bool SyncFolder(const std::string& path) {
  if (!StorageCallSucceeds()) return false;
  std::string host = HostPath(path);
  // The entries of a folder are data of the folder itself, so making a new or renamed file last
  // needs a flush of the folder too. O_DIRECTORY refuses anything that is not one.
  const int handle = open(host.empty() ? "." : host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (handle < 0) return false;
  // Some file systems refuse to flush a folder; their entries are kept by other means.
  const bool ok = fsync(handle) == 0 || errno == EINVAL;
  close(handle);
  return ok;
}
#endif

bool HostEntryExists(const std::string& hostPath) { return !hostPath.empty() && Exists(hostPath); }

// Interrupts ---------------------------------------------------------------------

namespace {
// Fixed room the signal handler can walk without allocating.
constexpr int kInterruptSlots = 64;
constexpr int kInterruptPathSize = 4096;
char interruptPaths[kInterruptSlots][kInterruptPathSize];
// A slot's path may be read only while its flag is set. The type can be written in one step, so a
// signal handler sees either the old or the new value.
volatile sig_atomic_t interruptSlotUsed[kInterruptSlots];

// Runs inside a signal handler on POSIX, so it keeps to unlink and plain memory; allocating or
// printing here could deadlock on a lock the interrupted code holds.
void RemoveRegisteredFiles() {
  for (int i = 0; i < kInterruptSlots; ++i) {
    if (!interruptSlotUsed[i]) continue;
#ifdef _WIN32
    DeleteFileA(interruptPaths[i]);
#else
    unlink(interruptPaths[i]);
#endif
    interruptSlotUsed[i] = 0;
  }
}

#ifdef _WIN32
// Counts the live InterruptsHeld objects; the console handler waits until it is back at zero.
volatile LONG interruptsHeld = 0;

BOOL WINAPI OnConsoleEvent(DWORD) {
  // The handler runs on a thread of its own: renames under way finish first.
  while (InterlockedCompareExchange(&interruptsHeld, 0, 0) > 0) Sleep(10);
  RemoveRegisteredFiles();
  return FALSE;  // the default handler then ends the process
}

void InstallInterruptHandlers() {
  // The static initializer runs once, so repeated registrations do not add the handler again.
  static const bool installed = SetConsoleCtrlHandler(OnConsoleEvent, TRUE) != 0;
  (void)installed;
}
#else
constexpr int kInterruptSignals[] = {SIGINT, SIGTERM, SIGHUP};

void OnInterruptSignal(int signalNumber) {
  // The interrupted code may be about to read errno, and unlink can change it.
  const int savedErrno = errno;
  RemoveRegisteredFiles();
  // The default action has to be back before the signal is raised again. The signal is blocked
  // while this handler runs, so the raised one waits until it returns and then ends the process as
  // if it had never been caught.
  signal(signalNumber, SIG_DFL);
  errno = savedErrno;
  raise(signalNumber);
}

void InstallInterruptHandlers() {
  static const bool installed = [] {
    for (int signalNumber : kInterruptSignals) {
      struct sigaction action;
      memset(&action, 0, sizeof action);
      action.sa_handler = OnInterruptSignal;
      sigemptyset(&action.sa_mask);
      // Blocks the other interrupt signals during the handler as well, so a second one cannot
      // break into the walk over the slots.
      for (int other : kInterruptSignals) sigaddset(&action.sa_mask, other);
      sigaction(signalNumber, &action, nullptr);
    }
    return true;
  }();
  (void)installed;
}

sigset_t InterruptSignalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (int signalNumber : kInterruptSignals) sigaddset(&set, signalNumber);
  return set;
}
int interruptsHeld = 0;
#endif
}  // namespace

void RemoveOnInterrupt(const std::string& hostPath) {
  // The path and its closing null must fit a slot, so 4095 bytes is the longest taken. A longer
  // path, or one that comes when all 64 slots are in use, is not registered and stays on disk
  // after an interrupt.
  if (hostPath.empty() || hostPath.size() >= size_t(kInterruptPathSize)) return;
  InstallInterruptHandlers();
  for (int i = 0; i < kInterruptSlots; ++i) {
    if (interruptSlotUsed[i]) continue;
    memcpy(interruptPaths[i], hostPath.c_str(), hostPath.size() + 1);
    // Set after the path is copied, so that a handler running in between does not act on half a
    // name.
    interruptSlotUsed[i] = 1;
    return;
  }
}

// The path must be spelled exactly as it was registered. One slot is released per call, so a path
// registered twice needs two calls.
void KeepOnInterrupt(const std::string& hostPath) {
  for (int i = 0; i < kInterruptSlots; ++i) {
    if (interruptSlotUsed[i] && hostPath == interruptPaths[i]) {
      interruptSlotUsed[i] = 0;
      return;
    }
  }
}

#ifdef _WIN32
// The count is shared with the console handler's thread, so it is changed with interlocked
// operations.
InterruptsHeld::InterruptsHeld() { InterlockedIncrement(&interruptsHeld); }
InterruptsHeld::~InterruptsHeld() { InterlockedDecrement(&interruptsHeld); }
#else
InterruptsHeld::InterruptsHeld() {
  // Holds can nest: only the outermost one blocks the signals, and the inner ones just raise the
  // count.
  if (interruptsHeld++ > 0) return;
  sigset_t set = InterruptSignalSet();
  sigprocmask(SIG_BLOCK, &set, nullptr);
}
InterruptsHeld::~InterruptsHeld() {
  // With two holds alive the first to end leaves a count of 1 and the signals stay blocked; the
  // second unblocks them.
  if (--interruptsHeld > 0) return;
  // A signal that came meanwhile is delivered here.
  sigset_t set = InterruptSignalSet();
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
}
#endif

// Ownership of files being written -------------------------------------------------

#ifdef _WIN32
FileHold::FileHold(const std::string& hostPath) {
  // Shared for everything but a second exclusive open, which is how ownership is asked.
  HANDLE handle = CreateFileA(hostPath.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  // A file that cannot be opened gives -1, an object that holds nothing and that the destructor
  // leaves alone.
  handle_ = handle == INVALID_HANDLE_VALUE ? -1 : intptr_t(handle);
}

FileHold::~FileHold() {
  if (handle_ != -1) CloseHandle(HANDLE(handle_));
}

bool IsHeldByARun(const std::string& hostPath) {
  // Share mode 0 conflicts with a handle that any process has open, a FileHold among them. If it
  // succeeds nobody holds the file, and the handle is closed at once.
  HANDLE handle = CreateFileA(hostPath.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle != INVALID_HANDLE_VALUE) {
    CloseHandle(handle);
    return false;
  }
  // Other errors, such as a missing file, mean that nobody holds it.
  return GetLastError() == ERROR_SHARING_VIOLATION;
}
#else
FileHold::FileHold(const std::string& hostPath) {
  const int handle = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  // Several holders can share this lock, and LOCK_NB makes the call fail instead of wait. The lock
  // belongs to the open file, so it ends with the close in the destructor, or with the process if
  // that dies first.
  if (handle >= 0 && flock(handle, LOCK_SH | LOCK_NB) != 0) {
    close(handle);
    handle_ = -1;
    return;
  }
  handle_ = handle;
}

FileHold::~FileHold() {
  if (handle_ >= 0) close(int(handle_));
}

bool IsHeldByARun(const std::string& hostPath) {
  const int handle = open(hostPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (handle < 0) return false;
  // An exclusive lock is refused while a shared one exists on another open of the file, even in
  // the same process. Only EWOULDBLOCK says so; other errors count as not held. A lock gained here
  // is dropped by the close below.
  const bool held = flock(handle, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(handle);
  return held;
}
#endif

}  // namespace platform
