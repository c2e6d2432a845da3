// Action files: fetching the bytes, telling the three forms apart, the two binary
// record readers and the element files they name.
#include "action/action_file.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "action/action_script.h"
#include "led/led_data.h"
#include "motion/motion_data.h"
#include "motion/omtn_format.h"
#include "refpkg/ref_package.h"
#include "sound/sound_data.h"
#include "support/bytes.h"
#include "support/file_io.h"
#include "support/messages.h"
#include "support/text.h"

namespace {

// OACT field offsets and sizes.
constexpr int32_t kOactNameOffset = 28;
constexpr int32_t kOactNameField = 1032;
constexpr int32_t kOactMotionOffset = 1060;
constexpr int32_t kOactSoundOffset = 1320;
constexpr int32_t kOactLedOffset = 1580;
constexpr int32_t kOactFileField = 260;
constexpr int32_t kOactStartOffset = 2120;

// OATN chunk and item types.
constexpr uint16_t kChunkHeader = 0x0000;
constexpr uint16_t kChunkElement = 0x0100;
constexpr uint16_t kChunkEnd = 0xFFFF;
constexpr uint16_t kItemName = 0x0002;
constexpr uint16_t kItemFileName = 0x0102;
constexpr uint16_t kItemStart = 0x0104;
constexpr int32_t kFrameHeader = 4;

// Names longer than the program's texts are cut, as the action lists cut theirs.
std::string FieldText(const uint8_t* p, int32_t field) {
  int32_t n = 0;
  while (n < field && p[n] != 0) ++n;
  return CapText(std::string(reinterpret_cast<const char*>(p), size_t(n)));
}

// An OATN text has no terminator of its own, but like every text field it ends
// at a zero byte.
std::string ItemText(const uint8_t* p, int32_t length) { return FieldText(p, length); }

// Reads a package member for an element; false when it is missing. The
// element's own message reports a missing member, from a ZIP as from a folder.
bool ReadPackageElement(const char* path, uint8_t** data, int32_t* size) {
  if (RefPackage.ReadMemberIfPresent(path, data, size) >= 0) return true;
  std::free(*data);
  *data = nullptr;
  return false;
}

// One element of a binary record: 0 motion, 1 sound, 2 LED pattern.
void AddRecordElement(int32_t counter, const std::string& name, int32_t soundStart,
                      const ElementOrigin& origin, ActionDef& action) {
  if (name.empty()) return;
  switch (counter) {
    case 0:
      LoadMotionElement(origin, name.c_str(), action.motions);
      break;
    case 1:
      if (SoundData* sound = LoadSoundElement(origin, name.c_str(), action.sounds)) {
        // Stored in half units; the doubling wraps as the stored int32 would.
        sound->SetStart(int32_t(uint32_t(soundStart) * 2u));
      }
      break;
    case 2:
      LoadLedElement(origin, name.c_str(), action.leds);
      break;
    default:
      break;
  }
}

void ShowInvalid(const char* baseName) {
  ShowMessage("ERROR!  Action file '%s' invalid.\n\n", baseName);
}

// A name with blanks would be two names in ACTION.CFG. The record's elements are
// then not read: the action ends nameless and empty, as a script's does.
bool RefuseBlankName(const char* baseName, ActionDef& action) {
  if (!ActionNameHasBlank(action.name)) return false;
  ShowError("Action name in action file '%s' must not contain blanks.\n", baseName);
  action.name.clear();
  return true;
}

// One element chunk of an OATN record, read before anything is loaded.
struct OatnElement {
  int32_t counter;
  std::string name;
  int32_t start;
};

// Walks the chunks for the name and the elements; false when the end chunk is
// missing or a chunk or item runs past the data or its chunk.
bool WalkOatn(const uint8_t* data, int32_t size, std::string& actionName,
              std::vector<OatnElement>& elements) {
  int32_t counter = 0;
  int32_t pos = 4;
  while (data != nullptr && pos < size) {
    // A frame is checked whole before anything in it is used.
    if (size - pos < kFrameHeader) return false;
    int32_t length = GetU16LE(data + pos);
    uint16_t type = GetU16LE(data + pos + 2);
    if (type == kChunkEnd) return true;
    int32_t body = pos + kFrameHeader;
    if (length > size - body) return false;
    int32_t end = body + length;
    if (type == kChunkHeader || type == kChunkElement) {
      std::string name;
      int32_t start = 0;
      for (int32_t item = body; item < end;) {
        if (end - item < kFrameHeader) return false;
        int32_t itemLength = GetU16LE(data + item);
        uint16_t itemType = GetU16LE(data + item + 2);
        const uint8_t* itemBody = data + item + kFrameHeader;
        if (itemLength > end - item - kFrameHeader) return false;
        if (type == kChunkHeader && itemType == kItemName) {
          actionName = ItemText(itemBody, itemLength);
        } else if (type == kChunkElement && itemType == kItemFileName) {
          name = ItemText(itemBody, itemLength);
        } else if (type == kChunkElement && itemType == kItemStart && itemLength == 4) {
          start = int32_t(GetU32LE(itemBody));
        }
        item += kFrameHeader + itemLength;
      }
      if (type == kChunkElement) elements.push_back({counter++, name, start});
    }
    pos = end;
  }
  return false;
}

}  // namespace

bool ActionNameHasBlank(const std::string& name) {
  for (char c : name) {
    if (c == ' ' || (c >= 9 && c <= 13)) return true;
  }
  return false;
}

bool ImportChain::Contains(const char* path, bool fromPackage) const {
  for (const Link& link : files) {
    if (link.fromPackage == fromPackage && SamePath(link.path.c_str(), path)) return true;
  }
  return false;
}

MotionData* LoadMotionElement(const ElementOrigin& origin, const char* name,
                              PtrArray<MotionData>& motions) {
  std::string path = JoinPath(origin.baseDirectory.c_str(), name);
  MotionData* motion = AddNewMotion(motions);
  if (!origin.fromPackage) {
    motion->LoadFile(path.c_str());
    return motion;
  }
  uint8_t* data = nullptr;
  int32_t size = 0;
  if (!ReadPackageElement(path.c_str(), &data, &size)) {
    FatalError("Unable to open motion file '%s'.", path.c_str());
  }
  motion->LoadImage(path.c_str(), data, size);
  std::free(data);
  // A motion file sets its servo group from its name; the image reader does not.
  motion->chunkType = ServoGroupOfName(motion->motionName, motion->chunkType);
  return motion;
}

SoundData* LoadSoundElement(const ElementOrigin& origin, const char* name,
                            PtrArray<SoundData>& sounds) {
  std::string path = JoinPath(origin.baseDirectory.c_str(), name);
  SoundData* sound = AddNewSound(sounds);
  int32_t result = -1;
  if (!origin.fromPackage) {
    result = sound->LoadFile(path.c_str());
  } else {
    uint8_t* data = nullptr;
    int32_t size = 0;
    if (ReadPackageElement(path.c_str(), &data, &size)) {
      result = sound->AdoptData(data, size);
    } else {
      ShowWarning("Unable to open sound file '%s'.", path.c_str());
    }
  }
  if (result < 0) {
    sounds.Remove(sound);
    delete sound;
    return nullptr;
  }
  return sound;
}

LedData* LoadLedElement(const ElementOrigin& origin, const char* name, PtrArray<LedData>& leds) {
  std::string path = JoinPath(origin.baseDirectory.c_str(), name);
  LedData* led = AddNewLed(leds);
  int32_t result = -1;
  if (!origin.fromPackage) {
    result = led->LoadFile(path.c_str());
  } else {
    uint8_t* data = nullptr;
    int32_t size = 0;
    if (ReadPackageElement(path.c_str(), &data, &size)) {
      result = led->LoadImage(path.c_str(), data, size);
      std::free(data);
    } else {
      ShowWarning("Unable to open LED file '%s'.", path.c_str());
    }
  }
  if (result < 0) {
    leds.Remove(led);
    delete led;
    return nullptr;
  }
  return led;
}

bool ReadOact(const char* baseName, const ElementOrigin& origin, const uint8_t* data,
              int32_t size, ActionDef& action) {
  action.name.clear();
  if (data == nullptr || size < kOactMinimumSize) return false;
  action.name = FieldText(data + kOactNameOffset, kOactNameField);
  if (RefuseBlankName(baseName, action)) return false;
  std::string motion = FieldText(data + kOactMotionOffset, kOactFileField);
  std::string sound = FieldText(data + kOactSoundOffset, kOactFileField);
  std::string led = FieldText(data + kOactLedOffset, kOactFileField);
  int32_t start = int32_t(GetU32LE(data + kOactStartOffset));
  AddRecordElement(0, motion, 0, origin, action);
  AddRecordElement(1, sound, start, origin, action);
  AddRecordElement(2, led, 0, origin, action);
  return true;
}

bool ReadOatn(const char* baseName, const ElementOrigin& origin, const uint8_t* data,
              int32_t size, ActionDef& action) {
  action.name.clear();
  std::vector<OatnElement> elements;
  const bool whole = WalkOatn(data, size, action.name, elements);
  const bool refused = RefuseBlankName(baseName, action);
  if (!refused) {
    for (const OatnElement& element : elements)
      AddRecordElement(element.counter, element.name, element.start, origin, action);
  }
  if (!whole) ShowInvalid(baseName);
  return whole && !refused;
}

void LoadActionFile(const char* displayName, const char* fileName, const char* directory,
                    ActionDef& action, ImportChain* chain, int32_t sourceModel) {
  std::string prefix = (displayName == nullptr || displayName[0] == '\0')
                           ? std::string("\nERROR!  ")
                           : std::string(FormatText("\nERROR while processing '%s'!\n  ", displayName));
  const bool fromPackage = directory == nullptr || directory[0] == '\0';
  // The helpers below return static buffers that nested loads overwrite.
  std::string joined = JoinPath(fromPackage ? "" : directory, fileName);
  std::string file = fileName;
  ElementOrigin origin;
  origin.baseDirectory = DirectoryPart(joined.c_str());
  origin.fromPackage = fromPackage;
  origin.sourceModel = sourceModel;
  std::string baseName = FileNamePart(joined.c_str());

  uint8_t* data = nullptr;
  int32_t size = 0;
  if (fromPackage) {
    if (RefPackage.ReadMember(0, file.c_str(), &data, &size) < 0) {
      std::free(data);
      ShowMessage("%sAction '%s' not found in KORBAS.\n\n", prefix.c_str(), file.c_str());
      ExitFailure();
    }
  } else {
    int32_t result = ReadWholeFile(joined.c_str(), &data, &size);
    if (result == -3) {
      ShowMessage("%sUnable to read action file '%s'.\n\n", prefix.c_str(), file.c_str());
      ExitFailure();
    }
    if (result < 0) {
      ShowMessage("%sAction file '%s' not found.\n\n", prefix.c_str(), file.c_str());
      ExitFailure();
    }
  }

  ImportChain ownChain;
  ImportChain& links = chain != nullptr ? *chain : ownChain;
  links.files.push_back({joined, fromPackage});
  struct Release {
    uint8_t* data;
    ImportChain& links;
    ~Release() {
      std::free(data);
      links.files.pop_back();
    }
  } release{data, links};

  if (size >= 4 && std::memcmp(data, "OACT", 4) == 0) {
    if (size < kOactMinimumSize) {
      ShowMessage("%sAction file '%s' invalid.\n\n", prefix.c_str(), file.c_str());
      ExitFailure();
    }
    ReadOact(baseName.c_str(), origin, data, size, action);
  } else if (size >= 4 && std::memcmp(data, "OATN", 4) == 0) {
    ReadOatn(baseName.c_str(), origin, data, size, action);
  } else {
    ParseActionScript(baseName.c_str(), origin, data, size, action, &links);
  }
}
