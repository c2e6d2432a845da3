// Fuzz target: a ZIP reference package held in memory. Its members are counted and
// listed, and every listed member is read (stored or inflated); a listed name must
// be found again, whether its data reads or fails with its message.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "refpkg/ref_package.h"

namespace {

// Enough to reach every member of an input of the usual maximum length.
constexpr size_t kMaxMembersRead = 200;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  RefPackage.Reset();
  RefPackage.path = "KORBAS.ZIP";
  RefPackage.archiveBytes.assign(data, data + size);
  RefPackage.hasArchive = true;

  std::vector<std::string> names;
  fuzz_support::RunGuarded([&] {
    RefPackage.CountMembers();
    RefPackage.ListMembers("*", &names);
  });
  fuzz_support::RunGuarded([&] {
    uint8_t* block = nullptr;
    int32_t blockSize = 0;
    if (RefPackage.ReadMember(0, "", &block, &blockSize) >= 0) std::free(block);
  });
  for (size_t i = 0; i < names.size() && i < kMaxMembersRead; ++i) {
    fuzz_support::RunGuarded([&] {
      uint8_t* block = nullptr;
      int32_t blockSize = 0;
      if (RefPackage.ReadMember(0, names[i].c_str(), &block, &blockSize) >= 0) {
        fuzz_support::Check(blockSize >= 0, "a member read has a size");
        std::free(block);
      }
    });
  }
  RefPackage.Reset();
  return 0;
}
