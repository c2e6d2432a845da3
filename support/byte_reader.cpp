// Bounds-checked reading of binary images.
#include "support/byte_reader.h"

#include <cstring>

#include "support/bytes.h"
#include "support/messages.h"

// Steps a cursor through a byte image and ends the run at the first read that does not fit. The
// bounds test comes before the cursor moves, so the offset in the message is where the field
// begins. Bytes and Skip rely on Take for that test, and Seek keeps pos_ within size_, which the
// subtraction in Has depends on.
uint8_t ByteReader::U8(const char* field) {
  if (!Has(1)) Fail(field);
  return data_[pos_++];
}

uint16_t ByteReader::U16LE(const char* field) {
  if (!Has(2)) Fail(field);
  uint16_t v = GetU16LE(data_ + pos_);
  pos_ += 2;
  return v;
}

uint32_t ByteReader::U32LE(const char* field) {
  if (!Has(4)) Fail(field);
  uint32_t v = GetU32LE(data_ + pos_);
  pos_ += 4;
  return v;
}

uint16_t ByteReader::U16BE(const char* field) {
  if (!Has(2)) Fail(field);
  uint16_t v = GetU16BE(data_ + pos_);
  pos_ += 2;
  return v;
}

uint32_t ByteReader::U32BE(const char* field) {
  if (!Has(4)) Fail(field);
  uint32_t v = GetU32BE(data_ + pos_);
  pos_ += 4;
  return v;
}

void ByteReader::Bytes(void* out, size_t n, const char* field) {
  std::memcpy(out, Take(n, field), n);
}

const uint8_t* ByteReader::Take(size_t n, const char* field) {
  if (!Has(n)) Fail(field);
  // This points into the image itself, so it is valid only as long as the caller's buffer.
  const uint8_t* p = data_ + pos_;
  pos_ += n;
  return p;
}

void ByteReader::Skip(size_t n, const char* field) { Take(n, field); }

void ByteReader::Seek(size_t offset, const char* field) {
  if (offset > size_) Fail(field);
  pos_ = offset;
}

void ByteReader::FailAt(size_t offset, const char* what, const char* reason) const {
  FatalError("%s: %s at offset 0x%zX %s.", name_.c_str(), what, offset, reason);
}
