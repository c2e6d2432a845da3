// Linking: record names, sharing of identical records, the action's index chunk
// with one entry per record (per LED group for LED patterns).
#include "index/link_action.h"

#include <cstring>

#include "archive/oda_archive.h"
#include "index/mwc_file.h"
#include "led/led_data.h"
#include "motion/motion_data.h"
#include "sound/sound_data.h"
#include "support/build_options.h"

namespace {

constexpr uint32_t kDefaultMotionType = 0x1010;
constexpr uint32_t kDefaultSoundType = 0x2010;
constexpr int kPartCodeSlots = 33;
// The last element position whose letter 'a' + position is printable ('~').
constexpr int32_t kLastLetterPosition = '~' - 'a';

bool RecordNameTaken(const std::string& name) {
  if (MotionArchive.FindRecord(name.c_str()) >= 0) return true;
  if (AudioArchive.FindRecord(name.c_str()) >= 0) return true;
  if (LedArchive.FindRecord(name.c_str()) >= 0) return true;
  return ActionIndex != nullptr && ActionIndex->FindIdByRecordName(name.c_str()) >= 0;
}

// Entries an action's LED patterns may need: one per LED group of the model.
int32_t LedReserve(int32_t ledCount) {
  if (ledCount == 0) return 0;
  switch (BuildOptions.platformNumber) {
    case 210: return 3;
    case 220: return 8;
    case 310: return 2;
    default: return ledCount;
  }
}

// The archived element's entry when an identical record exists and sharing is on.
MwcEntry* SharedRecord(const OdaArchive& archive, const DataElement* element) {
  if (BuildOptions.noOptimize) return nullptr;
  return archive.FindEqualRecord(element);
}

}  // namespace

std::string MakeRecordName(const std::string& head, const char* kindText, int32_t mwcid,
                           int32_t position) {
  std::string tail = kindText + std::to_string(mwcid);
  // 'a' + position from the second element on, while that is a printable
  // character (up to '~'); later ones count on after a z, since the character
  // arithmetic would run into control codes and at last a zero byte that ends
  // the name early.
  if (position >= 1 && position <= kLastLetterPosition)
    tail += char('a' + position);
  else if (position > kLastLetterPosition)
    tail += "z" + std::to_string(position);
  for (int32_t copy = 1;; ++copy) {
    std::string suffix = copy == 1 ? tail : tail + "_" + std::to_string(copy);
    size_t room = suffix.size() < size_t(kMaxOdaRecordName) ? size_t(kMaxOdaRecordName) - suffix.size() : 0;
    std::string name = head.substr(0, room) + suffix;
    if (!RecordNameTaken(name)) return name;
  }
}

int32_t LinkAction(const char* actionName, PtrArray<MotionData>& motions,
                   PtrArray<SoundData>& sounds, PtrArray<LedData>& leds, int32_t mwcid) {
  (void)actionName;
  if (ActionIndex == nullptr) ActionIndex = new MwcFile;
  MwcFile& index = *ActionIndex;
  index.RemoveChunk(mwcid);

  int32_t ledReserve = LedReserve(leds.count);
  int32_t reserve = motions.count + sounds.count + ledReserve;
  if (reserve == 0) return -1;
  int32_t position = index.AddChunk(mwcid, reserve);

  for (int32_t i = 0; i < motions.count; ++i) {
    MotionData* motion = motions.Get(i);
    if (motion == nullptr) continue;
    MwcEntry* shared = SharedRecord(MotionArchive, motion);
    std::string name = shared != nullptr
                           ? std::string(shared->name)
                           : MakeRecordName(motion->MapMotionName(nullptr, nullptr, nullptr, nullptr),
                                            "_mtn", mwcid, i);
    motion->source = index.AddEntry(motion, position, kDefaultMotionType, name.c_str());
    if (shared == nullptr) MotionArchive.AddRecord(name.c_str(), motion);
  }

  for (int32_t i = 0; i < sounds.count; ++i) {
    SoundData* sound = sounds.Get(i);
    if (sound == nullptr) continue;
    MwcEntry* shared = SharedRecord(AudioArchive, sound);
    std::string name =
        shared != nullptr ? std::string(shared->name) : MakeRecordName("", "snd", mwcid, i);
    sound->source = index.AddEntry(sound, position, kDefaultSoundType, name.c_str());
    if (shared == nullptr) AudioArchive.AddRecord(name.c_str(), sound);
  }

  if (ledReserve > 0) {
    for (int32_t i = 0; i < leds.count; ++i) {
      LedData* led = leds.Get(i);
      if (led == nullptr) continue;
      MwcEntry* shared = SharedRecord(LedArchive, led);
      std::string name =
          shared != nullptr ? std::string(shared->name) : MakeRecordName("", "led", mwcid, i);
      MwcEntry* first = nullptr;
      if (led->source != nullptr && led->source->chunkType != uint32_t(kNotSet)) {
        // A pattern imported for one LED group stays with that group.
        first = index.AddEntry(led, position, led->source->chunkType, name.c_str());
      } else {
        int32_t codes[kPartCodeSlots];
        bool known = false;
        // System actions light only the groups their pattern uses.
        if (mwcid >= kFirstSystemNumber) known = led->UsedPartCodes(codes);
        if (!known) known = LedData::ModelPartCodes(codes);
        for (int32_t c = 0; known && c < kPartCodeSlots && codes[c] > 0; ++c) {
          MwcEntry* entry = index.AddEntry(led, position, uint32_t(codes[c]), name.c_str());
          if (first == nullptr) first = entry;
        }
      }
      if (first == nullptr) continue;
      led->source = first;
      if (shared == nullptr) LedArchive.AddRecord(name.c_str(), led);
    }
  }
  return position;
}

namespace {

template <class Element>
void ReleaseNotTaken(OdaArchive& archive, PtrArray<Element>& list) {
  for (int32_t i = 0; i < list.count; ++i) {
    Element* element = list.Get(i);
    if (element == nullptr) continue;
    int32_t record = element->source != nullptr ? archive.FindRecord(element->source->name) : -1;
    if (record < 0 || archive.Element(record) != element) delete element;
  }
  list.count = 0;
}

}  // namespace

void ReleaseUnlinkedElements(PtrArray<MotionData>& motions, PtrArray<SoundData>& sounds,
                             PtrArray<LedData>& leds) {
  ReleaseNotTaken(MotionArchive, motions);
  ReleaseNotTaken(AudioArchive, sounds);
  ReleaseNotTaken(LedArchive, leds);
}
