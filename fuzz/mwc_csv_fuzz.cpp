// Fuzz target: the comma-separated text form of the MWC index through its reader;
// an index it accepts is written as text and must read back to the same text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "index/mwc_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MwcFile index;
  index.name = "FUZZ.CSV";
  bool refused = fuzz_support::RunGuarded([&] { index.ReadIndexText(data, int32_t(size)); });
  if (refused) return 0;

  std::string text = index.BuildText();
  MwcFile again;
  again.name = "AGAIN.CSV";
  fuzz_support::MustAccept("index text", [&] {
    again.ReadIndexText(reinterpret_cast<const uint8_t*>(text.data()), int32_t(text.size()));
  });
  fuzz_support::Check(again.BuildText() == text, "index text reads back as written");
  std::vector<uint8_t> image = index.BuildImage();
  (void)image;
  return 0;
}
