// Console output, the fatal-error exit and zero-filled allocation: the house style
// of every message the program prints goes through here.
#pragma once

#include <cstdint>
#include <functional>

// Formats (at most 255 characters), writes to the message stream and flushes.
void ShowMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A listing the user asked for (a motion or LED dump): standard output, whatever the
// message stream.
void ShowListing(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Where messages, warnings and errors go. The compiler prints everything on standard
// output; the inspection tool keeps standard output for the data it was asked for.
enum class MessageStream { kStandardOutput, kStandardError };
// Returns the previous stream.
MessageStream SetMessageStream(MessageStream stream);
// Messages, warnings and errors shown so far (listings not counted): a caller that
// compares the count before and after a step knows whether the step said anything.
int64_t MessagesShown();
// "WARNING!  ", the text, then a blank line.
void ShowWarning(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "ERROR!  ", the text, "  Halted.\n\n"; exit code 1.
[[noreturn]] void FatalError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// "ERROR!  ", the text and a line feed; the run goes on and the caller decides.
void ShowError(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void FatalOutOfMemory();
// Prints a complete line of its own and ends the run with exit code 1.
[[noreturn]] void ExitWithMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The complete error lines the program prints of its own, one helper each.
// "ERROR %d reading file '%s'.  Halted.\n\n"
[[noreturn]] void FatalReadError(int code, const char* path);
// "ERROR %d reading motion file '%s'.  Halted.\n\n"
[[noreturn]] void FatalMotionReadError(int code, const char* path);
// "ERROR %d writing <what> to file '%s'.  Halted.\n\n", what being "ODA header",
// "ODA index table" or "ODA record <n>".
[[noreturn]] void FatalWriteError(int code, const char* what, const char* path);

// Zero-filled heap block, released with free(); a negative size is a fatal error.
void* AllocZeroed(int32_t size);
// Truncates toward zero, then rounds up when the rest exceeds 0.4999999. Values
// beyond the int32 range saturate; NaN gives 0.
int32_t RoundToInt(double x);

// Ends the run with exit code 1 after flushing standard output. Every fatal path
// ends here.
[[noreturn]] void ExitFailure();

// Runs first on every fatal exit; the output writer uses it to take back files it
// had not finished. Null for none; returns the previous one.
using ExitCleanup = void (*)();
ExitCleanup SetExitCleanup(ExitCleanup cleanup);

// What ExitFailure does after the flush. The program keeps the default (exit code
// 1); tests and fuzz targets install a handler that throws or jumps instead, so a
// damaged input is checked in-process. A handler that returns still ends the run.
using FatalHandler = void (*)();
// Installs `handler` (null restores the default) and returns the previous one.
FatalHandler SetFatalHandler(FatalHandler handler);

// Runs `body` with its messages held back and its fatal end turned into a return:
// true when it ran to its end. For a reader whose refusal only leaves one figure
// of a listing out, where the listing itself goes on.
bool RunQuietly(const std::function<void()>& body);
// The same with a choice of what is held back: nothing, the messages, or the
// listings (MTN_DUMP, LED_DUMP) too, for a caller that must print nothing at all.
enum class MessageHolding { kNone, kMessages, kEverything };
bool RunCatchingFatal(const std::function<void()>& body, MessageHolding holding);

// Sees the text of every message, warning and error (not listings) before it is
// shown or held back, in the pieces it is written in: the checker turns what a
// load says into findings. Null for none; returns the previous one.
using MessageObserver = void (*)(const char* text);
MessageObserver SetMessageObserver(MessageObserver observer);
