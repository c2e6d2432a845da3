// Loading one action file: the fixed OACT record, the chunked OATN record or a
// script, from a folder or from the reference package, with its element files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "element/action_def.h"
#include "element/ptr_array.h"

class MotionData;
class SoundData;
class LedData;

// Smallest OACT record; its last field ends here.
constexpr int32_t kOactMinimumSize = 2128;
// Action files an import may nest below the file that started the load.
constexpr int kMaxImportDepth = 8;

// Where an action's element files come from: the folder of the action file, or
// the reference package when the action file itself is a package member (a ZIP
// package has no folder to read them from).
struct ElementOrigin {
  std::string baseDirectory;  // ends with its separator, or empty
  bool fromPackage = false;
  int32_t sourceModel = 0;  // the model the file was written for; 0: the build's target
};

// The action files being loaded, outermost first, so that FROM with an action
// file can refuse one that is already on its way (a file importing itself).
struct ImportChain {
  struct Link {
    std::string path;  // directory and file joined
    bool fromPackage;
  };
  std::vector<Link> files;
  bool Contains(const char* path, bool fromPackage) const;
};

// Fills `action` from the file; every failure reports itself, most end the run.
// `directory` empty reads the file from the reference package. `chain` links a
// nested load (an import) to the loads that led to it.
void LoadActionFile(const char* displayName, const char* fileName, const char* directory,
                    ActionDef& action, ImportChain* chain = nullptr);

// True when the name holds a blank (space, tab, line end): such a name is
// refused, since action lists separate names by blanks.
bool ActionNameHasBlank(const std::string& name);

bool ReadOact(const char* baseName, const ElementOrigin& origin, const uint8_t* data,
              int32_t size, ActionDef& action);
// Returns false (after "Action file '%s' invalid.") when the end chunk is missing
// or a chunk or item runs past the data or its chunk; what was read stays. Both
// readers refuse a name with blanks and then read no element.
bool ReadOatn(const char* baseName, const ElementOrigin& origin, const uint8_t* data,
              int32_t size, ActionDef& action);

// The element readers of action files and scripts. A motion that cannot be read
// ends the run; a sound or LED file that cannot be opened gives a warning and
// null, and leaves the list as it was.
MotionData* LoadMotionElement(const ElementOrigin& origin, const char* name,
                              PtrArray<MotionData>& motions);
SoundData* LoadSoundElement(const ElementOrigin& origin, const char* name,
                            PtrArray<SoundData>& sounds);
LedData* LoadLedElement(const ElementOrigin& origin, const char* name, PtrArray<LedData>& leds);
