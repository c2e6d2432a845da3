// Fuzz target: the action-name lists. The same bytes are read as a reference list
// (ACTION.EXT and the lists of the package) and, from a one-member package, as
// ACTION.REQ; every name a list holds must then be found in it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "catalogue/action_lists.h"
#include "fuzz/fuzz_support.h"
#include "refpkg/ref_package.h"
#include "tests/support/zip_builder.h"

namespace {

std::string FirstName(const std::string& names) {
  size_t start = names.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return std::string();
  size_t end = names.find_first_of(" \t\r\n", start);
  return names.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void CheckLookups(const ActionNameList& list) {
  for (int32_t i = 0; i < list.Count(); ++i) {
    std::string name = FirstName(list.Entry(i).names);
    if (name.empty()) continue;
    int32_t found = list.IndexOf(name.c_str());
    fuzz_support::Check(found >= 0 && found <= i, "a listed name is found at or before its entry");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ActionNameList list;
  bool refused = fuzz_support::RunGuarded(
      [&] { ReadActionListImage(list, "KORBAS\\210\\ACTION.EXT", data, int32_t(size)); });
  if (!refused) CheckLookups(list);

  ResetActionLists();
  RefPackage.Reset();
  RefPackage.path = "KORBAS.ZIP";
  RefPackage.archiveBytes = testing_support::BuildZip(
      {testing_support::ZipMember("ACTION.REQ", std::vector<uint8_t>(data, data + size))});
  RefPackage.hasArchive = true;
  refused = fuzz_support::RunGuarded([] { ReadRequiredActions("ACTION.REQ"); });
  if (!refused) CheckLookups(RequiredActions);
  return 0;
}
