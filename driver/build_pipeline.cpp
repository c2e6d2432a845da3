// The compiler's main flow: start-up, then the build phases in their fixed order.
#include "driver/build_pipeline.h"

#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "action/action_file.h"
#include "action/action_import.h"
#include "archive/oda_archive.h"
#include "catalogue/action_directory.h"
#include "catalogue/action_lists.h"
#include "catalogue/rcode.h"
#include "driver/command_line.h"
#include "element/action_def.h"
#include "index/link_action.h"
#include "index/mwc_file.h"
#include "motion/motion_convert.h"
#include "motion/motion_data.h"
#include "refpkg/ref_package.h"
#include "support/build_options.h"
#include "support/file_io.h"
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

void CustomizeSystemActions(const char* model) {
  std::vector<std::string> scripts;
  std::vector<std::string> records;
  RefPackage.ListMembers(FormatText("%s\\*.UAC", model), &scripts);
  RefPackage.ListMembers(FormatText("%s\\*.ACT", model), &records);
  if (scripts.empty() && records.empty()) return;
  ShowMessage("Customizing system actions for %s platform...\n", model);
  for (const std::vector<std::string>* members : {&scripts, &records}) {
    for (const std::string& member : *members) {
      PendingAction action;
      LoadActionFile("KORBAS", member.c_str(), "", action);
      if (BuildOptions.verbose) ShowMessage("Loaded \"%s\" from KORBAS...\n", action.name.c_str());
      LinkAction(action.name.c_str(), action.motions, action.sounds, action.leds, nextSystemNumber);
      BuiltinActions->Add(action.name.c_str(), nextSystemNumber);
      ++nextSystemNumber;
    }
  }
}

void ConvertUserActions() {
  int32_t count = 0;
  RunningCounter counter;
  // A record that two actions share is converted with the first of them only.
  std::unordered_set<std::string> converted;
  std::vector<std::string> failedMotions;
  // Records are looked at by name: conversion never adds motion records, but the
  // archive's positions are not to be trusted while it runs.
  std::vector<std::string> names;
  for (int32_t i = 0; i < MotionArchive.count(); ++i) {
    if (MotionArchive.Element(i)->kind() == kKindMotion) names.emplace_back(MotionArchive.RecordName(i));
  }
  for (const std::string& recordName : names) {
    int32_t at = MotionArchive.FindRecord(recordName.c_str());
    if (at < 0) continue;
    const MotionData* motion = static_cast<const MotionData*>(MotionArchive.Element(at));
    const DesignCodeRow* row = nullptr;
    for (const DesignCodeRow& candidate : DesignCodeTable) {
      if (SameText(motion->designCode.c_str(), candidate.code)) {
        row = &candidate;
        break;
      }
    }
    if (row == nullptr) {
      ShowMessage("Warning!  Motion chunk '%s' has unknown format '%s'.\n", motion->motionName.c_str(),
                  motion->designCode.c_str());
      continue;
    }
    if (SameText(row->model, BuildOptions.platformName.c_str())) continue;
    if (++count == 1)
      ShowMessage("\nConverting user actions to target %s platform...\n",
                  BuildOptions.platformName.c_str());
    counter.Update(count, 16);
    int32_t mwcid = ActionIndex->FindIdByRecordName(recordName.c_str());
    if (mwcid != -1) ActionIndex->ConvertChunk(mwcid, row->model, converted, failedMotions);
  }
  counter.Erase();
  // Motions the target cannot play go, with the index entries that name them, as
  // they do when a folder is converted while it is loaded.
  for (const std::string& recordName : failedMotions) {
    counter.Erase();
    ShowMessage("Warning!  Motion chunk '%s' cannot be converted to %s platform.  Dropped.\n",
                recordName.c_str(), BuildOptions.platformName.c_str());
    ActionIndex->RemoveEntriesNaming(recordName.c_str());
    MotionArchive.RemoveRecord(recordName.c_str());
  }
  if (count > 0) ShowMessage("%5d actions needed converting.\n", count);
}

void ImportRequiredActions() {
  static const char* const kModels[] = {"210", "220", "310"};
  int32_t imported = 0;
  bool missing = false;
  bool headerShown = false;
  RunningCounter counter;
  char name[kTextBufferSize];
  for (int32_t e = 0; e < RequiredActions.Count(); ++e) {
    const std::string names = RequiredActions.Entry(e).names;
    bool satisfied = false;
    for (const char* cursor = names.c_str(); !satisfied && NextToken(name, &cursor);)
      satisfied = BuiltinActions->IndexOf(name) >= 0 || UserActions.IndexOf(name) >= 0;
    if (satisfied) continue;
    if (!headerShown) ShowMessage("\nImporting required actions still needed...\n");
    headerShown = true;

    const char* foundModel = nullptr;
    std::string foundName;
    for (const char* model : kModels) {
      std::string member = FormatText("%s\\ACTION.EXT", model);
      for (const char* cursor = names.c_str(); NextToken(name, &cursor);) {
        if (LookupActionNumber(member.c_str(), name) != -1) {
          foundModel = model;
          foundName = name;
          break;
        }
      }
      if (foundModel != nullptr) break;
    }
    if (foundModel == nullptr) {
      counter.Erase();
      for (const char* cursor = names.c_str(); NextToken(name, &cursor);)
        ShowMessage("ERROR!  Required action \"%s\" not found.\n", name);
      missing = true;
      continue;
    }
    counter.Update(++imported, 32);
    PendingAction action;
    if (BuildOptions.verbose) ShowMessage("Importing \"%s\" from %s...\n", foundName.c_str(), foundModel);
    // The action's own name is what its messages name.
    ImportAction("KORBAS", foundName.c_str(), nullptr, foundName.c_str(), foundModel, "", action.motions,
                 action.sounds, action.leds);
    LinkAction(foundName.c_str(), action.motions, action.sounds, action.leds, nextSystemNumber);
    BuiltinActions->Add(names.c_str(), nextSystemNumber);
    ++nextSystemNumber;
  }
  counter.Erase();
  if (imported > 0) ShowMessage("%5d required actions imported.\n", imported);
  if (missing) {
    ShowMessage("\n");
    ExitFailure();
  }
}

void GenerateOutputFiles() {
  ShowMessage("\nGenerating AIBO files...\n");
  std::string& outDir = BuildOptions.outDir;
  if (!outDir.empty()) EnsureTrailingBackslash(outDir);
  const char* model = BuildOptions.platformName.c_str();
  MotionArchive.WriteArchive((outDir + "MOTION.ODA").c_str());
  AudioArchive.WriteArchive((outDir + "AUDIO.ODA").c_str());
  LedArchive.WriteArchive((outDir + "LED.ODA").c_str());
  ActionIndex->WriteIndex((outDir + "ERS-" + model + ".MWC").c_str());
  if (BuildOptions.writeCsv) ActionIndex->WriteIndexText((outDir + "ERS-" + model + ".CSV").c_str());
  UserActions.Write((outDir + "ACTION.CFG").c_str());
  BuiltinActions->Write((outDir + "ACTION.EXT").c_str());
}

int RunBuild() {
  LoadReferenceData();
  CustomizeSystemActions(BuildOptions.platformName.c_str());
  ProcessConvertRequests();
  // #default files may add folders while the loop runs.
  for (size_t i = 0; i < BuildOptions.actionDirs.size(); ++i) {
    ReadDefaultFile(BuildOptions.actionDirs[i]);
    ProcessConvertRequests();
    std::string dir = BuildOptions.actionDirs[i];
    LoadActionDirectory(dir, BuildOptions.platformName.c_str(), BuildOptions.platformName.c_str());
    BuildOptions.actionDirs[i] = dir;
  }
  if (!BuildOptions.actionDirs.empty() && userActionCount == 0)
    ShowMessage("WARNING!  No user actions found in action directory.\n");
  ConvertUserActions();
  ImportRequiredActions();
  // Every output is written under a temporary name first; the previous build is
  // replaced only once all of them are whole.
  BeginOutputBatch();
  GenerateOutputFiles();
  if (BuildOptions.writeTestCode) WriteTestProgram();
  CommitOutputFiles();
  ShowMessage("Done!\n\n");
  return 0;
}

int RunCompiler(int argc, const char* const* argv) {
  // The lists sit above the import code, which is handed their lookup here, so
  // every caller of the compiler gets the same program.
  LookupBuiltinNumber = LookupActionNumber;
  RunStartup(argc, argv);
  return RunBuild();
}
