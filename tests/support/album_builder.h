// Album images built in code for the album, directory-loading and fuzz tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// "OALB" version 1: the header, then one 268-byte record per name. `count` < 0
// writes the number of names.
std::vector<uint8_t> OalbImage(const std::vector<std::string>& names, int32_t count = -1,
                               uint32_t version = 1);
// "OLIB" version 0x00010001: the header, four leading strings, then the names.
std::vector<uint8_t> OlibImage(const std::vector<std::string>& names,
                               const std::vector<std::string>& leading = {"", "", "", ""},
                               int32_t count = -1);

}  // namespace testing_support
