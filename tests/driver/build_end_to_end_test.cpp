// Complete builds through the compiler program itself on small folders: exit code,
// messages and every output file against bytes worked out by hand. Damaged folders
// run the same program in-process, with a few runs of the program itself to show
// that the two end alike.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#ifndef _WIN32
#include <unistd.h>
#endif

#include "support/bytes.h"
#include "tests/support/action_builder.h"
#include "tests/support/album_builder.h"
#include "tests/support/motion_builder.h"
#include "tests/support/program_runs.h"
#include "tests/support/test_helpers.h"

using testing_support::ElementLedBytes;
using testing_support::ElementMotionBytes;
using testing_support::ElementWaveBytes;
using testing_support::MakeHostDir;
using testing_support::ReadHostFile;
using testing_support::RunCommand;
using testing_support::TempDir;
using testing_support::WriteElementFiles;
using testing_support::WriteHostFile;

namespace {

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

struct Record {
  const char* tag;  // four bytes, zero-padded
  std::string name;
  std::vector<uint8_t> data;
};

// An archive as the robot reads it: 64-byte header, 144-byte table rows, then the
// records in table order.
std::string OdaBytes(const std::vector<Record>& records) {
  std::vector<uint8_t> out;
  PutBytes(out, "ODAR", 4);
  PutU32LE(out, 0x00030000);
  PutU32LE(out, uint32_t(records.size()));
  PutU32LE(out, 144);
  out.resize(64, 0);
  uint32_t offset = 64 + 144 * uint32_t(records.size());
  for (const Record& r : records) {
    for (int i = 0; i < 4; ++i) PutU8(out, uint8_t(r.tag[i]));
    std::vector<uint8_t> name(128, 0);
    std::copy(r.name.begin(), r.name.end(), name.begin());
    out.insert(out.end(), name.begin(), name.end());
    PutU32LE(out, offset);
    PutU32LE(out, uint32_t(r.data.size()));
    PutU32LE(out, 0);
    offset += uint32_t(r.data.size());
  }
  for (const Record& r : records) out.insert(out.end(), r.data.begin(), r.data.end());
  return Text(out);
}

struct Entry {
  uint32_t type;
  std::string name;
};

// An index with one chunk per action; every entry repeat 1, start 0, defaults.
std::string MwcBytes(const std::vector<std::pair<uint32_t, std::vector<Entry>>>& chunks) {
  std::vector<uint8_t> out;
  size_t entries = 0;
  for (const auto& c : chunks) entries += c.second.size();
  PutBytes(out, "MWCM", 4);
  PutU32LE(out, 1);
  PutU32LE(out, uint32_t(chunks.size()));
  PutU32LE(out, uint32_t(entries));
  for (const auto& [id, list] : chunks) {
    PutBytes(out, "MCID", 4);
    PutU32LE(out, id);
    PutU32LE(out, uint32_t(list.size()));
    for (const Entry& e : list) {
      PutBytes(out, "CMAC", 4);
      PutU32LE(out, e.type);
      PutU32LE(out, 1);
      PutU32LE(out, 0);
      PutU32LE(out, 0);
      PutU16LE(out, 1);
      PutU16LE(out, 0);
      PutU8(out, uint8_t(e.name.size()));
      PutBytes(out, e.name.data(), e.name.size());
    }
  }
  return Text(out);
}

std::string CsvLine(uint32_t id, const char* type, const std::string& name) {
  return std::to_string(id) + ", " + type + ", 1, 0x00000000, 0x00000000, 1, 0, " + name + "\r\n";
}

class BuildEndToEndTest : public testing::Test {
 protected:
  void SetUp() override {
    MakeHostDir(dir.File("KORBAS/210"));
    MakeHostDir(dir.File("d"));
    WriteHostFile(dir.File("KORBAS/ACTION.REQ"), "WALK\r\n");
    WriteHostFile(dir.File("KORBAS/210/ACTION.EXT"), "WALK\t\t501\t0\tWALK\r\n");
    WriteElementFiles(dir.File("d"));
  }
  // Runs the program in the temp folder; its messages from the first phase on.
  int Run(const std::string& arguments, std::string* messages) {
    std::string output;
    int code = RunCommand("cd '" + dir.Path() + "' && '" VORTANEX_BINARY "' " + arguments + " 2>&1", output);
    size_t start = output.find("Loading ");
    *messages = start == std::string::npos ? output : output.substr(start);
    return code;
  }
  // The same run inside the test process; true where the program ends with exit code 1.
  bool RunInProcess(const std::string& arguments, std::string* messages) {
    std::string output;
    bool failed = testing_support::RunCompilerInFolder(dir.Path(), arguments, &output);
    size_t start = output.find("Loading ");
    *messages = start == std::string::npos ? output : output.substr(start);
    return failed;
  }
  void ClearOutputs() {
    for (const auto& [name, contents] : Outputs()) {
      (void)contents;
      std::filesystem::remove(dir.File("out/" + name));
    }
  }
  // Output files of the folder (the temp folder itself when none), by name.
  std::map<std::string, std::string> Outputs(const std::string& folder = "out") const {
    std::map<std::string, std::string> files;
    if (!std::filesystem::exists(dir.File(folder))) return files;
    for (const auto& entry : std::filesystem::directory_iterator(dir.File(folder))) {
      if (entry.is_regular_file()) files[entry.path().filename().string()] = ReadHostFile(entry.path().string());
    }
    return files;
  }
  TempDir dir;
};

TEST_F(BuildEndToEndTest, ScriptWithMotionLedAndSound) {
  WriteHostFile(dir.File("d/wave.uac"), "ACTION Wave\r\nMOTION walk.mtn\r\nSOUND hello.wav\r\nLED blink.led\r\n");
  MakeHostDir(dir.File("out"));
  std::string messages;
  ASSERT_EQ(0, Run("210 -CSV -OUTDIR out d", &messages)) << messages;
  EXPECT_EQ(
      "Loading 210 platform info...\n"
      "No list of builtin actions available for 210 platform.\n"
      "Reading required action list...\n"
      "\nLoading all user actions from \".\\d\" directory...\n"
      "    1 user actions loaded.\n"
      "\nGenerating AIBO files...\n"
      "Done!\n\n",
      messages);

  // The motion a_stand#stand_walk keeps its postures in the record name; the LED
  // pattern gets one entry per LED chunk type of the 210.
  const std::string motion = "a_stand#stand_mtn24001";
  std::map<std::string, std::string> files = Outputs();
  EXPECT_EQ(7u, files.size());
  EXPECT_EQ(OdaBytes({{"OMTN", motion, ElementMotionBytes()}}), files["MOTION.ODA"]);
  EXPECT_EQ(OdaBytes({{"WAVE", "snd24001", ElementWaveBytes()}}), files["AUDIO.ODA"]);
  EXPECT_EQ(OdaBytes({{"LED\0", "led24001", ElementLedBytes()}}), files["LED.ODA"]);
  EXPECT_EQ(MwcBytes({{24001,
                       {{0x1010, motion},
                        {0x2010, "snd24001"},
                        {0x3000, "led24001"},
                        {0x3030, "led24001"},
                        {0x3050, "led24001"}}}}),
            files["ERS-210.MWC"]);
  EXPECT_EQ(CsvLine(24001, "0x1010", motion) + CsvLine(24001, "0x2010", "snd24001") +
                CsvLine(24001, "0x3000", "led24001") + CsvLine(24001, "0x3030", "led24001") +
                CsvLine(24001, "0x3050", "led24001"),
            files["ERS-210.CSV"]);
  EXPECT_EQ("Wave\t24001\t0\tWave\r\n", files["ACTION.CFG"]);
  EXPECT_EQ("WALK\t501\t0\tWALK\r\n", files["ACTION.EXT"]);
}

// Two actions with the same sound share its record unless -NOOPT; a #default file
// in the folder adds options of its own; a customised system action of the
// package counts from 29001.
TEST_F(BuildEndToEndTest, SharingDefaultFilesAndSystemActions) {
  WriteHostFile(dir.File("d/a.uac"), "ACTION A\r\nSOUND hello.wav\r\n");
  WriteHostFile(dir.File("d/b.uac"), "ACTION B\r\nSOUND hello.wav\r\n");
  const std::vector<uint8_t> wave = ElementWaveBytes();
  const struct {
    const char* label;
    const char* arguments;
    std::string defaults;  // the folder's #default file, none when empty
    bool systemAction;
    std::string csv;
    std::string audio;
    std::string cfg;
  } kCases[] = {
      {"shared", "210 -CSV d", "", false,
       CsvLine(24001, "0x2010", "snd24001") + CsvLine(24002, "0x2010", "snd24001"),
       OdaBytes({{"WAVE", "snd24001", wave}}), "A\t24001\t0\tA\r\nB\t24002\t0\tB\r\n"},
      {"-NOOPT", "210 -CSV -NOOPT d", "", false,
       CsvLine(24001, "0x2010", "snd24001") + CsvLine(24002, "0x2010", "snd24002"),
       OdaBytes({{"WAVE", "snd24001", wave}, {"WAVE", "snd24002", wave}}),
       "A\t24001\t0\tA\r\nB\t24002\t0\tB\r\n"},
      {"-NOOPT and -CSV from #default", "210 d", "-CSV\r\n   \r\n-NOOPT\r\n", false,
       CsvLine(24001, "0x2010", "snd24001") + CsvLine(24002, "0x2010", "snd24002"),
       OdaBytes({{"WAVE", "snd24001", wave}, {"WAVE", "snd24002", wave}}),
       "A\t24001\t0\tA\r\nB\t24002\t0\tB\r\n"},
      {"system action first", "210 -CSV d", "", true,
       CsvLine(29001, "0x2010", "snd29001") + CsvLine(24001, "0x2010", "snd29001") +
           CsvLine(24002, "0x2010", "snd29001"),
       OdaBytes({{"WAVE", "snd29001", wave}}), "A\t24001\t0\tA\r\nB\t24002\t0\tB\r\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove(dir.File("d/#default"));
    if (!c.defaults.empty()) WriteHostFile(dir.File("d/#default"), c.defaults);
    std::filesystem::remove_all(dir.File("KORBAS/210/SIT.UAC"));
    if (c.systemAction) {
      WriteHostFile(dir.File("KORBAS/210/SIT.UAC"), "ACTION SIT\r\nSOUND hi.wav\r\n");
      WriteHostFile(dir.File("KORBAS/210/hi.wav"), wave);
    }
    for (const auto& [name, contents] : Outputs(".")) {
      (void)contents;
      std::filesystem::remove(dir.File(name));
    }
    std::string messages;
    ASSERT_FALSE(RunInProcess(c.arguments, &messages)) << messages;
    if (!c.defaults.empty()) {
      EXPECT_NE(std::string::npos, messages.find("Reading #default file in \".\\d\" directory...\n")) << messages;
    }
    if (c.systemAction) {
      EXPECT_NE(std::string::npos, messages.find("Customizing system actions for 210 platform...\n")) << messages;
    }
    std::map<std::string, std::string> files = Outputs(".");
    EXPECT_EQ(c.csv, files["ERS-210.CSV"]);
    EXPECT_EQ(c.audio, files["AUDIO.ODA"]);
    EXPECT_EQ(c.cfg, files["ACTION.CFG"]);
  }
}

// An action name with blanks would be two names in ACTION.CFG: scripts and both
// record forms refuse it, and the action is left out of every output.
TEST_F(BuildEndToEndTest, NamesWithBlanksAreLeftOutInEveryForm) {
  WriteHostFile(dir.File("d/A.UAC"), "ACTION Good\r\nSOUND hello.wav\r\n");
  WriteHostFile(dir.File("d/B.UAC"), "ACTION \"two words\"\r\nSOUND tune.mid\r\n");
  testing_support::OactImage image;
  image.name = "two words";
  image.sound = "tune.mid";
  WriteHostFile(dir.File("d/C.ACT"), testing_support::BuildOact(image));
  WriteHostFile(dir.File("d/D.ACT"),
                testing_support::OatnBuilder().Header("two\twords").Element("").Element("tune.mid").End().Build());
  std::string messages;
  ASSERT_FALSE(RunInProcess("210 -CSV d", &messages)) << messages;
  for (const char* refusal : {"\nERROR in 'B.UAC', line 1!  Action name must not contain blanks\n",
                              "ERROR!  Action name in action file 'C.ACT' must not contain blanks.\n\n",
                              "ERROR!  Action name in action file 'D.ACT' must not contain blanks.\n\n"}) {
    EXPECT_NE(std::string::npos, messages.find(refusal)) << messages;
  }
  std::map<std::string, std::string> files = Outputs(".");
  EXPECT_EQ("Good\t24001\t0\tGood\r\n", files["ACTION.CFG"]);
  EXPECT_EQ(CsvLine(24001, "0x2010", "snd24001"), files["ERS-210.CSV"]);
  EXPECT_EQ(OdaBytes({{"WAVE", "snd24001", ElementWaveBytes()}}), files["AUDIO.ODA"]);
}

// Required actions: every missing one named, then a blank line, exit code 1 and
// no output file; -FORCE builds without the package's built-in list.
TEST_F(BuildEndToEndTest, MissingRequiredActionsAndForce) {
  WriteHostFile(dir.File("d/a.uac"), "ACTION A\r\nSOUND hello.wav\r\n");
  WriteHostFile(dir.File("KORBAS/ACTION.REQ"), "BARK\r\nWALK\r\nHOWL\r\n");
  MakeHostDir(dir.File("out"));
  std::string messages;
  EXPECT_EQ(1, Run("210 -OUTDIR out d", &messages));
  const std::string tail =
      "\nImporting required actions still needed...\n"
      "ERROR!  Required action \"BARK\" not found.\n"
      "ERROR!  Required action \"HOWL\" not found.\n\n";
  ASSERT_GE(messages.size(), tail.size()) << messages;
  EXPECT_EQ(tail, messages.substr(messages.size() - tail.size()));
  EXPECT_TRUE(Outputs().empty());

  // Without the built-in list WALK is imported like any other required action.
  WriteHostFile(dir.File("KORBAS/ACTION.REQ"), "WALK\r\nA\r\n");
  ASSERT_EQ(0, Run("210 -OUTDIR out d", &messages)) << messages;
  EXPECT_EQ(std::string::npos, messages.find("Importing required")) << messages;
  EXPECT_EQ("WALK\t501\t0\tWALK\r\n", ReadHostFile(dir.File("out/ACTION.EXT")));
  ASSERT_EQ(0, Run("210 -FORCE -NOBACKUP -OUTDIR out d", &messages)) << messages;
  EXPECT_NE(std::string::npos, messages.find("    1 required actions imported.\n")) << messages;
  std::map<std::string, std::string> files = Outputs();
  EXPECT_EQ("A\t24001\t0\tA\r\n", files["ACTION.CFG"]);
  EXPECT_EQ(0u, files["ACTION.EXT"].find("WALK\t29001\t")) << files["ACTION.EXT"];
}

// A required action only the 220's list holds is taken from the 220's data,
// converted to the 210 and numbered from 29001.
TEST_F(BuildEndToEndTest, RequiredActionOfAnotherModelIsImportedConverted) {
  MakeHostDir(dir.File("KORBAS/220"));
  WriteHostFile(dir.File("KORBAS/ACTION.REQ"), "WALK\r\nBOW\r\n");
  WriteHostFile(dir.File("KORBAS/220/ACTION.EXT"), "BOW\t\t600\t0\tBOW\r\n");
  testing_support::OmtnImage image;
  image.name = "a_stand#stand_bow";
  image.design = "DRX-900";
  image.joints = testing_support::JointNamesFor(220, {10, 13});
  image.keyframes = {{1, 0, 0}, {20, 200000, -200000}};
  WriteHostFile(dir.File("KORBAS/220/MOTION.ODA"),
                OdaBytes({{"OMTN", "bow_rec", testing_support::BuildOmtn(image)}}));
  WriteHostFile(dir.File("KORBAS/220/ERS-220.MWC"), MwcBytes({{600, {{0x1010, "bow_rec"}}}}));
  WriteHostFile(dir.File("d/a.uac"), "ACTION A\r\nSOUND hello.wav\r\n");
  std::string messages;
  ASSERT_EQ(0, Run("210 -CSV d", &messages)) << messages;
  EXPECT_NE(std::string::npos, messages.find("\nImporting required actions still needed...\n")) << messages;
  EXPECT_NE(std::string::npos, messages.find("    1 required actions imported.\n")) << messages;
  // The legs are the same joints on both models: conversion only signs the motion
  // with the converter's maker name and the 210's design code.
  image.design = "DRX-910";
  image.maker = "Farrowdale Software";
  EXPECT_EQ(OdaBytes({{"OMTN", "a_stand#stand_mtn29001", testing_support::BuildOmtn(image)}}),
            ReadHostFile(dir.File("MOTION.ODA")));
  EXPECT_EQ(CsvLine(24001, "0x2010", "snd24001") + CsvLine(29001, "0x1010", "a_stand#stand_mtn29001"),
            ReadHostFile(dir.File("ERS-210.CSV")));
  EXPECT_NE(std::string::npos, ReadHostFile(dir.File("ACTION.EXT")).find("BOW\t29001\t")) << messages;
}

// A 210 motion split by servo group and built for the 220: the groups the 220
// lacks are dropped with their index entries, each named in a warning, whether
// the build converts it after loading or a -CONVERT folder while it loads.
TEST_F(BuildEndToEndTest, MotionsEmptiedByConversionAreDropped) {
  MakeHostDir(dir.File("KORBAS/220"));
  WriteHostFile(dir.File("KORBAS/220/ACTION.EXT"), "WALK\t\t501\t0\tWALK\r\n");
  testing_support::OmtnImage image;
  image.name = "a_stand#stand_wag";
  // mouth, tail, ears and one leg joint
  image.joints = testing_support::JointNamesFor(210, {7, 22, 23, 8, 9, 10});
  image.keyframes = {{1, 0, 0, 0, 0, 0, 0}, {10, 100000, 100000, 100000, 100000, 100000, 100000}};
  WriteHostFile(dir.File("d/wag.mtn"), testing_support::BuildOmtn(image));
  WriteHostFile(dir.File("d/wag.uac"), "ACTION Wag\r\nMOTION wag.mtn\r\nMTN_SERVOTYPE -mouth -legs -tail -ears\r\n");
  std::string messages;
  ASSERT_EQ(0, Run("220 -CSV d", &messages)) << messages;
  for (const char* name : {"m_stand#stand_mtn24001", "t_stand#stand_mtn24001c", "e_stand#stand_mtn24001d"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(std::string::npos, messages.find(std::string("Warning!  Motion chunk '") + name +
                                               "' cannot be converted to 220 platform.  Dropped.\n"))
        << messages;
  }
  EXPECT_NE(std::string::npos, messages.find("\nConverting user actions to target 220 platform...\n")) << messages;
  EXPECT_EQ(CsvLine(24001, "0x1040", "l_stand#stand_mtn24001b"), ReadHostFile(dir.File("ERS-220.CSV")));
  const std::string motions = ReadHostFile(dir.File("MOTION.ODA"));
  ASSERT_GE(motions.size(), 12u);
  EXPECT_EQ(1, motions[8]) << "one record left";
  EXPECT_EQ(std::string("l_stand#stand_mtn24001b"), motions.substr(68, 23));

  // Loaded from a -CONVERT folder, the same motions go while the folder loads,
  // each named in the same warning.
  ASSERT_EQ(0, Run("220 -CSV -CONVERT 210 d", &messages)) << messages;
  for (const char* name : {"m_stand#stand_wag", "t_stand#stand_wag", "e_stand#stand_wag"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(std::string::npos, messages.find(std::string("Warning!  Motion chunk '") + name +
                                               "' cannot be converted to 220 platform.  Dropped.\n"))
        << messages;
  }
  EXPECT_EQ(std::string::npos, messages.find("Converting user actions to target")) << messages;
  // The one motion left; the LED effects a 210 action gets on that route follow it.
  EXPECT_EQ(0u, ReadHostFile(dir.File("ERS-220.CSV")).find(CsvLine(24001, "0x1040", "l_stand#stand_mtn24001")));
}

// A 210 motion of mouth and tail only, which the 220 cannot play, in an action of
// its own: whether the build converts it or the folder is converted while it
// loads, the action keeps its name and number and has no chunk left.
TEST_F(BuildEndToEndTest, ActionWhoseOnlyMotionIsDroppedHasNoChunk) {
  MakeHostDir(dir.File("KORBAS/220"));
  WriteHostFile(dir.File("KORBAS/220/ACTION.EXT"), "WALK\t\t501\t0\tWALK\r\n");
  testing_support::OmtnImage image;
  image.joints = testing_support::JointNamesFor(210, {7, 22});
  image.keyframes = {{1, 0, 0}, {10, 100000, 100000}};
  WriteHostFile(dir.File("d/gape.mtn"), testing_support::BuildOmtn(image));
  WriteHostFile(dir.File("d/gape.uac"), "ACTION Gape\r\nMOTION gape.mtn\r\n");
  WriteHostFile(dir.File("d/hello.uac"), "ACTION Hello\r\nSOUND hello.wav\r\n");
  const struct {
    const char* label;
    const char* arguments;
  } kCases[] = {
      {"converted by the build", "220 -CSV -OUTDIR out d"},
      {"converted while loading", "220 -CSV -OUTDIR out -CONVERT 210 d"},
  };
  MakeHostDir(dir.File("out"));
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    std::string messages;
    ClearOutputs();
    ASSERT_FALSE(RunInProcess(c.arguments, &messages)) << messages;
    std::map<std::string, std::string> files = Outputs();
    EXPECT_EQ(CsvLine(24002, "0x2010", "snd24002"), files["ERS-220.CSV"]);
    EXPECT_EQ(std::string(MwcBytes({{24002, {{0x2010, "snd24002"}}}})), files["ERS-220.MWC"]);
    EXPECT_NE(std::string::npos, files["ACTION.CFG"].find("Gape\t24001\t0\tGape\r\n")) << files["ACTION.CFG"];
    EXPECT_EQ(OdaBytes({}), files["MOTION.ODA"]);
  }
}

// A -CONVERT folder of two binary records, an OACT and an OATN one: both are
// loaded, each with the element files of that folder, before the action folder
// of the command line. Made for the 220, both motions are converted while the
// folder loads, so the conversion phase finds nothing left to do.
TEST_F(BuildEndToEndTest, ConvertFolderOfTwoRecords) {
  MakeHostDir(dir.File("u"));
  WriteHostFile(dir.File("u/hop.uac"), "ACTION Hop\r\nSOUND hello.wav\r\n");
  WriteHostFile(dir.File("u/hello.wav"), ElementWaveBytes());
  const std::vector<uint8_t> wave = ElementWaveBytes();
  testing_support::OmtnImage bow;
  bow.name = "a_stand#stand_bow";
  bow.design = "DRX-900";
  bow.joints = testing_support::JointNamesFor(220, {10, 13});
  bow.keyframes = {{1, 0, 0}, {20, 200000, -200000}};
  testing_support::OmtnImage nod = bow;
  nod.name = "a_stand#stand_nod";
  nod.keyframes = {{4, 50000, 50000}, {8, -50000, 0}, {2, 0, 0}};
  WriteHostFile(dir.File("d/bow.mtn"), testing_support::BuildOmtn(bow));
  WriteHostFile(dir.File("d/nod.mtn"), testing_support::BuildOmtn(nod));
  // Converted to the 210: the same leg joints, signed by the converter for the 210.
  for (testing_support::OmtnImage* image : {&bow, &nod}) {
    image->design = "DRX-910";
    image->maker = "Farrowdale Software";
  }
  const std::string walk = "a_stand#stand_mtn24001";
  const std::string nodRecord = "a_stand#stand_mtn24002";
  const std::vector<Entry> lights = {{0x3000, "led24002"}, {0x3030, "led24002"}, {0x3050, "led24002"}};

  const struct {
    const char* model;
    std::vector<uint8_t> sit;  // d/a.act
    std::vector<uint8_t> wag;  // d/b.act
    std::string header;
    std::string motions;
    std::string leds;
    std::vector<std::pair<uint32_t, std::vector<Entry>>> index;
  } kCases[] = {
      {"210", testing_support::BuildOact({"Sit", "walk.mtn", "", ""}),
       testing_support::OatnBuilder().Header("Wag").Element("").Element("hello.wav").Element("blink.led").End().Build(),
       "\nLoading all user actions from \".\\d\" directory...\n    2 user actions loaded.\n",
       OdaBytes({{"OMTN", walk, ElementMotionBytes()}}), OdaBytes({{"LED\0", "led24002", ElementLedBytes()}}),
       {{24001, {{0x1010, walk}}},
        {24002, {{0x2010, "snd24002"}, lights[0], lights[1], lights[2]}},
        {24003, {{0x2010, "snd24002"}}}}},
      {"220", testing_support::BuildOact({"Sit", "bow.mtn", "", ""}),
       testing_support::OatnBuilder().Header("Wag").Element("nod.mtn").Element("hello.wav").End().Build(),
       "\nConverting all user actions from \".\\d\" directory...\n    2 user actions converted.\n",
       OdaBytes({{"OMTN", walk, testing_support::BuildOmtn(bow)}, {"OMTN", nodRecord, testing_support::BuildOmtn(nod)}}),
       OdaBytes({}),
       {{24001, {{0x1010, walk}}}, {24002, {{0x1010, nodRecord}, {0x2010, "snd24002"}}}, {24003, {{0x2010, "snd24002"}}}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string("-CONVERT ") + c.model);
    WriteHostFile(dir.File("d/a.act"), c.sit);
    WriteHostFile(dir.File("d/b.act"), c.wag);
    std::filesystem::remove_all(dir.File("out"));
    MakeHostDir(dir.File("out"));
    std::string messages;
    ASSERT_EQ(0, Run(std::string("210 -OUTDIR out u -CONVERT ") + c.model + " d", &messages)) << messages;
    EXPECT_EQ(
        "Loading 210 platform info...\n"
        "No list of builtin actions available for 210 platform.\n"
        "Reading required action list...\n" +
            c.header +
            "\nLoading all user actions from \".\\u\" directory...\n"
            "    1 user actions loaded.\n"
            "\nGenerating AIBO files...\n"
            "Done!\n\n",
        messages);
    std::map<std::string, std::string> files = Outputs();
    EXPECT_EQ(6u, files.size());
    EXPECT_EQ(c.motions, files["MOTION.ODA"]);
    EXPECT_EQ(OdaBytes({{"WAVE", "snd24002", wave}}), files["AUDIO.ODA"]);
    EXPECT_EQ(c.leds, files["LED.ODA"]);
    EXPECT_EQ(MwcBytes(c.index), files["ERS-210.MWC"]);
    EXPECT_EQ("Sit\t24001\t0\tSit\r\nWag\t24002\t0\tWag\r\nHop\t24003\t0\tHop\r\n", files["ACTION.CFG"]);
    EXPECT_EQ("WALK\t501\t0\tWALK\r\n", files["ACTION.EXT"]);
  }
}

// A file the system really refuses to open gives the message of a missing one.
TEST_F(BuildEndToEndTest, FilesWithoutReadPermission) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows has no permission bits that refuse reading";
#else
  if (geteuid() == 0) GTEST_SKIP() << "root opens files whatever their permissions";
#endif
  const struct {
    const char* file;
    std::vector<uint8_t> contents;
    std::string message;
  } kCases[] = {
      {"wave.act", testing_support::BuildOact({"Wave", "walk.mtn", "", ""}),
       "\nERROR!  Action file 'wave.act' not found.\n\n"},
      {"pick.alb", testing_support::OalbImage({"wave.act"}),
       "ERROR!  Unable to open file '.\\d\\pick.alb'.  Halted.\n\n"},
  };
  MakeHostDir(dir.File("out"));
  WriteHostFile(dir.File("d/wave.act"), kCases[0].contents);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.file);
    WriteHostFile(dir.File(std::string("d/") + c.file), c.contents);
    std::filesystem::permissions(dir.File(std::string("d/") + c.file), std::filesystem::perms::none);
    std::string messages;
    EXPECT_EQ(1, Run("210 -OUTDIR out d", &messages));
    ASSERT_GE(messages.size(), c.message.size()) << messages;
    EXPECT_EQ(c.message, messages.substr(messages.size() - c.message.size()));
    EXPECT_TRUE(Outputs().empty());
  }
}

// Damaged action folders end with a message and exit code 1, or build, but never
// crash and never leave a partly written output. The rounds run in-process; the
// first that fails and the first that builds are run again as the program, which
// must end with exit code 1 and 0 and leave the same outputs.
TEST_F(BuildEndToEndTest, RandomBytesInActionFilesNeverCrash) {
  const uint32_t seed = 20261216;
  std::mt19937 random(seed);
  const std::vector<uint8_t> good[] = {
      testing_support::BuildOact({"Wave", "walk.mtn", "hello.wav", "blink.led"}),
      testing_support::OalbImage({"Wave"}),
      testing_support::TextBytes("ACTION Wave\r\nMOTION walk.mtn\r\nSOUND hello.wav\r\nLED blink.led\r\n"),
  };
  const char* const kFiles[] = {"wave.act", "pick.alb", "wave.uac"};
  MakeHostDir(dir.File("out"));
  struct Round {
    int kind = -1;
    std::vector<uint8_t> bytes;
    std::string messages;
    std::map<std::string, std::string> outputs;
  };
  Round firstFailed;
  Round firstBuilt;
  auto writeRound = [&](int kind, const std::vector<uint8_t>& bytes) {
    for (const char* file : kFiles) std::filesystem::remove(dir.File(std::string("d/") + file));
    ClearOutputs();
    if (kind == 1) WriteHostFile(dir.File("d/wave.act"), good[0]);
    WriteHostFile(dir.File(std::string("d/") + kFiles[kind]), bytes);
  };
  for (int round = 0; round < 8; ++round) {
    for (int kind = 0; kind < 3; ++kind) {
      SCOPED_TRACE("seed " + std::to_string(seed) + " round " + std::to_string(round) + " file " + kFiles[kind]);
      std::vector<uint8_t> bytes = good[kind];
      // A few random bytes overwritten, and now and then the tail cut.
      for (int i = 0; i < 6; ++i) bytes[random() % bytes.size()] = uint8_t(random());
      if (round % 2 == 1) bytes.resize(random() % bytes.size());
      writeRound(kind, bytes);
      std::string messages;
      bool failed = RunInProcess("210 -OUTDIR out d", &messages);
      std::map<std::string, std::string> files = Outputs();
      if (failed) {
        EXPECT_NE(std::string::npos, messages.find("ERROR")) << messages;
        EXPECT_TRUE(files.empty()) << messages;
      } else {
        EXPECT_NE(std::string::npos, messages.find("Done!\n\n")) << messages;
        EXPECT_EQ(6u, files.size()) << messages;
      }
      Round& first = failed ? firstFailed : firstBuilt;
      if (first.kind < 0) first = {kind, bytes, messages, files};
    }
  }
  // Both ends were reached, or the damage was too mild or too harsh to test much.
  ASSERT_GE(firstFailed.kind, 0) << "seed " << seed;
  ASSERT_GE(firstBuilt.kind, 0) << "seed " << seed;
  for (const Round* r : {&firstFailed, &firstBuilt}) {
    SCOPED_TRACE(std::string("as the program: ") + kFiles[r->kind]);
    writeRound(r->kind, r->bytes);
    std::string messages;
    EXPECT_EQ(r == &firstFailed ? 1 : 0, Run("210 -OUTDIR out d", &messages)) << messages;
    EXPECT_EQ(r->messages, messages);
    EXPECT_TRUE(r->outputs == Outputs());
  }
}

TEST_F(BuildEndToEndTest, DamagedFoldersGiveTheirMessages) {
  const struct {
    const char* label;
    const char* file;
    std::vector<uint8_t> contents;
    size_t cut;  // bytes kept; 0 keeps all
    int code;
  } kCases[] = {
      {"album cut inside its header", "pick.alb", testing_support::OalbImage({"Wave"}), 10, 1},
      {"album with a huge count", "pick.alb", testing_support::OalbImage({"Wave"}, 0x7FFFFFFF), 0, 1},
      {"record cut", "wave.act", testing_support::BuildOact({"Wave", "walk.mtn", "", "", 0, 2128}), 100, 1},
      {"odd characters in the name", "w\xC3\xA4ve #1.uac", testing_support::TextBytes("ACTION W\xE4ve!\r\n"), 0, 0},
  };
  MakeHostDir(dir.File("out"));
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.label);
    std::filesystem::remove_all(dir.File("d"));
    MakeHostDir(dir.File("d"));
    WriteElementFiles(dir.File("d"));
    std::vector<uint8_t> contents = c.contents;
    if (c.cut > 0) contents.resize(c.cut);
    WriteHostFile(dir.File(std::string("d/") + c.file), contents);
    ClearOutputs();
    std::string messages;
    EXPECT_EQ(c.code == 1, RunInProcess("210 -OUTDIR out d", &messages)) << messages;
    if (c.code == 1) {
      EXPECT_NE(std::string::npos, messages.find("ERROR")) << messages;
      EXPECT_TRUE(Outputs().empty());
    }
  }

  // A folder under an action file's name is not an action.
  std::filesystem::remove_all(dir.File("d"));
  MakeHostDir(dir.File("d/wave.uac"));
  std::string messages;
  EXPECT_FALSE(RunInProcess("210 -OUTDIR out d", &messages)) << messages;
  EXPECT_NE(std::string::npos, messages.find("  No user actions found.\n")) << messages;
}

}  // namespace
