// Builds taken apart and built again: every output file of the rebuilt folder is
// compared byte for byte with the original build's; what a folder cannot say is
// named; damaged builds and hostile names leave nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <map>
#include <set>
#include <string>
#include <vector>

#ifndef _WIN32
#include <chrono>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;
#endif

#include "archive/oda_archive.h"
#include "catalogue/action_lists.h"
#include "index/mwc_file.h"
#include "support/build_options.h"
#include "support/platform.h"
#include "tests/support/action_builder.h"
#include "tests/support/album_builder.h"
#include "tests/support/led_builder.h"
#include "tests/support/motion_builder.h"
#include "tests/support/mwc_builder.h"
#include "tests/support/program_runs.h"
#include "tests/support/test_helpers.h"

using testing_support::MakeHostDir;
using testing_support::ReadHostFile;
using testing_support::RunCompilerInFolder;
using testing_support::RunToolInProcess;
using testing_support::TempDir;
using testing_support::ToolRun;
using testing_support::WriteHostFile;

namespace {

namespace fs = std::filesystem;
using testing_support::Bytes;

// Absolute with its drive on every system: the tests run from other folders.
const std::string kExamples = std::filesystem::absolute(VORTANEX_SOURCE_DIR "/examples").string();

std::map<std::string, std::string> FilesOf(const std::string& folder) {
  std::map<std::string, std::string> files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) files[entry.path().filename().string()] = ReadHostFile(entry.path().string());
  }
  return files;
}

// Every file of `original` has a byte-identical twin in `rebuilt`, and no more.
void ExpectSameFiles(const std::string& original, const std::string& rebuilt) {
  const auto before = FilesOf(original);
  const auto after = FilesOf(rebuilt);
  ASSERT_FALSE(before.empty());
  for (const auto& [name, bytes] : before) {
    auto it = after.find(name);
    ASSERT_NE(after.end(), it) << name << " was not built again";
    EXPECT_TRUE(bytes == it->second) << name << " differs after the round trip";
  }
  EXPECT_EQ(before.size(), after.size());
}

// Every path below `root`, relative to it.
std::set<std::string> PathsBelow(const std::string& root) {
  std::set<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    paths.insert(fs::relative(entry.path(), root).string());
  return paths;
}

class ExtractTest : public testing::Test {
 protected:
  // The compiler in-process in the temp folder; the test fails where it fails.
  void Build(const std::string& arguments) {
    std::string output;
    ASSERT_FALSE(RunCompilerInFolder(dir.Path(), arguments, &output)) << output;
    buildOutput = output;
  }
  ToolRun Extract(const std::string& build, const std::string& out, const std::string& refDir = kExamples) {
    return RunToolInProcess({"extract", "--refdir", refDir, dir.File(build), dir.File(out)});
  }
  // Builds `folders` for `model`, extracts the build, builds the extracted folder
  // the same way and compares; returns the extract's EXTRACT.TXT.
  std::string RoundTrip(const std::string& model, const std::string& folders, const std::string& options = "") {
    MakeHostDir(dir.File("b1"));
    MakeHostDir(dir.File("b2"));
    const std::string head = model + " " + options + " -REFDIR " + kExamples + " -OUTDIR ";
    Build(head + "b1 " + folders);
    ToolRun run = Extract("b1", "x");
    EXPECT_EQ(0, run.code) << run.output;
    Build(head + "b2 x");
    ExpectSameFiles(dir.File("b1"), dir.File("b2"));
    return ReadHostFile(dir.File("x/EXTRACT.TXT"));
  }

  TempDir dir;
  std::string buildOutput;
};

constexpr const char* kAllExpressed = "Everything the build holds is expressed by this folder.";

TEST_F(ExtractTest, DemoBuildsOfEveryModelRoundTrip) {
  for (const char* model : {"210", "220", "310"}) {
    SCOPED_TRACE(model);
    fs::remove_all(dir.File("b1"));
    fs::remove_all(dir.File("b2"));
    fs::remove_all(dir.File("x"));
    const std::string report = RoundTrip(model, kExamples + "/actions");
    EXPECT_NE(std::string::npos, report.find(kAllExpressed)) << report;
    // The options of the examples' #default file come back through the folder's own.
    EXPECT_EQ("-CSV -TESTCODE\r\n", ReadHostFile(dir.File("x/#default")));
  }
}

const char* const kDesignCodes[] = {"DRX-910", "DRX-900", "DRX-801"};

int ModelIndex(int model) { return model == 210 ? 0 : model == 220 ? 1 : 2; }

// A motion of head and legs (joints every model has), distinct per seed.
Bytes WorkloadMotion(int model, int seed) {
  testing_support::OmtnImage image;
  image.name = seed % 3 == 0 ? "a_stand#sit_gen" : "a_stand#stand_gen";
  image.design = kDesignCodes[ModelIndex(model)];
  image.joints = testing_support::JointNamesFor(model, {4, 5, 10, 11, 12});
  for (int k = 0; k < 3 + seed % 4; ++k) {
    // The gap carries the seed, so no two seeds meet even after a conversion.
    std::vector<int32_t> frame = {k == 0 ? 0 : k == 1 ? 1 + seed : 4 + seed % 5};
    for (int j = 0; j < 5; ++j) frame.push_back(((seed * 31 + k * 7 + j * 3) % 40 - 10) * 17453);
    image.keyframes.push_back(frame);
  }
  return testing_support::BuildOmtn(image);
}

// An LED pattern of LEDs every model has (mode and three of the eyes).
Bytes WorkloadLed(int model, int seed) {
  testing_support::LedFileImage image;
  image.headerEvents = testing_support::StandardHeaderEvents(model);
  const int32_t leds[] = {72, 60, 62, 64};
  int32_t tick = seed % 7;
  for (int i = 0; i < 2 + seed % 3; ++i) {
    image.events.push_back({leds[(seed + i) % 4], (seed * 13 + i * 50) % 256, tick});
    tick += 15 + seed % 11;
  }
  image.endTick = tick + 30;
  return testing_support::BuildLedFile(image);
}

Bytes WorkloadSound(int seed) {
  Bytes sound = seed % 2 == 0 ? testing_support::ElementWaveBytes() : testing_support::ElementMidiBytes();
  for (int i = 0; i < 4; ++i) sound.push_back(uint8_t(seed >> (8 * i)));
  return sound;
}

std::string Statement(const char* keyword, int value) { return std::string(keyword) + " " + std::to_string(value) + "\r\n"; }

// A folder of `count` generated actions for `model`: scripts with every element
// kind and repeat and start statements, records shared between actions, actions
// given again under an earlier name, motions of other models, OACT and OATN
// records picked by an album, and a -CONVERT folder of another model's actions.
void WriteWorkload(const std::string& root, int model, int count, const std::string& defaultOptions) {
  const int other = model == 210 ? 220 : 210;
  MakeHostDir(root + "/conv");
  WriteHostFile(root + "/#default", defaultOptions + " -CSV -TESTCODE -CONVERT " + std::to_string(other) + " conv\r\n");
  for (int i = 0; i < count; ++i) {
    const std::string id = std::to_string(1000 + i);
    // Every seventh action plays the files of the one before: shared records.
    const std::string files = std::to_string(1000 + (i % 7 == 6 ? i - 1 : i));
    // Every fifth motion was made for another model and is converted after loading.
    const int motionModel = i % 5 == 4 ? other : model;
    WriteHostFile(root + "/m" + id + ".mtn", WorkloadMotion(motionModel, i % 7 == 6 ? i - 1 : i));
    WriteHostFile(root + "/l" + id + ".led", WorkloadLed(model, i % 7 == 6 ? i - 1 : i));
    WriteHostFile(root + "/s" + id + (i % 2 == 0 ? ".wav" : ".mid"), WorkloadSound(i % 7 == 6 ? i - 1 : i));
    // Every eleventh action takes the name of an earlier one and replaces it; some
    // of those share their records with the action after them, which keeps them.
    const std::string name = i % 11 == 10 ? "Act" + std::to_string(1000 + i - 6) : "Act" + id;
    std::string script = "ACTION " + name + "\r\n";
    if (i % 4 != 3) {
      script += "MOTION m" + files + ".mtn\r\n";
      if (i % 3 != 0) script += Statement("MTN_REPEAT", i % 6 - 1);
    }
    if (i % 3 != 1) {
      script += "SOUND s" + files + (std::stoi(files) % 2 == 0 ? ".wav" : ".mid") + "\r\n";
      if (i % 4 != 0) script += Statement("SOUND_START", i % 9);
      if (i % 5 == 1) script += Statement("SOUND_REPEAT", i % 4);
    }
    if (i % 4 != 1) {
      script += "LED l" + files + ".led\r\n";
      if (i % 3 == 2) script += Statement("LED_REPEAT", i % 5);
    }
    WriteHostFile(root + "/A" + id + ".UAC", script);
  }
  // Records: the album picks two of the three.
  for (int i = 0; i < 3; ++i) {
    const std::string id = "R" + std::to_string(i);
    testing_support::OactImage oact;
    oact.name = "Rec" + std::to_string(i);
    oact.motion = "m1000.mtn";
    oact.sound = "s1001.mid";
    oact.soundStart = 3 + i;
    if (i == 1) {
      WriteHostFile(root + "/" + id + ".ACT",
                    testing_support::OatnBuilder().Header(oact.name).Element("m1002.mtn").Element("s1003.mid", 7).Element("l1004.led").End().Build());
    } else {
      WriteHostFile(root + "/" + id + ".ACT", testing_support::BuildOact(oact));
    }
  }
  WriteHostFile(root + "/PICK.ALB", testing_support::OalbImage({"R0.ACT", "R1.ACT"}));
  // Actions made for another model, converted while they load.
  for (int i = 0; i < 12; ++i) {
    const std::string id = std::to_string(i);
    WriteHostFile(root + "/conv/c" + id + ".mtn", WorkloadMotion(other, 500 + i));
    WriteHostFile(root + "/conv/c" + id + ".led", WorkloadLed(other, 500 + i));
    WriteHostFile(root + "/conv/C" + id + ".UAC",
                  "ACTION Conv" + id + "\r\nMOTION c" + id + ".mtn\r\nLED c" + id + ".led\r\n" +
                      (i % 2 == 0 ? "MTN_REPEAT 2\r\n" : ""));
  }
}

TEST_F(ExtractTest, GeneratedWorkloadsRoundTrip) {
  const struct {
    int model;
    const char* defaultOptions;  // of the workload's #default file
    const char* options;         // of the command line
    bool force;
  } kCases[] = {
      {210, "", "", false},
      {220, "-NOOPT", "", false},
      {310, "", "-FORCE", true},
      {210, "-NOOPT", "-FORCE", true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.model) + " " + c.defaultOptions + " " + c.options);
    for (const char* folder : {"b1", "b2", "x", "acts"}) fs::remove_all(dir.File(folder));
    MakeHostDir(dir.File("acts"));
    WriteWorkload(dir.File("acts"), c.model, 220, c.defaultOptions);
    const std::string report = RoundTrip(std::to_string(c.model), "acts", c.options);
    // A -FORCE build needs the option on the command line, and says so.
    EXPECT_EQ(c.force, report.find("-FORCE") != std::string::npos) << report;
    if (!c.force) {
      EXPECT_NE(std::string::npos, report.find(kAllExpressed)) << report;
    }
    const std::string defaults = ReadHostFile(dir.File("x/#default"));
    EXPECT_EQ(std::string(c.defaultOptions) == "-NOOPT", defaults.find("-NOOPT") != std::string::npos) << defaults;
    // Replaced actions were linked again behind later ones: the folder loads them twice.
    EXPECT_NE(std::string::npos, report.find(".UAC 0")) << report;
  }
}

// The index of a build, for changes by hand and for chunk-by-chunk comparisons.
struct IndexFile {
  explicit IndexFile(const std::string& hostPath) : path(hostPath) {
    const std::string bytes = ReadHostFile(path);
    index.ReadIndex(path.c_str(), reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()));
  }
  void Save() const {
    const Bytes image = index.BuildImage();
    WriteHostFile(path, image);
  }
  MwcEntry& EntryOf(int32_t mwcid, uint32_t kind, int nth = 0) {
    for (const auto& entry : index.GetChunk(mwcid)->entries) {
      if (ChunkKind(entry->chunkType) == kind && nth-- == 0) return *entry;
    }
    ADD_FAILURE() << "no such entry";
    return *index.GetChunk(mwcid)->entries.front();
  }
  std::vector<std::string> ChunkLines(int32_t mwcid) const {
    std::vector<std::string> lines;
    if (const MwcChunk* chunk = index.GetChunk(mwcid)) {
      for (const auto& entry : chunk->entries) lines.push_back(FormatIndexLine(*chunk, *entry));
    }
    return lines;
  }
  std::string path;
  MwcFile index;
};

void AddEntryCopy(IndexFile& file, int32_t mwcid, const MwcEntry& entry) {
  auto copy = std::make_unique<MwcEntry>(entry);
  auto& entries = file.index.GetChunk(mwcid)->entries;
  // Behind the last entry of the same kind, where a build puts it.
  auto at = entries.begin();
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (ChunkKind((*it)->chunkType) <= ChunkKind(entry.chunkType)) at = it + 1;
  }
  entries.insert(at, std::move(copy));
  ++file.index.totalEntryCount;
}

// The demo build's actions for the 210: Nod 24001, TailWag 24002, Dance 24003,
// SitDown 24004, Wave 24005 (motion, sound at 10, LED pattern).
constexpr int32_t kWave = 24005;

TEST_F(ExtractTest, WhatNoScriptCanSayIsNamedAndTheRestRoundTrips) {
  const struct {
    const char* name;
    std::function<void(IndexFile&)> change;
    const char* note;
    bool asBefore = true;  // the rebuilt folder gives the build before the change
  } kCases[] = {
      {"two motions", [](IndexFile& f) { AddEntryCopy(f, kWave, f.EntryOf(24004, kChunkKindMotion)); },
       "2 motions in one chunk"},
      {"two sounds", [](IndexFile& f) { AddEntryCopy(f, kWave, f.EntryOf(kWave, kChunkKindSound)); },
       "2 sounds in one chunk"},
      {"two LED patterns", [](IndexFile& f) { AddEntryCopy(f, kWave, f.EntryOf(24001, kChunkKindLed)); },
       "2 LED patterns in one chunk"},
      {"odd sound start", [](IndexFile& f) { f.EntryOf(kWave, kChunkKindSound).start = 11; }, "odd sound start 11"},
      {"negative sound start", [](IndexFile& f) { f.EntryOf(kWave, kChunkKindSound).start = -2; },
       "sound start -2", false},
      {"motion start", [](IndexFile& f) { f.EntryOf(kWave, kChunkKindMotion).start = 4; }, "motion start 4"},
      {"extra fields", [](IndexFile& f) { f.EntryOf(kWave, kChunkKindMotion).extra = 7; },
       "entry 'a_stand#stand_mtn24005' carries the values 7, 1, 0"},
      {"motion chunk type", [](IndexFile& f) { f.EntryOf(kWave, kChunkKindMotion).chunkType = 0x1030; },
       "motion chunk type 0x1030"},
      {"an LED group missing",
       [](IndexFile& f) {
         auto& entries = f.index.GetChunk(kWave)->entries;
         entries.pop_back();
         --f.index.totalEntryCount;
       },
       "LED entries for the groups 0x3000 0x3030,"},
      {"LED groups repeating differently", [](IndexFile& f) { f.EntryOf(kWave, kChunkKindLed, 1).repeatCount = 4; },
       "LED entry of type 0x3030 repeats 4 times"},
  };
  MakeHostDir(dir.File("b1"));
  Build("210 -REFDIR " + kExamples + " -OUTDIR b1 " + kExamples + "/actions");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    for (const char* folder : {"b2", "x", "r"}) fs::remove_all(dir.File(folder));
    fs::copy(dir.File("b1"), dir.File("b2"));
    IndexFile changed(dir.File("b2/ERS-210.MWC"));
    c.change(changed);
    changed.Save();
    // The CSV index the build would have written with it.
    std::string csv;
    for (char ch : changed.index.BuildText()) csv += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
    WriteHostFile(dir.File("b2/ERS-210.CSV"), csv);
    ToolRun run = Extract("b2", "x");
    EXPECT_EQ(0, run.code) << run.output;
    const std::string report = ReadHostFile(dir.File("x/EXTRACT.TXT"));
    EXPECT_NE(std::string::npos, report.find(std::string("Wave (24005): ") + c.note)) << report;
    EXPECT_NE(std::string::npos, run.output.find(std::string("WARNING!  Action 'Wave' (MWCID 24005): ") + c.note))
        << run.output;
    // Written as close as a script comes: here, the build before the change.
    MakeHostDir(dir.File("r"));
    Build("210 -REFDIR " + kExamples + " -OUTDIR r x");
    if (c.asBefore) ExpectSameFiles(dir.File("b1"), dir.File("r"));
  }
}

// The same kind of notes, reached by builds of real folders: the noted action is
// written as close as a script comes, and every other action round-trips.
TEST_F(ExtractTest, RealBuildsWithWhatNoScriptCanSay) {
  const struct {
    const char* name;
    std::map<std::string, std::string> scripts;
    const char* noted;  // the action and its note
  } kCases[] = {
      // Nothing to play builds no chunk, and the script that names the action alone
      // builds none again: nothing to name.
      {"an action with nothing to play",
       {{"A.UAC", "ACTION First\r\nMOTION walk.mtn\r\n"}, {"B.UAC", "ACTION Empty\r\n"},
        {"C.UAC", "ACTION Last\r\nSOUND hello.wav\r\n"}},
       ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    for (const char* folder : {"acts", "b1", "b2", "x"}) fs::remove_all(dir.File(folder));
    MakeHostDir(dir.File("acts"));
    testing_support::WriteElementFiles(dir.File("acts"));
    for (const auto& [file, text] : c.scripts) WriteHostFile(dir.File("acts/" + file), text);
    MakeHostDir(dir.File("b1"));
    MakeHostDir(dir.File("b2"));
    Build("210 -REFDIR " + kExamples + " -OUTDIR b1 acts");
    ToolRun run = Extract("b1", "x");
    EXPECT_EQ(0, run.code) << run.output;
    const std::string report = ReadHostFile(dir.File("x/EXTRACT.TXT"));
    EXPECT_NE(std::string::npos, report.find(*c.noted ? c.noted : kAllExpressed)) << report;
    Build("210 -REFDIR " + kExamples + " -OUTDIR b2 x");
    if (!*c.noted) ExpectSameFiles(dir.File("b1"), dir.File("b2"));
    EXPECT_EQ(ReadHostFile(dir.File("b1/ACTION.CFG")), ReadHostFile(dir.File("b2/ACTION.CFG")));
    EXPECT_EQ(ReadHostFile(dir.File("b1/ACTION.EXT")), ReadHostFile(dir.File("b2/ACTION.EXT")));
    const IndexFile before(dir.File("b1/ERS-210.MWC"));
    const IndexFile after(dir.File("b2/ERS-210.MWC"));
    const int32_t noted = kFirstUserNumber + (std::string(c.noted).find("24002") != std::string::npos ? 1 : 0);
    for (int32_t mwcid = kFirstUserNumber; mwcid < kFirstUserNumber + 3; ++mwcid) {
      if (mwcid != noted) {
        EXPECT_EQ(before.ChunkLines(mwcid), after.ChunkLines(mwcid)) << mwcid;
      }
    }
  }
}

// A built-in action of another model with two motions, two sounds (the first at
// an odd start), an LED pattern of one group and carried values, taken by FROM in
// a real build: what the hand-made indexes above hold, reached the user's way.
TEST_F(ExtractTest, ImportedActionWithWhatNoScriptCanSay) {
  MakeHostDir(dir.File("ref/KORBAS/210"));
  MakeHostDir(dir.File("ref/KORBAS/220"));
  WriteHostFile(dir.File("ref/KORBAS/ACTION.REQ"), "Multi\r\n");
  WriteHostFile(dir.File("ref/KORBAS/210/ACTION.EXT"), "");
  WriteHostFile(dir.File("ref/KORBAS/220/ACTION.EXT"), "Multi\t600\t0\tMulti\r\n");
  OdaArchive motions, sounds, leds;
  for (int i = 0; i < 2; ++i) {
    const Bytes motion = WorkloadMotion(220, 40 + i);
    auto* m = new RawElement;
    m->SetData("OMTN", motion.data(), int32_t(motion.size()));
    motions.AddRecord(("m" + std::to_string(i)).c_str(), m);
    const Bytes sound = WorkloadSound(40 + i);
    auto* s = new RawElement;
    s->SetData(i == 0 ? "WAVE" : "MIDI", sound.data(), int32_t(sound.size()));
    sounds.AddRecord(("s" + std::to_string(i)).c_str(), s);
  }
  const Bytes led = WorkloadLed(220, 40);
  auto* l = new RawElement;
  l->SetData("MIDI", led.data(), int32_t(led.size()));
  leds.AddRecord("l0", l);
  WriteHostFile(dir.File("ref/KORBAS/220/MOTION.ODA"), motions.BuildImage());
  WriteHostFile(dir.File("ref/KORBAS/220/AUDIO.ODA"), sounds.BuildImage());
  WriteHostFile(dir.File("ref/KORBAS/220/LED.ODA"), leds.BuildImage());
  WriteHostFile(dir.File("ref/KORBAS/220/ERS-220.MWC"),
                testing_support::MwcImage()
                    .Chunk(600, {{0x1010, 1, 0, "m0", 5, 2, 3},
                                 {0x1040, 2, 0, "m1", 0, 1, 0},
                                 {0x2010, 1, 7, "s0", 0, 1, 0},
                                 {0x2010, 1, 40, "s1", 0, 1, 0},
                                 {0x3030, 1, 0, "l0", 0, 1, 0}})
                    .Build());
  MakeHostDir(dir.File("acts"));
  testing_support::WriteElementFiles(dir.File("acts"));
  WriteHostFile(dir.File("acts/A.UAC"), "ACTION Walk\r\nMOTION walk.mtn\r\nSOUND hello.wav\r\n");
  WriteHostFile(dir.File("acts/B.UAC"), "ACTION Multi\r\nFROM 220\r\n");
  WriteHostFile(dir.File("acts/C.UAC"), "ACTION Blink\r\nLED blink.led\r\nLED_REPEAT 2\r\n");
  MakeHostDir(dir.File("b1"));
  MakeHostDir(dir.File("b2"));
  const std::string head = "210 -REFDIR " + dir.File("ref") + " -OUTDIR ";
  // The program itself: it looks built-in actions up for FROM, as its main sets up.
  std::string output;
  ASSERT_EQ(0, testing_support::RunCommand("cd '" + dir.Path() + "' && '" VORTANEX_BINARY "' " + head + "b1 acts", output))
      << output;
  ToolRun run = Extract("b1", "x", dir.File("ref"));
  ASSERT_EQ(0, run.code) << run.output;
  const std::string report = ReadHostFile(dir.File("x/EXTRACT.TXT"));
  for (const char* note : {"Multi (24002): 2 motions in one chunk", "Multi (24002): 2 sounds in one chunk",
                           "Multi (24002): odd sound start 7", "carries the values 5, 2, 3",
                           "Multi (24002): LED entries for the groups 0x3030,"}) {
    EXPECT_NE(std::string::npos, report.find(note)) << note << "\n" << report;
  }
  // The other actions build again to the same chunks.
  Build(head + "b2 x");
  const IndexFile before(dir.File("b1/ERS-210.MWC"));
  const IndexFile after(dir.File("b2/ERS-210.MWC"));
  EXPECT_EQ(before.ChunkLines(24001), after.ChunkLines(24001));
  EXPECT_EQ(before.ChunkLines(24003), after.ChunkLines(24003));
  EXPECT_NE(before.ChunkLines(24002), after.ChunkLines(24002));
  EXPECT_EQ(ReadHostFile(dir.File("b1/ACTION.CFG")), ReadHostFile(dir.File("b2/ACTION.CFG")));
}

TEST_F(ExtractTest, DamagedBuildsGiveTheReadersMessageAndLeaveNothing) {
  const struct {
    const char* name;
    std::function<void(const std::string& build)> damage;
    const char* message;
  } kCases[] = {
      {"missing archive", [](const std::string& b) { fs::remove(b + "/MOTION.ODA"); }, "Unable to open file"},
      {"missing list", [](const std::string& b) { fs::remove(b + "/ACTION.CFG"); }, "ACTION.CFG'."},
      {"no index", [](const std::string& b) { fs::remove(b + "/ERS-210.MWC"); }, "ERS-210.MWC'."},
      {"cut archive", [](const std::string& b) { fs::resize_file(b + "/LED.ODA", fs::file_size(b + "/LED.ODA") / 2); },
       "LED.ODA"},
      {"index that is no index", [](const std::string& b) { WriteHostFile(b + "/ERS-210.MWC", "MWCX and more"); },
       "is not MWC format"},
      {"index naming a record no archive holds",
       [](const std::string& b) {
         IndexFile f(b + "/ERS-210.MWC");
         std::strcpy(f.EntryOf(kWave, kChunkKindSound).name, "snd99999");
         f.Save();
       },
       "Index entry 'snd99999' of action 24005 names a record that"},
      {"list naming an MWCID the index lacks",
       [](const std::string& b) {
         std::string list = ReadHostFile(b + "/ACTION.CFG");
         list.replace(list.find("24003"), 5, "30003");
         WriteHostFile(b + "/ACTION.CFG", list);
       },
       "with MWCID 30003, a number no build gives its user action 3"},
      {"list whose numbers go down",
       [](const std::string& b) {
         std::string list = ReadHostFile(b + "/ACTION.CFG");
         list.replace(list.find("24003"), 5, "24001");
         WriteHostFile(b + "/ACTION.CFG", list);
       },
       "with MWCID 24001, a number no build gives its user action 3 (after 24002)"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    for (const char* folder : {"b1", "x"}) fs::remove_all(dir.File(folder));
    MakeHostDir(dir.File("b1"));
    Build("210 -REFDIR " + kExamples + " -OUTDIR b1 " + kExamples + "/actions");
    c.damage(dir.File("b1"));
    ToolRun run = Extract("b1", "x");
    EXPECT_EQ(1, run.code);
    EXPECT_NE(std::string::npos, run.output.find(c.message)) << run.output;
    for (const std::string& path : PathsBelow(dir.Path())) EXPECT_EQ(0u, path.rfind("b1", 0)) << path;
  }
}

TEST_F(ExtractTest, OutputFolderIsNeverHalfWrittenOrOverwritten) {
  MakeHostDir(dir.File("b1"));
  Build("210 -REFDIR " + kExamples + " -OUTDIR b1 " + kExamples + "/actions");
  // A folder that holds anything is refused and keeps what it holds.
  MakeHostDir(dir.File("x"));
  WriteHostFile(dir.File("x/keep.txt"), "mine");
  ToolRun refused = Extract("b1", "x");
  EXPECT_EQ(1, refused.code);
  EXPECT_NE(std::string::npos, refused.output.find("is not empty")) << refused.output;
  EXPECT_EQ((std::set<std::string>{"keep.txt"}), PathsBelow(dir.File("x")));
  fs::remove_all(dir.File("x"));
  // Every storage call failing in turn, the last rename among them: each run ends
  // with exit code 1, names OUT_DIR (never its temporary folder) and leaves exactly
  // what was there before: no OUT_DIR, or the empty one; and so for an OUT_DIR
  // near the path limit and beside folders named like it but for case or length.
  const std::string nearLimit = [&] {
    std::string relative = "long";
    // Room left for the longest file name of the folder.
    for (char c = 'a'; dir.Path().size() + 1 + relative.size() < 170; ++c) relative += "/" + std::string(40, c);
    return relative;
  }();
  fs::create_directories(dir.File(nearLimit));
  fs::remove(dir.File(nearLimit));
  fs::create_directories(dir.File(nearLimit.substr(0, nearLimit.size() - 3)));
  WriteHostFile(dir.File(nearLimit.substr(0, nearLimit.size() - 3)) + "/keep.txt", "sibling");
  // Names the temporary and the waiting folder would have, but for case.
  WriteHostFile(dir.File("X.EXTRACT-1"), "user");
  WriteHostFile(dir.File("X.Empty-1"), "user");
  for (const std::string& out : {std::string("x"), nearLimit}) {
    std::string shown = dir.File(out);
    std::replace(shown.begin(), shown.end(), '/', '\\');
    for (bool empty : {false, true}) {
      SCOPED_TRACE(out + (empty ? ", empty" : ", absent"));
      if (empty) MakeHostDir(dir.File(out));
      platform::FailStorageCallAt(0);
      ASSERT_EQ(0, Extract("b1", out).code);
      const int64_t calls = platform::StorageCallCount();
      platform::FailStorageCallAt(0);
      ASSERT_GT(calls, 10);
      fs::remove_all(dir.File(out));
      for (int64_t call = 1; call <= calls; ++call) {
        SCOPED_TRACE(call);
        if (empty) MakeHostDir(dir.File(out));
        const std::set<std::string> before = PathsBelow(dir.Path());
        platform::FailStorageCallAt(call);
        ToolRun run = Extract("b1", out);
        platform::FailStorageCallAt(0);
        if (empty && call == calls) {
          // Only removing the empty OUT_DIR it replaced, once the folder is in place.
          EXPECT_EQ(0, run.code) << run.output;
          const std::string warning = "WARNING!  Unable to remove folder '" + shown + ".empty-";
          const size_t at = run.output.find(warning);
          ASSERT_NE(std::string::npos, at) << run.output;
          EXPECT_TRUE(testing_support::HostFileExists(dir.File(out + "/EXTRACT.TXT")));
          fs::remove_all(dir.File(out + ".empty-" + run.output.substr(at + warning.size(), 1)));
        } else {
          EXPECT_EQ(1, run.code) << run.output;
          EXPECT_EQ(std::string::npos, run.output.find(".extract-")) << run.output;
          EXPECT_NE(std::string::npos, run.output.find("'" + shown)) << run.output;
          EXPECT_EQ(before, PathsBelow(dir.Path()));
        }
        fs::remove_all(dir.File(out));
      }
    }
  }
}

// Names from the build reach the disk only as plain, safe file names in OUT_DIR.
TEST_F(ExtractTest, HostileNamesWriteNothingOutsideTheFolder) {
  const std::vector<std::string> actions = {"CON", "..\\..\\evil", "/abs/x", "C:\\drive", "con", "a\"b", "nul.txt"};
  const std::vector<std::string> records = {"..\\..\\x", "/etc/y", "C:\\z", "aux", ".hidden", ".."};
  MakeHostDir(dir.File("b1"));
  OdaArchive motions, sounds, leds;
  testing_support::MwcImage index;
  std::string list;
  const Bytes motion = testing_support::ElementMotionBytes();
  const Bytes sound = testing_support::ElementWaveBytes();
  for (size_t i = 0; i < actions.size(); ++i) {
    const int32_t mwcid = kFirstUserNumber + int32_t(i);
    const std::string& record = records[i % records.size()];
    auto* m = new RawElement;
    Bytes named = motion;
    named.push_back(uint8_t(i));  // no two alike, so none is shared
    m->SetData("OMTN", motion.data(), int32_t(motion.size()));
    motions.AddRecord((record + "m" + std::to_string(i)).c_str(), m);
    auto* s = new RawElement;
    s->SetData("WAVE", named.data(), int32_t(named.size()));
    sounds.AddRecord((record + std::to_string(i)).c_str(), s);
    index.Chunk(mwcid, {{0x1010, 1, 0, record + "m" + std::to_string(i), 0, 1, 0},
                        {0x2010, 1, 0, record + std::to_string(i), 0, 1, 0}});
    list += actions[i] + "\t" + std::to_string(mwcid) + "\t0\t" + actions[i] + "\r\n";
  }
  WriteHostFile(dir.File("b1/MOTION.ODA"), motions.BuildImage());
  WriteHostFile(dir.File("b1/AUDIO.ODA"), sounds.BuildImage());
  WriteHostFile(dir.File("b1/LED.ODA"), leds.BuildImage());
  WriteHostFile(dir.File("b1/ERS-210.MWC"), index.Build());
  WriteHostFile(dir.File("b1/ACTION.CFG"), list);
  WriteHostFile(dir.File("b1/ACTION.EXT"), "");
  ToolRun run = Extract("b1", "x");
  ASSERT_EQ(0, run.code) << run.output;
  std::set<std::string> upper;
  for (const std::string& path : PathsBelow(dir.Path())) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(path.rfind("b1", 0) == 0 || path.rfind("x", 0) == 0);
    if (path.rfind("x/", 0) != 0) continue;
    const std::string name = path.substr(2);
    EXPECT_EQ(std::string::npos, name.find_first_of("/\\:\"")) << "a separator";
    EXPECT_NE('.', name[0]);
    std::string stem = name.substr(0, name.find('.'));
    for (char& ch : stem) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    for (const char* reserved : {"CON", "AUX", "NUL", "PRN", "COM1"}) EXPECT_NE(reserved, stem);
    for (char& ch : stem) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    std::string key = name;
    for (char& ch : key) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_TRUE(upper.insert(key).second) << "two names alike ignoring case";
  }
  EXPECT_NE(std::string::npos, ReadHostFile(dir.File("x/EXTRACT.TXT")).find("characters a script line cannot give"));
}

TEST_F(ExtractTest, CatWritesAnArchiveRecord) {
  MakeHostDir(dir.File("b1"));
  Build("210 -REFDIR " + kExamples + " -OUTDIR b1 " + kExamples + "/actions");
  ASSERT_EQ(0, Extract("b1", "x").code);
  // The extracted file of each record, named by its record and its kind.
  const struct {
    const char* archive;
    const char* record;
    int code;
    const char* file;
  } kCases[] = {
      {"MOTION.ODA", "a_stand#stand_mtn24005", 0, "a_stand#stand_mtn24005.mtn"},
      {"LED.ODA", "led24001", 0, "led24001.led"},
      {"AUDIO.ODA", "snd24003", 0, "snd24003.mid"},
      {"AUDIO.ODA", "snd24005", 0, "snd24005.wav"},
      {"AUDIO.ODA", "snd99999", 1, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.record);
    ToolRun run = RunToolInProcess({"cat", dir.File(std::string("b1/") + c.archive), c.record});
    EXPECT_EQ(c.code, run.code);
    if (c.code == 0) {
      EXPECT_TRUE(ReadHostFile(dir.File(std::string("x/") + c.file)) == run.output);
    } else {
      EXPECT_NE(std::string::npos, run.output.find("snd99999")) << run.output;
    }
  }
}

}  // namespace

namespace {

// The README's list of what a folder cannot express is the help's.
TEST(ExtractHelp, ReadmeListsWhatHelpLists) {
  ToolRun help = RunToolInProcess("help extract");
  EXPECT_EQ(0, help.code);
  EXPECT_NE(std::string::npos, help.output.find("vortanex-tool extract [--refdir DIR] BUILD_DIR OUT_DIR"));
  const std::string readme = ReadHostFile(VORTANEX_SOURCE_DIR "/README.md");
  std::string item;
  int items = 0;
  for (size_t at = help.output.find("- "); at != std::string::npos; at = help.output.find("\n        - ", at)) {
    at = help.output.find("- ", at) + 2;
    size_t end = help.output.find("\n        - ", at);
    item = help.output.substr(at, end == std::string::npos ? std::string::npos : end - at);
    while (!item.empty() && item.back() == '\n') item.pop_back();
    // The help wraps long items; the README keeps them on one line.
    for (size_t wrap; (wrap = item.find("\n          ")) != std::string::npos;) item.replace(wrap, 11, " ");
    ++items;
    EXPECT_NE(std::string::npos, readme.find("- " + item + "\n")) << item;
    if (end == std::string::npos) break;
  }
  EXPECT_EQ(6, items);
}

}  // namespace

// ACTION.CFG as lines, without their line ends.
std::vector<std::string> ListLines(const std::string& path) {
  std::vector<std::string> lines;
  const std::string text = ReadHostFile(path);
  for (size_t at = 0; at < text.size();) {
    const size_t end = text.find("\r\n", at);
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

void WriteLines(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  WriteHostFile(path, text);
}

// An older build as the compiler made it before a nameless action stopped taking
// a number: `nameless` keeps its number and chunk but its list line loses the name
// (a record with an empty name), `refused` loses its list line (a name the build
// refused), and with `dropChunk` its chunk too.
void MakeOlderBuild(const std::string& build, int32_t nameless, int32_t refused, bool dropChunk) {
  std::vector<std::string> lines = ListLines(build + "/ACTION.CFG");
  std::vector<std::string> kept;
  for (const std::string& line : lines) {
    if (line.find("\t" + std::to_string(refused) + "\t") != std::string::npos) continue;
    if (line.find("\t" + std::to_string(nameless) + "\t") == std::string::npos) {
      kept.push_back(line);
      continue;
    }
    const size_t numbers = line.find_first_of("\t");
    const size_t text = line.rfind('\t');
    kept.push_back(line.substr(numbers, text + 1 - numbers));
  }
  WriteLines(build + "/ACTION.CFG", kept);
  if (dropChunk) {
    IndexFile index(build + "/ERS-210.MWC");
    ASSERT_TRUE(index.index.RemoveChunk(refused));
    index.Save();
  }
}

// An older build with numbers no list names is taken apart, never refused: each
// such number and its records are named, the records written as files, and the
// other actions built again with the numbers a build gives them now.
TEST_F(ExtractTest, NumbersOfActionsNoListNamesAreNamedNotRefused) {
  MakeHostDir(dir.File("b1"));
  Build("210 -REFDIR " + kExamples + " -OUTDIR b1 " + kExamples + "/actions");
  // TailWag 24002 loses its name; Dance 24003 its line and chunk.
  MakeOlderBuild(dir.File("b1"), 24002, 24003, true);
  ToolRun run = Extract("b1", "x");
  ASSERT_EQ(0, run.code) << run.output;
  const std::string report = ReadHostFile(dir.File("x/EXTRACT.TXT"));
  for (const char* note : {"ACTION.CFG lists MWCID 24002 without a name",
                           "the index chunk of MWCID 24002, which no action list names, holds record '",
                           "the build gave MWCID(s) 24002, 24003 to no listed action; building the folder numbers "
                           "the actions from 24004 on lower",
                           "record(s) that no index entry names"}) {
    EXPECT_NE(std::string::npos, report.find(note)) << note << "\n" << report;
  }
  EXPECT_EQ(std::string::npos, report.find(kAllExpressed));
  EXPECT_NE(std::string::npos, report.find("Nod\t24001")) << report;
  EXPECT_NE(std::string::npos, report.find("Wave\t24005")) << report;
  // TailWag's records are kept as files.
  const auto files = FilesOf(dir.File("x"));
  int written = 0;
  for (const auto& [name, bytes] : files) written += name.find("24002") != std::string::npos ? 1 : 0;
  EXPECT_GT(written, 0);
  MakeHostDir(dir.File("b2"));
  Build("210 -REFDIR " + kExamples + " -OUTDIR b2 x");
  const std::vector<std::string> rebuilt = ListLines(dir.File("b2/ACTION.CFG"));
  ASSERT_EQ(3u, rebuilt.size());
  EXPECT_EQ(0u, rebuilt[0].rfind("Nod\t", 0));
  EXPECT_NE(std::string::npos, rebuilt[1].find("\t24002\t0\tSitDown"));
  EXPECT_NE(std::string::npos, rebuilt[2].find("\t24003\t0\tWave"));
}

// What a round trip must carry, in one build made the user's way: more user
// actions than a reference list may hold lines, even once the older form below
// drops two, a package whose ACTION.EXT lists
// a built-in action twice (a false sign of -FORCE), then that build as an older
// compiler left it, with an empty-named record and a refused name. Small records
// keep it quick.
constexpr int kLargeBuildActions = kMaxListLines + 4;
static_assert(kLargeBuildActions <= 9999, "the actions' names have four digits");

TEST_F(ExtractTest, LargeBuildAndItsOlderFormRoundTrip) {
  fs::create_directories(dir.File("ref"));
  fs::copy(kExamples + "/KORBAS", dir.File("ref/KORBAS"), fs::copy_options::recursive);
  std::string ext = ReadHostFile(dir.File("ref/KORBAS/210/ACTION.EXT"));
  const std::string first = ext.substr(0, ext.find_first_of(" \t"));
  ext += first + "\t\t9999\t0\t" + first + "\r\n";
  WriteHostFile(dir.File("ref/KORBAS/210/ACTION.EXT"), ext);
  MakeHostDir(dir.File("acts"));
  testing_support::WriteElementFiles(dir.File("acts"));
  for (int i = 1; i <= kLargeBuildActions; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "A%04d", i);
    WriteHostFile(dir.File("acts/") + name + ".UAC",
                  std::string("ACTION ") + name + (i % 3 == 0 ? "\r\nSOUND hello.wav\r\n" : "\r\n"));
  }
  for (const char* folder : {"b1", "b2"}) MakeHostDir(dir.File(folder));
  const std::string head = "210 -REFDIR " + dir.File("ref") + " -OUTDIR ";
  Build(head + "b1 acts");
  ToolRun run = Extract("b1", "x", dir.File("ref"));
  ASSERT_EQ(0, run.code) << run.output;
  const std::string report = ReadHostFile(dir.File("x/EXTRACT.TXT"));
  EXPECT_NE(std::string::npos, report.find(kAllExpressed)) << report.substr(report.find("\r\n\r\n"));
  EXPECT_EQ(std::string::npos, report.find("-FORCE"));
  Build(head + "b2 x");
  ExpectSameFiles(dir.File("b1"), dir.File("b2"));

  // A0002 (no element, so no chunk) loses its name, A0003 (a sound) its line. The
  // copy makes b3 itself: copying into an existing folder fails on some systems.
  fs::copy(dir.File("b1"), dir.File("b3"), fs::copy_options::recursive);
  MakeOlderBuild(dir.File("b3"), 24002, 24003, false);
  run = Extract("b3", "y", dir.File("ref"));
  ASSERT_EQ(0, run.code) << run.output;
  const std::string older = ReadHostFile(dir.File("y/EXTRACT.TXT"));
  for (const char* note : {"ACTION.CFG lists MWCID 24002 without a name",
                           "the index chunk of MWCID 24003, which no action list names, holds record 'snd",
                           "the build gave MWCID(s) 24002, 24003 to no listed action"}) {
    EXPECT_NE(std::string::npos, older.find(note)) << note;
  }
  MakeHostDir(dir.File("b4"));
  Build(head + "b4 y");
  const std::vector<std::string> lines = ListLines(dir.File("b4/ACTION.CFG"));
  ASSERT_EQ(size_t(kLargeBuildActions - 2), lines.size());
  EXPECT_NE(std::string::npos, lines[1].find("\t24002\t0\tA0004"));
  char last[32];
  std::snprintf(last, sizeof last, "\t%d\t0\tA%04d", kFirstUserNumber + kLargeBuildActions - 3, kLargeBuildActions);
  EXPECT_NE(std::string::npos, lines.back().find(last)) << lines.back();
}

// A CSV index or R-CODE.R left from an earlier build into the same folder is not
// this build's: the folder does not ask for -CSV or -TESTCODE, and says why.
TEST_F(ExtractTest, LeftoverOptionFilesAreNotTakenForOptions) {
  for (const char* folder : {"acts1", "acts2", "b1", "b2"}) MakeHostDir(dir.File(folder));
  testing_support::WriteElementFiles(dir.File("acts1"));
  testing_support::WriteElementFiles(dir.File("acts2"));
  WriteHostFile(dir.File("acts1/A.UAC"), "ACTION First\r\nMOTION walk.mtn\r\n");
  WriteHostFile(dir.File("acts2/B.UAC"), "ACTION Second\r\nSOUND hello.wav\r\n");
  const std::string head = "210 -REFDIR " + kExamples + " -OUTDIR ";
  Build(head + "b1 -CSV -TESTCODE acts1");
  Build(head + "b1 acts2");
  ToolRun run = Extract("b1", "x");
  ASSERT_EQ(0, run.code) << run.output;
  const std::string report = ReadHostFile(dir.File("x/EXTRACT.TXT"));
  EXPECT_NE(std::string::npos, report.find("ERS-210.CSV is not what this build writes")) << report;
  EXPECT_NE(std::string::npos, report.find("R-CODE.R is not what this build writes")) << report;
  EXPECT_FALSE(testing_support::HostFileExists(dir.File("x/#default")));
  Build(head + "b2 x");
  for (const char* name : {"MOTION.ODA", "LED.ODA", "AUDIO.ODA", "ERS-210.MWC", "ACTION.CFG", "ACTION.EXT"})
    EXPECT_EQ(ReadHostFile(dir.File("b1/") + name), ReadHostFile(dir.File("b2/") + name)) << name;
}

// Messages: what was asked for (where the folder went) on standard output, the
// warnings on standard error, each starting as every warning does.
TEST_F(ExtractTest, ClosingLineOnStandardOutputAndWarningsAsEveryWarning) {
  MakeHostDir(dir.File("b1"));
  Build("210 -REFDIR " + kExamples + " -OUTDIR b1 " + kExamples + "/actions");
  IndexFile changed(dir.File("b1/ERS-210.MWC"));
  changed.EntryOf(kWave, kChunkKindMotion).start = 4;
  changed.Save();
  // Notes about the build as a whole, some of them starting in lower case.
  MakeOlderBuild(dir.File("b1"), 24002, 24003, true);
  ToolRun run = testing_support::RunToolApart({"extract", "--refdir", kExamples, "b1", "x"}, dir.Path());
  ASSERT_EQ(0, run.code) << run.errors;
  EXPECT_EQ("3 user actions of 'b1' extracted into 'x' (", run.output.substr(0, 43)) << run.output;
  EXPECT_EQ(std::string::npos, run.errors.find("extracted into")) << run.errors;
  int warnings = 0;
  for (size_t at = run.errors.find("WARNING!  "); at != std::string::npos; at = run.errors.find("WARNING!  ", at + 1)) {
    ++warnings;
    EXPECT_TRUE(std::isupper(static_cast<unsigned char>(run.errors[at + 10]))) << run.errors.substr(at, 60);
  }
  EXPECT_GE(warnings, 4) << run.errors;
}

#ifndef _WIN32
// The command EXTRACT.TXT gives builds the folder again when pasted into the shell
// it was typed in: the paths as typed, with this system's separator, quoted where
// the shell would split them.
TEST_F(ExtractTest, RebuildCommandCanBePastedIntoTheShell) {
  fs::create_directories(dir.File("my ref"));
  fs::copy(kExamples + "/KORBAS", dir.File("my ref/KORBAS"), fs::copy_options::recursive);
  MakeHostDir(dir.File("b1"));
  Build("210 -REFDIR " + kExamples + " -OUTDIR b1 " + kExamples + "/actions");
  MakeHostDir(dir.File("sub"));
  ToolRun run = RunToolInProcess({"extract", "--refdir", "./my ref", "b1", "sub/x"}, dir.Path());
  ASSERT_EQ(0, run.code) << run.output;
  const std::string report = ReadHostFile(dir.File("sub/x/EXTRACT.TXT"));
  const std::string said = "Build this folder again with: vortanex 210 -REFDIR './my ref' -OUTDIR <new folder> sub/x\r\n";
  ASSERT_NE(std::string::npos, report.find(said)) << report;
  std::string command = said.substr(said.find("vortanex"), said.size() - 2 - said.find("vortanex"));
  command.replace(0, 8, "'" VORTANEX_BINARY "'");
  command.replace(command.find("<new folder>"), 12, "b2");
  MakeHostDir(dir.File("b2"));
  std::string output;
  ASSERT_EQ(0, testing_support::RunCommand("cd '" + dir.Path() + "' && " + command, output)) << output;
  ExpectSameFiles(dir.File("b1"), dir.File("b2"));
}
#endif

// An archive image as a writer with `entrySize`-byte index entries lays it out.
std::string WidenedArchive(const std::string& image, uint32_t entrySize) {
  auto u32 = [&](size_t at) {
    return uint32_t(uint8_t(image[at])) | uint32_t(uint8_t(image[at + 1])) << 8 |
           uint32_t(uint8_t(image[at + 2])) << 16 | uint32_t(uint8_t(image[at + 3])) << 24;
  };
  auto put = [](std::string& out, size_t at, uint32_t value) {
    for (int b = 0; b < 4; ++b) out[at + size_t(b)] = char(value >> (8 * b));
  };
  const uint32_t count = u32(8);
  std::string out = image.substr(0, 64);
  put(out, 12, entrySize);
  for (uint32_t i = 0; i < count; ++i) {
    std::string entry = image.substr(64 + i * 144, 144);
    entry.resize(entrySize, '\0');
    put(entry, 132, u32(64 + i * 144 + 132) + count * (entrySize - 144));
    out += entry;
  }
  return out + image.substr(64 + count * 144);
}

// A build changed by hand in what no reader refuses is named file by file, never
// reported as fully expressed.
TEST_F(ExtractTest, HandEditedBuildsAreNamed) {
  const struct {
    const char* name;
    std::function<void(const std::string& build)> change;
    const char* note;
  } kCases[] = {
      {"a built-in chunk's repeat count",
       [](const std::string& b) {
         IndexFile f(b + "/ERS-210.MWC");
         f.index.Chunk(0)->entries.front()->repeatCount += 1;
         f.Save();
       },
       "ERS-210.MWC is not what a build writes for what it holds (its chunk 1 "},
      {"a user chunk before the built-in chunks",
       [](const std::string& b) {
         IndexFile f(b + "/ERS-210.MWC");
         std::vector<std::pair<int32_t, std::vector<MwcEntry>>> chunks;
         for (int32_t p = 0; p < f.index.ChunkCount(); ++p) {
           chunks.emplace_back(f.index.Chunk(p)->MWCID, std::vector<MwcEntry>());
           for (const auto& entry : f.index.Chunk(p)->entries) chunks.back().second.push_back(*entry);
         }
         const int32_t total = f.index.totalEntryCount;
         std::rotate(chunks.begin(), chunks.end() - 1, chunks.end());
         for (const auto& chunk : chunks) f.index.RemoveChunk(chunk.first);
         for (const auto& [mwcid, entries] : chunks) {
           f.index.AddChunk(mwcid, int32_t(entries.size()));
           for (const MwcEntry& entry : entries) f.index.GetChunk(mwcid)->entries.push_back(std::make_unique<MwcEntry>(entry));
         }
         f.index.totalEntryCount = total;
         f.Save();
       },
       "ERS-210.MWC is not what a build writes for what it holds (its chunk 1 (MWCID "},
      {"160-byte archive entries",
       [](const std::string& b) { WriteHostFile(b + "/AUDIO.ODA", WidenedArchive(ReadHostFile(b + "/AUDIO.ODA"), 160)); },
       "AUDIO.ODA is not what a build writes for what it holds (its layout"},
      {"a sound record's tag",
       [](const std::string& b) {
         std::string image = ReadHostFile(b + "/AUDIO.ODA");
         image.replace(64, 4, std::string(image.substr(64, 4)) == "WAVE" ? "MIDI" : "WAVE");
         WriteHostFile(b + "/AUDIO.ODA", image);
       },
       "AUDIO.ODA is not what a build writes for what it holds (record 'snd"},
      {"ACTION.CFG with LF line ends",
       [](const std::string& b) {
         std::string list = ReadHostFile(b + "/ACTION.CFG");
         for (size_t at = list.find("\r\n"); at != std::string::npos; at = list.find("\r\n", at)) list.erase(at, 1);
         WriteHostFile(b + "/ACTION.CFG", list);
       },
       "ACTION.CFG is not what a build writes for what it holds (its line ends"},
      {"ACTION.CFG with a column moved",
       [](const std::string& b) {
         std::string list = ReadHostFile(b + "/ACTION.CFG");
         for (size_t at = list.find("\t240"); at != std::string::npos; at = list.find("\t240", at + 2)) list.insert(at, "\t");
         WriteHostFile(b + "/ACTION.CFG", list);
       },
       "ACTION.CFG is not what a build writes for what it holds (its line ends, its columns"},
  };
  MakeHostDir(dir.File("b1"));
  Build("210 -REFDIR " + kExamples + " -OUTDIR b1 " + kExamples + "/actions");
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    for (const char* folder : {"b2", "x"}) fs::remove_all(dir.File(folder));
    fs::copy(dir.File("b1"), dir.File("b2"));
    c.change(dir.File("b2"));
    ToolRun run = Extract("b2", "x");
    ASSERT_EQ(0, run.code) << run.output;
    const std::string report = ReadHostFile(dir.File("x/EXTRACT.TXT"));
    EXPECT_NE(std::string::npos, report.find(c.note)) << report;
    EXPECT_EQ(std::string::npos, report.find(kAllExpressed));
  }
}

#ifndef _WIN32
// The tool run as a process on `words`, with no output; returns its exit status as
// waitpid gives it, after `signalAfter` (when given) has passed and the signal been sent.
int RunToolStopped(const std::vector<std::string>& words, std::optional<std::chrono::microseconds> signalAfter) {
  std::vector<std::string> args = {VORTANEX_TOOL_BINARY};
  args.insert(args.end(), words.begin(), words.end());
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&quiet, 1, 2);
  pid_t pid = -1;
  const int failed = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (failed != 0) return -1;
  if (signalAfter) {
    std::this_thread::sleep_for(*signalAfter);
    kill(pid, SIGTERM);
  }
  int status = -1;
  waitpid(pid, &status, 0);
  return status;
}

// The tool stopped by a signal at moments spread over its run, as long as a whole
// run takes here: afterwards OUT_DIR is either absent, with no temporary folder
// beside it, or whole, as a finished run leaves it; never half written.
TEST_F(ExtractTest, SignalDuringTheWriteLeavesNothingHalfWritten) {
  MakeHostDir(dir.File("b1"));
  Build("210 -REFDIR " + kExamples + " -OUTDIR b1 " + kExamples + "/actions");
  const std::vector<std::string> words = {"extract", "--refdir", kExamples, dir.File("b1"), dir.File("x")};
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(0, RunToolStopped(words, std::nullopt));
  const auto whole = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
  const std::set<std::string> wholePaths = PathsBelow(dir.File("x"));
  constexpr int kMoments = 20;
  int stopped = 0;
  for (int moment = 0; moment < kMoments; ++moment) {
    const auto delay = whole * moment / kMoments;
    SCOPED_TRACE(std::to_string(delay.count()) + " us of " + std::to_string(whole.count()));
    fs::remove_all(dir.File("x"));
    const int status = RunToolStopped(words, delay);
    stopped += WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM ? 1 : 0;
    for (const std::string& path : PathsBelow(dir.Path())) {
      EXPECT_EQ(std::string::npos, path.find(".extract-")) << path;
    }
    if (fs::exists(dir.File("x"))) {
      EXPECT_EQ(wholePaths, PathsBelow(dir.File("x")));
    }
  }
  EXPECT_GT(stopped, 0);
}
#endif
