// The one place that talks to the operating system. Paths come in the program's
// backslash form; each component is matched to a directory entry ignoring case
// when the exact name does not exist, as on the robot's file systems.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// Host path for a backslash path. On Windows that is the path itself, with "/" as
// "\". Elsewhere "\" becomes "/", a drive prefix ("C:") is dropped, and each
// component that does not exist exactly is matched ignoring case.
std::string HostPath(const std::string& path);

class File {
 public:
  ~File();
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  static std::unique_ptr<File> OpenRead(const std::string& path);
  // Creates or truncates a file for binary writing.
  static std::unique_ptr<File> OpenWrite(const std::string& path);
  // Creates a file for binary writing that must not exist yet; null when the name
  // is taken or the file cannot be made.
  static std::unique_ptr<File> CreateNew(const std::string& path);

  // Length of the file in bytes, or -1; the read position does not move.
  int64_t Length();
  bool Rewind();
  // Moves the read position to `offset` bytes from the start.
  bool Seek(int64_t offset);
  size_t Read(void* data, size_t n);
  // Reads one line of at most `capacity - 1` characters, like fgets; false at the
  // end of the file or on a read error, which ReadFailed tells apart.
  bool ReadLine(char* buffer, int capacity);
  bool ReadFailed() const;
  bool Write(const void* data, size_t n);
  // Writes what it can and returns the bytes written.
  size_t WritePart(const void* data, size_t n);
  // Flushes and closes; false when anything written could not be stored.
  bool Close();
  // Flushes what was written down to the device (one storage call); false when it
  // cannot be stored.
  bool Sync();

 private:
  File(FILE* handle, bool writing, std::string name = "")
      : handle_(handle), writing_(writing), name_(std::move(name)) {}
  // A file read through its descriptor alone, its length taken when it was opened
  // (-1 where it has none, as a pipe); a stream is made only for ReadLine.
  File(int descriptor, int64_t length, std::string name)
      : handle_(nullptr), writing_(false), name_(std::move(name)), descriptor_(descriptor), length_(length) {}
  bool MakeStream();
  FILE* handle_;
  bool writing_;
  std::string name_;  // last component of a file opened for reading, for input faults
  bool failed_ = false;
  int descriptor_ = -1;
  int64_t length_ = -1;
  bool moved_ = false;  // read from since opened or rewound
};

// Creates `files` in the existing `directory` under exactly their names (no
// matching ignoring case, which many new files would pay for with a listing
// each), each with one open, its writes and one close, never over a file that is
// there, stopping at the first that fails. Returns how many were written whole,
// from the first; `created` counts the files made, so it is one more when the
// failing file was made but not written.
struct NewFile {
  const std::string* name;
  const void* data;
  size_t size;
};
size_t WriteNewFiles(const std::string& directory, const std::vector<NewFile>& files, size_t& created);

bool FileExists(const std::string& path);
// True for something that exists but is neither a regular file nor a folder: a
// device or a pipe, which an output is written into directly, never replaced.
bool IsSpecialFile(const std::string& path);
bool IsDirectory(const std::string& path);
// Replaces an existing `to`.
bool RenameFile(const std::string& from, const std::string& to);
// Fails, moving nothing, when `to` already exists.
bool RenameToNewName(const std::string& from, const std::string& to);
bool DeleteFile(const std::string& path);
// Creates one folder (its parent must exist); false when it cannot.
bool MakeDirectory(const std::string& path);
// Removes an empty folder; false when it cannot.
bool RemoveDirectory(const std::string& path);

// Replacing files by names fixed once. A lookup ignoring case, made again after
// a move, could find another entry ("action.cfg" once "ACTION.CFG" has gone), so
// a replacement finds every host name before it moves anything and then renames
// and deletes exactly those names.
//
// The host path of the entry at `path` now: its exact name when that exists, else
// the entry matched ignoring case, with the name it has; empty when there is none.
std::string ExistingHostPath(const std::string& path);
// The host path under which a new entry takes exactly the last name of `path`.
std::string NewHostPath(const std::string& path);
bool HostEntryExists(const std::string& hostPath);
// Fails, moving nothing, when `to` exists (in any case where the host ignores it).
bool RenameHostEntry(const std::string& fromHost, const std::string& toHost);
bool DeleteHostEntry(const std::string& hostPath);
// Stores the folder's entries (new names, renames) on the device; counted as a
// storage call. Where the host keeps no folder flush, only the count is taken.
bool SyncFolder(const std::string& path);

// Temporary files an interrupted run removes: on SIGINT, SIGTERM or SIGHUP (on
// Windows the console's break, close, logoff and shutdown events) every file named
// here is deleted and the run then ends as the signal would end it.
void RemoveOnInterrupt(const std::string& hostPath);
void KeepOnInterrupt(const std::string& hostPath);
// While one exists, an interrupt waits until it is gone, so that a series of renames
// runs whole (or is put back whole) before the run ends.
class InterruptsHeld {
 public:
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;
};

// A mark of ownership on a file a run is still writing: another run asking
// IsHeldByARun of it learns that it is not stale. Released when destroyed.
class FileHold {
 public:
  explicit FileHold(const std::string& hostPath);
  ~FileHold();
  FileHold(const FileHold&) = delete;
  FileHold& operator=(const FileHold&) = delete;

 private:
  intptr_t handle_;
};
bool IsHeldByARun(const std::string& hostPath);

struct DirEntry {
  std::string name;
  bool hidden = false;     // the name begins with "."
  bool system = false;     // neither a regular file nor a directory
  bool directory = false;
  uint64_t size = 0;
  int64_t modified = 0;    // seconds since the epoch
};
// Lists the entries of the directory part of `pattern` whose names match its
// last component ("dir\*.ACT"), ignoring case, sorted by name. False when the
// directory cannot be read.
bool ListDirectory(const std::string& pattern, std::vector<DirEntry>& entries);
// Windows-style wildcard match ignoring case ("*" any run, "?" one character).
bool MatchFileName(const char* pattern, const char* name);

// A path as a person pastes it into this host's shell: the host's separator, and
// quoted where the shell would split or read it otherwise.
std::string ShellWord(const std::string& path);

// Current directory in backslash form, without a trailing backslash.
std::string CurrentDirectory();
// Full path of the running program in backslash form, or empty.
std::string ProgramPath();

// Storage fault injection, for tests: every call that changes the file system
// (creating or opening a file for writing, a write, closing a written file, a
// rename, a delete)
// is counted from 1, and the call numbered `callNumber` fails as the system would
// fail it, without doing anything. 0 turns failing off; the count restarts either way.
// A second call number, when given, fails too (a failure while the first one's
// work is being undone).
void FailStorageCallAt(int64_t callNumber, int64_t alsoCallNumber = 0);
// Calls counted since the last FailStorageCallAt.
int64_t StorageCallCount();

// Input fault injection, for tests: every open of a file for reading and every
// read from such a file is counted from 1, and the call numbered `callNumber`
// fails as the system would fail it: the open finds nothing to open, the read gets
// no bytes. With a `fileName`, only calls on files of that name (last component,
// any case) are counted. 0 turns failing off; the count restarts either way.
void FailInputCallAt(int64_t callNumber, const std::string& fileName = "");
// Calls counted since the last FailInputCallAt.
int64_t InputCallCount();

// For tests of fatal paths: makes standard output go where standard error goes.
void RedirectStdoutToStderr();
// For a program that talks over standard input and output: returns a stream that
// writes where standard output went, and sends standard output itself to standard
// error from then on, so no listing or message can fall into the conversation.
// Both ends in binary mode. Null when it cannot.
FILE* TakeStandardStreams();

}  // namespace platform
