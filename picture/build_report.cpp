// The build report: what a build folder holds, read through the program's own
// readers, as one HTML page. Each action's pictures sit in a closed <details>,
// so a page of thousands of actions opens at once and draws one action on demand.
#include "picture/build_report.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "archive/oda_archive.h"
#include "catalogue/action_lists.h"
#include "index/mwc_file.h"
#include "index/timing.h"
#include "led/led_data.h"
#include "motion/motion_data.h"
#include "picture/action_preview.h"
#include "picture/action_timeline.h"
#include "picture/plot_style.h"
#include "picture/svg_writer.h"
#include "reference/script_reference.h"
#include "refpkg/ref_package.h"
#include "support/build_options.h"
#include "support/file_io.h"
#include "support/messages.h"
#include "support/text.h"

namespace {

// These names do three jobs: they are the files opened in the build folder, the keys of the
// reader's archive map and the archive names kept in each record. ArchiveOfChunk and DrawRecord
// must spell them the same way or lookups miss.
const char* const kArchiveFiles[] = {"MOTION.ODA", "LED.ODA", "AUDIO.ODA"};

// Adds a '/' unless the folder already ends in either kind of slash. An empty folder gives the
// bare file name.
std::string InFolder(const char* folder, const char* name) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  return path + name;
}

// Returns only with the block loaded. A result of -2 gets its own message because it means the
// file could not be opened; other negative results go on as read errors.
void ReadBuildFile(const std::string& path, FileBlock& block) {
  const int32_t result = block.Read(path.c_str());
  if (result == -2) FatalError("Unable to open file '%s'.", path.c_str());
  if (result < 0) FatalReadError(result, path.c_str());
}

// The model of the build's index file, "ERS-<model>.MWC".
int32_t FindBuildModel(const char* folder, std::string& indexPath) {
  // The first index file found wins, so a folder with both a 210 and a 310 index is read as a 210
  // build.
  for (int32_t model : {210, 220, 310}) {
    indexPath = InFolder(folder, Formatted("ERS-%d.MWC", model).c_str());
    if (platform::FileExists(platform::HostPath(indexPath))) return model;
  }
  // FatalError must not return: there is no model to give back after it.
  FatalError("No index ERS-210.MWC, ERS-220.MWC or ERS-310.MWC in '%s'.", folder);
}

// Null means the chunk type has no record in an archive. GatherBuildReport keeps such an entry
// with record number -1, and the readers of the report test for a negative number.
const char* ArchiveOfChunk(uint32_t chunkType) {
  if (IsMotionChunk(chunkType)) return "MOTION.ODA";
  if (IsLedChunk(chunkType)) return "LED.ODA";
  if (IsSoundChunk(chunkType)) return "AUDIO.ODA";
  return nullptr;
}

// Decodes one record by its archive and fills in its picture, its kind and the milliseconds of one
// play. Bad LED or sound data leaves a text in `problem` and the kind unset, and
// BuildActionTimeline turns that into a note instead of a panel.
void DrawRecord(ReportRecord& record, const uint8_t* data, int32_t size) {
  const std::string name = record.archive + " " + record.name;
  // Set before decoding, so a record that fails to decode also counts as drawn and is not tried
  // again until it is released.
  record.drawn = true;
  if (record.archive == "MOTION.ODA") {
    MotionData motion;
    motion.LoadImage(name.c_str(), data, size);
    record.motion = BuildMotionPlot(motion, name);
    record.picture = ReportRecord::Picture::kMotion;
    record.ms = MotionMs(motion);
  } else if (record.archive == "LED.ODA") {
    LedData led;
    if (led.LoadImage(name.c_str(), data, size) < 0) {
      record.problem = "The LED pattern holds invalid LED data.";
      return;
    }
    record.led = BuildLedTimeline(led, name);
    record.picture = ReportRecord::Picture::kLed;
    record.ms = LedMs(led);
  } else {
    // The quotient is the number of columns the sound picture gets across the plot: the plot's
    // width divided by the pixels of one column.
    if (BuildSoundPicture(name.c_str(), data, size_t(size), kReportPlotWidth / kReportColumnPixels, record.sound,
                          record.problem)) {
      record.picture = ReportRecord::Picture::kSound;
      record.ms = record.sound.durationMs;
    }
  }
}

}  // namespace

// The build's archives, open, with their tables: a record is read from its place
// when it is wanted, never the whole archive.
class ReportRecordReader {
 public:
  // The file stays open as long as the reader lives, so RecordBytes can seek to a record long
  // after the table was read.
  struct Archive {
    std::string path;
    std::unique_ptr<platform::File> file;
    std::map<std::string, OdaIndexEntry> byName;  // the first record of each name
  };

  // Opens the archive and reads its table; returns its record count and length.
  std::pair<int32_t, int64_t> Open(const char* file, const std::string& path) {
    Archive& archive = archives_[file];
    archive.path = path;
    archive.file = platform::File::OpenRead(path);
    if (!archive.file) FatalError("Unable to open file '%s'.", path.c_str());
    const int64_t length = archive.file->Length();
    if (length < 0) FatalReadError(-3, path.c_str());
    // Reading starts with the header alone, or the whole file when that is shorter. A short file
    // goes on to ReadOdaTable as it is, with its real size.
    std::vector<uint8_t> head(size_t(std::min<int64_t>(length, kOdaHeaderSize)));
    Read(archive, 0, head);
    uint8_t header[kOdaHeaderSize];
    // With a full header the table's size is known, so the head grows to cover it and is read
    // again from offset 0, leaving header and table together in one buffer. The file's length caps
    // the size, so a header that claims a larger table cannot ask for more bytes than exist.
    if (head.size() == size_t(kOdaHeaderSize)) {
      head.resize(size_t(std::min<uint64_t>(uint64_t(length), OdaTableBytes(head.data()))));
      Read(archive, 0, head);
    }
    const std::vector<OdaIndexEntry> entries = ReadOdaTable(path.c_str(), head.data(), head.size(), uint64_t(length), header);
    // insert does not replace, so of several records with one name the first in the table is the
    // one found later.
    for (const OdaIndexEntry& entry : entries) archive.byName.insert({entry.name, entry});
    // Counts the table's entries, records with repeated names included, so it can be larger than
    // byName.
    return {int32_t(entries.size()), length};
  }

  // The record's bytes (and 16 zero bytes behind them, as a record read whole has);
  // false when the build has no record of that name.
  bool RecordBytes(const std::string& file, const std::string& name, std::vector<uint8_t>& bytes) {
    Archive& archive = archives_[file];
    auto it = archive.byName.find(name);
    if (it == archive.byName.end()) return false;
    // Record sizes are 32-bit counts in the program, the padding included.
    if (it->second.size > uint32_t(INT32_MAX - 16)) FatalError("Bad memory request.");
    // The buffer is first made large enough for the padding and then cut to the record's size,
    // because Read fills exactly bytes.size(). For a 100-byte record it goes 116, 100, 116; the
    // cut keeps the capacity, so the last step adds 16 zeros without moving the data.
    bytes.assign(it->second.size + 16, 0);
    bytes.resize(it->second.size);
    Read(archive, it->second.offset, bytes);
    bytes.resize(it->second.size + 16, 0);
    return true;
  }

  // Set once the reference package has been located; until then RecordData looks in the build
  // alone.
  bool refPackage = false;
  // Chooses the model's folder inside the reference package.
  int32_t model = 0;

 private:
  // Reads as many bytes as the vector already holds, so callers size it first. A failed seek or a
  // short read ends the program, so a return means the vector is full.
  static void Read(Archive& archive, int64_t offset, std::vector<uint8_t>& bytes) {
    if (!archive.file->Seek(offset) || archive.file->Read(bytes.data(), bytes.size()) != bytes.size())
      FatalReadError(-3, archive.path.c_str());
  }
  std::map<std::string, Archive> archives_;
};

namespace {

// The record's bytes from the build, or from the reference package; null when
// neither has it. `inBuild` tells which.
const uint8_t* RecordData(ReportRecordReader& reader, const ReportRecord& record, std::vector<uint8_t>& bytes,
                          int32_t& size, bool& inBuild) {
  // The build is asked first, so its own record wins over one of the same name in the package. The
  // pointer returned here points into `bytes` and is good only until the caller changes or drops
  // that buffer.
  inBuild = reader.RecordBytes(record.archive, record.name, bytes);
  if (inBuild) {
    // The size leaves out the 16 zero bytes behind the record: a buffer of 116 bytes gives 100.
    size = int32_t(bytes.size() - 16);
    return bytes.data();
  }
  const uint8_t* data = nullptr;
  // The member is named by model and archive, for example "210\MOTION.ODA".
  const std::string member = Formatted("%d\\%s", reader.model, record.archive.c_str());
  if (reader.refPackage && ReadReferenceRecord(member.c_str(), record.name.c_str(), &data, &size) >= 0 &&
      data != nullptr)
    return data;
  return nullptr;
}

}  // namespace

// Does nothing for a record that is already drawn or was not found while gathering, so callers may
// ask again freely. Otherwise it reads the bytes anew, which lets a released record be drawn a
// second time.
void DrawReportRecord(BuildReport& report, int32_t index) {
  ReportRecord& record = report.records[size_t(index)];
  if (record.drawn || record.size < 0 || report.reader == nullptr) return;
  std::vector<uint8_t> bytes;
  int32_t size = 0;
  bool inBuild = false;
  if (const uint8_t* data = RecordData(*report.reader, record, bytes, size, inBuild)) DrawRecord(record, data, size);
}

// Empties the pictures but keeps size, play length, kind and problem, so tables and lengths stay
// right afterwards. Clearing `drawn` lets DrawReportRecord rebuild them. Timeline parts point at
// these members, so a timeline has to be rendered before its records are released.
void ReleaseReportRecord(ReportRecord& record) {
  record.motion = MotionPlot();
  record.led = LedTimeline();
  record.sound = SoundPicture();
  record.drawn = false;
}

// Reads the index, the archive tables and the two action lists, then decodes each record once to
// learn its play length, and last works out each action's length and bytes. A null refDir means no
// reference package. Without `drawings` the decoded pictures are dropped straight away and drawn
// again later on demand.
BuildReport GatherBuildReport(const char* folder, const char* refDir, bool drawings) {
  BuildReport report;
  report.folder = folder;
  std::string indexPath;
  report.model = FindBuildModel(folder, indexPath);
  // The reset comes before the platform and refDir are set. Options that a caller set before this
  // call do not outlast it.
  ResetBuildOptions();
  BuildOptions.platformName = std::to_string(report.model);
  BuildOptions.platformNumber = report.model;

  FileBlock indexFile;
  ReadBuildFile(indexPath, indexFile);
  MwcFile index;
  index.ReadIndex(indexPath.c_str(), indexFile.data, indexFile.size);
  report.chunks = index.ChunkCount();

  // The reader is kept in the report, with its files open, so that DrawReportRecord can fetch
  // records after this function has returned.
  report.reader = std::make_shared<ReportRecordReader>();
  ReportRecordReader& reader = *report.reader;
  reader.model = report.model;
  for (const char* file : kArchiveFiles) {
    const auto [records, bytes] = reader.Open(file, InFolder(folder, file));
    report.archives.push_back({file, records, bytes});
  }
  if (refDir != nullptr) {
    // LocateRefPackage takes no argument, so the option has to be in place before the call.
    BuildOptions.refDir = refDir;
    LocateRefPackage();
    reader.refPackage = true;
  }

  // From archive and name to the position in report.records, so entries of different actions that
  // name the same record share one ReportRecord. Positions are kept because the vector moves its
  // elements as it grows.
  std::map<std::pair<std::string, std::string>, int32_t> recordIndex;
  for (const char* listFile : {"ACTION.CFG", "ACTION.EXT"}) {
    const std::string path = InFolder(folder, listFile);
    FileBlock block;
    ReadBuildFile(path, block);
    ActionNameList list;
    ReadActionListImage(list, path.c_str(), block.data, block.size);
    for (int32_t i = 0; i < list.Count(); ++i) {
      ReportAction action;
      action.name = list.Entry(i).names;
      action.mwcid = list.Entry(i).MWCID;
      action.list = listFile;
      const MwcChunk* chunk = index.GetChunk(action.mwcid);
      // An action missing from the index stays in the report without entries, and its length is
      // later set to -1.
      action.inIndex = chunk != nullptr;
      if (chunk != nullptr) {
        for (const auto& entry : chunk->entries) {
          ReportEntry row{entry->chunkType, entry->repeatCount, entry->start, -1};
          const char* archive = ArchiveOfChunk(entry->chunkType);
          if (archive != nullptr) {
            auto key = std::make_pair(std::string(archive), std::string(entry->name));
            // The current record count is offered as the position for a new key: with two records
            // known, a new one gets 2. For a known key insert changes nothing and returns the old
            // position.
            auto [it, added] = recordIndex.insert({key, int32_t(report.records.size())});
            if (added) {
              ReportRecord record;
              record.archive = archive;
              record.name = entry->name;
              report.records.push_back(std::move(record));
            }
            row.record = it->second;
            // Taken after the push_back above, which may move the records, and used only within
            // this pass of the loop.
            ReportRecord& record = report.records[size_t(row.record)];
            if (std::find(record.users.begin(), record.users.end(), action.name) == record.users.end())
              record.users.push_back(action.name);
            // Kept apart from the names, because the two counts differ: two names on one MWCID
            // give two users but one number.
            if (std::find(record.mwcids.begin(), record.mwcids.end(), action.mwcid) == record.mwcids.end())
              record.mwcids.push_back(action.mwcid);
          }
          action.entries.push_back(row);
          ++report.entries;
        }
      }
      report.actions.push_back(std::move(action));
    }
  }

  // One buffer serves the records in turn, so the data of one record is gone when the next is
  // read.
  std::vector<uint8_t> bytes;
  for (ReportRecord& record : report.records) {
    int32_t size = 0;
    bool inBuild = false;
    const uint8_t* data = RecordData(reader, record, bytes, size, inBuild);
    record.fromPackage = data != nullptr && !inBuild;
    if (data == nullptr) {
      record.problem = refDir != nullptr ? "The record is in neither the build nor the reference package."
                                         : "The record is not in this build (built into the robot; --refdir "
                                           "names a reference package to draw it from).";
      continue;
    }
    // Reached only when data was found. A negative size is what marks a record as not found
    // elsewhere.
    record.size = size;
    DrawRecord(record, data, size);
    if (!drawings) ReleaseReportRecord(record);
    // Names on one MWCID are one action to the robot: sharing counts numbers.
    if (inBuild && record.mwcids.size() > 1) {
      // Without sharing, each further MWCID would need its own copy: a 1000-byte record under
      // three numbers saves 2000 bytes. Records from the reference package are left out, as they
      // take no room in this build's archives.
      for (ReportArchive& totals : report.archives) {
        if (totals.file != record.archive) continue;
        ++totals.sharedRecords;
        totals.savedBytes += int64_t(size) * int64_t(record.mwcids.size() - 1);
      }
    }
  }
  // A separate pass, because the play lengths it needs are filled in by the loop above.
  for (ReportAction& action : report.actions) {
    action.lengthMs = action.inIndex ? 0 : -1;
    std::vector<int32_t> counted;
    for (const ReportEntry& entry : action.entries) {
      const ReportRecord* record = entry.record < 0 ? nullptr : &report.records[size_t(entry.record)];
      const double end = EntryEndMs(entry.start, record == nullptr ? kUnknownMs : record->ms, entry.repeatCount);
      // The latest end wins, and one unknown end makes the whole length unknown for good: ends of
      // 500 and 900 give 900, but 500, -1 and 900 give -1. An indexed action without entries keeps
      // 0.
      action.lengthMs = end < 0 || action.lengthMs < 0 ? -1 : std::max(action.lengthMs, end);
      // A record entered several times, such as an LED pattern with one entry for each group, adds
      // its bytes to the action once.
      if (record != nullptr && record->size > 0 &&
          std::find(counted.begin(), counted.end(), entry.record) == counted.end()) {
        counted.push_back(entry.record);
        action.bytes += record->size;
      }
    }
  }
  return report;
}

namespace {

// The rule for ".s td+td+td" right-aligns the third column onwards, which in the summary tables is
// MWCID, length and bytes. Moving a column there changes which ones it hits.
constexpr const char* kStyle =
    "body{font-family:'DejaVu Sans',sans-serif;margin:24px;color:#222}"
    "h1{font-size:22px}h2{font-size:18px;margin-top:28px}h3{font-size:15px;margin:18px 0 4px}"
    "table{border-collapse:collapse;margin:8px 0}"
    "th,td{border:1px solid #ccc;padding:3px 8px;text-align:left;vertical-align:top;font-size:13px}"
    "th{background:#f2f2f2}td.n,.s td+td+td{text-align:right}"
    "ul{margin:0;padding-left:16px;font-size:13px}summary{cursor:pointer;color:#1f5fa0}"
    "details svg{display:block;margin:6px 0;background:#fff}.note{color:#a33}";

std::string Cell(const std::string& text, bool number = false) {
  return std::string(number ? "<td class=\"n\">" : "<td>") + EscapeMarkup(text) + "</td>";
}

// A cell of the action tables, whose thousands of rows leave their end tags to the parser.
std::string RowCell(const std::string& text) { return "<td>" + EscapeMarkup(text); }

// The headings and the links both build their anchor here from the action's position in
// report.actions, so the two cannot drift apart.
std::string Anchor(size_t action) { return Formatted("a%zu", action); }

// A negative time stands for an unknown one; others are rounded to whole milliseconds.
std::string MsText(double ms) { return ms < 0 ? "unknown" : GroupedNumber(std::llround(ms)) + " ms"; }

// Where each name's section is: the first action of that name.
using AnchorOf = std::map<std::string, size_t>;

// Actions with the same name share one link target, the first of them. A name without a section
// comes out as plain text.
std::string LinkTo(const AnchorOf& anchors, const std::string& name) {
  auto it = anchors.find(name);
  if (it == anchors.end()) return EscapeMarkup(name);
  return "<a href=\"#" + Anchor(it->second) + "\">" + EscapeMarkup(name) + "</a>";
}

// Entries that differ only in their chunk types share a line.
std::string EntryText(const ReportEntry& entry, const std::vector<uint32_t>& types, const BuildReport& report,
                      const std::string& action, const AnchorOf& anchors) {
  std::string text;
  for (uint32_t type : types)
    text += Formatted("0x%04X ", type) + EscapeMarkup(ChunkTypeName(int32_t(type))) + ", ";
  text += Formatted("repeat %d, start %d (%s)", entry.repeatCount, entry.start,
                    MsText(StartMs(entry.start)).c_str());
  // An entry without a record, and below one whose record was not found, ends its line early, as
  // there is no size or play length to show.
  if (entry.record < 0) return text + ": no archive";
  const ReportRecord& record = report.records[size_t(entry.record)];
  text += " &rarr; " + EscapeMarkup(record.archive + " " + record.name);
  if (record.size < 0) return text + " <span class=\"note\">(not found)</span>";
  // This bracket stays open so that the sharing actions can be added inside it; the last return
  // closes it.
  text += " (" + GroupedNumber(record.size) + " bytes, " + MsText(record.ms) + " a play" +
          (record.fromPackage ? ", from the reference package" : "");
  std::string others;
  for (const std::string& user : record.users) {
    // Compares names, so the action does not list itself among those it shares the record with.
    if (user == action) continue;
    others += (others.empty() ? "" : ", ") + LinkTo(anchors, user);
  }
  if (!others.empty()) text += "; shared with " + others;
  return text + ")";
}

// The heading of an action's section: its anchor, name and figures.
std::string ActionHeading(const ReportAction& action, size_t index, const std::vector<std::string>& sameNumber,
                          const AnchorOf& anchors) {
  std::string html = "<h3 id=\"" + Anchor(index) + "\">" + EscapeMarkup(action.name) + "</h3>\n<p>" +
                     EscapeMarkup(action.list) + ", MWCID " + std::to_string(action.mwcid) + ", " +
                     (action.inIndex ? MsText(action.lengthMs) : std::string("not in the index"));
  std::string others;
  for (const std::string& name : sameNumber) others += (others.empty() ? "" : ", ") + LinkTo(anchors, name);
  if (!others.empty()) html += "; the same MWCID as " + others + ": one action under several names";
  return html + "</p>\n";
}

}  // namespace

// The parts point into report.records, so the report must stay in place, with the records drawn,
// until the timeline has been rendered. `notes` may be null when the caller does not want the
// reasons for parts left out.
Timeline BuildActionTimeline(const BuildReport& report, const ReportAction& action, std::string* notes) {
  Timeline timeline;
  // An unknown length of -1 starts the axis at 0, and the parts below then stretch it.
  timeline.lengthMs = std::max(action.lengthMs, 0.0);
  for (size_t i = 0; i < action.entries.size(); ++i) {
    const ReportEntry& entry = action.entries[i];
    if (entry.record < 0) continue;
    const ReportRecord& record = report.records[size_t(entry.record)];
    // An LED pattern is entered once per LED group: one part for the run.
    if (i > 0 && action.entries[i - 1].record == entry.record && action.entries[i - 1].start == entry.start &&
        action.entries[i - 1].repeatCount == entry.repeatCount)
      continue;
    if (record.picture == ReportRecord::Picture::kNone) {
      if (notes != nullptr) *notes += "<p class=\"note\">" + EscapeMarkup(record.name + ": " + record.problem) + "</p>\n";
      continue;
    }
    TimelinePart part;
    part.kind = record.picture == ReportRecord::Picture::kMotion ? TimelinePart::Kind::kMotion
                : record.picture == ReportRecord::Picture::kLed  ? TimelinePart::Kind::kLed
                                                                 : TimelinePart::Kind::kSound;
    // All three pointers are set whatever the kind is; `kind` tells which of them holds a picture.
    part.motion = &record.motion;
    part.led = &record.led;
    part.sound = &record.sound;
    part.start = entry.start;
    part.startMs = StartMs(entry.start);
    part.playMs = std::max(record.ms, 0.0);
    part.plays = PlayCount(entry.repeatCount);
    part.label = record.archive + " " + record.name;
    // Makes room for the last repeat: a start at 200 ms with three plays of 500 ms needs an axis
    // of at least 1700 ms.
    timeline.lengthMs = std::max(timeline.lengthMs, part.startMs + part.playMs * part.plays);
    part.record = entry.record;
    timeline.parts.push_back(part);
  }
  return timeline;
}

namespace {

// The action's timeline; parts drawn for an earlier action with the same place
// and scale are shown again by reference.
std::string ActionTimeline(const ReportAction& action, const BuildReport& report, std::map<std::string, int>& ids,
                           SharedDrawings& shared, std::string& notes) {
  Timeline timeline = BuildActionTimeline(report, action, &notes);
  if (timeline.parts.empty()) return "";
  // A drawing carries its height in the picture with it, so the tops must be known before the keys
  // are made.
  const std::vector<double> tops = TimelinePanelTops(timeline);
  for (size_t i = 0; i < timeline.parts.size(); ++i) {
    TimelinePart& part = timeline.parts[i];
    const std::string key = Formatted("%d %g %g %g %g", part.record, part.startMs, part.playMs, timeline.lengthMs,
                                      tops[i]);
    // The map's size before the insertion is the new number, so ids run p0, p1, p2 through the
    // page. A key met before returns its old number, and the part is then marked as drawn already.
    auto [it, added] = ids.insert({key, int(ids.size())});
    part.id = Formatted("p%d", it->second);
    part.drawn = !added;
  }
  return RenderTimelineSvg(timeline, action.name, &shared);
}

// The summary table in one order; every row links to the action's section.
std::string ActionTable(const BuildReport& report, const std::vector<size_t>& order) {
  // Right-aligned numbers by the table's class: the rows are many.
  std::string html =
      "<table class=\"s\"><tr><th>Action</th><th>List</th><th>MWCID</th><th>Length</th><th>Bytes</th></tr>\n";
  // `order` holds positions in report.actions, so a row links to the same section in whichever
  // order the table is sorted.
  for (size_t index : order) {
    const ReportAction& action = report.actions[index];
    html += "<tr><td><a href=\"#" + Anchor(index) + "\">" + EscapeMarkup(action.name) + "</a>" +
            RowCell(action.list) + RowCell(std::to_string(action.mwcid)) + RowCell(MsText(action.lengthMs)) +
            RowCell(GroupedNumber(action.bytes)) + "\n";
  }
  return html + "</table>\n";
}

}  // namespace

// Hands the page over in pieces: the head with the tables, one piece per action, then the closing
// tags. The report is not const because records are drawn and released on the way.
void RenderReport(BuildReport& report, const std::function<void(const std::string&)>& write) {
  const std::string title = Formatted("ERS-%d build report", report.model);
  std::string html = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" +
                     EscapeMarkup(title) + "</title><style>" + kStyle + "</style></head><body>\n";
  html += "<h1>" + EscapeMarkup(title) + "</h1>\n<p>Build folder: " + EscapeMarkup(report.folder) + "</p>\n";

  int32_t userActions = 0;
  for (const ReportAction& action : report.actions) userActions += action.list == "ACTION.CFG";
  html += "<h2>Totals</h2>\n<table><tr><th>Model</th>" + Cell(Formatted("ERS-%d", report.model)) + "</tr>";
  html += "<tr><th>Actions</th>" +
          Cell(GroupedNumber(int64_t(report.actions.size())) + " (" + GroupedNumber(userActions) +
               " in ACTION.CFG, " + GroupedNumber(int64_t(report.actions.size()) - userActions) + " in ACTION.EXT)") +
          "</tr>";
  html += "<tr><th>Index</th>" + Cell(GroupedNumber(report.chunks) + " actions, " + GroupedNumber(report.entries) +
                                      " entries in their chunks") + "</tr></table>\n";
  html += "<table><tr><th>Archive</th><th>Records</th><th>Bytes</th><th>Shared records</th><th>Saved by sharing"
          "</th></tr>\n";
  int64_t saved = 0;
  for (const ReportArchive& archive : report.archives) {
    html += "<tr>" + Cell(archive.file) + Cell(GroupedNumber(archive.records), true) +
            Cell(GroupedNumber(archive.bytes), true) + Cell(GroupedNumber(archive.sharedRecords), true) +
            Cell(GroupedNumber(archive.savedBytes) + " bytes", true) + "</tr>\n";
    saved += archive.savedBytes;
  }
  html += "</table>\n<p>Sharing saved " + GroupedNumber(saved) +
          " bytes in all: a record named by several actions is stored once (names on one MWCID count once).</p>\n";

  // The summary in four orders, each a table of its own: no script needed.
  std::vector<size_t> order(report.actions.size());
  // The same vector is sorted again for each table. As the sorts are stable, ties keep the order
  // of the table before: actions of equal length stay in MWCID order, and within one MWCID in name
  // order.
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  AnchorOf anchors;
  std::map<int32_t, std::vector<std::string>> names;  // by MWCID
  for (size_t i = 0; i < report.actions.size(); ++i) {
    // insert keeps the first position of a repeated name, which is the section LinkTo sends
    // readers to.
    anchors.insert({report.actions[i].name, i});
    names[report.actions[i].mwcid].push_back(report.actions[i].name);
  }
  html += "<h2>Actions</h2>\n<p>Lengths: " + EscapeMarkup(StartUnitNote()) + ".</p>\n";
  const struct {
    const char* by;
    std::function<bool(const ReportAction&, const ReportAction&)> less;
  } kOrders[] = {
      {"name", [](const ReportAction& a, const ReportAction& b) { return a.name < b.name; }},
      {"MWCID", [](const ReportAction& a, const ReportAction& b) { return a.mwcid < b.mwcid; }},
      {"length, longest first", [](const ReportAction& a, const ReportAction& b) { return a.lengthMs > b.lengthMs; }},
      {"bytes, largest first", [](const ReportAction& a, const ReportAction& b) { return a.bytes > b.bytes; }},
  };
  for (const auto& sort : kOrders) {
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return sort.less(report.actions[a], report.actions[b]); });
    // The address comparison is true for the first order alone, so the table by name starts open
    // and the others closed.
    html += std::string("<details") + (&sort == kOrders ? " open" : "") + "><summary>by " + sort.by + "</summary>\n" +
            ActionTable(report, order) + "</details>\n";
  }
  write(html);

  // Each record is drawn for its first action and freed after its last, unless
  // it came drawn.
  std::vector<size_t> lastUse(report.records.size(), 0);
  // Marks the records drawn by this function. Those that came in drawn stay unmarked, so a caller
  // who gathered with drawings keeps them.
  std::vector<bool> drawnHere(report.records.size(), false);
  for (size_t index = 0; index < report.actions.size(); ++index)
    for (const ReportEntry& entry : report.actions[index].entries)
      if (entry.record >= 0) lastUse[size_t(entry.record)] = index;
  // Both live for the whole page, since ids must be unique in it and later timelines refer to
  // drawings of earlier actions.
  std::map<std::string, int> ids;
  SharedDrawings shared;
  for (size_t index = 0; index < report.actions.size(); ++index) {
    const ReportAction& action = report.actions[index];
    for (const ReportEntry& entry : action.entries) {
      if (entry.record < 0 || report.records[size_t(entry.record)].drawn) continue;
      // Has to come before ActionTimeline, because a released record still has its kind set and
      // would otherwise be shown with an empty picture.
      DrawReportRecord(report, entry.record);
      drawnHere[size_t(entry.record)] = true;
    }
    std::vector<std::string> sameNumber;
    for (const std::string& name : names[action.mwcid])
      if (name != action.name) sameNumber.push_back(name);
    html = ActionHeading(action, index, sameNumber, anchors);
    if (action.inIndex) {
      html += "<ul>";
      for (size_t i = 0; i < action.entries.size();) {
        size_t end = i + 1;
        // Gathers a run of entries that differ in chunk type alone into one list item. Entries
        // without a record are not joined, so each of them keeps its own line.
        while (end < action.entries.size() && action.entries[end].record == action.entries[i].record &&
               action.entries[end].record >= 0 && action.entries[end].repeatCount == action.entries[i].repeatCount &&
               action.entries[end].start == action.entries[i].start)
          ++end;
        std::vector<uint32_t> types;
        for (size_t k = i; k < end; ++k) types.push_back(action.entries[k].chunkType);
        html += "<li>" + EntryText(action.entries[i], types, report, action.name, anchors) + "</li>";
        i = end;
      }
      html += "</ul>\n";
    }
    std::string notes;
    const std::string svg = ActionTimeline(action, report, ids, shared, notes);
    // Added after ActionTimeline has run, since that call fills the notes. They stay outside the
    // closed timeline, and show even when no part could be drawn.
    html += notes;
    if (!report.previews.empty())
      html += "<p><a href=\"" + EscapeMarkup(report.previews + "/" + PreviewPageName(index)) + "\">preview</a></p>\n";
    if (!svg.empty()) html += "<details><summary>timeline</summary>\n" + svg + "</details>\n";
    write(html);
    for (const ReportEntry& entry : action.entries) {
      // A record used by actions 3 and 7 is drawn at 3 and released after 7. Clearing the mark
      // keeps a second entry of the same record in this action from releasing it again.
      if (entry.record >= 0 && drawnHere[size_t(entry.record)] && lastUse[size_t(entry.record)] == index) {
        ReleaseReportRecord(report.records[size_t(entry.record)]);
        drawnHere[size_t(entry.record)] = false;
      }
    }
  }
  write("</body></html>\n");
}

// Collects the pieces in one string, so the whole page is in memory; WriteBuildReport writes them
// out as they come instead.
std::string RenderReportHtml(BuildReport& report) {
  std::string html;
  RenderReport(report, [&](const std::string& piece) { html += piece; });
  return html;
}

// Gathers without drawings, so the report holds pictures just for the stretch of actions that use
// them.
int WriteBuildReport(const char* folder, const char* refDir, const char* outPath, bool previews) {
  BuildReport report = GatherBuildReport(folder, refDir, false);
  if (previews) {
    const std::string name = FileNamePart(outPath);
    // For "out/report.html" the stem is "report-previews" and the folder "out/report-previews". A
    // name without a dot is taken whole.
    const std::string stem = name.substr(0, name.rfind('.')) + "-previews";
    const std::string beside = std::string(outPath, strlen(outPath) - name.size()) + stem;
    const BuiltActions build(folder, refDir);
    const int32_t pages = WriteBuildPreviews(build, beside);
    printf("Wrote %d preview pages into '%s'.\n", pages, beside.c_str());
    // Only the folder's name is stored, without its path, so the links are relative and work as
    // long as the page and the folder stay side by side. An empty value makes RenderReport leave
    // the links out.
    report.previews = stem;
  }
  // Set this late because GatherBuildReport resets the options, and before CreateOutputFile so
  // that it is in force when the file is made.
  BuildOptions.noBackup = true;
  std::unique_ptr<OutputFile> file = CreateOutputFile(outPath, "wb");
  size_t bytes = 0;
  RenderReport(report, [&](const std::string& piece) {
    file->Write(piece.data(), piece.size());
    bytes += piece.size();
  });
  file->Close();
  printf("Wrote the report of '%s' to '%s' (%zu actions, %zu bytes).\n", folder, outPath, report.actions.size(),
         bytes);
  return 0;
}
