// Fuzz target: ODA archive images through the archive reader; an archive it
// accepts is written and must read back with the same records.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "archive/oda_archive.h"
#include "fuzz/fuzz_support.h"

// Feeds the input to an archive reader and ends quietly when it is refused. An accepted archive is
// written to memory, read into a second archive and compared record by record, in order, by name,
// tag, size and written bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  OdaArchive archive;
  bool refused = fuzz_support::RunGuarded(
      [&] { archive.ReadArchive("FUZZ.ODA", data, int32_t(size)); });
  if (refused) return 0;

  std::vector<uint8_t> written;
  fuzz_support::MustAccept("archive write", [&] { written = archive.BuildImage(); });
  OdaArchive again;
  fuzz_support::MustAccept("archive", [&] {
    again.ReadArchive("AGAIN.ODA", written.data(), int32_t(written.size()));
  });
  // The loop below takes its limit from the first archive but indexes both, so the counts are
  // compared before it.
  fuzz_support::Check(again.count() == archive.count(), "record count kept");
  for (int32_t i = 0; i < archive.count(); ++i) {
    const DataElement* before = archive.Element(i);
    const DataElement* after = again.Element(i);
    fuzz_support::Check(std::strcmp(archive.RecordName(i), again.RecordName(i)) == 0,
                        "record name kept");
    // All four tag bytes are compared, whereas strcmp would stop at a zero byte.
    fuzz_support::Check(std::memcmp(archive.Entry(i).tag, again.Entry(i).tag, 4) == 0,
                        "record tag kept");
    fuzz_support::Check(before->size() == after->size(), "record size kept");
    std::vector<uint8_t> a, b;
    before->write(a);
    after->write(b);
    fuzz_support::Check(a == b, "record bytes kept");
  }
  return 0;
}
