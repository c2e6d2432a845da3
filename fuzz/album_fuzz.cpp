// Fuzz target: album images of both layouts through the album reader.
#include <cstddef>
#include <cstdint>

#include "catalogue/album.h"
#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The reader takes sizes as 32-bit counts, as the file reader gives them.
  if (size > (1u << 24)) return 0;
  fuzz_support::RunGuarded([&] { ParseAlbum("FUZZ.ALB", data, int32_t(size)); });
  return 0;
}
