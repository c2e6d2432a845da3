// Loading the action a preview shows, converting it to the model asked for, and
// writing its page (or a build's pages).
#include "picture/action_preview.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "action/action_file.h"
#include "action/action_import.h"
#include "archive/oda_archive.h"
#include "catalogue/action_lists.h"
#include "index/mwc_file.h"
#include "led/led_action_convert.h"
#include "led/led_data.h"
#include "motion/motion_convert.h"
#include "motion/motion_data.h"
#include "picture/led_plot.h"
#include "picture/preview_page.h"
#include "picture/svg_writer.h"
#include "refpkg/ref_package.h"
#include "sound/sound_data.h"
#include "support/build_options.h"
#include "support/file_io.h"
#include "support/messages.h"
#include "support/platform.h"
#include "support/text.h"

namespace {

// Turns one request, or a whole build folder, into preview pages. WriteActionPreview fills an
// OwnedAction either from a build, through BuiltActions, or from a single file whose first four
// bytes tell an element from a script or record. It then settles the target model, converts the
// elements if they were made for another, and renders the page. WriteBuildPreviews takes the build
// path for each listed action and converts nothing. Both work through the global BuildOptions, so
// the model must be set there before anything that depends on it is loaded or converted.
const char* const kArchiveFiles[] = {"MOTION.ODA", "LED.ODA", "AUDIO.ODA"};

// Either slash counts as an ending separator, and an empty folder gives the bare name, which is
// then relative to the current directory.
std::string InFolder(const std::string& folder, const char* name) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  return path + name;
}

void ReadRequired(const std::string& path, FileBlock& block) { ReadRequiredFile(path.c_str(), block); }

// The model is kept both as text and as a number; setting them together here keeps the two from
// disagreeing.
void SetTargetModel(int32_t model) {
  BuildOptions.platformName = std::to_string(model);
  BuildOptions.platformNumber = model;
}

// The model a motion was made for, by its design code; 0 when it names none.
int32_t MotionModel(const MotionData& motion) {
  for (const DesignCodeRow& row : DesignCodeTable) {
    if (SameText(motion.designCode.c_str(), row.code)) return std::atoi(row.model);
  }
  return 0;
}

// The model the action's elements were made for: its first motion's, else its
// first LED pattern's; 0 when none says.
int32_t MadeFor(const ActionDef& action) {
  // The first element that names a model decides, and motions come before LED patterns. Elements
  // without a known model are passed over, so one unmarked motion does not hide the model of the
  // next.
  for (int32_t i = 0; i < action.motions.count; ++i) {
    if (const MotionData* motion = action.motions.Get(i); motion != nullptr && MotionModel(*motion) != 0)
      return MotionModel(*motion);
  }
  for (int32_t i = 0; i < action.leds.count; ++i) {
    if (const LedData* led = action.leds.Get(i); led != nullptr && LedPatternModel(*led) != 0)
      return LedPatternModel(*led);
  }
  return 0;
}

// Only FROM of a built-in action needs the package; a file that takes none is
// previewed anywhere.
int32_t LookupNumberInPackage(const char* member, const char* name) {
  // Installed as LookupBuiltinNumber while an action file is loaded, so the package is located at
  // the first lookup and not again once a directory or archive is known.
  if (!RefPackage.isDirectory && !RefPackage.hasArchive) LocateRefPackage();
  return LookupActionNumber(member, name);
}

// The size is checked first, so a file shorter than four bytes matches no signature and is not
// read past its end.
bool Starts(const FileBlock& file, const char* magic) {
  return file.size >= 4 && std::memcmp(file.data, magic, 4) == 0;
}

// LED patterns and MIDI sounds both begin with "MThd", so the file name's extension has to tell
// them apart: "a.mid" is a sound, while the same bytes under another extension are an LED pattern.
bool NamedMidi(const std::string& path) {
  const size_t dot = path.rfind('.');
  return dot != std::string::npos && (SameText(path.c_str() + dot, ".mid") || SameText(path.c_str() + dot, ".midi"));
}

// A file of one element becomes an action of that element, named after the file.
// Returns the model the element was made for (0: it does not say).
int32_t LoadElementFile(const std::string& path, const FileBlock& file, OwnedAction& action) {
  action.name = FileNamePart(path.c_str());
  if (Starts(file, "OMTN")) {
    MotionData* motion = AddNewMotion(action.motions);
    motion->LoadImage(path.c_str(), file.data, file.size);
    return MotionModel(*motion);
  }
  if (Starts(file, "MThd") && !NamedMidi(path)) {
    LedData* led = AddNewLed(action.leds);
    if (led->LoadImage(path.c_str(), file.data, file.size) < 0)
      FatalError("LED file '%s' holds invalid LED data.", path.c_str());
    return LedPatternModel(*led);
  }
  // What is left is a sound: the caller passes only OMTN, MThd and RIFF files, so this is RIFF or
  // an MThd file with a MIDI name. A sound states no model, hence the 0.
  SoundData* sound = AddNewSound(action.sounds);
  sound->CopyData(path.c_str(), file.data, file.size);
  return 0;
}

// The path is taken by value because its slashes are rewritten. A bare file name gets ".\" as its
// directory, so LoadActionFile is not handed an empty one.
void LoadActionFileForPreview(std::string path, OwnedAction& action) {
  ToBackslashes(path);
  // The copies matter: both helpers answer in static buffers.
  std::string directory = DirectoryPart(path.c_str());
  const std::string name = FileNamePart(path.c_str());
  if (directory.empty()) directory = ".\\";
  LoadActionFile("", name.c_str(), directory.c_str(), action);
}

void WritePage(const std::string& html, const char* outPath) {
  BuildOptions.noBackup = true;
  std::unique_ptr<OutputFile> file = CreateOutputFile(outPath, "wb");
  file->Write(html.data(), html.size());
  file->Close();
}

}  // namespace

BuiltActions::BuiltActions(const char* folder, const char* refDir) : folder_(folder) {
  std::string indexPath;
  // The first index found gives the build's model, in the order 210, 220, 310. The loop must stop
  // there, because indexPath is used again below to read that same file.
  for (int32_t model : {210, 220, 310}) {
    indexPath = InFolder(folder_, Formatted("ERS-%d.MWC", model).c_str());
    if (platform::FileExists(platform::HostPath(indexPath))) {
      model_ = model;
      break;
    }
  }
  if (model_ == 0) FatalError("No index ERS-210.MWC, ERS-220.MWC or ERS-310.MWC in '%s'.", folder);
  SetTargetModel(model_);
  FileBlock indexFile;
  ReadRequired(indexPath, indexFile);
  index_ = std::make_unique<MwcFile>();
  index_->ReadIndex(indexPath.c_str(), indexFile.data, indexFile.size);
  // The number of an archive here is the kind that Load works out for an index entry: 0 motion, 1
  // LED, 2 sound. kArchiveFiles and archives_ must keep that order.
  for (int kind = 0; kind < 3; ++kind) {
    const std::string path = InFolder(folder_, kArchiveFiles[kind]);
    FileBlock block;
    ReadRequired(path, block);
    archives_[kind] = std::make_unique<OdaArchive>();
    archives_[kind]->ReadArchive(path.c_str(), block.data, block.size);
  }
  // ACTION.CFG goes in first, so Find prefers its entry when both lists hold a name. This order
  // also fixes the positions that number the preview pages.
  for (const char* listFile : {"ACTION.CFG", "ACTION.EXT"}) {
    const std::string path = InFolder(folder_, listFile);
    FileBlock block;
    ReadRequired(path, block);
    ActionNameList list;
    ReadActionListImage(list, path.c_str(), block.data, block.size);
    for (int32_t i = 0; i < list.Count(); ++i) actions_.push_back({list.Entry(i).names, list.Entry(i).MWCID});
  }
  if (refDir != nullptr && refDir[0] != '\0') {
    BuildOptions.refDir = refDir;
    LocateRefPackage();
    withPackage_ = true;
  }
}

// Defined here, where MwcFile and OdaArchive are complete types; the header only declares them,
// and unique_ptr needs the full type to delete its object.
BuiltActions::~BuiltActions() = default;

const BuiltActions::Listed* BuiltActions::Find(const char* name) const {
  for (const Listed& listed : actions_) {
    // An entry may hold alternative names, separated by blanks.
    for (size_t at = 0; at < listed.name.size();) {
      // With two blanks, as in "SIT  DOWN", the words end at 3, 4 and 9: the second is empty and
      // skipped by end > at, and the loop stops at 10. The pointer returned points into actions_
      // and lasts as long as this object.
      const size_t end = std::min(listed.name.find_first_of(" \t", at), listed.name.size());
      if (end > at && SameText(listed.name.substr(at, end - at).c_str(), name)) return &listed;
      at = end + 1;
    }
  }
  return nullptr;
}

std::vector<std::string> BuiltActions::Load(const Listed& listed, OwnedAction& action) const {
  action.Clear();
  action.name = listed.name;
  std::vector<std::string> missing;
  const MwcChunk* chunk = index_->GetChunk(listed.mwcid);
  if (chunk == nullptr) return {"The action is not in the index."};
  // Names already handled, one list per kind, so a motion and an LED pattern may share a name and
  // both load.
  std::vector<std::string> loaded[3];
  for (const auto& entry : chunk->entries) {
    const int kind = IsMotionChunk(entry->chunkType) ? 0 : IsLedChunk(entry->chunkType) ? 1
                     : IsSoundChunk(entry->chunkType) ? 2 : -1;
    // An LED pattern is entered once per LED group it drives.
    if (kind < 0 || std::find(loaded[kind].begin(), loaded[kind].end(), entry->name) != loaded[kind].end()) continue;
    const uint8_t* data = nullptr;
    int32_t size = 0;
    const OdaArchive& archive = *archives_[kind];
    // The build's own archive comes first; the reference package is asked only for records the
    // build lacks.
    if (const int32_t at = archive.FindRecord(entry->name); at >= 0) {
      const auto* raw = static_cast<const RawElement*>(archive.Element(at));
      data = raw->data;
      size = raw->byteCount;
    } else if (withPackage_) {
      const std::string member = Formatted("%d\\%s", model_, kArchiveFiles[kind]);
      if (ReadReferenceRecord(member.c_str(), entry->name, &data, &size) < 0) data = nullptr;
    }
    // Noted before the check for missing data, so a record entered several times is reported
    // missing only once.
    loaded[kind].push_back(entry->name);
    if (data == nullptr) {
      missing.push_back(Formatted("Record '%s' of %s is in %s.", entry->name, kArchiveFiles[kind],
                                  withPackage_ ? "neither the build nor the reference package"
                                               : "the robot, not this build (--refdir names a reference package)"));
      continue;
    }
    const std::string name = Formatted("%s %s", kArchiveFiles[kind], entry->name);
    DataElement* element = nullptr;
    if (kind == 0) {
      MotionData* motion = AddNewMotion(action.motions);
      motion->LoadImage(name.c_str(), data, size);
      element = motion;
    } else if (kind == 1) {
      LedData* led = AddNewLed(action.leds);
      if (led->LoadImage(name.c_str(), data, size) < 0)
        FatalError("LED record '%s' holds invalid LED data.", name.c_str());
      element = led;
    } else {
      SoundData* sound = AddNewSound(action.sounds);
      sound->CopyData(name.c_str(), data, size);
      element = sound;
    }
    // The records carry no timing of their own for this action; repeat count and start come from
    // the index entry, the first one where a record is entered more than once.
    element->repeatCount = entry->repeatCount;
    element->start = entry->start;
  }
  return missing;
}

// Positions count from 0 and pages from 1: position 0 gives "action-0001.html". Numbers above 9999
// simply grow wider.
std::string PreviewPageName(size_t position) { return Formatted("action-%04zu.html", position + 1); }

int32_t WriteBuildPreviews(const BuiltActions& build, const std::string& folder) {
  if (!platform::IsDirectory(platform::HostPath(folder)) && !platform::MakeDirectory(platform::HostPath(folder)))
    FatalError("Unable to create folder '%s'.", folder.c_str());
  int32_t written = 0;
  for (size_t i = 0; i < build.actions().size(); ++i) {
    OwnedAction action;
    const std::vector<std::string> missing = build.Load(build.actions()[i], action);
    ActionPreview preview = BuildActionPreview(action, build.model(), "the build in " + build.folder());
    preview.notes = missing;
    const std::string html = RenderPreviewHtml(preview);
    WritePage(html, InFolder(folder, PreviewPageName(i).c_str()).c_str());
    ++written;
  }
  return written;
}

int WriteActionPreview(const PreviewRequest& request) {
  ResetBuildOptions();
  // Zero means that no model was asked for; text that does not start with a number gives zero as
  // well.
  int32_t target = request.model.empty() ? 0 : std::atoi(request.model.c_str());
  OwnedAction action;
  int32_t madeFor = 0;
  std::string source = request.file;
  std::vector<std::string> notes;
  const bool folder = platform::IsDirectory(platform::HostPath(request.file));
  // The two must go together: a folder without an action name and a file with one both end the run
  // here.
  if (folder != !request.actionName.empty())
    FatalError(folder ? "'%s' is a folder: name the action of the build in it to preview."
                      : "'%s' is not a build folder; an action name goes with a build folder.",
               request.file.c_str());
  if (folder) {
    const BuiltActions build(request.file.c_str(), request.refDir.c_str());
    const BuiltActions::Listed* listed = build.Find(request.actionName.c_str());
    if (listed == nullptr)
      FatalError("No action '%s' in the build in '%s'.", request.actionName.c_str(), request.file.c_str());
    notes = build.Load(*listed, action);
    for (const std::string& note : notes) ShowWarning("%s", note.c_str());
    madeFor = build.model();
    source = "the build in " + request.file;
  } else {
    FileBlock file;
    ReadRequiredFile(request.file.c_str(), file);
    const bool element = Starts(file, "OMTN") || Starts(file, "MThd") || Starts(file, "RIFF");
    if (element) {
      // An element's own model is known only after loading, so 210 is set in the meantime when
      // none was asked for. The final target replaces it below.
      SetTargetModel(target != 0 ? target : 210);
      madeFor = LoadElementFile(request.file, file, action);
    } else {
      // An action file is loaded for a model, as the build loads it.
      if (target == 0) FatalError("A script or action record is previewed for a model: give --model.");
      SetTargetModel(target);
      BuildOptions.refDir = request.refDir;
      // Set before the loading, during which a FROM may ask for a built-in action's number.
      LookupBuiltinNumber = LookupNumberInPackage;
      LoadActionFileForPreview(request.file, action);
      madeFor = MadeFor(action);
    }
  }
  // A sound file without --model leaves both numbers at 0 and ends the run here.
  if (target == 0) target = madeFor;
  if (target == 0) FatalError("'%s' does not say which model it is for: give --model.", request.file.c_str());
  // Needed even for a build, whose constructor set its own model: for a 210 build previewed with
  // --model 220, madeFor is 210 and the target 220, so the elements are converted below with 220
  // in BuildOptions.
  SetTargetModel(target);
  if (madeFor != 0 && madeFor != target) {
    // As a build converts a folder made for another model.
    ConvertActionElements(action.name.c_str(), std::to_string(madeFor).c_str(), action.motions, action.sounds,
                          action.leds);
  }
  ActionPreview preview = BuildActionPreview(action, target, source);
  preview.notes = notes;
  // What the page cannot play is said where the user looks, too.
  for (const PreviewSound& sound : preview.sounds) {
    if (!sound.problem.empty()) ShowWarning("%s The page shows the action without it.", sound.problem.c_str());
  }
  const std::string html = RenderPreviewHtml(preview);
  WritePage(html, request.outPath.c_str());
  printf("Wrote the preview of '%s' for the ERS-%d to '%s' (%zu bytes).\n", action.name.c_str(), target,
         request.outPath.c_str(), html.size());
  return 0;
}
