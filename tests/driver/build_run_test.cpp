// Complete builds run in-process: every output byte for byte against values worked
// out by hand, a build whose every storage call fails in turn, and input files
// that cannot be opened or read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "archive/oda_archive.h"
#include "catalogue/action_lists.h"
#include "driver/build_pipeline.h"
#include "index/mwc_file.h"
#include "refpkg/ref_package.h"
#include "support/build_options.h"
#include "support/bytes.h"
#include "support/file_io.h"
#include "support/platform.h"
#include "support/text.h"
#include "tests/support/action_builder.h"
#include "tests/support/album_builder.h"
#include "tests/support/program_runs.h"
#include "tests/support/test_helpers.h"

using testing_support::EndsFatally;
using testing_support::MakeHostDir;
using testing_support::ReadHostFile;
using testing_support::RunCommand;
using testing_support::TempDir;
using testing_support::WriteHostFile;

namespace {

class BuildRunTest : public testing::Test {
 protected:
  void SetUp() override {
    Reset();
    MakeHostDir(dir.File("KORBAS/210"));
    MakeHostDir(dir.File("d"));
    MakeHostDir(dir.File("out"));
    WriteHostFile(dir.File("KORBAS/ACTION.REQ"), "WALK\r\n");
    WriteHostFile(dir.File("KORBAS/210/ACTION.EXT"), "WALK\t\t501\t0\tWALK\r\n");
    WriteHostFile(dir.File("d/wave.uac"), "ACTION Wave\r\nSOUND w.wav\r\n");
    WriteHostFile(dir.File("d/w.wav"), "RIFFxyz");
  }
  void TearDown() override {
    platform::FailInputCallAt(0);
    Reset();
  }
  static void Reset() {
    platform::FailStorageCallAt(0);
    testing_support::ResetProgramState();
  }
  // Runs the program's main flow with these arguments after the model, from a
  // fresh program's state; the fault switches stay as they are.
  bool Run(std::vector<std::string> options, std::string* output) {
    testing_support::ResetProgramState();
    std::vector<std::string> args = {"vortanex", "210", "-REFDIR", dir.Backslashed(), "-OUTDIR",
                                     dir.Backslashed() + "\\out"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(dir.Backslashed() + "\\d");
    std::vector<const char*> argv;
    for (const std::string& arg : args) argv.push_back(arg.c_str());
    int code = -1;
    bool fatal = EndsFatally([&] { code = RunCompiler(int(argv.size()), argv.data()); }, output);
    return !fatal && code == 0;
  }
  // A folder with an album naming an OACT record that names a motion, a sound and
  // a LED file, a script, and a #default file; and a system action in the package.
  void WriteEveryKindOfInput() {
    testing_support::WriteElementFiles(dir.File("d"));
    WriteHostFile(dir.File("d/sit.act"), testing_support::BuildOact({"Sit", "walk.mtn", "w.wav", "blink.led"}));
    WriteHostFile(dir.File("d/pick.alb"), testing_support::OalbImage({"sit.act"}));
    WriteHostFile(dir.File("d/#default"), "-CSV\r\n");
    WriteHostFile(dir.File("KORBAS/210/SYS.UAC"), "ACTION SYS\r\n");
  }
  // The output folder holding exactly these files again.
  void RestoreOut(const std::map<std::string, std::string>& files) const {
    testing_support::RestoreFolder(dir.File("out"), files);
  }
  std::map<std::string, std::string> OutFiles() const { return testing_support::ReadFolder(dir.File("out")); }
  TempDir dir;
};

// An archive header as the writer lays it out.
std::vector<uint8_t> OdaHeader(uint32_t count) {
  std::vector<uint8_t> out;
  PutBytes(out, "ODAR", 4);
  PutU32LE(out, 0x00030000);
  PutU32LE(out, count);
  PutU32LE(out, 144);
  out.resize(64, 0);
  return out;
}

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST_F(BuildRunTest, EveryOutputByteForByte) {
  std::string output;
  ASSERT_TRUE(Run({"-CSV", "-TESTCODE"}, &output)) << output;
  const std::string d = dir.Backslashed() + "\\d";
  EXPECT_EQ(
      "Loading 210 platform info...\n"
      "No list of builtin actions available for 210 platform.\n"
      "Reading required action list...\n"
      "\nLoading all user actions from \"" + d + "\" directory...\n"
      "    1 user actions loaded.\n"
      "\nGenerating AIBO files...\n"
      "Generating R-CODE.R test code...\n"
      "Done!\n\n",
      output.substr(output.find("Loading 210")));

  std::vector<uint8_t> audio = OdaHeader(1);
  PutBytes(audio, "WAVE", 4);
  std::vector<uint8_t> name(128, 0);
  std::copy_n("snd24001", 8, name.begin());
  audio.insert(audio.end(), name.begin(), name.end());
  PutU32LE(audio, 64 + 144);  // the record right behind the table
  PutU32LE(audio, 7);
  PutU32LE(audio, 0);
  PutBytes(audio, "RIFFxyz", 7);

  std::vector<uint8_t> index;
  PutBytes(index, "MWCM", 4);
  PutU32LE(index, 1);  // version
  PutU32LE(index, 1);  // chunks
  PutU32LE(index, 1);  // entries
  PutBytes(index, "MCID", 4);
  PutU32LE(index, 24001);
  PutU32LE(index, 1);
  PutBytes(index, "CMAC", 4);
  PutU32LE(index, 0x2010);
  PutU32LE(index, 1);  // repeat
  PutU32LE(index, 0);  // start
  PutU32LE(index, 0);
  PutU16LE(index, 1);
  PutU16LE(index, 0);
  PutU8(index, 8);
  PutBytes(index, "snd24001", 8);

  std::map<std::string, std::string> files = OutFiles();
  EXPECT_EQ(8u, files.size());
  EXPECT_EQ(Text(OdaHeader(0)), files["MOTION.ODA"]);
  EXPECT_EQ(Text(OdaHeader(0)), files["LED.ODA"]);
  EXPECT_EQ(Text(audio), files["AUDIO.ODA"]);
  EXPECT_EQ(Text(index), files["ERS-210.MWC"]);
  EXPECT_EQ("24001, 0x2010, 1, 0x00000000, 0x00000000, 1, 0, snd24001\r\n", files["ERS-210.CSV"]);
  EXPECT_EQ("Wave\t24001\t0\tWave\r\n", files["ACTION.CFG"]);
  EXPECT_EQ("WALK\t501\t0\tWALK\r\n", files["ACTION.EXT"]);
  const std::string rcode = files["R-CODE.R"];
  EXPECT_EQ(0u, rcode.find("PLAY:ACTION:LIE\r\nWAIT\r\n"));
  EXPECT_NE(std::string::npos,
            rcode.find("SWITCH:index\r\n  CASE:1:PRINT:\"1: Wave\"\r\n  CASE:1:PLAY:ACTION:Wave\r\n"
                       "  CASE:ELSE:SET:index:0\r\nWAIT\r\nADD:index:1\r\nIF:index:>:1:THEN\r\n"));

  // A second run keeps the first one's files as backups; -NOBACKUP makes none.
  WriteHostFile(dir.File("d/w.wav"), "RIFFabcd");
  ASSERT_TRUE(Run({}, &output)) << output;
  files = OutFiles();
  EXPECT_EQ(Text(audio), files["AUDIO.ODA.bak"]);
  EXPECT_EQ("Wave\t24001\t0\tWave\r\n", files["ACTION.CFG.bak"]);
  EXPECT_EQ(0u, files.count("R-CODE.R.bak"));
  EXPECT_EQ(14u, files.size());
  TempDir fresh;
  for (int i = 0; i < 2; ++i) {
    Reset();
    std::vector<const char*> argv = {"vortanex", "210", "-NOBACKUP", "-REFDIR"};
    std::string ref = dir.Backslashed();
    std::string out = fresh.Backslashed();
    argv.push_back(ref.c_str());
    argv.push_back("-OUTDIR");
    argv.push_back(out.c_str());
    ASSERT_FALSE(EndsFatally([&] { RunCompiler(int(argv.size()), argv.data()); }, &output)) << output;
  }
  size_t backups = 0;
  for (const auto& entry : std::filesystem::directory_iterator(fresh.Path()))
    backups += entry.path().extension() == ".bak";
  EXPECT_EQ(0u, backups);
  EXPECT_EQ("", ReadHostFile(fresh.File("ACTION.CFG")));
}

TEST_F(BuildRunTest, MissingRequiredActionsWriteNothing) {
  WriteHostFile(dir.File("KORBAS/ACTION.REQ"), "BARK HOWL\r\nWALK\r\nGROWL\r\n");
  std::string output;
  EXPECT_FALSE(Run({}, &output));
  const std::string tail =
      "\nImporting required actions still needed...\n"
      "ERROR!  Required action \"BARK\" not found.\n"
      "ERROR!  Required action \"HOWL\" not found.\n"
      "ERROR!  Required action \"GROWL\" not found.\n\n";
  ASSERT_GE(output.size(), tail.size());
  EXPECT_EQ(tail, output.substr(output.size() - tail.size()));
  EXPECT_TRUE(OutFiles().empty());
}

// User actions are numbered 24001 to 29000, below the system and imported actions:
// a 5000th new name still fits, and so does a replacement, which needs no number;
// the 5001st new name stops the run before any output is touched.
TEST_F(BuildRunTest, UserNumbersStopBelowTheSystemRange) {
  std::filesystem::remove(dir.File("d/wave.uac"));
  for (int i = 1; i <= kMaxUserActions; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "A%05d", i);
    WriteHostFile(dir.File("d/" + std::string(name) + ".uac"), "ACTION " + std::string(name) + "\r\n");
  }
  // Sorted last, so the replacement comes when every number is taken.
  WriteHostFile(dir.File("d/z.uac"), "ACTION A00001\r\n");
  std::string output;
  ASSERT_TRUE(Run({}, &output)) << output;
  const std::map<std::string, std::string> before = OutFiles();
  const std::string& list = before.at("ACTION.CFG");
  EXPECT_NE(std::string::npos, list.find("A05000\t29000\t0\tA05000\r\n"));
  EXPECT_EQ(std::string::npos, list.find("\t29001\t")) << "no user action in the system range";
  EXPECT_EQ(size_t(kMaxUserActions), size_t(std::count(list.begin(), list.end(), '\n')));

  WriteHostFile(dir.File("d/B.uac"), "ACTION B\r\n");
  EXPECT_FALSE(Run({}, &output));
  const std::string tail = "ERROR!  Too many user actions (at most 5000).  Halted.\n\n";
  ASSERT_GE(output.size(), tail.size());
  EXPECT_EQ(tail, output.substr(output.size() - tail.size())) << output.substr(output.size() - 200);
  EXPECT_TRUE(OutFiles() == before);
}

// The messages of an import name the required action, not the list it came from:
// a list entry with a negative number counts as found, and the import then finds
// no number for it.
TEST_F(BuildRunTest, ImportMessagesNameTheRequiredAction) {
  MakeHostDir(dir.File("KORBAS/220"));
  WriteHostFile(dir.File("KORBAS/220/ACTION.EXT"), "BOW\t-5\t0\tBOW\r\n");
  WriteHostFile(dir.File("KORBAS/ACTION.REQ"), "WALK\r\nBOW\r\n");
  std::string output;
  ASSERT_TRUE(Run({}, &output)) << output;
  EXPECT_NE(std::string::npos, output.find("\nERROR in 'BOW', line 0!  Unable to find MWCID for 220 action 'BOW'\n"))
      << output;
  EXPECT_NE(std::string::npos, ReadHostFile(dir.File("out/ACTION.EXT")).find("BOW\t29001\t"));
}

// The long sweeps over every storage call of whole builds: labelled "sweep" for ctest.
class BuildReplaceSweep : public BuildRunTest {};

// Every file a failed run left out of place is named, with where its bytes are:
// each changed or missing file of `before` has an error line saying what holds its
// bytes now, and each file the run left behind is named in one.
void ExpectEveryMisplacedFileNamed(const std::map<std::string, std::string>& before,
                                   const std::map<std::string, std::string>& after, const std::string& outPrefix,
                                   const std::string& output) {
  for (const auto& [name, bytes] : before) {
    auto it = after.find(name);
    if (it != after.end() && it->second == bytes) continue;
    const std::string said = "'" + outPrefix + name + "' could not be put back; what it held is in '" + outPrefix;
    const size_t at = output.find(said);
    ASSERT_NE(std::string::npos, at) << name << "\n" << output;
    const size_t from = at + said.size();
    const std::string holder = output.substr(from, output.find('\'', from) - from);
    ASSERT_EQ(1u, after.count(holder)) << holder;
    EXPECT_EQ(bytes, after.at(holder)) << holder;
  }
  for (const auto& [name, bytes] : after) {
    if (before.count(name) && before.at(name) == bytes) continue;
    EXPECT_NE(std::string::npos, output.find("'" + outPrefix + name + "'")) << name << "\n" << output;
  }
}

// The previous build survives every failed write, close, rename and delete, and
// so do the files around it: its backups and files of other names, among them
// names a temporary file might have, and user files whose names differ from the
// outputs' only in case. Files of the previous build with other case get their
// own names back. With -NOBACKUP the backups are left alone. A second failure
// while the moves are put back leaves every file it could not put back named.
TEST_F(BuildReplaceSweep, EveryFailedStorageCallKeepsThePreviousBuild) {
  const char* kOutputs[] = {"MOTION.ODA", "AUDIO.ODA", "LED.ODA", "ERS-210.MWC", "ERS-210.CSV",
                            "ACTION.CFG", "ACTION.EXT", "R-CODE.R"};
  std::string output;
  ASSERT_TRUE(Run({"-CSV", "-TESTCODE"}, &output)) << output;
  ASSERT_TRUE(Run({"-CSV", "-TESTCODE"}, &output)) << output;
  const std::map<std::string, std::string> built = OutFiles();
  ASSERT_EQ(16u, built.size());
  const std::string outPrefix = dir.Backslashed() + "\\out\\";
  WriteHostFile(dir.File("d/w.wav"), "RIFFnew");

  struct Variant {
    const char* name;
    std::function<void(std::map<std::string, std::string>&)> change;
  };
  const Variant kVariants[] = {
      {"user files of other names", [](std::map<std::string, std::string>& files) {
         for (const char* name : {"MOTION.ODA.old", "LED.ODA.tmp", "ACTION.CFG~1.tmp", "LED.ODA.bak~1.tmp"})
           files[name] = "user";
       }},
#ifndef _WIN32
      // Only where names of other case are other files.
      {"user files named like outputs but for case", [](std::map<std::string, std::string>& files) {
         for (const char* name : {"action.cfg", "Motion.Oda", "ers-210.mwc.bak", "led.oda.BAK"}) files[name] = name;
       }},
#endif
      {"previous build under names of other case", [](std::map<std::string, std::string>& files) {
         for (const char* name : {"MOTION.ODA", "ACTION.EXT"}) {
           std::string lower = name;
           for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
           files[lower] = files.at(name);
           files.erase(name);
         }
       }},
  };
  // The variants differ only in the moves: past the first variant, the sweep starts
  // where writing ends. Failures during the undo are tried where names differ in case.
  int64_t firstMoveCall[2] = {1, 1};
  for (const Variant& variant : kVariants) {
    const bool firstVariant = &variant == &kVariants[0];
    const bool undoFailures = &variant == &kVariants[std::size(kVariants) - 1];
    std::map<std::string, std::string> before = built;
    variant.change(before);
    for (bool noBackup : {false, true}) {
      SCOPED_TRACE(std::string(variant.name) + (noBackup ? ", -NOBACKUP" : ", with backups"));
      std::vector<std::string> options = {"-CSV", "-TESTCODE"};
      if (noBackup) options.push_back("-NOBACKUP");
      RestoreOut(before);
      Reset();
      ASSERT_TRUE(Run(options, &output)) << output;
      const int64_t calls = platform::StorageCallCount();
      const std::map<std::string, std::string> rebuilt = OutFiles();
      // What a whole run leaves: each output new, its previous file (whatever the
      // case of its name) as "<output>.bak", everything else as it was.
      std::map<std::string, std::string> expected = before;
      for (const char* name : kOutputs) {
        for (auto it = expected.begin(); it != expected.end(); ++it) {
          if (before.count(name) == 0 && SameText(it->first.c_str(), name)) {
            if (!noBackup) expected[std::string(name) + ".bak"] = it->second;
            expected.erase(it);
            break;
          }
        }
        if (!noBackup && before.count(name)) expected[std::string(name) + ".bak"] = before.at(name);
        expected[name] = rebuilt.at(name);
      }
      ASSERT_EQ(expected, rebuilt);
      ASSERT_NE(before.at("AUDIO.ODA"), rebuilt.at("AUDIO.ODA"));

      int warned = 0;
      std::vector<int64_t> failedMoves;
      for (int64_t call = firstVariant ? 1 : firstMoveCall[noBackup]; call <= calls; ++call) {
        SCOPED_TRACE("failing storage call " + std::to_string(call) + " of " + std::to_string(calls));
        RestoreOut(before);
        platform::FailStorageCallAt(call);
        const bool done = Run(options, &output);
        platform::FailStorageCallAt(0);
        std::map<std::string, std::string> after = OutFiles();
        if (!done) {
          EXPECT_NE(std::string::npos, output.find("ERROR")) << output;
          EXPECT_EQ(before, after);
          const bool moving = output.find("Unable to rename") != std::string::npos ||
                              output.find("Unable to delete") != std::string::npos ||
                              output.find("Unable to store folder") != std::string::npos;
          if (moving && failedMoves.empty() && firstVariant) firstMoveCall[noBackup] = call;
          if (moving && output.find("Unable to store folder") == std::string::npos) failedMoves.push_back(call);
          continue;
        }
        // Only deleting a replaced file, once the new build is in place, or storing
        // the folder after the moves can fail without failing the run.
        ++warned;
        const std::string warning = "WARNING!  Unable to delete file '" + outPrefix;
        const size_t at = output.find(warning);
        if (at == std::string::npos) {
          EXPECT_NE(std::string::npos, output.find("WARNING!  Unable to store folder")) << output;
          EXPECT_EQ(expected, after);
          continue;
        }
        const std::string left = output.substr(at + warning.size(), output.find('\'', at + warning.size()) - at -
                                                                            warning.size());
        ASSERT_EQ(1u, after.count(left)) << left;
        after.erase(left);
        EXPECT_EQ(expected, after);
      }
      // Deleted at the end: the older backups, or with -NOBACKUP the previous files;
      // and the folder stored once more.
      EXPECT_EQ(1 + int(std::size(kOutputs)), warned);
      ASSERT_FALSE(failedMoves.empty());

      // A move fails, then one of the calls that put the moves back.
      if (!undoFailures) continue;
      for (int64_t first : failedMoves) {
        for (int64_t second = first + 1; second <= first + 3; ++second) {
          SCOPED_TRACE("failing storage calls " + std::to_string(first) + " and " + std::to_string(second));
          RestoreOut(before);
          platform::FailStorageCallAt(first, second);
          EXPECT_FALSE(Run(options, &output));
          platform::FailStorageCallAt(0);
          ExpectEveryMisplacedFileNamed(before, OutFiles(), outPrefix, output);
        }
      }
    }
  }
}

// A folder standing at an output path stops the build before anything is moved.
TEST_F(BuildRunTest, FolderAtAnOutputPathChangesNothing) {
  std::string output;
  ASSERT_TRUE(Run({"-CSV"}, &output)) << output;
  ASSERT_TRUE(Run({"-CSV"}, &output)) << output;
  std::map<std::string, std::string> before = OutFiles();
  before.erase("ACTION.CFG");
  before["ACTION.CFG/"] = "";
  before["ACTION.CFG/notes"] = "user";
  for (bool noBackup : {false, true}) {
    SCOPED_TRACE(noBackup ? "-NOBACKUP" : "with backups");
    RestoreOut(before);
    EXPECT_FALSE(Run(noBackup ? std::vector<std::string>{"-CSV", "-NOBACKUP"} : std::vector<std::string>{"-CSV"},
                     &output));
    const std::string message =
        "ERROR!  Unable to open file '" + dir.Backslashed() + "\\out\\ACTION.CFG' for writing.  Halted.\n\n";
    ASSERT_GE(output.size(), message.size()) << output;
    EXPECT_EQ(message, output.substr(output.size() - message.size()));
    EXPECT_EQ(before, OutFiles());
  }
}

// An action file, album, #default or element file that cannot be opened or read
// ends the build with its message and leaves the previous build as it was; a sound
// or LED file that cannot be opened is only warned about and its action goes
// without it.
TEST_F(BuildRunTest, UnreadableInputFiles) {
  WriteEveryKindOfInput();
  auto csv = [](int id, const char* type, const char* record) {
    return std::to_string(id) + ", " + type + ", 1, 0x00000000, 0x00000000, 1, 0, " + record + "\r\n";
  };
  const std::string motion = csv(24001, "0x1010", "a_stand#stand_mtn24001");
  const std::string leds =
      csv(24001, "0x3000", "led24001") + csv(24001, "0x3030", "led24001") + csv(24001, "0x3050", "led24001");
  std::string output;
  ASSERT_TRUE(Run({}, &output)) << output;
  const std::map<std::string, std::string> before = OutFiles();
  ASSERT_EQ(7u, before.size());
  ASSERT_EQ(motion + csv(24001, "0x2010", "snd24001") + leds + csv(24002, "0x2010", "snd24001"),
            before.at("ERS-210.CSV"));

  const std::string d = dir.Backslashed() + "\\d\\";
  const std::string package = "\nERROR while processing 'KORBAS'!\n  Action '210\\SYS.UAC' not found in KORBAS.\n\n";
  const struct {
    const char* file;
    int64_t call;  // of the calls on that file: 1 opens it, 2 reads it
    std::string message;
    std::string csv;  // the index of a build that goes on; empty when the run ends
  } kCases[] = {
      {"sit.act", 1, "\nERROR!  Action file 'sit.act' not found.\n\n", ""},
      {"sit.act", 2, "\nERROR!  Unable to read action file 'sit.act'.\n\n", ""},
      {"wave.uac", 1, "\nERROR!  Action file 'wave.uac' not found.\n\n", ""},
      {"wave.uac", 2, "\nERROR!  Unable to read action file 'wave.uac'.\n\n", ""},
      {"pick.alb", 1, "ERROR!  Unable to open file '" + d + "pick.alb'.  Halted.\n\n", ""},
      {"pick.alb", 2, "ERROR 32 reading file '" + d + "pick.alb'.  Halted.\n\n", ""},
      {"SYS.UAC", 1, package, ""},
      {"SYS.UAC", 2, package, ""},
      {"#default", 2, "ERROR 32 reading file '" + d + "#default'.  Halted.\n\n", ""},
      {"walk.mtn", 1, "ERROR!  Unable to open motion file '" + d + "walk.mtn'.  Halted.\n\n", ""},
      {"walk.mtn", 2, "ERROR 0 reading motion file '" + d + "walk.mtn'.  Halted.\n\n", ""},
      {"w.wav", 2, "ERROR!  Unable to read sound file '" + d + "w.wav'.  Halted.\n\n", ""},
      {"blink.led", 2, "ERROR!  Unable to read LED file '" + d + "blink.led'  Halted.\n\n", ""},
      // Sit is loaded first; Wave then opens the sound file again and has it.
      {"w.wav", 1, "WARNING!  Unable to open sound file '" + d + "w.wav'.\n\n",
       motion + leds + csv(24002, "0x2010", "snd24002")},
      {"blink.led", 1, "WARNING!  Unable to open LED file '" + d + "blink.led'.\n\n",
       motion + csv(24001, "0x2010", "snd24001") + csv(24002, "0x2010", "snd24001")},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::string(c.file) + " call " + std::to_string(c.call));
    RestoreOut(before);
    platform::FailInputCallAt(c.call, c.file);
    const bool built = Run({}, &output);
    EXPECT_GE(platform::InputCallCount(), c.call) << "the failing call was never made";
    platform::FailInputCallAt(0);
    std::map<std::string, std::string> after = OutFiles();
    if (c.csv.empty()) {
      EXPECT_FALSE(built);
      ASSERT_GE(output.size(), c.message.size()) << output;
      EXPECT_EQ(c.message, output.substr(output.size() - c.message.size()));
      EXPECT_TRUE(after == before);
    } else {
      EXPECT_TRUE(built) << output;
      EXPECT_NE(std::string::npos, output.find(c.message)) << output;
      EXPECT_EQ(c.csv, after["ERS-210.CSV"]);
      EXPECT_EQ("Sit\t24001\t0\tSit\r\nWave\t24002\t0\tWave\r\n", after["ACTION.CFG"]);
      EXPECT_EQ(before.at("ERS-210.CSV"), after["ERS-210.CSV.bak"]);
      EXPECT_EQ(14u, after.size());
    }
  }
}

// Every open and read of an input file, the package's included, failing in turn:
// each run ends with an error and keeps the previous build, or replaces it whole.
TEST_F(BuildRunTest, EveryFailedInputCallEndsCleanly) {
  WriteEveryKindOfInput();
  std::string output;
  platform::FailInputCallAt(0);
  ASSERT_TRUE(Run({}, &output)) << output;
  const int64_t calls = platform::InputCallCount();
  const std::map<std::string, std::string> before = OutFiles();
  ASSERT_EQ(7u, before.size());
  int failed = 0;
  for (int64_t call = 1; call <= calls; ++call) {
    SCOPED_TRACE("failing input call " + std::to_string(call) + " of " + std::to_string(calls));
    RestoreOut(before);
    platform::FailInputCallAt(call);
    const bool built = Run({}, &output);
    platform::FailInputCallAt(0);
    std::map<std::string, std::string> after = OutFiles();
    if (!built) {
      ++failed;
      EXPECT_NE(std::string::npos, output.find("ERROR")) << output;
      EXPECT_TRUE(after == before);
      continue;
    }
    EXPECT_NE(std::string::npos, output.find("Done!\n\n")) << output;
    for (const char* name : {"MOTION.ODA", "AUDIO.ODA", "LED.ODA", "ERS-210.MWC", "ACTION.CFG", "ACTION.EXT"}) {
      EXPECT_EQ(before.at(name), after[std::string(name) + ".bak"]) << name;
      EXPECT_NE("", after[name]) << name;
    }
    for (const auto& [name, contents] : after) EXPECT_EQ(std::string::npos, name.find(".tmp")) << name;
  }
  // Most inputs cannot be done without; a few can (a sound, a LED pattern, the
  // #default file, which may be missing).
  EXPECT_GT(failed, calls / 2);
  EXPECT_LT(failed, calls);
}

}  // namespace

#ifndef _WIN32
// A shell command that starts the compiler on `dir` with a pipe standing where the
// CSV index goes, which holds the run inside the write until someone reads it, and
// sends it `signalName` once it waits there, all the other outputs written to
// temporary files: the kernel names that wait (where it does not, the run has long
// been waiting after 2 s). It prints "status " and the exit code.
static std::string StopInsideTheWrite(const std::string& dir, const std::string& signalName) {
  return "cd '" + dir + "' && mkfifo out/ERS-210.CSV && { '" VORTANEX_BINARY
         "' 210 -REFDIR . -OUTDIR out -CSV d > log 2>&1 & pid=$!; i=0; w=; "
         "while [ \"$w\" != wait_for_partner ] && [ $i -lt 400 ]; do "
         "sleep 0.005; i=$((i+1)); read -r w 2>/dev/null </proc/$pid/wchan; done; "
         "kill -" + signalName + " $pid; wait $pid; echo \"status $?\"; }";
}

// The compiler itself, stopped by a signal while its outputs are written: it
// removes its temporary files and ends as the signal ends a program, and the
// previous build stays as it was.
TEST_F(BuildRunTest, SignalDuringTheWriteLeavesNoTemporaryFile) {
  std::string output;
  ASSERT_TRUE(Run({}, &output)) << output;
  const std::map<std::string, std::string> before = OutFiles();
  WriteHostFile(dir.File("d/w.wav"), "RIFFnew");
  for (const char* signalName : {"INT", "TERM", "HUP"}) {
    SCOPED_TRACE(signalName);
    RestoreOut(before);
    std::string said;
    RunCommand(StopInsideTheWrite(dir.Path(), signalName), said);
    const int signalNumber = std::string(signalName) == "INT" ? 2 : std::string(signalName) == "TERM" ? 15 : 1;
    EXPECT_EQ("status " + std::to_string(128 + signalNumber) + "\n", said) << ReadHostFile(dir.File("log"));
    std::filesystem::remove(dir.File("out/ERS-210.CSV"));
    EXPECT_EQ(before, OutFiles());
  }
}

// A run killed without a chance to clean up leaves its temporary files; the next
// run names each one that no run is writing any more and deletes none of them.
TEST_F(BuildRunTest, StaleTemporaryFilesAreReported) {
  std::string output;
  ASSERT_TRUE(Run({}, &output)) << output;
  std::string said;
  RunCommand(StopInsideTheWrite(dir.Path(), "KILL"), said);
  EXPECT_EQ("status 137\n", said);
  std::filesystem::remove(dir.File("out/ERS-210.CSV"));
  std::vector<std::string> stale;
  for (const auto& [name, bytes] : OutFiles()) {
    if (name.size() > 4 && name.substr(name.size() - 4) == ".tmp") stale.push_back(name);
  }
  ASSERT_EQ((std::vector<std::string>{"AUDIO.ODA~1.tmp", "ERS-210.MWC~1.tmp", "LED.ODA~1.tmp", "MOTION.ODA~1.tmp"}),
            stale);
  ASSERT_TRUE(Run({}, &output)) << output;
  for (const std::string& name : stale) {
    EXPECT_NE(std::string::npos, output.find("WARNING!  Temporary file '" + dir.Backslashed() + "\\out\\" + name +
                                             "' is left from a run that did not end"))
        << output;
    EXPECT_TRUE(testing_support::HostFileExists(dir.File("out/" + name)));
  }
}
#endif

#ifndef _WIN32
// (Windows itself keeps host paths below 260 characters.)
// A folder whose path passes the limit is refused before anything is written, and
// so is a file name that would make a path past it; cut, either would name another
// folder, such as the sibling whose name is the cut path, which keeps its files.
TEST_F(BuildRunTest, PathsPastTheLimitAreRefused) {
  // Nested, since one host name holds at most 255 bytes.
  auto nested = [&](size_t length) {
    std::string relative = "long";
    for (char c = 'a'; dir.Backslashed().size() + 1 + relative.size() < length; ++c)
      relative += "\\" + std::string(std::min<size_t>(60, length - dir.Backslashed().size() - relative.size() - 2), c);
    return dir.Backslashed() + "\\" + relative;
  };
  auto host = [](std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
  };
  const std::string tooLong = nested(300);
  const std::string sibling = tooLong.substr(0, 254);
  std::filesystem::create_directories(host(tooLong));
  WriteHostFile(host(sibling) + "/MOTION.ODA", "sibling");
  WriteHostFile(host(tooLong) + "/wave.uac", "ACTION Wave\r\n");
  // A folder that fits, whose file names do not.
  const std::string nearly = nested(250);
  std::filesystem::create_directories(host(nearly));
  WriteHostFile(host(nearly) + "/wave.uac", "ACTION Wave\r\n");
  const struct {
    const char* name;
    std::vector<std::string> options;
  } kCases[] = {
      {"output folder", {"-OUTDIR", tooLong}},
      {"output folder without room for the names", {"-OUTDIR", nested(245)}},
      {"package folder", {"-REFDIR", tooLong}},
      {"action folder", {tooLong}},
      {"folder to convert", {"-CONVERT", "220", tooLong}},
      {"action folder whose files' paths pass the limit", {nearly}},
  };
  const auto folder = testing_support::ReadFolder(dir.Path());
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    std::string output;
    EXPECT_FALSE(Run(c.options, &output));
    EXPECT_NE(std::string::npos, output.find("ERROR!  Path too long (")) << output;
    EXPECT_EQ(std::string::npos, output.find("Generating AIBO files")) << output;
    EXPECT_EQ(folder, testing_support::ReadFolder(dir.Path()));
  }
}
#endif
