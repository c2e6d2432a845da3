// The compiler's main flow: start-up, then the build phases in their fixed order.
#include "driver/build_pipeline.h"

#include "catalogue/action_lists.h"
#include "driver/command_line.h"
#include "index/mwc_file.h"
#include "refpkg/ref_package.h"
#include "support/build_options.h"
#include "support/messages.h"
#include "support/text.h"

void LoadReferenceData() {
  const char* model = BuildOptions.platformName.c_str();
  ShowMessage("Loading %s platform info...\n", model);
  LocateRefPackage();

  // Built-in actions: the model's reference list is used (and later grown) in
  // place, so later lookups of that list see what the build adds.
  BuiltinActions = nullptr;
  if (BuildOptions.useBuiltins) BuiltinActions = LoadActionList(FormatText("%s\\ACTION.EXT", model));
  if (BuiltinActions == nullptr) BuiltinActions = new ActionNameList;

  ActionIndex = GetBuiltinIndex(model);
  if (ActionIndex == nullptr) ActionIndex = new MwcFile;

  ShowMessage("Reading required action list...\n");
  ReadRequiredActions("ACTION.REQ");
}

int RunCompiler(int argc, const char* const* argv) {
  RunStartup(argc, argv);
  LoadReferenceData();
  // Nothing may be reported as built until every later phase exists.
  FatalError("The later build phases are not available yet.");
}
