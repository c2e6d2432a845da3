// Little- and big-endian integer access through shifts, independent of the host.
#pragma once

#include <cstdint>
#include <vector>

// Converts between byte sequences and 16- or 32-bit integers one byte at a time, so the address
// needs no alignment. The Get functions check no length; ByteReader tests the bounds before
// calling them. The Put functions grow the vector at its end.
inline uint16_t GetU16LE(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
inline uint32_t GetU32LE(const uint8_t* p) {
  // The top byte is made unsigned before the shift, because 0x80 << 24 does not fit a signed int.
  return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24;
}
inline uint16_t GetU16BE(const uint8_t* p) { return uint16_t(p[0] << 8 | p[1]); }
inline uint32_t GetU32BE(const uint8_t* p) {
  return uint32_t(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
}

inline void PutU8(std::vector<uint8_t>& out, uint8_t v) { out.push_back(v); }
inline void PutU16LE(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v));
  out.push_back(uint8_t(v >> 8));
}
inline void PutU32LE(std::vector<uint8_t>& out, uint32_t v) {
  // Lowest byte first: 0x12345678 is appended as 78 56 34 12.
  for (int shift = 0; shift < 32; shift += 8) out.push_back(uint8_t(v >> shift));
}
inline void PutU16BE(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(uint8_t(v >> 8));
  out.push_back(uint8_t(v));
}
inline void PutU32BE(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(v >> shift));
}
inline void PutBytes(std::vector<uint8_t>& out, const void* data, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  out.insert(out.end(), p, p + n);
}
// Writes a little-endian value over bytes already in the buffer.
inline void SetU32LE(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  // The four bytes from at must already exist, as nothing here grows the buffer.
  for (int i = 0; i < 4; ++i) out[at + i] = uint8_t(v >> (8 * i));
}
