// report: one self-contained HTML page showing a build folder. The report's data
// (totals, actions, entries, records and their pictures) is gathered first, then
// written out as HTML in one place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture/led_plot.h"
#include "picture/motion_plot.h"
#include "picture/sound_plot.h"

struct ReportArchive {
  std::string file;          // "MOTION.ODA", "LED.ODA", "AUDIO.ODA"
  int32_t records = 0;
  int64_t bytes = 0;         // of the file
  int32_t sharedRecords = 0; // named by more than one action
  int64_t savedBytes = 0;    // a record named by n actions would otherwise be stored n times
};

// A record one or more entries name, drawn once.
struct ReportRecord {
  std::string archive;
  std::string name;
  int32_t size = -1;               // -1: in neither the build nor the reference package
  bool fromPackage = false;        // found in the reference package's archive
  std::vector<std::string> users;  // the actions naming it, in report order
  enum class Picture { kNone, kMotion, kLed, kSound } picture = Picture::kNone;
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
};

struct BuildReport {
  std::string folder;
  int32_t model = 0;
  std::vector<ReportAction> actions;
  std::vector<ReportRecord> records;
  std::vector<ReportArchive> archives;
  int32_t chunks = 0;
  int32_t entries = 0;
  std::string previews;  // the folder of preview pages, as the report links it; empty: none
};

// Reads the build in `folder` (its ERS-<model>.MWC, action lists and archives)
// through the program's readers. With `refDir`, records the build did not write
// are looked up in the model's archives of the reference package found there.
BuildReport GatherBuildReport(const char* folder, const char* refDir);

std::string RenderReportHtml(const BuildReport& report);

// Gathers, renders and writes the page to `outPath`; says where it went. With
// `previews`, also one preview page per action into a folder beside the report,
// named after it ("report.html": "report-previews"), each linked from its action.
int WriteBuildReport(const char* folder, const char* refDir, const char* outPath, bool previews = false);
