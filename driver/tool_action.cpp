// `vortanex-tool action`: loads one action file as the build loads a user action
// (binary record or script, its element files beside it, FROM from the package)
// and lists what the action holds.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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
  return ShowToolError(
      "Usage: vortanex-tool action --model MODEL [--refdir DIR] [--strict] FILE...\n"
      "  Loads each FILE (an OACT or OATN record, or a script) for the model MODEL (210,\n"
      "  220 or 310, or ERS-210 and so on) and prints the build's messages on standard\n"
      "  error, then on standard output name=NAME and one line per element:\n"
      "  motion<TAB>NAME<TAB>KEYFRAMES, sound<TAB>WAVE|MIDI<TAB>START,\n"
      "  led<TAB>EVENTS<TAB>END_TICK; with several files, file=FILE before each.\n"
      "  KORBAS is looked for as the compiler does, and only when a file takes a\n"
      "  built-in action (FROM MODEL without a file). With --strict the exit code is 1\n"
      "  when any file gave an error or a warning.\n");
}

// Only FROM of a built-in action needs the package, and it asks for the action's
// number first: a file that needs none is checked anywhere, outside a project too.
int32_t LookupNumberInPackage(const char* member, const char* name) {
  if (!RefPackage.isDirectory && !RefPackage.hasArchive) LocateRefPackage();
  return LookupActionNumber(member, name);
}

// Loads one file as a user action and lists it.
void ShowAction(std::string file) {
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
}

}  // namespace

int DumpActionFile(const char* path, const uint8_t*, int32_t) {
  // Loaded by its path as the build loads it, elements beside it; FROM of a
  // built-in action needs the package and a model, which `action` takes.
  ShowAction(path);
  return 0;
}

int RunActionCommand(int argc, const char* const* argv) {
  std::string model;
  std::string refDir;
  std::vector<std::string> files;
  bool strict = false;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (strcmp(argument, "--model") == 0 || strcmp(argument, "--refdir") == 0) {
      if (i + 1 >= argc) return ShowActionUsage();
      (strcmp(argument, "--model") == 0 ? model : refDir) = argv[++i];
    } else if (strcmp(argument, "--strict") == 0) {
      strict = true;
    } else if (argument[0] == '-' && argument[1] != '\0') {
      return ShowActionUsage();
    } else {
      files.push_back(argument);
    }
  }
  if (files.empty() || model.empty()) return ShowActionUsage();
  if (ToolModelName(model.c_str()) == nullptr) {
    ExitWithMessage("Expecting valid platform number (%s)\n", "210, 220, or 310");
  }
  model = ToolModelName(model.c_str());
  BuildOptions.platformName = model;
  BuildOptions.platformNumber = std::atoi(model.c_str());
  BuildOptions.refDir = refDir;
  LookupBuiltinNumber = LookupNumberInPackage;

  // Loading a file the build takes as it is prints nothing: every message is an
  // error or a warning.
  const int64_t messagesBefore = MessagesShown();
  for (const std::string& file : files) {
    if (files.size() > 1) printf("file=%s\n", file.c_str());
    ShowAction(file);
  }
  return strict && MessagesShown() != messagesBefore ? 1 : 0;
}
