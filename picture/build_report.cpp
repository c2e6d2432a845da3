// The build report: what a build folder holds, read through the program's own
// readers, as one HTML page. Each action's pictures sit in a closed <details>,
// so a page of thousands of actions opens at once and draws one action on demand.
#include "picture/build_report.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>

#include "archive/oda_archive.h"
#include "catalogue/action_lists.h"
#include "index/mwc_file.h"
#include "led/led_data.h"
#include "motion/motion_data.h"
#include "picture/action_preview.h"
#include "picture/plot_style.h"
#include "picture/svg_writer.h"
#include "refpkg/ref_package.h"
#include "support/build_options.h"
#include "support/file_io.h"
#include "support/messages.h"
#include "support/text.h"

namespace {

const char* const kArchiveFiles[] = {"MOTION.ODA", "LED.ODA", "AUDIO.ODA"};

std::string InFolder(const char* folder, const char* name) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/' && path.back() != '\\') path += '/';
  return path + name;
}

void ReadBuildFile(const std::string& path, FileBlock& block) {
  const int32_t result = block.Read(path.c_str());
  if (result == -2) FatalError("Unable to open file '%s'.", path.c_str());
  if (result < 0) FatalReadError(result, path.c_str());
}

// The model of the build's index file, "ERS-<model>.MWC".
int32_t FindBuildModel(const char* folder, std::string& indexPath) {
  for (int32_t model : {210, 220, 310}) {
    indexPath = InFolder(folder, Formatted("ERS-%d.MWC", model).c_str());
    if (platform::FileExists(platform::HostPath(indexPath))) return model;
  }
  FatalError("No index ERS-210.MWC, ERS-220.MWC or ERS-310.MWC in '%s'.", folder);
}

const char* ArchiveOfChunk(uint32_t chunkType) {
  if (IsMotionChunk(chunkType)) return "MOTION.ODA";
  if (IsLedChunk(chunkType)) return "LED.ODA";
  if (IsSoundChunk(chunkType)) return "AUDIO.ODA";
  return nullptr;
}

void DrawRecord(ReportRecord& record, const uint8_t* data, int32_t size) {
  const std::string name = record.archive + " " + record.name;
  if (record.archive == "MOTION.ODA") {
    MotionData motion;
    motion.LoadImage(name.c_str(), data, size);
    record.motion = BuildMotionPlot(motion, name);
    record.picture = ReportRecord::Picture::kMotion;
  } else if (record.archive == "LED.ODA") {
    LedData led;
    if (led.LoadImage(name.c_str(), data, size) < 0) {
      record.problem = "The LED pattern holds invalid LED data.";
      return;
    }
    record.led = BuildLedTimeline(led, name);
    record.picture = ReportRecord::Picture::kLed;
  } else {
    if (BuildSoundPicture(name.c_str(), data, size_t(size), kReportPlotWidth / kReportColumnPixels, record.sound,
                          record.problem))
      record.picture = ReportRecord::Picture::kSound;
  }
}

}  // namespace

BuildReport GatherBuildReport(const char* folder, const char* refDir) {
  BuildReport report;
  report.folder = folder;
  std::string indexPath;
  report.model = FindBuildModel(folder, indexPath);
  ResetBuildOptions();
  BuildOptions.platformName = std::to_string(report.model);
  BuildOptions.platformNumber = report.model;

  FileBlock indexFile;
  ReadBuildFile(indexPath, indexFile);
  MwcFile index;
  index.ReadIndex(indexPath.c_str(), indexFile.data, indexFile.size);
  report.chunks = index.ChunkCount();

  std::map<std::string, std::unique_ptr<OdaArchive>> archives;
  for (const char* file : kArchiveFiles) {
    const std::string path = InFolder(folder, file);
    FileBlock block;
    ReadBuildFile(path, block);
    auto archive = std::make_unique<OdaArchive>();
    archive->ReadArchive(path.c_str(), block.data, block.size);
    report.archives.push_back({file, archive->count(), block.size});
    archives[file] = std::move(archive);
  }
  if (refDir != nullptr) {
    BuildOptions.refDir = refDir;
    LocateRefPackage();
  }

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
      action.inIndex = chunk != nullptr;
      if (chunk != nullptr) {
        for (const auto& entry : chunk->entries) {
          ReportEntry row{entry->chunkType, entry->repeatCount, entry->start, -1};
          const char* archive = ArchiveOfChunk(entry->chunkType);
          if (archive != nullptr) {
            auto key = std::make_pair(std::string(archive), std::string(entry->name));
            auto [it, added] = recordIndex.insert({key, int32_t(report.records.size())});
            if (added) {
              ReportRecord record;
              record.archive = archive;
              record.name = entry->name;
              report.records.push_back(std::move(record));
            }
            row.record = it->second;
            std::vector<std::string>& users = report.records[size_t(row.record)].users;
            if (std::find(users.begin(), users.end(), action.name) == users.end()) users.push_back(action.name);
          }
          action.entries.push_back(row);
          ++report.entries;
        }
      }
      report.actions.push_back(std::move(action));
    }
  }

  for (ReportRecord& record : report.records) {
    const OdaArchive& archive = *archives[record.archive];
    const int32_t at = archive.FindRecord(record.name.c_str());
    const uint8_t* data = nullptr;
    int32_t size = 0;
    if (at >= 0) {
      const RawElement* raw = static_cast<const RawElement*>(archive.Element(at));
      data = raw->data;
      size = raw->byteCount;
    } else if (refDir != nullptr) {
      const std::string member = Formatted("%d\\%s", report.model, record.archive.c_str());
      if (ReadReferenceRecord(member.c_str(), record.name.c_str(), &data, &size) >= 0 && data != nullptr)
        record.fromPackage = true;
    }
    if (data == nullptr) {
      record.problem = refDir != nullptr ? "The record is in neither the build nor the reference package."
                                         : "The record is not in this build (built into the robot; --refdir "
                                           "names a reference package to draw it from).";
      continue;
    }
    record.size = size;
    DrawRecord(record, data, size);
    if (at >= 0 && record.users.size() > 1) {
      for (ReportArchive& totals : report.archives) {
        if (totals.file != record.archive) continue;
        ++totals.sharedRecords;
        totals.savedBytes += int64_t(size) * int64_t(record.users.size() - 1);
      }
    }
  }
  return report;
}

namespace {

constexpr const char* kStyle =
    "body{font-family:'DejaVu Sans',sans-serif;margin:24px;color:#222}"
    "h1{font-size:22px}h2{font-size:18px;margin-top:28px}"
    "table{border-collapse:collapse;margin:8px 0}"
    "th,td{border:1px solid #ccc;padding:3px 8px;text-align:left;vertical-align:top;font-size:13px}"
    "th{background:#f2f2f2}td.n{text-align:right}"
    "ul{margin:0;padding-left:16px}summary{cursor:pointer;color:#1f5fa0}"
    "details svg{display:block;margin:6px 0}.note{color:#a33}";

std::string Cell(const std::string& text, bool number = false) {
  return std::string(number ? "<td class=\"n\">" : "<td>") + EscapeMarkup(text) + "</td>";
}

// Entries that differ only in their chunk types share a line.
std::string EntryText(const ReportEntry& entry, const std::vector<uint32_t>& types, const BuildReport& report,
                      const std::string& action) {
  std::string text;
  for (uint32_t type : types) text += Formatted("0x%04X, ", type);
  text += Formatted("repeat %d, start %d", entry.repeatCount, entry.start);
  if (entry.record < 0) return text + ": no archive";
  const ReportRecord& record = report.records[size_t(entry.record)];
  text += " &rarr; " + EscapeMarkup(record.archive + " " + record.name);
  if (record.size < 0) return text + " <span class=\"note\">(not found)</span>";
  text += Formatted(" (%d bytes%s", record.size, record.fromPackage ? ", from the reference package" : "");
  std::string others;
  for (const std::string& user : record.users) {
    if (user == action) continue;
    others += (others.empty() ? "" : ", ") + EscapeMarkup(user);
  }
  if (!others.empty()) text += "; shared with " + others;
  return text + ")";
}

std::string RenderRecord(const ReportRecord& record) {
  switch (record.picture) {
    case ReportRecord::Picture::kMotion:
      return RenderMotionSvg(record.motion, kReportScale);
    case ReportRecord::Picture::kLed:
      return RenderLedSvg(record.led, kReportScale);
    case ReportRecord::Picture::kSound:
      return RenderSoundSvg(record.sound, kReportPlotWidth);
    case ReportRecord::Picture::kNone:
      break;
  }
  return "";
}

}  // namespace

std::string RenderReportHtml(const BuildReport& report) {
  const std::string title = Formatted("ERS-%d build report", report.model);
  std::string html = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\"><title>" +
                     EscapeMarkup(title) + "</title><style>" + kStyle + "</style></head><body>\n";
  html += "<h1>" + EscapeMarkup(title) + "</h1>\n<p>Build folder: " + EscapeMarkup(report.folder) + "</p>\n";

  int32_t userActions = 0;
  for (const ReportAction& action : report.actions) userActions += action.list == "ACTION.CFG";
  html += "<h2>Totals</h2>\n<table><tr><th>Model</th>" + Cell(Formatted("ERS-%d", report.model)) + "</tr>";
  html += "<tr><th>Actions</th>" +
          Cell(Formatted("%zu (%d in ACTION.CFG, %zu in ACTION.EXT)", report.actions.size(), userActions,
                         report.actions.size() - size_t(userActions))) +
          "</tr>";
  html += "<tr><th>Index</th>" + Cell(Formatted("%d actions, %d entries in their chunks", report.chunks,
                                                   report.entries)) + "</tr></table>\n";
  html += "<table><tr><th>Archive</th><th>Records</th><th>Bytes</th><th>Shared records</th><th>Saved by sharing"
          "</th></tr>\n";
  int64_t saved = 0;
  for (const ReportArchive& archive : report.archives) {
    html += "<tr>" + Cell(archive.file) + Cell(std::to_string(archive.records), true) +
            Cell(std::to_string(archive.bytes), true) + Cell(std::to_string(archive.sharedRecords), true) +
            Cell(Formatted("%lld bytes", (long long)archive.savedBytes), true) + "</tr>\n";
    saved += archive.savedBytes;
  }
  html += "</table>\n<p>Sharing saved " + Formatted("%lld", (long long)saved) +
          " bytes in all: a record named by several actions is stored once.</p>\n";

  // A record named by several actions is drawn with the first of them; the others
  // show that drawing by reference (the opening tag kept here), as the page may
  // hold thousands of pictures.
  std::vector<std::string> openings(report.records.size());
  html += "<h2>Actions</h2>\n<table><tr><th>Action</th><th>List</th><th>MWCID</th><th>Index entries and the "
          "records they name</th></tr>\n";
  for (const ReportAction& action : report.actions) {
    html += "<tr>" + Cell(action.name) + Cell(action.list) + Cell(std::to_string(action.mwcid), true) + "<td>";
    if (!action.inIndex) {
      html += "<span class=\"note\">not in the index</span>";
    } else {
      html += "<ul>";
      for (size_t i = 0; i < action.entries.size();) {
        // An LED pattern is entered once per LED group: one line for the run.
        size_t end = i + 1;
        while (end < action.entries.size() && action.entries[end].record == action.entries[i].record &&
               action.entries[end].record >= 0 && action.entries[end].repeatCount == action.entries[i].repeatCount &&
               action.entries[end].start == action.entries[i].start)
          ++end;
        std::vector<uint32_t> types;
        for (size_t k = i; k < end; ++k) types.push_back(action.entries[k].chunkType);
        html += "<li>" + EntryText(action.entries[i], types, report, action.name) + "</li>";
        i = end;
      }
      html += "</ul>";
    }
    // One picture per record, however many entries name it.
    std::vector<int32_t> drawn;
    std::string pictures;
    for (const ReportEntry& entry : action.entries) {
      if (entry.record < 0 || std::find(drawn.begin(), drawn.end(), entry.record) != drawn.end()) continue;
      drawn.push_back(entry.record);
      const ReportRecord& record = report.records[size_t(entry.record)];
      if (record.picture == ReportRecord::Picture::kNone) {
        pictures += "<p class=\"note\">" + EscapeMarkup(record.name + ": " + record.problem) + "</p>\n";
        continue;
      }
      std::string& opening = openings[size_t(entry.record)];
      const std::string id = Formatted("r%d", entry.record);
      if (!opening.empty()) {
        pictures += opening + "<use href=\"#" + id + "\"/></svg>\n";
        continue;
      }
      const std::string svg = RenderRecord(record);
      opening = svg.substr(0, svg.find('>') + 1);
      const size_t closing = svg.rfind("</svg>");
      pictures += opening + "<g id=\"" + id + "\">" + svg.substr(opening.size(), closing - opening.size()) +
                  "</g></svg>\n";
    }
    if (!report.previews.empty()) {
      const std::string page = report.previews + "/" + PreviewPageName(size_t(&action - report.actions.data()));
      html += "<p><a href=\"" + EscapeMarkup(page) + "\">preview</a></p>";
    }
    if (!pictures.empty()) html += "<details><summary>pictures</summary>\n" + pictures + "</details>";
    html += "</td></tr>\n";
  }
  html += "</table>\n</body></html>\n";
  return html;
}

int WriteBuildReport(const char* folder, const char* refDir, const char* outPath, bool previews) {
  BuildReport report = GatherBuildReport(folder, refDir);
  if (previews) {
    const std::string name = FileNamePart(outPath);
    const std::string stem = name.substr(0, name.rfind('.')) + "-previews";
    const std::string beside = std::string(outPath, strlen(outPath) - name.size()) + stem;
    const BuiltActions build(folder, refDir);
    const int32_t pages = WriteBuildPreviews(build, beside);
    printf("Wrote %d preview pages into '%s'.\n", pages, beside.c_str());
    report.previews = stem;
  }
  const std::string html = RenderReportHtml(report);
  BuildOptions.noBackup = true;
  std::unique_ptr<OutputFile> file = CreateOutputFile(outPath, "wb");
  file->Write(html.data(), html.size());
  file->Close();
  printf("Wrote the report of '%s' to '%s' (%zu actions, %zu bytes).\n", folder, outPath, report.actions.size(),
         html.size());
  return 0;
}
