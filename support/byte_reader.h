// Bounds-checked cursor over a binary image: every reader of the program's formats
// goes through it, so no field can be read past the real end of the data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

class ByteReader {
 public:
  // `name` is the file or member shown in messages.
  ByteReader(const uint8_t* data, size_t size, std::string name)
      : data_(data), size_(size), name_(std::move(name)) {}

  bool Has(size_t n) const { return n <= size_ - pos_; }  // pos_ <= size_, so no overflow
  // Whether n bytes lie at an absolute offset, for readers that pick fields out of
  // a table without moving the cursor.
  bool Fits(size_t offset, size_t n) const { return offset <= size_ && n <= size_ - offset; }
  size_t Remaining() const { return size_ - pos_; }
  size_t Pos() const { return pos_; }
  size_t Size() const { return size_; }
  const uint8_t* Data() const { return data_; }
  const uint8_t* Here() const { return data_ + pos_; }
  const std::string& Name() const { return name_; }

  uint8_t U8(const char* field);
  uint16_t U16LE(const char* field);
  uint32_t U32LE(const char* field);
  int32_t S32LE(const char* field) { return int32_t(U32LE(field)); }
  uint16_t U16BE(const char* field);
  uint32_t U32BE(const char* field);
  // Copies n bytes out, or fails.
  void Bytes(void* out, size_t n, const char* field);
  // Returns a pointer to n bytes and steps past them, or fails.
  const uint8_t* Take(size_t n, const char* field);
  void Skip(size_t n, const char* field);
  // Moves to an absolute offset; the end of the data is a valid position.
  void Seek(size_t offset, const char* field);

  // "<name>: <field> at offset 0x<pos> runs past end of file."; exit code 1.
  [[noreturn]] void Fail(const char* field) const { FailAt(pos_, field); }
  // A fatal error naming the file and the field, with a reason of the caller's.
  [[noreturn]] void FailWith(const char* field, const char* reason) const {
    FailAt(pos_, field, reason);
  }
  // The same for a field found away from the cursor (a table entry, a section
  // named by an offset), so nothing seeks back just to report.
  [[noreturn]] void FailAt(size_t offset, const char* what,
                           const char* reason = "runs past end of file") const;

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  std::string name_;
};
