// The OMTN motion format: the short strings it is made of.
#pragma once

#include <cstdint>
#include <vector>

constexpr int kMaxShortString = 255;

// Appends one length byte and the characters; texts over 255 characters are cut
// with a message. Returns the characters written.
int32_t WriteShortString(const char* text, std::vector<uint8_t>& out);
