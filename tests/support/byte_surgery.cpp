// Byte surgery on test images and the in-process checks of how a reader ends.
#include "tests/support/byte_surgery.h"

#include <map>
#include <regex>

#include "tests/support/test_helpers.h"

namespace testing_support {

void SetByte(std::vector<uint8_t>& image, size_t at, uint8_t value) { image.at(at) = value; }

std::vector<uint8_t> TruncateTo(const std::vector<uint8_t>& image, size_t length) {
  if (length > image.size()) length = image.size();
  return std::vector<uint8_t>(image.begin(), image.begin() + long(length));
}

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

namespace {
bool Matches(const std::string& text, const std::string& pattern) {
  // The loops over every cut ask for the same few patterns thousands of times,
  // and compiling one costs far more than matching it.
  static std::map<std::string, std::regex> compiled;
  auto found = compiled.find(pattern);
  if (found == compiled.end()) found = compiled.emplace(pattern, std::regex(pattern, std::regex::extended)).first;
  return std::regex_search(text, found->second);
}
}  // namespace

testing::AssertionResult EndsFatallyWith(const std::function<void()>& body, const std::string& pattern) {
  std::string output;
  if (!EndsFatally(body, &output)) return testing::AssertionFailure() << "went on; printed:\n" << output;
  if (!Matches(output, pattern))
    return testing::AssertionFailure() << "printed:\n" << output << "\nwhich does not match: " << pattern;
  return testing::AssertionSuccess();
}

testing::AssertionResult EndsCleanly(const std::function<void()>& body, const std::string& pattern) {
  std::string output;
  if (!EndsFatally(body, &output)) return testing::AssertionSuccess() << "accepted";
  if (!Matches(output, pattern))
    return testing::AssertionFailure() << "refused with:\n" << output << "\nwhich does not match: " << pattern;
  return testing::AssertionSuccess() << "refused";
}

}  // namespace testing_support
