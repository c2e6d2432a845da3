// Builds taken apart and built again: every output file of the rebuilt folder is
// compared byte for byte with the original build's; what a folder cannot say is
// named; damaged builds and hostile names leave nothing behind.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "archive/oda_archive.h"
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
      {"an action with nothing to play",
       {{"A.UAC", "ACTION First\r\nMOTION walk.mtn\r\n"}, {"B.UAC", "ACTION Empty\r\n"},
        {"C.UAC", "ACTION Last\r\nSOUND hello.wav\r\n"}},
       "Empty (24002): no index chunk"},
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
    EXPECT_NE(std::string::npos, report.find(c.noted)) << report;
    Build("210 -REFDIR " + kExamples + " -OUTDIR b2 x");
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
         list.replace(list.find("24003"), 5, "25003");
         WriteHostFile(b + "/ACTION.CFG", list);
       },
       "with MWCID 25003, a number no build gives its user action 3"},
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
  // Every storage call failing in turn: each run ends with exit code 1 and
  // leaves neither OUT_DIR nor its temporary folder; an empty OUT_DIR stays.
  platform::FailStorageCallAt(0);
  ASSERT_EQ(0, Extract("b1", "x").code);
  const int64_t calls = platform::StorageCallCount();
  platform::FailStorageCallAt(0);
  ASSERT_GT(calls, 10);
  fs::remove_all(dir.File("x"));
  for (int64_t call = 1; call <= calls; ++call) {
    SCOPED_TRACE(call);
    const bool empty = call % 2 == 0;
    if (empty) MakeHostDir(dir.File("x"));
    platform::FailStorageCallAt(call);
    ToolRun run = Extract("b1", "x");
    platform::FailStorageCallAt(0);
    EXPECT_EQ(1, run.code) << run.output;
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(dir.Path())) left.insert(entry.path().filename().string());
    EXPECT_EQ(empty ? (std::set<std::string>{"b1", "x"}) : (std::set<std::string>{"b1"}), left);
    if (empty) {
      EXPECT_TRUE(fs::is_empty(dir.File("x")));
    }
    fs::remove_all(dir.File("x"));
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
  EXPECT_EQ(7, items);
}

}  // namespace
