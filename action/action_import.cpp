// Importing an action's elements from another model's built-in action or from
// another action file, then converting them to the build's target model.
#include "action/action_import.h"

#include <cstdlib>
#include <string>

#include "archive/oda_archive.h"
#include "index/mwc_file.h"
#include "led/led_action_convert.h"
#include "led/led_data.h"
#include "motion/motion_data.h"
#include "sound/sound_data.h"
#include "support/text.h"

// Fills three caller-owned lists of motions, sounds and LED patterns from one of two places, then
// converts what they hold. ImportAction picks the path: a source name leads to a nested
// LoadActionFile into a temporary action whose elements are moved over, and no source name leads
// through ImportBuiltin, which turns the action name into a number, the number into index entries
// and each entry into an archive record. LookupBuiltinNumber has to be set before the second path
// can find an action. The ImportContext carries the chain of open files in and the refusal flag
// out.
constinit ActionNumberLookup LookupBuiltinNumber = nullptr;

namespace {

// Works on a copy of the caller's state, so the report gets its line number while the file name
// can be replaced without touching the running script. With no caller, a default state carries
// just the file name.
void ReportImportError(const ImportContext* context, const char* messageFileName,
                       const char* message) {
  ScriptState state;
  if (context != nullptr && context->caller != nullptr) state = *context->caller;
  state.fileName = messageFileName;
  ScriptError(state, message);
}

// Moves the elements of a loaded action into the caller's lists, in order.
template <class T>
void MoveElements(PtrArray<T>& from, PtrArray<T>& to) {
  for (int32_t i = 0; i < from.count; ++i) {
    if (T* element = from.Get(i)) to.Add(element);
  }
  // The elements now belong to the target list; emptying the source keeps two lists from naming
  // the same objects.
  from.count = 0;
}

bool ImportBuiltin(const std::string& messageFileName, const std::string& actionName,
                   const std::string& model, PtrArray<MotionData>& motions,
                   PtrArray<SoundData>& sounds, PtrArray<LedData>& leds,
                   const ImportContext* context) {
  std::string listMember = FormatText("%s\\ACTION.EXT", model.c_str());
  int32_t number =
      LookupBuiltinNumber != nullptr ? LookupBuiltinNumber(listMember.c_str(), actionName.c_str()) : -1;
  // Ends up here both when no lookup was handed in and when the lookup gives a negative number.
  if (number < 0) {
    ReportImportError(context, messageFileName.c_str(),
                      FormatText("Unable to find MWCID for %s action '%s'", model.c_str(),
                                 actionName.c_str()));
    return false;
  }
  MwcFile* index = GetBuiltinIndex(model.c_str());
  // A listed action whose model has no index counts as a success that brings no elements, so
  // ImportAction still goes on to the conversion.
  if (index == nullptr) return true;
  std::string motionArchive = FormatText("%s\\MOTION.ODA", model.c_str());
  std::string ledArchive = FormatText("%s\\LED.ODA", model.c_str());
  std::string audioArchive = FormatText("%s\\AUDIO.ODA", model.c_str());
  for (MwcEntry* entry : index->MotionEntries(number)) {
    const uint8_t* data = nullptr;
    int32_t size = 0;
    // A record that cannot be read costs just its own entry; the loop goes on with the next one.
    // The check comes before AddNewMotion so that no empty element is left in the list.
    if (ReadReferenceRecord(motionArchive.c_str(), entry->name, &data, &size) < 0 ||
        data == nullptr) {
      continue;
    }
    MotionData* motion = AddNewMotion(motions);
    motion->LoadImage(entry->name, data, size);
    // Keeps a pointer into the index, not a copy, so the entry has to outlive the motion.
    motion->source = entry;
  }
  for (MwcEntry* entry : index->LedEntries(number)) {
    const uint8_t* data = nullptr;
    int32_t size = 0;
    if (ReadReferenceRecord(ledArchive.c_str(), entry->name, &data, &size) < 0 ||
        data == nullptr) {
      continue;
    }
    LedData* led = AddNewLed(leds);
    // A record whose events do not check out is dropped, as a user's LED file is.
    if (led->LoadImage(entry->name, data, size) < 0) {
      // Out of the list first, then deleted, so that the list never holds a pointer to a dead
      // object.
      leds.Remove(led);
      delete led;
      continue;
    }
    led->source = entry;
  }
  for (MwcEntry* entry : index->SoundEntries(number)) {
    const uint8_t* data = nullptr;
    int32_t size = 0;
    if (ReadReferenceRecord(audioArchive.c_str(), entry->name, &data, &size) < 0 ||
        data == nullptr) {
      continue;
    }
    SoundData* sound = AddNewSound(sounds);
    sound->CopyData(entry->name, data, size);
    sound->source = entry;
    // The index value is passed on as it stands, unlike the start in a binary action record, which
    // AddRecordElement doubles first.
    sound->SetStart(entry->start);
  }
  return true;
}

}  // namespace

bool ImportAction(const char* displayName, const char* messageFileName, const char* baseDirectory,
                  const char* actionName, const char* model, const char* sourceName,
                  PtrArray<MotionData>& motions, PtrArray<SoundData>& sounds,
                  PtrArray<LedData>& leds, ImportContext* context) {
  // Copies: the path helpers hand out static buffers that the nested load reuses.
  const std::string display = displayName != nullptr ? displayName : "";
  const std::string messageName = messageFileName != nullptr ? messageFileName : "";
  const std::string name = actionName != nullptr ? actionName : "";
  const std::string modelText = model != nullptr ? model : "";
  const std::string source = sourceName != nullptr ? sourceName : "";

  if (!source.empty()) {
    const bool fromPackage = context != nullptr && context->fromPackage;
    // Joined the same way as LoadActionFile joins the path it puts on the chain, so that Contains
    // compares like with like. The asking file is already on the chain at this point, which is how
    // a file naming itself is found.
    const std::string joined = JoinPath(baseDirectory != nullptr ? baseDirectory : "", source.c_str());
    ImportChain* chain = context != nullptr ? context->chain : nullptr;
    if (chain != nullptr) {
      const char* refusal = nullptr;
      if (chain->Contains(joined.c_str(), fromPackage)) {
        // The outermost file counts too: with 8 files on the chain one more may load, and with 9,
        // the first plus eight nested ones, the next is refused.
        refusal = FormatText("Action file '%s' imports itself through FROM", source.c_str());
      } else if (chain->files.size() > size_t(kMaxImportDepth)) {
        refusal = FormatText("Action files nested through FROM more than %d deep", kMaxImportDepth);
      }
      if (refusal != nullptr) {
        ReportImportError(context, messageName.c_str(), refusal);
        // No null check is needed, since a chain can only have come from a context.
        context->refused = true;
        return false;
      }
    }
    // A fresh action gives a nested script an empty name and empty lists, so its own statements do
    // not clash with the asking script's. Its name is dropped afterwards; only the elements move
    // on.
    ActionDef loaded;
    // The file is read for the model it was written for, then converted below.
    const int32_t written = std::atoi(modelText.c_str());
    if (fromPackage) {
      // A package member's source is a member too: no folder, the whole name.
      LoadActionFile(display.c_str(), joined.c_str(), "", loaded, chain, written);
    } else {
      // LoadActionFile takes an empty directory as the sign for a package member, so here the
      // folder goes in as an argument of its own.
      const std::string directory = DirectoryPart(joined.c_str());
      const std::string file = FileNamePart(joined.c_str());
      LoadActionFile(display.c_str(), file.c_str(), directory.c_str(), loaded, chain, written);
    }
    MoveElements(loaded.motions, motions);
    MoveElements(loaded.sounds, sounds);
    MoveElements(loaded.leds, leds);
  } else if (!ImportBuiltin(messageName, name, modelText, motions, sounds, leds, context)) {
    return false;
  }
  // Hands over the whole lists, not only what was just added, so they should be empty on entry.
  // The script parser sees to that before it calls.
  ConvertActionElements(messageName.c_str(), modelText.c_str(), motions, sounds, leds);
  return true;
}
