// `vortanex-tool action`: checks one action file as the build loads a user action
// (binary record or script, its element files beside it, FROM from the package)
// and lists what the action holds.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "action/owned_action.h"
#include "check/action_check.h"
#include "check/check_run.h"
#include "driver/command_line.h"
#include "driver/tool.h"
#include "led/led_data.h"
#include "led/led_timeline.h"
#include "motion/motion_data.h"
#include "sound/sound_data.h"
#include "support/messages.h"

namespace {

int ShowActionUsage() {
  return ShowToolError(
      "Usage: vortanex-tool action --model MODEL [--from MODEL] [--refdir DIR] [--strict] FILE...\n"
      "  Loads each FILE (an OACT or OATN record, or a script) for the model MODEL (210,\n"
      "  220 or 310, or ERS-210 and so on) and prints the build's messages on standard\n"
      "  error, then on standard output name=NAME and one line per element:\n"
      "  motion<TAB>NAME<TAB>KEYFRAMES, sound<TAB>WAVE|MIDI<TAB>START,\n"
      "  led<TAB>EVENTS<TAB>END_TICK; with several files, file=FILE before each.\n"
      "  KORBAS is looked for as the compiler does, and only when a file takes a\n"
      "  built-in action (FROM MODEL without a file). With --from MODEL each FILE is\n"
      "  read as written for that model, as a -CONVERT MODEL folder or FROM MODEL FILE\n"
      "  reads it, then converted to --model, with what the conversion drops. With\n"
      "  --strict the exit code is 1 when any file gave an error or a warning; the\n"
      "  warnings then also name what the build takes but a script hardly ever means\n"
      "  (see vortanex-tool help action).\n");
}

void ListAction(const OwnedAction& action) {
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

// Checks one file with its messages shown and lists it; false when it gave any
// finding. A reader that ends the load ends the run, as in a build.
bool CheckAndList(const std::string& file, const CheckOptions& options) {
  OwnedAction action;
  ShownCheck check = RunActionCheck(file, nullptr, options, CheckShowing::kShown, action);
  if (check.ended) ExitFailure();
  ListAction(action);
  return check.findings.empty();
}

int32_t ModelNumber(const std::string& word) {
  const char* model = ToolModelName(word.c_str());
  if (model == nullptr) ExitWithMessage("Expecting valid platform number (%s)\n", "210, 220, or 310");
  return std::atoi(model);
}

}  // namespace

int DumpActionFile(const char* path, const uint8_t*, int32_t) {
  // Loaded by its path as the build loads it, elements beside it, for the model
  // `dump --model` names (210 without one); an error gives exit code 1. The
  // checker's own warnings are the action command's.
  CheckOptions options;
  if (!ToolDumpModel().empty()) options.model = ModelNumber(ToolDumpModel());
  OwnedAction action;
  ShownCheck check = RunActionCheck(path, nullptr, options, CheckShowing::kLoadOnly, action);
  if (check.ended) ExitFailure();
  ListAction(action);
  for (const CheckFinding& finding : check.findings)
    if (finding.severity == FindingSeverity::kError) return 1;
  return 0;
}

int RunActionCommand(int argc, const char* const* argv) {
  std::string model;
  std::string from;
  CheckOptions options;
  std::vector<std::string> files;
  bool strict = false;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (strcmp(argument, "--model") == 0 || strcmp(argument, "--refdir") == 0 ||
        strcmp(argument, "--from") == 0) {
      if (i + 1 >= argc) return ShowActionUsage();
      (strcmp(argument, "--model") == 0 ? model : strcmp(argument, "--from") == 0 ? from : options.refDir) =
          argv[++i];
    } else if (strcmp(argument, "--strict") == 0) {
      strict = true;
    } else if (argument[0] == '-' && argument[1] != '\0') {
      return ShowActionUsage();
    } else {
      files.push_back(argument);
    }
  }
  if (files.empty() || model.empty()) return ShowActionUsage();
  options.model = ModelNumber(model);
  if (!from.empty()) options.fromModel = ModelNumber(from);

  bool clean = true;
  for (const std::string& file : files) {
    if (files.size() > 1) printf("file=%s\n", file.c_str());
    clean = CheckAndList(file, options) && clean;
  }
  return strict && !clean ? 1 : 0;
}
