// Console messages, the fatal exit, allocation and rounding.
#include "support/messages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "tests/support/test_helpers.h"

using testing_support::SendStdoutToStderr;

// Each row pairs a call that ends the program with a regular expression for all it prints. The
// lambdas capture nothing, so they convert to the plain function pointer type Halt.
TEST(Messages, FatalPathsPrintTheirLineAndExit1) {
  using Halt = void (*)();
  const struct {
    const char* name;
    Halt halt;
    const char* expected;
  } kCases[] = {
      {"FatalError", [] { FatalError("Unable to open file '%s'.", "x.ALB"); },
       "^ERROR!  Unable to open file 'x.ALB'.  Halted.\n\n$"},
      {"FatalReadError", [] { FatalReadError(-3, "KORBAS.ZIP"); },
       "^ERROR -3 reading file 'KORBAS.ZIP'.  Halted.\n\n$"},
      {"ExitWithMessage", [] { ExitWithMessage("%s: Expecting %s directory parameter.\n", "ERROR", "OUTDIR"); },
       "^ERROR: Expecting OUTDIR directory parameter.\n$"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // The call runs in a child process, because it would end the test program itself. EXPECT_EXIT
    // matches only the child's standard error, so standard output is redirected there before the
    // message is printed.
    EXPECT_EXIT(
        {
          SendStdoutToStderr();
          c.halt();
        },
        testing::ExitedWithCode(1), c.expected);
  }
}

TEST(Messages, WarningEndsWithBlankLine) {
  testing::internal::CaptureStdout();
  ShowWarning("Unable to open sound file '%s'.", "a.wav");
  EXPECT_EQ("WARNING!  Unable to open sound file 'a.wav'.\n\n",
            testing::internal::GetCapturedStdout());
}

TEST(Messages, LongMessagesAreCutAt255Characters) {
  // The text is far past the limit, so the result shows a cut at 255 characters with no line end
  // or mark added.
  std::string longText(1000, 'x');
  testing::internal::CaptureStdout();
  ShowMessage("%s", longText.c_str());
  EXPECT_EQ(std::string(255, 'x'), testing::internal::GetCapturedStdout());
}

TEST(Messages, AllocZeroed) {
  // A request for zero bytes still yields a real block. Both blocks are held at once, so their
  // addresses must differ, and each is freed on its own.
  void* empty = AllocZeroed(0);
  void* other = AllocZeroed(0);
  ASSERT_NE(nullptr, empty);
  EXPECT_NE(empty, other);
  unsigned char* block = static_cast<unsigned char*>(AllocZeroed(64));
  for (int i = 0; i < 64; ++i) ASSERT_EQ(0, block[i]);
  std::free(empty);
  std::free(other);
  std::free(block);
  // A negative size ends the run with its own message and is not reported as a lack of memory.
  EXPECT_EXIT(
      {
        SendStdoutToStderr();
        AllocZeroed(-1);
      },
      testing::ExitedWithCode(1), "^ERROR!  Bad memory request.  Halted.\n\n$");
  EXPECT_EXIT(
      {
        SendStdoutToStderr();
        FatalOutOfMemory();
      },
      testing::ExitedWithCode(1), "^ERROR!  Insufficent memory available!  Halted.\n\n$");
}

TEST(Messages, RoundToInt) {
  // From zero up, halves round up, so 2.5 gives 3. Negative values just lose their fraction, so
  // -2.7 and -2.2 both give -2. 2.49999995 gives 3, as when x + 0.5 is held in single precision;
  // in double the sum 2.99999995 would be cut to 2. Values out of range stop at the nearest
  // int32_t limit, and NaN gives 0.
  const struct {
    double x;
    int32_t expected;
  } kCases[] = {{0.5, 1},   {0.4999999, 0}, {-0.5, 0},  {-1.5, -1}, {2.5, 3},
                {2.4, 2},   {2.49999995, 3}, {-2.7, -2}, {-2.2, -2}, {0.0, 0},
                {2147483646.7, 2147483647}, {1e12, 2147483647}, {-1e12, -2147483647 - 1},
                {std::nan(""), 0}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(c.expected, RoundToInt(c.x));
  }
}

// A test's handler turns the fatal exit into an exception; the program's default
// comes back afterwards.
TEST(Messages, FatalPathCanBeIntercepted) {
  std::string output;
  EXPECT_TRUE(testing_support::EndsFatally([] { FatalError("Broken %d.", 7); }, &output));
  EXPECT_EQ("ERROR!  Broken 7.  Halted.\n\n", output);
  EXPECT_FALSE(testing_support::EndsFatally([] { ShowMessage("fine"); }, &output));
  EXPECT_EQ("fine", output);
  // The null result shows that EndsFatally left no handler of its own installed.
  EXPECT_EQ(nullptr, SetFatalHandler(nullptr));
}

// A quiet run holds its messages back and returns where the run would have ended;
// messages and a fatal end outside it are as before.
TEST(Messages, QuietRunsEndWithoutAWord) {
  const struct {
    const char* what;
    void (*body)();
    bool ran;
  } kCases[] = {
      {"fatal", [] { FatalError("Broken %d.", 7); }, false},
      {"message", [] { ShowWarning("Odd."); }, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string output;
    // Starts false and takes RunQuietly's result, which is true only when the body ran to its end.
    bool ran = false;
    // EndsFatally must see nothing here: a fatal end inside RunQuietly stops there and does not
    // reach the outer handler.
    EXPECT_FALSE(testing_support::EndsFatally([&] { ran = RunQuietly(c.body); }, &output));
    EXPECT_EQ(c.ran, ran);
    EXPECT_EQ("", output);
  }
  std::string output;
  // "said" runs straight into the error line because ShowMessage adds no line end.
  EXPECT_TRUE(testing_support::EndsFatally([] { ShowMessage("said"); FatalError("Broken."); }, &output));
  EXPECT_EQ("saidERROR!  Broken.  Halted.\n\n", output);
}

// The complete error lines each come from one helper; only the fatal ones end the run.
TEST(Messages, NamedErrorLines) {
  // ShowError closes with a single line end and returns, while the fatal lines add "Halted." and a
  // blank line.
  const struct {
    const char* what;
    void (*show)();
    bool fatal;
    const char* expected;
  } kCases[] = {
      {"error that goes on", [] { ShowError("File '%s' not found in '%s'.", "A", "K.ZIP"); }, false,
       "ERROR!  File 'A' not found in 'K.ZIP'.\n"},
      {"read", [] { FatalReadError(-3, "X.UAC"); }, true, "ERROR -3 reading file 'X.UAC'.  Halted.\n\n"},
      {"motion read", [] { FatalMotionReadError(12, "W.MTN"); }, true,
       "ERROR 12 reading motion file 'W.MTN'.  Halted.\n\n"},
      {"write", [] { FatalWriteError(1, "ODA record 3", "LED.ODA"); }, true,
       "ERROR 1 writing ODA record 3 to file 'LED.ODA'.  Halted.\n\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string output;
    EXPECT_EQ(c.fatal, testing_support::EndsFatally(c.show, &output));
    EXPECT_EQ(c.expected, output);
  }
}
