// Damaging valid images for reader tests: change a byte, cut to a length, and the
// checks that a reader accepts what is left or refuses it with its own message.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace testing_support {

void SetByte(std::vector<uint8_t>& image, size_t at, uint8_t value);
// An exactly sized copy of the first `length` bytes, so that the sanitizers see any
// read behind its end.
std::vector<uint8_t> TruncateTo(const std::vector<uint8_t>& image, size_t length);
std::vector<uint8_t> Bytes(const std::string& text);

// One of our fatal lines: "ERROR!  ...  Halted." and a blank line.
inline constexpr const char* kOwnFatalMessage = "^ERROR!  [^\n]*  Halted.\n\n$";

// Passes when `body` ends the run and what it printed contains a match of `pattern`
// (an extended regular expression, as death tests read them).
testing::AssertionResult EndsFatallyWith(const std::function<void()>& body, const std::string& pattern);

// Passes when `body` returns, or ends the run printing a match of `pattern`. A
// refusal with any other text, or any exception, fails.
testing::AssertionResult EndsCleanly(const std::function<void()>& body,
                                     const std::string& pattern = kOwnFatalMessage);

}  // namespace testing_support
