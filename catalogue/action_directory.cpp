// The directory loader: albums or all *.ACT files, every *.UAC script, sorted
// ignoring case; new names numbered from 24001, known names replaced in place.
#include "catalogue/action_directory.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "action/action_file.h"
#include "catalogue/action_lists.h"
#include "catalogue/album.h"
#include "element/action_def.h"
#include "index/link_action.h"
#include "led/led_action_convert.h"
#include "motion/motion_data.h"
#include "support/build_options.h"
#include "support/file_io.h"
#include "support/messages.h"
#include "support/text.h"

// Finds a folder's action files, loads each, converts it when the models differ and links it under
// an MWCID, with a counter showing progress. Albums or a *.ACT scan supply the names, scripts join
// them, and the sorted list fixes the order in which numbers are given out. UserActions,
// nextUserNumber and userActionCount outlast a call, so a later folder continues the numbering and
// replaces earlier actions of the same name. ProcessConvertRequests takes the same path for each
// folder waiting in BuildOptions.
void RunningCounter::Update(int32_t count, int32_t step) {
  // With a step of 16 the counter appears at 15, 31, 47 and so on.
  if (BuildOptions.verbose || count % step != step - 1) return;
  if (shown_) ShowMessage("\b\b\b\b\b");
  ShowMessage("%5d", count);
  shown_ = true;
}

void RunningCounter::Erase() {
  if (shown_) ShowMessage("\b\b\b\b\b");
  shown_ = false;
}

namespace {

// Names of the ordinary files matching the pattern, in listing order.
void AddMatchingFiles(const std::string& pattern, std::vector<std::string>& names) {
  DirScanner scanner;
  for (bool more = scanner.First(pattern.c_str()); more; more = scanner.Next()) {
    if (scanner.IsOrdinaryFile()) names.emplace_back(scanner.Name());
  }
}

// Sorted ascending ignoring case; each key is folded once.
void SortIgnoringCase(std::vector<std::string>& names) {
  std::vector<std::pair<std::string, size_t>> keys;
  keys.reserve(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    std::string key = names[i];
    // The cast is needed because toupper is undefined for negative values, which a plain char
    // above 127 can have.
    for (char& c : key) c = char(std::toupper(static_cast<unsigned char>(c)));
    keys.emplace_back(std::move(key), i);
  }
  // Only the folded keys are compared, so names that differ just in case stay in the order they
  // were collected, which keeps the numbering repeatable for the same listing.
  std::stable_sort(keys.begin(), keys.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> sorted;
  sorted.reserve(names.size());
  // Each index occurs once among the keys, so no name is moved from twice.
  for (const auto& key : keys) sorted.push_back(std::move(names[key.second]));
  names = std::move(sorted);
}

}  // namespace

// A motion the target cannot play is dropped with the warning the build gives when
// it converts loaded actions, so neither way loses a motion without a word.
void ConvertLoadedAction(const char* name, const char* sourceModel, ActionDef& action) {
  // The name is copied now because a dropped motion may be gone after the conversion; the pointer
  // is then compared but not followed.
  std::vector<std::pair<const MotionData*, std::string>> before;
  for (int32_t i = 0; i < action.motions.count; ++i)
    before.emplace_back(action.motions.Get(i), action.motions.Get(i)->motionName);
  ConvertActionElements(name, sourceModel, action.motions, action.sounds, action.leds);
  for (const auto& [motion, motionName] : before) {
    bool kept = false;
    for (int32_t i = 0; i < action.motions.count; ++i) kept = kept || action.motions.Get(i) == motion;
    if (!kept)
      ShowMessage("Warning!  Motion chunk '%s' cannot be converted to %s platform.  Dropped.\n",
                  motionName.c_str(), BuildOptions.platformName.c_str());
  }
}

void LoadActionDirectory(std::string& dir, const char* targetModel, const char* sourceModel) {
  const bool converting = std::strcmp(targetModel, sourceModel) != 0;
  EnsureTrailingBackslash(dir);

  std::vector<std::vector<AlbumRecord>> albums;
  if (!BuildOptions.loadAll && !BuildOptions.uacOnly) {
    std::vector<std::string> albumFiles;
    AddMatchingFiles(dir + "*.ALB", albumFiles);
    for (const std::string& file : albumFiles) {
      // The limit counts albums that were read, so an unreadable file uses up no place, and the
      // warning comes only when a further file is waiting.
      if (int32_t(albums.size()) == kMaxAlbumsPerDirectory) {
        ShowWarning("Only the first %d album files in \"%s\" are used.", kMaxAlbumsPerDirectory,
                    StripTrailingBackslash(dir.c_str()));
        break;
      }
      std::string path = JoinPath(dir.c_str(), file.c_str());
      std::optional<std::vector<AlbumRecord>> records = ReadAlbum(path.c_str());
      // If no album can be read, `albums` stays empty and the *.ACT scan below takes over. An
      // album that was read but lists nothing still prevents that scan.
      if (records) albums.push_back(std::move(*records));
    }
  }

  ShowMessage("\n%s %s user actions from ", converting ? "Converting" : "Loading",
              albums.empty() ? "all" : "album");
  if (SameText(dir.c_str(), ".\\"))
    ShowMessage("current");
  else
    ShowMessage("\"%s\"", StripTrailingBackslash(dir.c_str()));
  ShowMessage(" directory...\n");

  std::vector<std::string> names;
  if (!BuildOptions.uacOnly) {
    if (!albums.empty()) {
      for (const std::vector<AlbumRecord>& album : albums)
        for (const AlbumRecord& record : album) names.emplace_back(record.name);
    } else {
      AddMatchingFiles(dir + "*.ACT", names);
    }
  }
  if (!BuildOptions.actOnly) AddMatchingFiles(dir + "*.UAC", names);
  SortIgnoringCase(names);

  RunningCounter counter;
  for (size_t i = 0; i < names.size(); ++i) {
    const char* name = names[i].c_str();
    counter.Update(int32_t(i), 16);
    PendingAction action;
    LoadActionFile("", name, dir.c_str(), action);
    if (converting) ConvertLoadedAction(name, sourceModel, action);

    // Taken from the joined path, so a name that carries a folder part is reported with that
    // folder.
    std::string folder = StripTrailingBackslash(DirectoryPart(JoinPath(dir.c_str(), name)));
    std::string place = folder.empty() ? std::string("current directory") : "\"" + folder + "\"";
    const char* actionName = action.name.c_str();
    // The action's own name decides, not the file's: a second file defining the same name takes
    // over the number of the first.
    int32_t mwcid = UserActions.NumberOf(actionName);
    if (mwcid == -1) {
      // Numbers from 29001 on belong to the system and imported actions.
      if (nextUserNumber >= kFirstSystemNumber) {
        counter.Erase();
        FatalError("Too many user actions (at most %d).", kMaxUserActions);
      }
      mwcid = nextUserNumber++;
      if (BuildOptions.verbose) ShowMessage("Loaded \"%s\" from %s...\n", actionName, place.c_str());
      LinkAction(actionName, action.motions, action.sounds, action.leds, mwcid);
      UserActions.Add(actionName, mwcid);
    } else {
      if (BuildOptions.verbose)
        ShowMessage("Replacing \"%s\" with action from %s...\n", actionName, place.c_str());
      LinkAction(actionName, action.motions, action.sounds, action.leds, mwcid);
    }
    // Remove stands before the verbose test so that the builtin entry also goes in a quiet build;
    // swapped, it would stay unless -VERBOSE was given.
    if (BuiltinActions != nullptr && BuiltinActions->Remove(actionName) && BuildOptions.verbose)
      ShowMessage("Replacing builtin action \"%s\" with user action...\n", actionName);
  }
  counter.Erase();

  if (names.empty())
    ShowMessage("  No user actions found.\n");
  else
    ShowMessage("%5d user actions %s.\n", int(names.size()), converting ? "converted" : "loaded");
  // Counts files, not numbers: two files defining one action add 2 here but use a single MWCID.
  userActionCount += int32_t(names.size());
}

void ProcessConvertRequests() {
  // Requests read from a #default file while loading are carried out by the next call.
  std::vector<ConvertRequest> requests = std::move(BuildOptions.convertRequests);
  // A moved-from vector has unspecified contents, so it is emptied before the loads below can
  // append to it.
  BuildOptions.convertRequests.clear();
  for (const ConvertRequest& request : requests) {
    // NormalizePath answers in a buffer that the loader's own path helpers reuse.
    std::string dir = NormalizePath(request.dir.c_str());
    LoadActionDirectory(dir, BuildOptions.platformName.c_str(), request.sourcePlatform.c_str());
  }
}
