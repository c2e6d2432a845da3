// `vortanex-tool action`: loads one action file as the build loads a user action
// (binary record or script, its element files beside it, FROM from the package)
// and lists what the action holds.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "action/action_file.h"
#include "action/action_import.h"
#include "action/owned_action.h"
#include "catalogue/action_lists.h"
#include "driver/command_line.h"
#include "driver/tool.h"
#include "led/led_data.h"
#include "led/led_timeline.h"
#include "motion/motion_data.h"
#include "refpkg/ref_package.h"
#include "sound/sound_data.h"
#include "support/build_options.h"
#include "support/messages.h"
#include "support/text.h"

namespace {

int ShowActionUsage() {
  printf(
      "Usage: vortanex-tool action --model MODEL [--refdir DIR] FILE\n"
      "  Loads FILE (an OACT or OATN record, or a script) for the model MODEL (210,\n"
      "  220 or 310) and prints the build's messages, then name=NAME and one line per\n"
      "  element: motion<TAB>NAME<TAB>KEYFRAMES, sound<TAB>WAVE|MIDI<TAB>START,\n"
      "  led<TAB>EVENTS<TAB>END_TICK. KORBAS is looked for as the compiler does, and\n"
      "  only when the file takes a built-in action (FROM MODEL without a file).\n");
  return 1;
}

// Only FROM of a built-in action needs the package, and it asks for the action's
// number first: a file that needs none is checked anywhere, outside a project too.
int32_t LookupNumberInPackage(const char* member, const char* name) {
  if (!RefPackage.isDirectory && !RefPackage.hasArchive) LocateRefPackage();
  return LookupActionNumber(member, name);
}

}  // namespace

int RunActionCommand(int argc, const char* const* argv) {
  std::string model;
  std::string refDir;
  std::string file;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (strcmp(argument, "--model") == 0 || strcmp(argument, "--refdir") == 0) {
      if (i + 1 >= argc) return ShowActionUsage();
      (strcmp(argument, "--model") == 0 ? model : refDir) = argv[++i];
    } else if (argument[0] == '-' && argument[1] != '\0') {
      return ShowActionUsage();
    } else if (file.empty()) {
      file = argument;
    } else {
      return ShowActionUsage();
    }
  }
  if (file.empty() || model.empty()) return ShowActionUsage();
  if (!IsPlatformName(model.c_str())) {
    ExitWithMessage("Expecting valid platform number (%s)\n", "210, 220, or 310");
  }
  BuildOptions.platformName = model;
  BuildOptions.platformNumber = std::atoi(model.c_str());
  BuildOptions.refDir = refDir;
  LookupBuiltinNumber = LookupNumberInPackage;

  ToBackslashes(file);
  // The copies matter: both helpers answer in static buffers.
  std::string directory = DirectoryPart(file.c_str());
  std::string name = FileNamePart(file.c_str());
  // An empty folder would mean the package; a bare file name is in the current one.
  if (directory.empty()) directory = ".\\";
  OwnedAction action;
  LoadActionFile("", name.c_str(), directory.c_str(), action);

  printf("name=%s\n", action.name.c_str());
  for (int32_t i = 0; i < action.motions.count; ++i) {
    const MotionData* motion = action.motions.Get(i);
    printf("motion\t%s\t%d\n", motion->motionName.c_str(), motion->keyframeCount);
  }
  for (int32_t i = 0; i < action.sounds.count; ++i) {
    const SoundData* sound = action.sounds.Get(i);
    printf("sound\t%s\t%d\n", sound->tag(), sound->start);
  }
  for (int32_t i = 0; i < action.leds.count; ++i) {
    LedData* led = action.leds.Get(i);
    printf("led\t%zu\t%d\n", ListLedEvents(*led).size(), led->EndTick());
  }
  fflush(stdout);
  return 0;
}
