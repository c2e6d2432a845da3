// Console output, the fatal-error exit and zero-filled allocation.
#include "support/messages.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace {

// Formats printf-style messages into a fixed buffer, offers the text to an observer, then counts
// and prints it unless messages are held back. Listings take a shorter path straight to standard
// output, past the observer and the count. Fatal messages end in ExitFailure, which runs the
// installed cleanup, flushes both streams and then calls the handler or exits. The variables below
// carry this state between calls; RunCatchingFatal changes them for one body and puts them back.
constexpr int kMessageBufferSize = 256;
constexpr const char* kErrorLeadIn = "ERROR!  ";

MessageStream messageStream = MessageStream::kStandardOutput;
int64_t messagesShown = 0;
bool messagesHeld = false;
bool listingsHeld = false;
MessageObserver messageObserver = nullptr;

void WriteFormattedTo(FILE* stream, const char* format, va_list args) {
  char buffer[kMessageBufferSize];
  // vsnprintf cuts long texts at 255 characters and always ends them.
  int length = vsnprintf(buffer, sizeof buffer, format, args);
  if (length < 0) return;
  // vsnprintf returns the length the full text would have had: for a 300-character text that is
  // 300, while the buffer holds only 255.
  if (length >= kMessageBufferSize) length = kMessageBufferSize - 1;
  // Data already printed comes first where both streams end in one place.
  if (stream != stdout) fflush(stdout);
  fwrite(buffer, 1, size_t(length), stream);
  fflush(stream);
}

void WriteFormatted(const char* format, va_list args) {
  if (messageObserver != nullptr) {
    char buffer[kMessageBufferSize];
    // With an observer the arguments are read twice, here and in WriteFormattedTo. A va_list
    // cannot be read again once used, so the first pass takes a copy.
    va_list copy;
    va_copy(copy, args);
    int length = vsnprintf(buffer, sizeof buffer, format, copy);
    va_end(copy);
    if (length >= 0) messageObserver(buffer);
  }
  // The observer has already had the text by now; a held message is neither printed nor counted.
  if (messagesHeld) return;
  ++messagesShown;
  WriteFormattedTo(messageStream == MessageStream::kStandardError ? stderr : stdout, format, args);
}

}  // namespace

void ShowMessage(const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteFormatted(format, args);
  va_end(args);
}

void ShowListing(const char* format, ...) {
  if (listingsHeld) return;
  va_list args;
  va_start(args, format);
  WriteFormattedTo(stdout, format, args);
  va_end(args);
}

int64_t MessagesShown() { return messagesShown; }

MessageStream SetMessageStream(MessageStream stream) {
  MessageStream previous = messageStream;
  messageStream = stream;
  return previous;
}

void ShowWarning(const char* format, ...) {
  // The warning leaves in three pieces, so it adds three to the count when shown, and an observer
  // gets three texts.
  ShowMessage("WARNING!  ");
  va_list args;
  va_start(args, format);
  WriteFormatted(format, args);
  va_end(args);
  ShowMessage("\n\n");
}

void FatalError(const char* format, ...) {
  ShowMessage("%s", kErrorLeadIn);
  va_list args;
  va_start(args, format);
  WriteFormatted(format, args);
  va_end(args);
  ShowMessage("  Halted.\n\n");
  ExitFailure();
}

void ShowError(const char* format, ...) {
  ShowMessage("%s", kErrorLeadIn);
  va_list args;
  va_start(args, format);
  WriteFormatted(format, args);
  va_end(args);
  ShowMessage("\n");
}

void FatalOutOfMemory() { FatalError("Insufficent memory available!"); }

void ExitWithMessage(const char* format, ...) {
  va_list args;
  va_start(args, format);
  WriteFormatted(format, args);
  va_end(args);
  ExitFailure();
}

void FatalReadError(int code, const char* path) {
  ExitWithMessage("ERROR %d reading file '%s'.  Halted.\n\n", code, path);
}

void FatalMotionReadError(int code, const char* path) {
  ExitWithMessage("ERROR %d reading motion file '%s'.  Halted.\n\n", code, path);
}

void FatalWriteError(int code, const char* what, const char* path) {
  ExitWithMessage("ERROR %d writing %s to file '%s'.  Halted.\n\n", code, what, path);
}

namespace {
FatalHandler fatalHandler = nullptr;
ExitCleanup exitCleanup = nullptr;
}  // namespace

ExitCleanup SetExitCleanup(ExitCleanup cleanup) {
  ExitCleanup previous = exitCleanup;
  exitCleanup = cleanup;
  return previous;
}

FatalHandler SetFatalHandler(FatalHandler handler) {
  FatalHandler previous = fatalHandler;
  fatalHandler = handler;
  return previous;
}

MessageObserver SetMessageObserver(MessageObserver observer) {
  return std::exchange(messageObserver, observer);
}

namespace {
// A type of its own, so that the catch in RunCatchingFatal takes only a fatal end and lets other
// exceptions from the body pass through.
struct QuietEnd {};
[[noreturn]] void ThrowQuietEnd() { throw QuietEnd(); }
}  // namespace

bool RunQuietly(const std::function<void()>& body) {
  return RunCatchingFatal(body, MessageHolding::kMessages);
}

// The installed handler throws out of ExitFailure, which unwinds the body back to the catch below.
// The hold flags are only ever raised here: a kNone run nested in a quiet one stays quiet.
bool RunCatchingFatal(const std::function<void()>& body, MessageHolding holding) {
  // Undone on every way out; the cleanup of a run is not this body's to take.
  struct Quiet {
    // The braces after the struct fill these two with the old flags while setting the new ones;
    // the handler and cleanup are then swapped by their own initializers.
    bool held;
    bool listings;
    FatalHandler handler = SetFatalHandler(ThrowQuietEnd);
    ExitCleanup cleanup = SetExitCleanup(nullptr);
    ~Quiet() {
      messagesHeld = held;
      listingsHeld = listings;
      SetFatalHandler(handler);
      SetExitCleanup(cleanup);
    }
  } quiet{std::exchange(messagesHeld, messagesHeld || holding != MessageHolding::kNone),
          std::exchange(listingsHeld, listingsHeld || holding == MessageHolding::kEverything)};
  try {
    body();
  } catch (const QuietEnd&) {
    return false;
  }
  return true;
}

void ExitFailure() {
  // Taken out first, so a failure inside the cleanup cannot run it again.
  if (ExitCleanup cleanup = exitCleanup) {
    exitCleanup = nullptr;
    cleanup();
    // Put back because a handler that throws lets the program go on, and a later fatal exit needs
    // the cleanup again.
    exitCleanup = cleanup;
  }
  fflush(stdout);
  fflush(stderr);
  if (fatalHandler != nullptr) fatalHandler();
  std::exit(1);
}

void* AllocZeroed(int32_t size) {
  // Checked before the cast, since -1 as a size_t would ask for the largest possible block.
  if (size < 0) FatalError("Bad memory request.");
  // calloc(0) may give null; one byte keeps every block valid and distinct.
  void* block = std::calloc(size == 0 ? 1 : size_t(size), 1);
  if (block == nullptr) FatalOutOfMemory();
  return block;
}

int32_t RoundToInt(double x) {
  // Converting a value outside the int32 range is undefined, so those saturate.
  if (std::isnan(x)) return 0;
  // This also keeps the i + 1 below in range, as i is at most INT32_MAX - 1 from here on.
  if (x >= double(INT32_MAX)) return INT32_MAX;
  if (x <= double(INT32_MIN)) return INT32_MIN;
  int32_t i = int32_t(x);
  // 2.5 leaves 0.5 and gives 3. For negative values the rest is zero or less, so -2.7 gives -2.
  if (x - i > 0.4999999) return i + 1;
  return i;
}
