// The extractor: reads a build with the program's own readers, decides per user
// action what a script can say and in which order the scripts must load, and
// writes the folder into a temporary folder that is moved into place when whole.
#include "extract/extract_build.h"

#include <algorithm>
#include <cstdarg>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>

#include "archive/oda_archive.h"
#include "catalogue/action_lists.h"
#include "catalogue/rcode.h"
#include "extract/safe_names.h"
#include "index/link_action.h"
#include "index/mwc_file.h"
#include "led/led_data.h"
#include "motion/motion_data.h"
#include "motion/omtn_format.h"
#include "refpkg/ref_package.h"
#include "sound/sound_data.h"
#include "support/build_options.h"
#include "support/file_io.h"
#include "support/messages.h"
#include "support/platform.h"
#include "support/text.h"

namespace {

constexpr uint32_t kScriptMotionType = 0x1010;
constexpr uint32_t kScriptSoundType = 0x2010;
constexpr int kPartCodeSlots = 33;
constexpr size_t kMaxScriptLine = 256;
constexpr const char* kReportName = "EXTRACT.TXT";
constexpr const char* kDefaultName = "#default";

// Joined whole: a cut path would name a file of another folder.
std::string InFolder(std::string folder, const std::string& name) {
  ToBackslashes(folder);
  if (folder.empty()) folder = ".";
  if (folder.back() != '\\') folder += '\\';
  return folder + name;
}

// The longest number of characters a path may have; a longer one is refused
// before anything is read or written.
constexpr size_t kMaxPath = size_t(kMaxTextLength);

// One archive of the build: its records as read, and what the element loaders
// make of them, for the equality and read-back checks. The loaded elements are
// not kept: a build's motions take far more room loaded than stored.
struct ArchiveView {
  const char* fileName = "";
  OdaArchive archive;
  std::vector<int32_t> owner;     // chunk position of the first chunk naming it, or -1
  std::vector<int32_t> equalTo;   // first earlier record its element equals, or -1
  std::vector<bool> readsBack;    // the loaded element writes the record's bytes again
  std::vector<bool> refused;      // the loader drops it (an LED pattern it cannot use)
  std::vector<std::string> file;  // its file in the folder, once named
  std::vector<std::string> motionName;  // of a loaded motion record
  // Records whose tag is not the one their loaded element gives, with that one.
  std::vector<std::pair<int32_t, std::string>> otherTag;
  // The late action whose first version made the record, which another action
  // still names, or -1.
  std::vector<int32_t> keptFor;
};

// Reads one record as the element loader of its archive does.
DataElement* LoadRecordElement(char kind, const char* name, const RawElement& raw, bool& refused) {
  refused = false;
  if (kind == 'M') {
    auto* motion = new MotionData;
    motion->LoadImage(name, raw.data, raw.byteCount);
    return motion;
  }
  if (kind == 'L') {
    auto* led = new LedData;
    refused = led->LoadImage(name, raw.data, raw.byteCount) < 0;
    return led;
  }
  auto* sound = new SoundData;
  sound->CopyData(name, raw.data, raw.byteCount);
  return sound;
}

void ReadArchiveFile(const std::string& buildDir, const char* fileName, char kind, ArchiveView& view) {
  view.fileName = fileName;
  const std::string path = InFolder(buildDir, fileName);
  {
    FileBlock block;
    ReadRequiredFile(path.c_str(), block);
    view.archive.ReadArchive(path.c_str(), block.data, block.size);
  }
  const int32_t count = view.archive.count();
  view.owner.assign(size_t(count), -1);
  view.equalTo.assign(size_t(count), -1);
  view.readsBack.assign(size_t(count), true);
  view.refused.assign(size_t(count), false);
  view.file.assign(size_t(count), "");
  view.keptFor.assign(size_t(count), -1);
  if (kind == 'M') view.motionName.assign(size_t(count), "");
  // Records by the key equal elements share, in archive order, as the linker finds
  // them; an earlier record compared with a later one stays loaded, so even a
  // build of many unequal records of one key loads each only once more.
  std::unordered_map<uint64_t, std::vector<int32_t>> byContent;
  std::unordered_map<int32_t, std::unique_ptr<DataElement>> compared;
  std::vector<uint8_t> bytes;
  for (int32_t r = 0; r < count; ++r) {
    const auto* raw = static_cast<const RawElement*>(view.archive.Element(r));
    bool refused = false;
    std::unique_ptr<DataElement> element(LoadRecordElement(kind, view.archive.RecordName(r), *raw, refused));
    const int32_t size = element->size();
    view.refused[size_t(r)] = refused;
    if (!refused && std::memcmp(element->tag(), view.archive.Entry(r).tag, 4) != 0)
      view.otherTag.emplace_back(r, std::string(element->tag(), 4));
    bytes.clear();
    bytes.reserve(size_t(std::max(size, 0)));
    element->write(bytes);
    view.readsBack[size_t(r)] = bytes.size() == size_t(raw->byteCount) &&
                                (bytes.empty() || std::memcmp(bytes.data(), raw->data, bytes.size()) == 0);
    // The first earlier record the linker would share instead of adding this one.
    std::vector<int32_t>& twins = byContent[OdaArchive::EqualityKey(element.get())];
    for (int32_t earlier : twins) {
      std::unique_ptr<DataElement>& other = compared[earlier];
      if (other == nullptr) {
        bool unused = false;
        const auto* earlierRaw = static_cast<const RawElement*>(view.archive.Element(earlier));
        other.reset(LoadRecordElement(kind, view.archive.RecordName(earlier), *earlierRaw, unused));
      }
      if (other->size() == size && other->equals(element.get())) {
        view.equalTo[size_t(r)] = earlier;
        break;
      }
    }
    twins.push_back(r);
    if (kind == 'M') view.motionName[size_t(r)] = static_cast<const MotionData*>(element.get())->motionName;
  }
}

// The motion name a script's build maps a record's motion name to.
std::string MappedMotionName(const std::string& motionName) {
  MotionData motion;
  motion.motionName = motionName;
  return motion.MapMotionName(nullptr, nullptr, nullptr, nullptr);
}

// A word as a script line reads it back: quoted when it holds a blank or a '#'.
std::string ScriptWord(const std::string& word) {
  if (!word.empty() && word.find_first_of(" \t\v\f#\"") == std::string::npos) return word;
  return "\"" + word + "\"";
}

struct Load {
  int32_t action = 0;
  bool full = true;  // false: the first version, taking the number early
  std::string script;
};

class Extractor {
 public:
  explicit Extractor(const ExtractRequest& request) : request_(request) {}

  int Run();

 private:
  void FindModel();
  void ReadBuild();
  void ReadUserActions();
  void ReadUserLines(const uint8_t* data, int32_t size);
  void NoteNumberGaps();
  void CompareWithWhatABuildWrites();
  void NoteFileDifference(const char* fileName, const std::string& what);
  void CheckListedOptionFiles();
  void MapChunks();
  void FindLateActions();
  void FindKeptRecords();
  void CheckRecordOrder(ArchiveView& view);
  void DecideOptions();
  void PlanAction(ExtractedAction& action, int32_t chunkPosition);
  void PlanLoads();
  std::string ScriptText(const Load& load) const;
  void WriteFolder();

  ArchiveView& ViewOf(uint32_t chunkType) {
    return IsMotionChunk(chunkType) ? motions_ : IsSoundChunk(chunkType) ? sounds_ : leds_;
  }
  std::string FileFor(ArchiveView& view, int32_t record, const char* extension);
  void Note(ExtractedAction& action, const char* format, ...) __attribute__((format(printf, 3, 4)));

  const ExtractRequest& request_;
  ExtractReport report_;
  std::string buildDir_;
  MwcFile index_;
  ArchiveView motions_, sounds_, leds_;
  ActionNameList userList_, builtinList_;
  struct UserLine {
    std::string name;
    int32_t mwcid = -1;
  };
  std::vector<UserLine> userLines_;  // ACTION.CFG as written, nameless lines included
  std::vector<int32_t> nameless_;     // numbers of the lines without a name
  std::vector<int32_t> chunkOf_;        // per action, its chunk position or -1
  std::unordered_map<int32_t, int32_t> actionOf_;  // MWCID of a listed user action to its place
  std::vector<bool> unlisted_;          // per chunk position: a number no list names
  std::vector<bool> userChunk_;         // per chunk position
  bool noOptimize_ = false;
  bool sharedAcrossChunks_ = false;
  std::vector<Load> loads_;
  std::vector<bool> late_;        // per action: loaded early for its number, again later
  std::vector<size_t> firstLoad_, lastLoad_;  // per action, its loads' places in loads_
  // Per action, what its full script says.
  struct Said {
    std::string name;
    std::string motionFile, soundFile, ledFile;
    int32_t motionRepeat = 1, soundRepeat = 1, ledRepeat = 1, soundStart = 0;
  };
  std::vector<Said> said_;
  // Per late action, the elements of its first version that are still shared.
  std::vector<Said> firstSaid_;
  SafeNames names_;
};

void Extractor::Note(ExtractedAction& action, const char* format, ...) {
  char text[512];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  action.notes.push_back(text);
}

void Extractor::FindModel() {
  std::vector<platform::DirEntry> entries;
  if (!platform::ListDirectory(InFolder(buildDir_, "ERS-*.MWC"), entries) &&
      !platform::FileExists(buildDir_))
    FatalError("Unable to open folder '%s'.", buildDir_.c_str());
  for (const platform::DirEntry& entry : entries) {
    for (const char* model : {"210", "220", "310"}) {
      if (entry.directory || !SameText(entry.name.c_str(), FormatText("ERS-%s.MWC", model))) continue;
      if (!report_.model.empty())
        FatalError("'%s' holds the indexes of more than one model.", buildDir_.c_str());
      report_.model = model;
    }
  }
  if (report_.model.empty())
    FatalError("Unable to open file '%s'.", InFolder(buildDir_, "ERS-210.MWC").c_str());
}

void Extractor::ReadBuild() {
  const std::string indexPath = InFolder(buildDir_, FormatText("ERS-%s.MWC", report_.model.c_str()));
  FileBlock block;
  ReadRequiredFile(indexPath.c_str(), block);
  index_.ReadIndex(indexPath.c_str(), block.data, block.size);
  ReadArchiveFile(buildDir_, "MOTION.ODA", 'M', motions_);
  ReadArchiveFile(buildDir_, "AUDIO.ODA", 'S', sounds_);
  ReadArchiveFile(buildDir_, "LED.ODA", 'L', leds_);
  // A build's lists are as long as its actions make them: not the reference lists'
  // limit of lines.
  for (auto [list, fileName] : {std::pair{&userList_, "ACTION.CFG"}, {&builtinList_, "ACTION.EXT"}}) {
    const std::string path = InFolder(buildDir_, fileName);
    ReadRequiredFile(path.c_str(), block);
    int32_t read = list->Parse(path.c_str(), reinterpret_cast<const char*>(block.data), block.size, INT32_MAX);
    if (read != list->Count()) FatalError("Incorrect action count in '%s'.", path.c_str());
    if (list == &userList_) ReadUserLines(block.data, block.size);
  }
}

// ACTION.CFG line by line as written: a line that starts with white space is an
// action without a name, which the list reader would take the number for.
void Extractor::ReadUserLines(const uint8_t* data, int32_t size) {
  const char* text = reinterpret_cast<const char*>(data);
  for (int32_t pos = 0; pos < size;) {
    int32_t end = pos;
    while (end < size && text[end] != '\n') ++end;
    const int32_t span = end - pos + (end < size ? 1 : 0);
    std::string line(text + pos, size_t(end - pos));
    pos += span;
    if (span <= 2) continue;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    UserLine entry;
    size_t at = line.find_first_of(" \t");
    entry.name = line.substr(0, at);
    at = at == std::string::npos ? line.size() : line.find_first_not_of(" \t", at);
    char* after = nullptr;
    const char* number = at == std::string::npos ? "" : line.c_str() + at;
    const long mwcid = std::strtol(number, &after, 10);
    entry.mwcid = after == number || mwcid < INT32_MIN || mwcid > INT32_MAX ? -1 : int32_t(mwcid);
    userLines_.push_back(entry);
  }
}

void Extractor::ReadUserActions() {
  const std::string path = InFolder(buildDir_, "ACTION.CFG");
  int32_t last = kFirstUserNumber - 1;
  for (const UserLine& entry : userLines_) {
    // A name with blanks is written one line per word, all with its number.
    if (!entry.name.empty() && !report_.actions.empty() && report_.actions.back().mwcid == entry.mwcid) {
      report_.actions.back().name += " " + entry.name;
      continue;
    }
    // Numbers count up from 24001 in the order of the list; an older build gave
    // some to actions without a name, or with a name it refused, which leaves gaps.
    if (entry.mwcid <= last || entry.mwcid >= kFirstSystemNumber) {
      FatalError("'%s' lists '%s' with MWCID %d, a number no build gives its user action %d (after %d).",
                 path.c_str(), entry.name.c_str(), entry.mwcid, int(report_.actions.size()) + 1, last);
    }
    last = entry.mwcid;
    if (entry.name.empty()) {
      nameless_.push_back(entry.mwcid);
      continue;
    }
    ExtractedAction action;
    action.name = entry.name;
    action.mwcid = entry.mwcid;
    actionOf_[action.mwcid] = int32_t(report_.actions.size());
    report_.actions.push_back(action);
  }
}

void Extractor::MapChunks() {
  const int32_t users = int32_t(report_.actions.size());
  chunkOf_.assign(size_t(users), -1);
  userChunk_.assign(size_t(index_.ChunkCount()), false);
  unlisted_.assign(size_t(index_.ChunkCount()), false);
  std::unordered_map<int32_t, bool> builtinNumbers;
  for (int32_t i = 0; i < builtinList_.Count(); ++i) builtinNumbers[builtinList_.Entry(i).MWCID] = true;
  for (int32_t p = 0; p < index_.ChunkCount(); ++p) {
    const MwcChunk& chunk = *index_.Chunk(p);
    const auto listed = actionOf_.find(chunk.MWCID);
    const int32_t a = listed == actionOf_.end() ? -1 : listed->second;
    const bool user = a >= 0;
    userChunk_[size_t(p)] = user;
    // A number the build handed out that no list names: an action without a name,
    // or one whose name an older build refused. No folder builds it again.
    unlisted_[size_t(p)] = !user && chunk.MWCID >= kFirstUserNumber && !builtinNumbers.count(chunk.MWCID);
    if (user) {
      if (chunkOf_[size_t(a)] < 0)
        chunkOf_[size_t(a)] = p;
      else
        Note(report_.actions[size_t(a)], "a second index chunk of its MWCID, which a build never makes; left out");
    }
    for (const auto& entry : chunk.entries) {
      if (ChunkKind(entry->chunkType) != kChunkKindMotion && ChunkKind(entry->chunkType) != kChunkKindSound &&
          ChunkKind(entry->chunkType) != kChunkKindLed)
        continue;
      ArchiveView& view = ViewOf(entry->chunkType);
      const int32_t r = view.archive.FindRecord(entry->name);
      if (r < 0) {
        // Built-in actions name the records of the robot's own archives.
        if (!user) continue;
        FatalError("Index entry '%s' of action %d names a record that '%s' does not hold.", entry->name,
                   chunk.MWCID, InFolder(buildDir_, view.fileName).c_str());
      }
      if (unlisted_[size_t(p)] && view.file[size_t(r)].empty()) {
        const std::string file = FileFor(view, r, &view == &motions_ ? ".mtn" : &view == &leds_ ? ".led"
                                                  : std::memcmp(view.archive.Entry(r).tag, "WAVE", 4) == 0 ? ".wav"
                                                                                                         : ".mid");
        report_.buildNotes.push_back(FormatText("the index chunk of MWCID %d, which no action list names, holds "
                                                "record '%s'; it is written as %s, and the folder does not build it",
                                                chunk.MWCID, entry->name, file.c_str()));
      }
      int32_t& owner = view.owner[size_t(r)];
      if (owner < 0)
        owner = p;
      else if (owner != p)
        sharedAcrossChunks_ = true;
    }
  }
}

// Records are appended as actions are linked: the system actions' first, then
// those of each load of the folder, then the imported actions'. A build's archive
// lists them in that order; the folder gives it back only then.
void Extractor::CheckRecordOrder(ArchiveView& view) {
  std::vector<int32_t> order;
  std::vector<bool> placed(view.owner.size(), false);
  auto place = [&](int32_t r) {
    if (r >= 0 && !placed[size_t(r)]) {
      placed[size_t(r)] = true;
      order.push_back(r);
    }
  };
  auto placeChunk = [&](int32_t p) {
    if (unlisted_[size_t(p)]) return;
    for (const auto& entry : index_.Chunk(p)->entries) {
      if (&ViewOf(entry->chunkType) != &view) continue;
      const int32_t r = view.archive.FindRecord(entry->name);
      if (r >= 0 && view.owner[size_t(r)] == p && view.keptFor[size_t(r)] < 0) place(r);
    }
  };
  int32_t firstUser = index_.ChunkCount();
  for (int32_t p = 0; p < index_.ChunkCount(); ++p) {
    if (userChunk_[size_t(p)]) {
      firstUser = p;
      break;
    }
    placeChunk(p);
  }
  for (const Load& load : loads_) {
    if (load.full) {
      if (chunkOf_[size_t(load.action)] >= 0) placeChunk(chunkOf_[size_t(load.action)]);
    } else {
      for (size_t r = 0; r < view.keptFor.size(); ++r) {
        if (view.keptFor[r] == load.action) place(int32_t(r));
      }
    }
  }
  for (int32_t p = firstUser; p < index_.ChunkCount(); ++p) {
    if (!userChunk_[size_t(p)]) placeChunk(p);
  }
  int32_t unused = int32_t(view.owner.size() - order.size());
  for (int32_t owner : view.owner) unused -= owner >= 0 && unlisted_[size_t(owner)] ? 1 : 0;
  if (unused > 0) {
    report_.buildNotes.push_back(FormatText("%s holds %d record(s) that no index entry names; building the "
                                            "folder leaves them out",
                                            view.fileName, unused));
  }
  int32_t expected = 0;
  for (int32_t r = 0; r < view.archive.count(); ++r) {
    if (!placed[size_t(r)]) continue;
    if (order[size_t(expected++)] == r) continue;
    report_.buildNotes.push_back(FormatText("the records of %s are not in the order the actions were linked "
                                            "(first '%s'); building the folder puts them in that order",
                                            view.fileName, view.archive.RecordName(r)));
    break;
  }
}

// The text files of the build as a build writes them ("\r\n" line ends).
std::string WithCrLf(const std::string& text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// A file beside the build counts as the build's own only when it holds what this
// build would write; one left from another build is named, not followed.
void Extractor::CheckListedOptionFiles() {
  const struct {
    std::string name;
    const char* option;
    std::string expected;
  } kFiles[] = {
      {FormatText("ERS-%s.CSV", report_.model.c_str()), "-CSV", WithCrLf(index_.BuildText())},
      {"R-CODE.R", "-TESTCODE", WithCrLf(BuildTestProgram(userList_, builtinList_, index_))},
  };
  for (const auto& file : kFiles) {
    const std::string path = InFolder(buildDir_, file.name);
    if (!platform::FileExists(path)) continue;
    FileBlock block;
    ReadRequiredFile(path.c_str(), block);
    if (size_t(block.size) == file.expected.size() &&
        (file.expected.empty() || std::memcmp(block.data, file.expected.data(), file.expected.size()) == 0)) {
      report_.options.push_back(file.option);
      continue;
    }
    report_.buildNotes.push_back(FormatText("%s is not what this build writes (left from another build?), so "
                                            "the folder does not ask for %s",
                                            file.name.c_str(), file.option));
  }
}

// Numbers an older build gave to actions no list names (an empty name, a name it
// refused): a build now gives them none, so the actions after them take lower ones.
void Extractor::NoteNumberGaps() {
  for (int32_t mwcid : nameless_) {
    report_.buildNotes.push_back(FormatText("ACTION.CFG lists MWCID %d without a name (an action whose record "
                                            "had an empty name), which no build numbers now; the folder leaves "
                                            "it out",
                                            mwcid));
  }
  int32_t expected = kFirstUserNumber;
  std::string gaps;
  int32_t firstMoved = 0;
  for (const ExtractedAction& action : report_.actions) {
    if (action.mwcid != expected && firstMoved == 0) firstMoved = action.mwcid;
    for (; expected < action.mwcid; ++expected) gaps += FormatText("%s%d", gaps.empty() ? "" : ", ", expected);
    ++expected;
  }
  if (gaps.empty()) return;
  report_.buildNotes.push_back(FormatText("the build gave MWCID(s) %.120s to no listed action; building the "
                                          "folder numbers the actions from %d on lower, and names their records "
                                          "by the new numbers",
                                          gaps.c_str(), firstMoved));
}

void Extractor::NoteFileDifference(const char* fileName, const std::string& what) {
  report_.buildNotes.push_back(FormatText("%s is not what a build writes for what it holds (%.150s); building "
                                          "the folder writes it as a build does",
                                          fileName, what.c_str()));
}

// A build writes each file in one form for what it holds; a file changed by hand
// (its layout, its tags, the reference's chunks, the order of chunks) is named.
void Extractor::CompareWithWhatABuildWrites() {
  auto sameBytes = [&](const char* fileName, const std::vector<uint8_t>& image) {
    FileBlock block;
    ReadRequiredFile(InFolder(buildDir_, fileName).c_str(), block);
    // An empty image has no data pointer to compare.
    return image.size() == size_t(block.size) &&
           (image.empty() || std::memcmp(image.data(), block.data, image.size()) == 0);
  };
  const std::string indexName = FormatText("ERS-%s.MWC", report_.model.c_str());
  if (!sameBytes(indexName.c_str(), index_.BuildImage())) NoteFileDifference(indexName.c_str(), "its layout");
  for (ArchiveView* view : {&motions_, &sounds_, &leds_}) {
    if (!sameBytes(view->fileName, view->archive.BuildImage()))
      NoteFileDifference(view->fileName, "its layout: entry size, offsets or padding");
    for (const auto& [r, tag] : view->otherTag) {
      NoteFileDifference(view->fileName, FormatText("record '%s' is tagged '%.4s', where its content gives '%.4s'",
                                                    view->archive.RecordName(r), view->archive.Entry(r).tag,
                                                    tag.c_str()));
    }
  }
  // The build's index starts as the reference index: its chunks come first, as they are.
  const MwcFile* reference = GetBuiltinIndex(report_.model.c_str());
  if (reference != nullptr) {
    for (int32_t p = 0; p < reference->ChunkCount() && p < index_.ChunkCount(); ++p) {
      const MwcChunk& want = *reference->Chunk(p);
      const MwcChunk& have = *index_.Chunk(p);
      bool same = want.MWCID == have.MWCID && want.entries.size() == have.entries.size();
      for (size_t e = 0; same && e < want.entries.size(); ++e)
        same = FormatIndexLine(want, *want.entries[e]) == FormatIndexLine(have, *have.entries[e]);
      if (!same) {
        NoteFileDifference(indexName.c_str(), FormatText("its chunk %d (MWCID %d) differs from the reference "
                                                         "index's (MWCID %d)",
                                                         p + 1, have.MWCID, want.MWCID));
        break;
      }
    }
  }
  // The lists as the list writer lays them out: names, tabs to one column, numbers.
  for (auto [list, fileName] : {std::pair{&userList_, "ACTION.CFG"}, {&builtinList_, "ACTION.EXT"}}) {
    if (list == &userList_ && !nameless_.empty()) continue;  // named above
    size_t column = 0;
    for (int32_t i = 0; i < list->Count(); ++i) column = std::max(column, list->Entry(i).names.size());
    column = column - column % 8 + 8;
    std::string expected;
    for (int32_t i = 0; i < list->Count(); ++i) {
      const ActionNameEntry& entry = list->Entry(i);
      std::string line = entry.names;
      for (size_t width = line.size() - line.size() % 8 + 8; width < column; width += 8) line += '\t';
      expected += line + FormatText("\t%d\t%d\t", entry.MWCID, entry.secondNumber) +
                  (entry.text.empty() ? entry.names : entry.text) + "\r\n";
    }
    if (!sameBytes(fileName, std::vector<uint8_t>(expected.begin(), expected.end())))
      NoteFileDifference(fileName, "its line ends, its columns or its spacing");
  }
}

void Extractor::DecideOptions() {
  CheckListedOptionFiles();
  bool duplicates = false;
  for (const ArchiveView* view : {&motions_, &sounds_, &leds_}) {
    for (int32_t equal : view->equalTo) duplicates = duplicates || equal >= 0;
  }
  // Equal records side by side and none shared: the build never shared.
  noOptimize_ = duplicates && !sharedAcrossChunks_;
  if (noOptimize_) report_.options.push_back("-NOOPT");

  // Without -FORCE ACTION.EXT starts with the reference list, less the actions a
  // user action took the name of; with it, none of the reference list is there. So
  // -FORCE is taken only when no reference entry is kept, and a list that keeps
  // some and lacks others, which neither build gives, is named.
  ActionNameList* reference = LoadActionList(FormatText("%s\\ACTION.EXT", report_.model.c_str()));
  if (reference == nullptr) return;
  std::unordered_map<std::string, int32_t> present;  // (name, MWCID) of the build's list, counted
  for (int32_t i = 0; i < builtinList_.Count(); ++i) {
    const ActionNameEntry& entry = builtinList_.Entry(i);
    ++present[entry.names + "\t" + std::to_string(entry.MWCID)];
  }
  int32_t kept = 0;
  std::string firstMissing;
  int32_t missing = 0;
  for (int32_t i = 0; i < reference->Count(); ++i) {
    const ActionNameEntry& entry = reference->Entry(i);
    if (entry.names.empty() || userList_.IndexOf(entry.names.c_str()) >= 0) continue;
    int32_t& left = present[entry.names + "\t" + std::to_string(entry.MWCID)];
    if (left > 0) {
      --left;
      ++kept;
    } else if (missing++ == 0) {
      firstMissing = entry.names;
    }
  }
  if (missing == 0) return;
  if (kept == 0) {
    report_.forced = true;
    report_.buildNotes.push_back(FormatText(
        "the build was made with -FORCE (ACTION.EXT lacks the built-in action '%s'), which a #default file "
        "cannot ask for: give -FORCE on the command line when building this folder",
        firstMissing.c_str()));
    return;
  }
  report_.buildNotes.push_back(FormatText("ACTION.EXT keeps %d built-in action(s) of the reference list and "
                                          "lacks %d (first '%s'), which a build gives neither with nor without "
                                          "-FORCE; building the folder lists them all",
                                          kept, missing, firstMissing.c_str()));
}

std::string Extractor::FileFor(ArchiveView& view, int32_t record, const char* extension) {
  std::string& file = view.file[size_t(record)];
  if (file.empty()) file = names_.Make(view.archive.RecordName(record), extension);
  return file;
}

// Compares the action's chunk with the one its script would make, entry by entry,
// and notes every difference.
void Extractor::PlanAction(ExtractedAction& action, int32_t chunkPosition) {
  const int32_t a = int32_t(&action - report_.actions.data());
  Said& said = said_[size_t(a)];
  said.name = action.name;
  if (action.name.find_first_of("\"\r\n") != std::string::npos ||
      std::any_of(action.name.begin(), action.name.end(), [](char c) { return uint8_t(c) < 0x20 && c != '\t'; })) {
    Note(action, "its name holds characters a script line cannot give; they are written as '_'");
    for (char& c : said.name) {
      if (c == '"' || uint8_t(c) < 0x20) c = '_';
    }
  }
  if (said.name.size() + 9 > kMaxScriptLine) Note(action, "its name is too long for a script line");
  // Without a chunk the script names the action alone, which builds no chunk again.
  if (chunkPosition < 0) return;
  const MwcChunk& chunk = *index_.Chunk(chunkPosition);
  std::vector<const MwcEntry*> motions, sounds, leds;
  uint32_t lastKind = 0;
  for (const auto& entry : chunk.entries) {
    const uint32_t kind = ChunkKind(entry->chunkType);
    if (kind != kChunkKindMotion && kind != kChunkKindSound && kind != kChunkKindLed) {
      Note(action, "an entry of chunk type 0x%04x, of no archive; left out", entry->chunkType);
      continue;
    }
    if (kind < lastKind) Note(action, "its entries are not in the order motion, sound, LED pattern");
    lastKind = std::max(lastKind, kind);
    (kind == kChunkKindMotion ? motions : kind == kChunkKindSound ? sounds : leds).push_back(entry.get());
  }
  auto checkExtras = [&](const MwcEntry& entry) {
    if (entry.extra != 0 || entry.extraA != 1 || entry.extraB != 0)
      Note(action, "entry '%s' carries the values %u, %d, %d, where a script gives 0, 1, 0", entry.name,
           entry.extra, entry.extraA, entry.extraB);
  };
  // The record's name and sharing as linking would give them to this action.
  auto checkRecord = [&](ArchiveView& view, const MwcEntry& entry, std::string ownName) {
    const int32_t r = view.archive.FindRecord(entry.name);
    // A first version's record still there takes the name; the linker adds "_2".
    for (size_t k = 0; late_[size_t(a)] && k < view.keptFor.size(); ++k) {
      if (view.keptFor[k] == a && ownName == view.archive.RecordName(int32_t(k))) {
        ownName += "_2";
        break;
      }
    }
    const int32_t keptFor = view.keptFor[size_t(r)];
    if (keptFor >= 0 && keptFor != a && firstLoad_[size_t(keptFor)] < lastLoad_[size_t(a)]) {
      // Shared with the first version of an action replaced later, which loads before.
      if (view.equalTo[size_t(r)] >= 0)
        Note(action, "it shares record '%s', where a script would share the earlier equal '%s'", entry.name,
             view.archive.RecordName(view.equalTo[size_t(r)]));
      return r;
    }
    if (!view.readsBack[size_t(r)])
      Note(action, "record '%s' reads back into different bytes", entry.name);
    if (view.owner[size_t(r)] == chunkPosition) {
      if (ownName != entry.name)
        Note(action, "record name '%s', where a script gives '%s'", entry.name, ownName.c_str());
      if (!noOptimize_ && view.equalTo[size_t(r)] >= 0)
        Note(action, "record '%s' equals the earlier '%s' but was not shared with it", entry.name,
             view.archive.RecordName(view.equalTo[size_t(r)]));
    } else if (view.equalTo[size_t(r)] >= 0) {
      Note(action, "it shares record '%s', where a script would share the earlier equal '%s'", entry.name,
           view.archive.RecordName(view.equalTo[size_t(r)]));
    }
    return r;
  };

  if (motions.size() > 1) Note(action, "%zu motions in one chunk; only the first is written", motions.size());
  if (!motions.empty()) {
    const MwcEntry& entry = *motions.front();
    const int32_t r = motions_.archive.FindRecord(entry.name);
    const int32_t group = ServoGroupOfName(motions_.motionName[size_t(r)], kNotSet);
    const uint32_t type = group == kNotSet ? kScriptMotionType : uint32_t(group);
    if (entry.chunkType != type)
      Note(action, "motion chunk type 0x%04x, where a script gives 0x%04x", entry.chunkType, type);
    if (entry.start != 0) Note(action, "motion start %d, where a script gives 0", entry.start);
    checkExtras(entry);
    checkRecord(motions_, entry, MakeRecordName(MappedMotionName(motions_.motionName[size_t(r)]), "_mtn",
                                                action.mwcid, 0));
    said.motionFile = FileFor(motions_, r, ".mtn");
    said.motionRepeat = entry.repeatCount;
  }

  if (sounds.size() > 1) Note(action, "%zu sounds in one chunk; only the first is written", sounds.size());
  if (!sounds.empty()) {
    const MwcEntry& entry = *sounds.front();
    if (entry.chunkType != kScriptSoundType)
      Note(action, "sound chunk type 0x%04x, where a script gives 0x%04x", entry.chunkType, kScriptSoundType);
    if (entry.start < 0) Note(action, "sound start %d; a script gives no negative start", entry.start);
    if (entry.start > 0 && entry.start % 2 != 0)
      Note(action, "odd sound start %d; a script gives even starts only", entry.start);
    checkExtras(entry);
    const int32_t r = checkRecord(sounds_, entry, MakeRecordName("", "snd", action.mwcid, 0));
    said.soundFile = FileFor(sounds_, r, std::memcmp(sounds_.archive.Entry(r).tag, "WAVE", 4) == 0 ? ".wav" : ".mid");
    said.soundRepeat = entry.repeatCount;
    said.soundStart = std::max(entry.start, 0) / 2;
  }

  if (!leds.empty()) {
    const MwcEntry& first = *leds.front();
    std::vector<std::string> distinct;
    for (const MwcEntry* entry : leds) {
      if (std::find(distinct.begin(), distinct.end(), entry->name) == distinct.end()) distinct.push_back(entry->name);
    }
    if (distinct.size() > 1) Note(action, "%zu LED patterns in one chunk; only the first is written", distinct.size());
    int32_t codes[kPartCodeSlots];
    std::vector<uint32_t> groups;
    if (LedData::ModelPartCodes(codes)) {
      for (int c = 0; c < kPartCodeSlots && codes[c] > 0; ++c) groups.push_back(uint32_t(codes[c]));
    }
    std::vector<uint32_t> given;
    for (const MwcEntry* entry : leds) {
      if (entry->name != distinct.front()) continue;
      given.push_back(entry->chunkType);
      if (entry->repeatCount != first.repeatCount || entry->start != 0) {
        Note(action, "LED entry of type 0x%04x repeats %d times from %d; a script gives every LED group the "
                     "same repeat count and start 0",
             entry->chunkType, entry->repeatCount, entry->start);
      }
      checkExtras(*entry);
    }
    if (given != groups) {
      std::string text;
      for (uint32_t type : given) text += FormatText(" 0x%04x", type);
      Note(action, "LED entries for the groups%s, where a script gives one per LED group of the model", text.c_str());
    }
    const int32_t r = checkRecord(leds_, first, MakeRecordName("", "led", action.mwcid, 0));
    if (leds_.refused[size_t(r)]) Note(action, "LED pattern '%s' is one the LED loader refuses", first.name);
    said.ledFile = FileFor(leds_, r, ".led");
    said.ledRepeat = first.repeatCount;
  }
  for (const std::string* file : {&said.motionFile, &said.soundFile, &said.ledFile}) {
    if (!file->empty()) action.files.push_back(*file);
  }
}

// Scripts load in file-name order and new names count up from 24001 in that order;
// a name loaded again keeps its number but links anew behind everything before.
// So the loads follow the chunks' order, and an action whose chunk stands behind
// one of a higher number takes its number early (with the part of its first
// version that others still share, or its name alone) and loads again at its place.
void Extractor::FindLateActions() {
  const int32_t users = int32_t(report_.actions.size());
  late_.assign(size_t(users), false);
  firstLoad_.assign(size_t(users), 0);
  lastLoad_.assign(size_t(users), 0);
  int32_t introduced = 0;
  auto introduce = [&](int32_t upTo) {
    for (; introduced <= upTo; ++introduced) {
      firstLoad_[size_t(introduced)] = lastLoad_[size_t(introduced)] = loads_.size();
      loads_.push_back(Load{introduced, true, ""});
    }
  };
  for (int32_t p = 0; p < index_.ChunkCount(); ++p) {
    if (!userChunk_[size_t(p)]) continue;
    const int32_t a = actionOf_.at(index_.Chunk(p)->MWCID);
    if (chunkOf_[size_t(a)] != p) continue;
    if (a < introduced) {
      late_[size_t(a)] = true;
      loads_[firstLoad_[size_t(a)]].full = false;
      lastLoad_[size_t(a)] = loads_.size();
      loads_.push_back(Load{a, true, ""});
    } else {
      introduce(a);
    }
  }
  introduce(users - 1);
}

// A replaced action's record that another action shares outlives the replacement
// under the first version's name; the first version is found by that name.
void Extractor::FindKeptRecords() {
  firstSaid_.assign(report_.actions.size(), Said{});
  const int32_t users = int32_t(report_.actions.size());
  auto actionNamed = [&](const char* name, const char* kind) {
    const char* at = std::strstr(name, kind);
    while (at != nullptr && std::strstr(at + 1, kind) != nullptr) at = std::strstr(at + 1, kind);
    if (at == nullptr) return -1;
    char* end = nullptr;
    const long number = std::strtol(at + std::strlen(kind), &end, 10);
    const auto listed = number >= kFirstUserNumber && number < kFirstSystemNumber ? actionOf_.find(int32_t(number))
                                                                                 : actionOf_.end();
    const int32_t a = listed == actionOf_.end() ? -1 : listed->second;
    return *end == '\0' && a >= 0 && a < users && late_[size_t(a)] ? a : -1;
  };
  for (auto [view, kind] : {std::pair{&motions_, "_mtn"}, {&sounds_, "snd"}, {&leds_, "led"}}) {
    for (int32_t r = 0; r < view->archive.count(); ++r) {
      const char* name = view->archive.RecordName(r);
      const int32_t a = actionNamed(name, kind);
      if (a < 0 || view->owner[size_t(r)] < 0 || view->owner[size_t(r)] == chunkOf_[size_t(a)]) continue;
      const int32_t mwcid = report_.actions[size_t(a)].mwcid;
      Said& first = firstSaid_[size_t(a)];
      std::string& file = view == &motions_ ? first.motionFile : view == &sounds_ ? first.soundFile : first.ledFile;
      if (!file.empty()) continue;
      std::string own = MakeRecordName("", kind, mwcid, 0);
      if (view == &motions_) {
        own = MakeRecordName(MappedMotionName(motions_.motionName[size_t(r)]), "_mtn", mwcid, 0);
      }
      if (own != name) continue;
      view->keptFor[size_t(r)] = a;
      file = FileFor(*view, r, view == &motions_ ? ".mtn" : view == &leds_ ? ".led"
                               : std::memcmp(view->archive.Entry(r).tag, "WAVE", 4) == 0 ? ".wav" : ".mid");
    }
  }
}

void Extractor::PlanLoads() {
  const int width = std::max(4, int(std::to_string(loads_.size()).size()));
  for (size_t i = 0; i < loads_.size(); ++i) {
    Load& load = loads_[i];
    ExtractedAction& action = report_.actions[size_t(load.action)];
    load.script = names_.Make(FormatText("%0*zu-%s", width, i + 1, action.name.c_str()), ".UAC");
    action.scripts.push_back(load.script);
  }
}

std::string Extractor::ScriptText(const Load& load) const {
  const Said& said = load.full ? said_[size_t(load.action)] : firstSaid_[size_t(load.action)];
  std::string text = "ACTION " + ScriptWord(said_[size_t(load.action)].name) + "\r\n";
  if (!load.full) {
    const ExtractedAction& action = report_.actions[size_t(load.action)];
    text += "# takes the action's number; " + action.scripts.back() + " loads it, later in the order\r\n";
  }
  if (!said.motionFile.empty()) {
    text += "MOTION " + ScriptWord(said.motionFile) + "\r\n";
    if (said.motionRepeat != 1) text += FormatText("MTN_REPEAT %d\r\n", said.motionRepeat);
  }
  if (!said.soundFile.empty()) {
    text += "SOUND " + ScriptWord(said.soundFile) + "\r\n";
    if (said.soundStart != 0) text += FormatText("SOUND_START %d\r\n", said.soundStart);
    if (said.soundRepeat != 1) text += FormatText("SOUND_REPEAT %d\r\n", said.soundRepeat);
  }
  if (!said.ledFile.empty()) {
    text += "LED " + ScriptWord(said.ledFile) + "\r\n";
    if (said.ledRepeat != 1) text += FormatText("LED_REPEAT %d\r\n", said.ledRepeat);
  }
  return text;
}

// One file of the folder: its bytes, owned here or borrowed from a record.
struct FolderFile {
  std::string name;
  std::string text;
  const uint8_t* data = nullptr;
  size_t size = 0;
};

// A name beside `base` that nothing has: "<base><suffix>1", "<base><suffix>2", ...
std::string UnusedBeside(const std::string& base, const char* suffix) {
  for (int n = 1;; ++n) {
    std::string name = base + FormatText("%s%d", suffix, n);
    if (!platform::FileExists(name)) return name;
  }
}

// Writes everything into a new folder beside OUT_DIR, then moves it into place; a
// failure takes back what was written and puts an empty OUT_DIR back, and its
// message names OUT_DIR. An interrupt waits until either is done.
void WriteFiles(const std::string& outDir, const std::vector<FolderFile>& files) {
  platform::InterruptsHeld held;
  std::string target = outDir;
  while (target.size() > 1 && target.back() == '\\') target.pop_back();
  const std::string temp = UnusedBeside(target, ".extract-");
  if (!platform::MakeDirectory(temp)) FatalError("Unable to create folder '%s'.", target.c_str());
  std::vector<platform::NewFile> news;
  news.reserve(files.size());
  for (const FolderFile& file : files) {
    news.push_back(file.data != nullptr ? platform::NewFile{&file.name, file.data, file.size}
                                        : platform::NewFile{&file.name, file.text.data(), file.text.size()});
  }
  size_t created = 0;
  const size_t whole = platform::WriteNewFiles(temp, news, created);
  std::string aside;  // where an empty OUT_DIR waits
  auto takeBack = [&](const char* format, const std::string& what) {
    for (size_t i = 0; i < created; ++i) {
      const std::string file = InFolder(temp, files[i].name);
      if (!platform::DeleteHostEntry(platform::NewHostPath(file))) ShowWarning("Unable to delete file '%s'.", file.c_str());
    }
    if (!platform::RemoveDirectory(temp)) ShowWarning("Unable to remove folder '%s'.", temp.c_str());
    if (!aside.empty() && !platform::RenameToNewName(aside, target))
      ShowWarning("Unable to put the empty folder '%s' back; it is '%s'.", target.c_str(), aside.c_str());
    FatalError(format, what.c_str());
  };
  if (whole < files.size()) {
    const std::string path = InFolder(target, files[whole].name);
    takeBack(created == whole ? "Unable to open file '%s' for writing." : "Unable to write file '%s'.", path);
  }
  // An empty OUT_DIR gives way to the finished folder, and comes back if it fails.
  if (platform::FileExists(target)) {
    const std::string waiting = UnusedBeside(target, ".empty-");
    if (!platform::RenameToNewName(target, waiting)) takeBack("Unable to replace folder '%s'.", target);
    aside = waiting;
  }
  if (!platform::RenameToNewName(temp, target)) takeBack("Unable to create folder '%s'.", target);
  if (!aside.empty() && !platform::RemoveDirectory(aside)) ShowWarning("Unable to remove folder '%s'.", aside.c_str());
}

void Extractor::WriteFolder() {
  std::vector<FolderFile> files;
  if (!report_.options.empty()) {
    std::string line;
    for (const std::string& option : report_.options) line += (line.empty() ? "" : " ") + option;
    files.push_back(FolderFile{kDefaultName, line + "\r\n"});
  }
  for (const Load& load : loads_) files.push_back(FolderFile{load.script, ScriptText(load)});
  for (ArchiveView* view : {&motions_, &sounds_, &leds_}) {
    for (int32_t r = 0; r < view->archive.count(); ++r) {
      if (view->file[size_t(r)].empty()) continue;
      const auto* raw = static_cast<const RawElement*>(view->archive.Element(r));
      files.push_back(FolderFile{view->file[size_t(r)], "", raw->data, size_t(raw->byteCount)});
    }
  }
  report_.fileCount = int32_t(files.size()) + 1;
  files.push_back(FolderFile{kReportName, RenderExtractReport(report_)});
  for (const FolderFile& file : files) {
    const std::string path = InFolder(request_.outDir, file.name);
    if (path.size() > kMaxPath) FatalPathTooLong(path, kMaxPath);
  }
  WriteFiles(request_.outDir, files);
}

int Extractor::Run() {
  buildDir_ = request_.buildDir;
  // A cut folder would name another one.
  for (const std::string* folder : {&request_.buildDir, &request_.outDir, &request_.refDir}) {
    if (folder->size() + 1 > kMaxPath) FatalPathTooLong(*folder, kMaxPath - 1);
  }
  // Refused before anything is read, so a mistyped folder costs nothing.
  std::vector<platform::DirEntry> present;
  if (platform::ListDirectory(InFolder(request_.outDir, "*"), present)) {
    if (!present.empty())
      FatalError("Folder '%s' is not empty; extract writes only into a new or empty folder.",
                 request_.outDir.c_str());
  } else if (platform::FileExists(request_.outDir)) {
    FatalError("'%s' is a file, not a folder.", request_.outDir.c_str());
  }
  report_.buildDir = buildDir_;
  report_.refDir = request_.refDir;
  report_.typedRefDir = request_.typedRefDir;
  report_.typedOutDir = request_.typedOutDir;
  FindModel();
  BuildOptions.platformName = report_.model;
  BuildOptions.platformNumber = std::atoi(report_.model.c_str());
  BuildOptions.refDir = request_.refDir;
  ReadBuild();
  LocateRefPackage();
  ReadUserActions();
  NoteNumberGaps();
  CompareWithWhatABuildWrites();
  MapChunks();
  DecideOptions();
  names_.Reserve(kReportName);
  names_.Reserve(kDefaultName);
  said_.assign(report_.actions.size(), Said{});
  FindLateActions();
  FindKeptRecords();
  for (size_t a = 0; a < report_.actions.size(); ++a) PlanAction(report_.actions[a], chunkOf_[a]);
  PlanLoads();
  for (ArchiveView* view : {&motions_, &sounds_, &leds_}) CheckRecordOrder(*view);
  WriteFolder();

  for (std::string note : report_.buildNotes) {
    note[0] = char(std::toupper(static_cast<unsigned char>(note[0])));
    ShowWarning("%s.", note.c_str());
  }
  for (const ExtractedAction& action : report_.actions) {
    for (const std::string& note : action.notes)
      ShowWarning("Action '%s' (MWCID %d): %s.", action.name.c_str(), action.mwcid, note.c_str());
  }
  // What was asked for: standard output.
  ShowListing("%d user actions of '%s' extracted into '%s' (%d files).\n", int(report_.actions.size()),
              buildDir_.c_str(), request_.outDir.c_str(), report_.fileCount);
  return 0;
}

}  // namespace

const char kExtractHelp[] =
    "takes a finished build (ERS-<model>.MWC, MOTION.ODA, LED.ODA, AUDIO.ODA,\n"
    "      ACTION.CFG, ACTION.EXT) apart into the new or empty folder OUT_DIR: one\n"
    "      script per user action, its motion, LED and sound files as stored, a\n"
    "      #default file for -CSV, -TESTCODE and -NOOPT, and EXTRACT.TXT. Building\n"
    "      OUT_DIR for the same model with the same KORBAS writes the same bytes.\n"
    "      What no folder can express is named in EXTRACT.TXT and as a warning:\n"
    "        - several motions, sounds or LED patterns in one action\n"
    "        - an odd or negative sound start, a motion start\n"
    "        - entry values other than a script gives (extra fields, chunk types,\n"
    "          LED groups, an LED group's own repeat count or start)\n"
    "        - a record name or sharing linking would not give again\n"
    "        - a build made with -FORCE (give it on the command line)\n"
    "        - archive records in another order than linking gives, or unused";

int ExtractBuild(const ExtractRequest& request) { return Extractor(request).Run(); }

std::string RenderExtractReport(const ExtractReport& report) {
  std::string text = FormatText("Extracted from '%s', a build for the ERS-%s: %d user actions.\r\n",
                                report.buildDir.c_str(), report.model.c_str(), int(report.actions.size()));
  // As typed, in the host's form, so that it can be pasted where it was typed.
  text += "Build this folder again with: vortanex " + report.model + (report.forced ? " -FORCE" : "") +
          " -REFDIR " + (report.typedRefDir.empty() ? "<folder of KORBAS>" : platform::ShellWord(report.typedRefDir)) +
          " -OUTDIR <new folder> " +
          (report.typedOutDir.empty() ? "<this folder>" : platform::ShellWord(report.typedOutDir)) + "\r\n";
  if (!report.options.empty()) {
    text += "Options in #default:";
    for (const std::string& option : report.options) text += " " + option;
    text += "\r\n";
  }
  text += "\r\nACTION\tMWCID\tSCRIPTS\tFILES\r\n";
  size_t notes = report.buildNotes.size();
  for (const ExtractedAction& action : report.actions) {
    text += action.name + "\t" + std::to_string(action.mwcid) + "\t";
    for (size_t i = 0; i < action.scripts.size(); ++i) text += (i ? " " : "") + action.scripts[i];
    text += "\t";
    for (size_t i = 0; i < action.files.size(); ++i) text += (i ? " " : "") + action.files[i];
    text += "\r\n";
    notes += action.notes.size();
  }
  if (notes == 0) {
    text += "\r\nEverything the build holds is expressed by this folder.\r\n";
    return text;
  }
  text += "\r\nWhat this folder cannot express:\r\n";
  for (const std::string& note : report.buildNotes) text += "  " + note + "\r\n";
  for (const ExtractedAction& action : report.actions) {
    for (const std::string& note : action.notes)
      text += "  " + action.name + " (" + std::to_string(action.mwcid) + "): " + note + "\r\n";
  }
  return text;
}
