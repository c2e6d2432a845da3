// report: one self-contained HTML page showing a build folder. The report's data
// (totals, actions, entries, records) is gathered first; the page is then written
// action by action, each record drawn for the first action that names it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "picture/action_timeline.h"
#include "picture/led_plot.h"
#include "picture/motion_plot.h"
#include "picture/sound_plot.h"

struct ReportArchive {
  std::string file;          // "MOTION.ODA", "LED.ODA", "AUDIO.ODA"
  int32_t records = 0;
  int64_t bytes = 0;         // of the file
  int32_t sharedRecords = 0; // named by more than one MWCID
  int64_t savedBytes = 0;    // a record named by n MWCIDs would otherwise be stored n times
};

// A record one or more entries name, drawn once.
struct ReportRecord {
  std::string archive;
  std::string name;
  int32_t size = -1;               // -1: in neither the build nor the reference package
  bool fromPackage = false;        // found in the reference package's archive
  std::vector<std::string> users;  // the actions naming it, in report order
  std::vector<int32_t> mwcids;     // the distinct MWCIDs naming it (several names may share one)
  double ms = -1;                  // one play; -1 when unknown
  enum class Picture { kNone, kMotion, kLed, kSound } picture = Picture::kNone;
  bool drawn = false;              // the drawing below is there (see DrawReportRecord)
  MotionPlot motion;
  LedTimeline led;
  SoundPicture sound;
  std::string problem;             // why there is no picture
};

struct ReportEntry {
  uint32_t chunkType = 0;
  int32_t repeatCount = 0;
  int32_t start = 0;
  int32_t record = -1;  // into BuildReport::records
};

struct ReportAction {
  std::string name;
  int32_t mwcid = 0;
  std::string list;  // "ACTION.CFG" or "ACTION.EXT"
  bool inIndex = false;
  std::vector<ReportEntry> entries;
  double lengthMs = -1;  // the latest end of its entries; -1 when one is unknown
  int64_t bytes = 0;     // of the distinct records it names
};

// Where the records' bytes are read again from when they are drawn.
class ReportRecordReader;

struct BuildReport {
  std::string folder;
  int32_t model = 0;
  std::vector<ReportAction> actions;
  std::vector<ReportRecord> records;
  std::vector<ReportArchive> archives;
  int32_t chunks = 0;
  int32_t entries = 0;
  std::string previews;  // the folder of preview pages, as the report links it; empty: none
  std::shared_ptr<ReportRecordReader> reader;
};

// Reads the build in `folder` (its ERS-<model>.MWC, action lists and archives)
// through the program's readers. With `refDir`, records the build did not write
// are looked up in the model's archives of the reference package found there.
// Each record is read once for its size and length; its drawing is kept only with
// `drawings` (else DrawReportRecord makes it when it is needed).
BuildReport GatherBuildReport(const char* folder, const char* refDir, bool drawings = true);
// Reads the record again from its archive and draws it, unless it is drawn.
void DrawReportRecord(BuildReport& report, int32_t record);
// Frees the record's drawing; its size, length and kind of picture stay.
void ReleaseReportRecord(ReportRecord& record);

// The action's parts on its timeline, each record at its start with its repeats;
// records with no picture add a line of HTML to `notes` (when given).
Timeline BuildActionTimeline(const BuildReport& report, const ReportAction& action, std::string* notes);

// The page. Records not drawn yet are drawn when their first action is written
// and freed after their last, so a page of any length holds a few drawings at once.
std::string RenderReportHtml(BuildReport& report);
// The same page in pieces, each handed to `write` as soon as it is made.
void RenderReport(BuildReport& report, const std::function<void(const std::string&)>& write);

// Gathers, renders and writes the page to `outPath`; says where it went. With
// `previews`, also one preview page per action into a folder beside the report,
// named after it ("report.html": "report-previews"), each linked from its action.
int WriteBuildReport(const char* folder, const char* refDir, const char* outPath, bool previews = false);
