// dump for the other files a build reads: action records and scripts (loaded as
// the build loads a user action), albums, WAV sounds and ACTION.REQ.
#include <cstdio>
#include <cstring>
#include <string>

#include "action/action_script.h"
#include "catalogue/action_lists.h"
#include "catalogue/album.h"
#include "driver/tool.h"
#include "element/script_lexer.h"
#include "index/timing.h"
#include "led/led_data.h"
#include "sound/sound_content.h"
#include "support/messages.h"
#include "support/text.h"

bool IsActionRecordData(const uint8_t* data, int32_t size) {
  return size >= 4 && (memcmp(data, "OACT", 4) == 0 || memcmp(data, "OATN", 4) == 0);
}

bool IsAlbumData(const uint8_t* data, int32_t size) {
  return size >= 4 && (memcmp(data, "OALB", 4) == 0 || memcmp(data, "OLIB", 4) == 0);
}

bool IsWaveData(const uint8_t* data, int32_t size) { return IsWaveImage(data, size_t(size)); }

// Text whose first statement starts with a keyword of the script language.
bool IsScriptData(const uint8_t* data, int32_t size) {
  if (size <= 0 || memchr(data, '\0', size_t(size)) != nullptr) return false;
  ScriptState state;
  int32_t offset = size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF ? 3 : 0;
  while (offset < size) {
    ReadScriptLine(state, data, offset, size);
    std::string keyword;
    if (NextWord(state, keyword)) return LookupOption(keyword.c_str(), kScriptKeywords) >= 0;
  }
  return false;
}

bool IsMidiSoundFile(const char* path, const uint8_t* data, int32_t size) {
  if (!IsMidiImage(data, size_t(size))) return false;
  // The name tells where it says (for a file that is both, and for a damaged
  // pattern, whose reader's message is what its user wants); else the events.
  const size_t length = strlen(path);
  const char* extension = length >= 4 ? path + length - 4 : "";
  if (SameText(extension, ".MID")) return true;
  if (SameText(extension, ".LED")) return false;
  LedData led;
  bool pattern = false;
  RunQuietly([&] { pattern = led.LoadImage(path, data, size) >= 0; });
  return !pattern;
}

// Any other text: ACTION.REQ holds names alone.
bool IsRequiredListData(const uint8_t* data, int32_t size) {
  return size > 0 && memchr(data, '\0', size_t(size)) == nullptr;
}

int DumpAlbumFile(const char* path, const uint8_t* data, int32_t size) {
  std::optional<std::vector<AlbumRecord>> album = ParseAlbum(path, data, size);
  if (!album) return 1;
  printf("kind=%.4s\nentries=%zu\n", reinterpret_cast<const char*>(data), album->size());
  for (const AlbumRecord& record : *album) printf("%s\n", record.name);
  return 0;
}

int DumpWaveFile(const char* path, const uint8_t* data, int32_t size) {
  WaveContent info;
  std::string error;
  if (!ReadWaveContent(path, data, size_t(size), info, error)) FatalError("%s", error.c_str());
  printf("kind=WAVE\nformat=%u%s\nchannels=%d\nrate=%u\nbits=%d\ndata_bytes=%u\nlength_ms=%s\n",
         info.formatTag, info.formatTag == 1 ? " (PCM)" : "", info.channels, info.sampleRate, info.bitsPerSample,
         info.dataBytes, WholeMsText(WaveMs(info)).c_str());
  return 0;
}

int DumpMidiFile(const char* path, const uint8_t* data, int32_t size) {
  MidiContent info;
  std::string error;
  if (!ReadMidiContent(path, data, size_t(size), info, error)) FatalError("%s", error.c_str());
  printf("kind=MIDI\nformat=%d\ntracks=%d\ndivision=%d\nticks=%lld\nlength_ms=%s\n", info.format, info.tracks,
         info.division, static_cast<long long>(info.endTick), WholeMsText(MidiMs(info)).c_str());
  return 0;
}

int DumpRequiredList(const char*, const uint8_t* data, int32_t size) {
  ReadRequiredActionsImage(data, size);
  for (int32_t i = 0; i < RequiredActions.Count(); ++i) printf("%s\n", RequiredActions.Entry(i).names.c_str());
  return 0;
}
