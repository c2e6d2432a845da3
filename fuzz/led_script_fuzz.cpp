// Fuzz target: script lines read by the script lexer and run as LED_ statements on
// two LED patterns loaded from files of one model (the first input byte picks it),
// on after errors as a build goes on; every pattern left must be written, read
// back and written again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/script_statements.h"
#include "led/led_command_table.h"
#include "led/led_data.h"
#include "support/build_options.h"
#include "tests/support/led_builder.h"

namespace {

const int32_t kModels[] = {210, 220, 310};

// The patterns the statements work on: eye LEDs with a repeated status byte and
// a trailing time, and an all-off one.
std::vector<testing_support::Bytes> PatternFiles(int32_t model) {
  using testing_support::LedFileImage;
  LedFileImage eyes;
  eyes.headerEvents = testing_support::StandardHeaderEvents(model);
  eyes.events = {{60, 127, 0}, {62, 127, 0, true}, {60, 0, 75}, {64, 40, 90}};
  eyes.endTick = 120;
  LedFileImage quiet;
  quiet.headerEvents = testing_support::StandardHeaderEvents(model);
  quiet.events = {{60, 0, 10}};
  quiet.endTick = 30;
  return {BuildLedFile(eyes), BuildLedFile(quiet)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0 || size > (1u << 16)) return 0;
  const int32_t model = kModels[data[0] % 3];
  ResetBuildOptions();
  BuildOptions.platformName = std::to_string(model);
  BuildOptions.platformNumber = model;
  fuzz_support::OwnedList<LedData> action;
  for (const testing_support::Bytes& file : PatternFiles(model)) {
    LedData* led = AddNewLed(action.list);
    fuzz_support::MustAccept("pattern file", [&] {
      fuzz_support::Check(led->LoadImage("FUZZ.LED", file.data(), int32_t(file.size())) >= 0,
                          "pattern file loads");
    });
  }
  bool refused = fuzz_support::RunScriptStatements(data, size, 1, action.list, FindLedCommand);
  // A refused script ends the run in the program, with nothing written.
  if (refused) return 0;
  for (int32_t i = 0; i < action.list.count; ++i) {
    LedData& led = *action.list.Get(i);
    std::vector<uint8_t> written;
    led.write(written);
    fuzz_support::Check(int32_t(written.size()) == led.size(), "edited pattern has its size");
    LedData again;
    std::vector<uint8_t> rewritten;
    fuzz_support::MustAccept("edited pattern", [&] {
      fuzz_support::Check(again.LoadImage("AGAIN.LED", written.data(), int32_t(written.size())) >= 0,
                          "edited pattern reads back");
      again.write(rewritten);
    });
    fuzz_support::Check(rewritten == written, "edited pattern reads back as written");
  }
  return 0;
}
