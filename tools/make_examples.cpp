// Writes the bundled examples: action folders for the three models and a small
// reference package KORBAS, all made with the compiler's own writers.
// Usage: vortanex-examples FOLDER (the folder is filled; existing files are replaced).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive/oda_archive.h"
#include "catalogue/action_lists.h"
#include "element/ptr_array.h"
#include "index/link_action.h"
#include "index/mwc_file.h"
#include "led/led_data.h"
#include "motion/joint_tables.h"
#include "motion/motion_data.h"
#include "motion/omtn_format.h"
#include "reference/example_scripts.h"
#include "sound/sound_data.h"
#include "support/build_options.h"
#include "support/bytes.h"
#include "tests/support/motion_builder.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

fs::path gRoot;

void WriteFile(const std::string& relative, const Bytes& bytes) {
  fs::path path = gRoot / relative;
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "vortanex-examples: cannot write %s\n", path.string().c_str());
    std::exit(1);
  }
}

void WriteText(const std::string& relative, const std::string& text) {
  WriteFile(relative, Bytes(text.begin(), text.end()));
}

// A script of the examples' table, with CR LF line ends.
void WriteScript(const std::string& relative) {
  for (const ExampleScript& script : kExampleScripts) {
    if (relative != script.file) continue;
    std::string text;
    for (const char* c = script.text; *c != '\0'; ++c) text += *c == '\n' ? std::string("\r\n") : std::string(1, *c);
    WriteText(relative, text);
    return;
  }
  std::fprintf(stderr, "No example script %s\n", relative.c_str());
  std::exit(1);
}

// The compiler's own writers take backslash paths.
std::string CompilerPath(const std::string& relative) {
  std::string path = fs::absolute(gRoot / relative).lexically_normal().string();
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

const char* DesignCode(int32_t model) {
  return model == 210 ? "DRX-910" : model == 220 ? "DRX-900" : "DRX-801";
}

// A motion of `model` over joint ids, keyframes {gap, degrees per joint}, marked
// as made for that model.
void FillModelMotion(MotionData& motion, const std::string& name, int32_t model,
                     const std::vector<int32_t>& ids, const std::vector<std::vector<int32_t>>& frames) {
  testing_support::FillMotion(motion, name, model, ids, frames);
  motion.designCode = DesignCode(model);
  motion.chunkType = ServoGroupOfName(name, motion.chunkType);
}

Bytes MotionBytes(const std::string& name, int32_t model, const std::vector<int32_t>& ids,
                  const std::vector<std::vector<int32_t>>& frames) {
  MotionData motion;
  FillModelMotion(motion, name, model, ids, frames);
  Bytes out;
  motion.write(out);
  return out;
}

struct LedStep {
  int32_t identifier;
  int32_t value;
  int32_t tick;
};

// LED patterns are made for the model the build options name.
void FillLed(LedData& led, int32_t model, const std::vector<LedStep>& steps) {
  BuildOptions.platformNumber = model;
  BuildOptions.platformName = std::to_string(model);
  led.MakeEmpty();
  for (const LedStep& step : steps) led.SetLedAt(step.identifier, step.value, step.tick, false);
}

Bytes LedBytes(int32_t model, const std::vector<LedStep>& steps) {
  LedData led;
  FillLed(led, model, steps);
  Bytes out;
  led.write(out);
  return out;
}

// A mono 8-bit RIFF WAVE of a short square tone at 8000 samples a second.
Bytes WaveBytes(int32_t samples, int32_t period) {
  Bytes out;
  PutBytes(out, "RIFF", 4);
  PutU32LE(out, uint32_t(36 + samples));  // bytes after this field
  PutBytes(out, "WAVEfmt ", 8);
  PutU32LE(out, 16);    // format block size
  PutU16LE(out, 1);     // PCM
  PutU16LE(out, 1);     // one channel
  PutU32LE(out, 8000);  // samples a second
  PutU32LE(out, 8000);  // bytes a second
  PutU16LE(out, 1);     // block alignment
  PutU16LE(out, 8);     // bits a sample
  PutBytes(out, "data", 4);
  PutU32LE(out, uint32_t(samples));
  for (int32_t i = 0; i < samples; ++i) PutU8(out, (i / (period / 2)) % 2 ? 0xA0 : 0x60);
  return out;
}

// A one-track MIDI tune: each note a quarter note long at velocity 100.
Bytes MidiTune(const std::vector<uint8_t>& notes) {
  Bytes track;
  for (uint8_t note : notes) {
    track.insert(track.end(), {0x00, 0x90, note, 100});
    track.insert(track.end(), {0x83, 0x60, 0x80, note, 0});  // 480 ticks later
  }
  track.insert(track.end(), {0x00, 0xFF, 0x2F, 0x00});
  Bytes out;
  PutBytes(out, "MThd", 4);
  PutU32BE(out, 6);
  out.insert(out.end(), {0x00, 0x00, 0x00, 0x01, 0x01, 0xE0});  // format 0, one track, 480
  PutBytes(out, "MTrk", 4);
  PutU32BE(out, uint32_t(track.size()));
  out.insert(out.end(), track.begin(), track.end());
  return out;
}

void PutField(Bytes& out, size_t offset, const std::string& text) {
  std::copy(text.begin(), text.end(), out.begin() + std::ptrdiff_t(offset));
}

// An "OACT" record: name, the element file names and the sound start.
Bytes OactRecord(const std::string& name, const std::string& motion, const std::string& sound,
                 const std::string& led, int32_t soundStart) {
  Bytes out(2128, 0);
  PutField(out, 0, "OACT");
  PutField(out, 28, name);
  PutField(out, 1060, motion);
  PutField(out, 1320, sound);
  PutField(out, 1580, led);
  for (int i = 0; i < 4; ++i) out[size_t(2120 + i)] = uint8_t(uint32_t(soundStart) >> (8 * i));
  return out;
}

Bytes Frame(uint16_t type, const Bytes& body) {
  Bytes out;
  PutU16LE(out, uint16_t(body.size()));  // body length
  PutU16LE(out, type);
  for (uint8_t byte : body) out.push_back(byte);
  return out;
}

Bytes TextItem(uint16_t type, const std::string& text) { return Frame(type, Bytes(text.begin(), text.end())); }

// An "OATN" record: a header chunk with the name, then motion, sound and LED chunks.
Bytes OatnRecord(const std::string& name, const std::string& motion, const std::string& sound,
                 const std::string& led, int32_t soundStart) {
  Bytes out;
  PutBytes(out, "OATN", 4);
  Bytes header = TextItem(0x0002, name);
  Bytes chunk = Frame(0x0000, header);
  out.insert(out.end(), chunk.begin(), chunk.end());
  for (const std::string* file : {&motion, &sound, &led}) {
    Bytes body = TextItem(0x0102, *file);
    if (file == &sound) {
      Bytes start;
      PutU32LE(start, uint32_t(soundStart));
      Bytes item = Frame(0x0104, start);
      body.insert(body.end(), item.begin(), item.end());
    }
    chunk = Frame(0x0100, body);
    out.insert(out.end(), chunk.begin(), chunk.end());
  }
  PutU16LE(out, 0);  // end of the record: no body
  PutU16LE(out, 0xFFFF);
  return out;
}

// An "OALB" album, version 1: one 268-byte record per action file name.
Bytes OalbAlbum(const std::vector<std::string>& names) {
  Bytes out;
  PutBytes(out, "OALB", 4);
  PutU32LE(out, 1);  // version
  PutU32LE(out, uint32_t(names.size()));
  for (const std::string& name : names) {
    Bytes record(268, 0);
    PutField(record, 8, name);
    out.insert(out.end(), record.begin(), record.end());
  }
  return out;
}

// ERS-210 joints: head tilt, pan, roll, mouth, ears, the four legs, tail.
const std::vector<int32_t> kHead = {4, 5, 6};
const std::vector<int32_t> kLegs = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};

std::vector<int32_t> Join(std::vector<int32_t> a, const std::vector<int32_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A standing pose for the legs (12 values), bent by `bend` degrees at the knees.
std::vector<int32_t> LegPose(int32_t bend) {
  std::vector<int32_t> out;
  for (int leg = 0; leg < 4; ++leg) out.insert(out.end(), {0, 10, 30 + bend});
  return out;
}

std::vector<int32_t> Frame(int32_t gap, std::vector<int32_t> head, const std::vector<int32_t>& legs) {
  head.insert(head.begin(), gap);
  head.insert(head.end(), legs.begin(), legs.end());
  return head;
}

// The built-in actions of one model in KORBAS, linked with the build's own code
// and written with its archive, index and list writers.
struct Builtin {
  const char* name;
  int32_t mwcid;
  bool motion, led, sound;
};

void WritePackageModel(int32_t model, const std::vector<Builtin>& builtins) {
  ResetArchives();
  ResetIndexes();
  BuildOptions.platformNumber = model;
  BuildOptions.platformName = std::to_string(model);
  MwcFile index;
  ActionIndex = &index;
  ActionNameList list;
  std::vector<int32_t> legs = kLegs;
  std::vector<int32_t> head = {4, 5};
  for (const Builtin& builtin : builtins) {
    PtrArray<MotionData> motions;
    PtrArray<SoundData> sounds;
    PtrArray<LedData> leds;
    if (builtin.motion) {
      std::string name = std::string("a_stand#stand_") + builtin.name;
      for (char& c : name) c = char(tolower(c));
      FillModelMotion(*AddNewMotion(motions), name, model, Join(head, legs),
                 {Frame(0, {0, 0}, LegPose(0)), Frame(15, {-10, 20}, LegPose(20)),
                  Frame(15, {0, 0}, LegPose(0))});
    }
    if (builtin.led) {
      const int32_t identifier = model == 220 ? 48 : model == 210 ? 63 : 60;
      FillLed(*AddNewLed(leds), model, {{identifier, 255, 0}, {identifier, 0, 60}});
    }
    if (builtin.sound) {
      Bytes wave = WaveBytes(800, 16);
      AddNewSound(sounds)->CopyData("", wave.data(), int32_t(wave.size()));
    }
    LinkAction(builtin.name, motions, sounds, leds, builtin.mwcid);
    ReleaseUnlinkedElements(motions, sounds, leds);
    list.Add(builtin.name, builtin.mwcid);
  }
  const std::string dir = "KORBAS/" + std::to_string(model) + "/";
  WriteFile(dir + "MOTION.ODA", MotionArchive.BuildImage());
  WriteFile(dir + "LED.ODA", LedArchive.BuildImage());
  WriteFile(dir + "AUDIO.ODA", AudioArchive.BuildImage());
  WriteFile(dir + "ERS-" + std::to_string(model) + ".MWC", index.BuildImage());
  list.Write(CompilerPath(dir + "ACTION.EXT").c_str());
  ActionIndex = nullptr;
  ResetArchives();
}

void WritePackage() {
  // Every model has Stand; Bark is missing on the 220 and Stretch exists only
  // there, so each build imports one required action from another model.
  WritePackageModel(210, {{"Stand", 101, true, true, false}, {"Bark", 102, false, true, true}});
  WritePackageModel(220, {{"Stand", 101, true, true, false}, {"Stretch", 103, true, false, false}});
  WritePackageModel(310, {{"Stand", 101, true, true, false}, {"Bark", 102, false, true, true}});
  WriteText("KORBAS/ACTION.REQ", "Stand\r\nBark Yip\r\nStretch\r\n");
  // A customised system action for each model, drawn with LED_SET on a new pattern.
  for (const char* file : {"KORBAS/210/HELLO.UAC", "KORBAS/220/HELLO.UAC", "KORBAS/310/HELLO.UAC"})
    WriteScript(file);
}

void WriteActions() {
  const std::vector<int32_t> all = Join(kHead, kLegs);
  // Motions: a wave of the front right leg, sitting down, and a dance.
  WriteFile("actions/wave.mtn",
            MotionBytes("a_stand#stand_wave", 210, all,
                        {Frame(0, {0, 0, 0}, LegPose(0)),
                         Frame(10, {-10, 15, 0}, {60, 10, 30, 0, 10, 30, 0, 10, 40, 0, 10, 40}),
                         Frame(10, {-10, -15, 0}, {80, 20, 60, 0, 10, 30, 0, 10, 40, 0, 10, 40}),
                         Frame(10, {0, 0, 0}, LegPose(0))}));
  WriteFile("actions/sit.mtn",
            MotionBytes("a_stand#sit_down", 210, all,
                        {Frame(0, {0, 0, 0}, LegPose(0)),
                         Frame(20, {10, 0, 0}, {0, 10, 40, 0, 10, 40, -30, 10, 110, -30, 10, 110})}));
  WriteFile("actions/dance.mtn",
            MotionBytes("a_stand#stand_dance", 210, all,
                        {Frame(0, {0, 0, 0}, LegPose(0)), Frame(8, {0, 30, 10}, LegPose(20)),
                         Frame(8, {0, -30, -10}, LegPose(0)), Frame(8, {0, 30, 10}, LegPose(20)),
                         Frame(8, {0, 0, 0}, LegPose(0))}));
  // LED patterns for the ERS-210 eyes and tail.
  WriteFile("actions/blink.led", LedBytes(210, {{63, 255, 0}, {62, 255, 0}, {63, 0, 30}, {62, 0, 30}}));
  WriteFile("actions/dance.led",
            LedBytes(210, {{84, 255, 0}, {86, 0, 0}, {84, 0, 30}, {86, 255, 30}, {84, 255, 60},
                           {86, 0, 60}, {84, 0, 90}}));
  // Sounds: a short tone and a four-note tune.
  WriteFile("actions/hello.wav", WaveBytes(1200, 20));
  WriteFile("actions/tune.mid", MidiTune({60, 64, 67, 72}));

  WriteScript("actions/WAVE.UAC");
  WriteFile("actions/SIT.ACT", OactRecord("SitDown", "sit.mtn", "tune.mid", "", 0));
  WriteFile("actions/DANCE.ACT", OatnRecord("Dance", "dance.mtn", "tune.mid", "dance.led", 8));
  // Not in the album, so the build leaves it out.
  WriteFile("actions/SPARE.ACT", OactRecord("Spare", "", "hello.wav", "", 0));
  WriteFile("actions/PICKS.ALB", OalbAlbum({"SIT.ACT", "DANCE.ACT"}));
  WriteText("actions/#default", "-CSV -TESTCODE\r\n-CONVERT 210 from210\r\n");

  // Actions made for the ERS-210, taken in with -CONVERT.
  WriteFile("actions/from210/tail.mtn",
            MotionBytes("t_stand#stand_wag", 210, {22, 23},
                        {{0, 0, 0}, {6, 20, 0}, {6, -20, 0}, {6, 20, 0}, {6, 0, 0}}));
  WriteFile("actions/from210/nod.mtn",
            MotionBytes("h_stand#stand_nod", 210, kHead,
                        {{0, 0, 0, 0}, {8, -20, 0, 0}, {8, 10, 0, 0}, {8, 0, 0, 0}}));
  WriteFile("actions/from210/tail.led", LedBytes(210, {{84, 255, 0}, {86, 255, 15}, {84, 0, 30}, {86, 0, 45}}));
  WriteScript("actions/from210/TAILWAG.UAC");
  WriteFile("actions/from210/NOD.ACT", OatnRecord("Nod", "nod.mtn", "", "blink.led", 0));
  WriteFile("actions/from210/blink.led", LedBytes(210, {{63, 255, 0}, {62, 255, 0}, {63, 0, 30}, {62, 0, 30}}));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: vortanex-examples FOLDER\n");
    return 2;
  }
  gRoot = argv[1];
  ResetBuildOptions();
  BuildOptions.noBackup = true;
  WritePackage();
  WriteActions();
  return 0;
}
