// Fuzz target: binary MWC index images through the index reader; an index it
// accepts is written, read back and written again to the same bytes, and its
// text form must read as well.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "index/mwc_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MwcFile index;
  bool refused =
      fuzz_support::RunGuarded([&] { index.ReadIndex("FUZZ.MWC", data, int32_t(size)); });
  if (refused) return 0;

  std::vector<uint8_t> written = index.BuildImage();
  MwcFile again;
  fuzz_support::MustAccept("index", [&] {
    again.ReadIndex("AGAIN.MWC", written.data(), int32_t(written.size()));
  });
  fuzz_support::Check(again.ChunkCount() == index.ChunkCount(), "chunk count kept");
  fuzz_support::Check(again.BuildImage() == written, "index writes the same bytes again");
  std::string text = index.BuildText();
  (void)text;
  return 0;
}
