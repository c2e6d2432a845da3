// Taking a finished build apart again: one script per user action with its element
// files, a #default file for the build's options and a report, so that building
// the folder gives the build's files byte for byte, or names what it cannot.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ExtractRequest {
  std::string buildDir;  // the build's folder, backslash form
  std::string outDir;    // created; refused when it exists and is not empty
  std::string refDir;    // where KORBAS is looked for first; may be empty
  // OUT_DIR and the KORBAS folder as the user typed them, for the command that
  // builds the folder again.
  std::string typedOutDir, typedRefDir;
};

// What the folder says about one user action.
struct ExtractedAction {
  std::string name;
  int32_t mwcid = 0;
  std::vector<std::string> scripts;  // the scripts that load it, in load order
  std::vector<std::string> files;    // element files its last script names
  std::vector<std::string> notes;    // what no script can express
};

// The folder's content as a model, rendered into EXTRACT.TXT in one place.
struct ExtractReport {
  std::string buildDir;
  std::string refDir;  // as given; empty when KORBAS was looked for without one
  std::string typedRefDir, typedOutDir;  // as typed, for the rebuild command
  std::string model;
  bool forced = false;  // the build was made with -FORCE
  std::vector<std::string> options;  // of the #default file
  std::vector<ExtractedAction> actions;
  std::vector<std::string> buildNotes;  // about the build as a whole
  int32_t fileCount = 0;
};

// The help of the command: what it writes, what it promises and what no folder
// can express, one item a line.
extern const char kExtractHelp[];

// Writes the folder; returns the exit code (0). A damaged or incomplete build ends
// the run with the message of the reader that found it, and OUT_DIR is then left
// as it was.
int ExtractBuild(const ExtractRequest& request);

// The text of EXTRACT.TXT ("\r\n" line ends).
std::string RenderExtractReport(const ExtractReport& report);
