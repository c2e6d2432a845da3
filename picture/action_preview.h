// Where a preview's action comes from: an action file (script or record, loaded as
// the build loads a user action), a motion, LED or sound file, or an action of a
// finished build; and the pages written for it, alone or one per action of a build.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "action/owned_action.h"

class MwcFile;
class OdaArchive;

// A build folder read once: its model, index, action lists and archives.
class BuiltActions {
 public:
  // Ends the run with the reader's message when the build is incomplete or damaged.
  BuiltActions(const char* folder, const char* refDir);
  ~BuiltActions();

  struct Listed {
    std::string name;  // as the list gives it (alternatives separated by blanks)
    int32_t mwcid;
  };
  int32_t model() const { return model_; }
  const std::string& folder() const { return folder_; }
  const std::vector<Listed>& actions() const { return actions_; }
  // Fills `action` with the elements the index plays for `mwcid`, each with its
  // entry's repeat count and start; records neither the build nor the reference
  // package holds are left out, and named in the answer.
  std::vector<std::string> Load(const Listed& listed, OwnedAction& action) const;
  // The action named `name` (one of an entry's names), or null.
  const Listed* Find(const char* name) const;

 private:
  std::string folder_;
  bool withPackage_ = false;
  int32_t model_ = 0;
  std::unique_ptr<MwcFile> index_;
  std::unique_ptr<OdaArchive> archives_[3];  // MOTION.ODA, LED.ODA, AUDIO.ODA
  std::vector<Listed> actions_;
};

struct PreviewRequest {
  std::string file;        // an action, motion, LED or sound file, or a build folder
  std::string actionName;  // with a build folder
  std::string model;       // "210", "220", "310"; empty: the model the file is made for
  std::string refDir;
  std::string outPath;
};

// Loads, converts to the requested model where the action was made for another,
// and writes the page; a file that cannot be read ends the run with its reader's
// message, and nothing is written.
int WriteActionPreview(const PreviewRequest& request);

// The page of the report's action at `position` (counted from 0) in the folder of
// previews beside the report.
std::string PreviewPageName(size_t position);

// One page per action of the build, into `folder` (made when missing); returns
// the pages written.
int32_t WriteBuildPreviews(const BuiltActions& build, const std::string& folder);
