// The OMTN motion format: the short strings it is made of.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int kMaxShortString = 255;

// Appends one length byte and the characters; texts over 255 characters are cut
// with a message. Returns the characters written.
int32_t WriteShortString(const char* text, std::vector<uint8_t>& out);

// The servo group a motion name's first letter gives; `unchanged` for any other.
int32_t ServoGroupOfName(const std::string& name, int32_t unchanged);
