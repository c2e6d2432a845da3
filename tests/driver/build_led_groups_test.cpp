// LED groups through whole builds: actions imported with FROM from a reference
// package whose index files their LED patterns under LED groups. The ERS-310
// drops the tail group and folds into the eye group, and the effects of ERS-210
// motions go to the patterns of their roles.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "archive/oda_archive.h"
#include "index/mwc_file.h"
#include "led/led_data.h"
#include "led/led_tables.h"
#include "motion/motion_data.h"
#include "support/build_options.h"
#include "tests/support/led_action_builder.h"
#include "tests/support/motion_builder.h"
#include "tests/support/test_helpers.h"

using namespace testing_support;

namespace {

enum class Moves { kNone, kFace, kWag };

struct PackageAction {
  std::string name;
  int32_t mwcid;
  Moves moves;
  // One LED pattern per index entry: its chunk type and the LED it lights.
  std::vector<std::pair<uint32_t, int32_t>> leds;
};

// The built-in actions of one model: its action list, index and archives, made
// with the program's own writers.
void WritePackageModel(const TempDir& dir, int32_t model, const std::vector<PackageAction>& actions) {
  const std::string folder = "KORBAS/" + std::to_string(model) + "/";
  MakeHostDir(dir.File(folder));
  std::string list;
  MwcFile index;
  OdaArchive motions;
  OdaArchive leds;
  for (const PackageAction& action : actions) {
    list += action.name + "\t" + std::to_string(action.mwcid) + "\t0\t" + action.name + "\r\n";
    int32_t position = index.AddChunk(action.mwcid, 0);
    if (action.moves != Moves::kNone) {
      auto* motion = new MotionData();
      if (action.moves == Moves::kFace) {
        // Mouth (7) open to -50 degrees, both ears (8, 9) back to -50.
        FillMotion(*motion, "a_stand#stand_face", model, {7, 8, 9}, {{0, 0, 0, 0}, {9, -50, -50, -50}, {9, 0, 0, 0}});
      } else {
        // Tail joint 22 out to +20 and -20 degrees in turn: five swings.
        std::vector<std::vector<int32_t>> frames = {{0, 0, 0}};
        for (int32_t k = 1; k < 12; ++k) frames.push_back({4, k % 2 ? 20 : -20, 0});
        FillMotion(*motion, "a_stand#stand_wag", model, {22, 23}, frames);
      }
      std::string record = action.name + "_mtn";
      index.AddEntry(motion, position, 0x1010, record.c_str());
      motions.AddRecord(record.c_str(), motion);
    }
    for (size_t i = 0; i < action.leds.size(); ++i) {
      auto* led = new LedData();
      // The pattern's own LED, and a value that keeps the records apart.
      std::vector<uint8_t> file =
          LedFileFor(model, {{0, action.leds[i].second, int32_t(i) + 1}, {20, action.leds[i].second, 0}}, 20);
      EXPECT_LT(0, led->LoadImage("P", file.data(), int32_t(file.size())));
      std::string record = action.name + "_led" + std::to_string(i);
      index.AddEntry(led, position, action.leds[i].first, record.c_str());
      leds.AddRecord(record.c_str(), led);
    }
  }
  WriteHostFile(dir.File(folder + "ACTION.EXT"), list);
  WriteHostFile(dir.File(folder + "ERS-" + std::to_string(model) + ".MWC"), index.BuildImage());
  WriteHostFile(dir.File(folder + "MOTION.ODA"), motions.BuildImage());
  WriteHostFile(dir.File(folder + "LED.ODA"), leds.BuildImage());
}

// Per index entry of an action, its chunk type and the LEDs its record lights.
using EntryLeds = std::vector<std::pair<uint32_t, std::set<int32_t>>>;

class BuildLedGroupsTest : public testing::Test {
 protected:
  void SetUp() override {
    WritePackageModel(dir, 210,
                      {{"Groups", 301, Moves::kNone, {{0x3000, 72}, {0x3030, 63}, {0x3050, 84}}},
                       {"Face", 302, Moves::kFace, {{0x3060, 72}, {0x3020, 72}, {0x3003, 72}, {0x3002, 72}}},
                       {"TailUsed", 303, Moves::kWag, {{0x3050, 84}, {0x3070, 72}}},
                       {"TailFree", 304, Moves::kWag, {{0x3050, 72}, {0x3070, 72}}},
                       {"HornEyes", 305, Moves::kWag, {{0x3000, 72}, {0x3030, 63}, {0x3050, 72}}},
                       {"HornMode", 306, Moves::kWag, {{0x3000, 72}}}});
    WritePackageModel(dir, 310,
                      {{"EyesTail", 401, Moves::kNone, {{0x3030, 62}, {0x3050, 60}}},
                       {"TwoTails", 402, Moves::kNone, {{0x3050, 64}, {0x3050, 60}}}});
    WriteHostFile(dir.File("KORBAS/ACTION.REQ"), "Groups\r\n");
    MakeHostDir(dir.File("d"));
    MakeHostDir(dir.File("out"));
  }
  void TearDown() override { ResetBuildOptions(); }

  // Builds one script per action (ACTION name, FROM model) for the target.
  void Build(int32_t target, const std::vector<std::pair<std::string, int32_t>>& imports) {
    for (const auto& [name, model] : imports) {
      WriteHostFile(dir.File("d/" + name + ".UAC"), "ACTION " + name + "\r\nFROM " + std::to_string(model) + "\r\n");
    }
    std::string output;
    ASSERT_EQ(0, RunCommand("cd '" + dir.Path() + "' && '" VORTANEX_BINARY "' " + std::to_string(target) +
                                " -CSV -NOBACKUP -OUTDIR out d 2>&1",
                            output))
        << output;
    csv = ReadHostFile(dir.File("out/ERS-" + std::to_string(target) + ".CSV"));
    cfg = ReadHostFile(dir.File("out/ACTION.CFG"));
    std::string image = ReadHostFile(dir.File("out/LED.ODA"));
    ledArchive = std::make_unique<OdaArchive>();
    ledArchive->ReadArchive("LED.ODA", reinterpret_cast<const uint8_t*>(image.data()), int32_t(image.size()));
    BuildOptions.platformNumber = target;
    BuildOptions.platformName = std::to_string(target);
  }

  int32_t NumberOf(const std::string& name) const {
    size_t at = cfg.find(name + "\t");
    return at == std::string::npos ? -1 : std::stoi(cfg.substr(at + name.size() + 1));
  }

  // The LED entries of the chunk of `mwcid`, read back from the written files.
  EntryLeds LedEntries(int32_t mwcid) const {
    EntryLeds entries;
    std::istringstream lines(csv);
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream fields(line);
      int32_t id = 0;
      std::string type, skip, record;
      char comma;
      fields >> id >> comma >> type;
      for (int i = 0; i < 5; ++i) fields >> skip;
      fields >> record;
      uint32_t chunkType = uint32_t(std::stoul(type.substr(0, type.size() - 1), nullptr, 16));
      if (id != mwcid || (chunkType & 0xF000) != 0x3000) continue;
      std::set<int32_t> lit;
      // A built-in action's records stay on the robot: no LEDs to show.
      int32_t at = ledArchive->FindRecord(record.c_str());
      if (at < 0) {
        entries.emplace_back(chunkType, lit);
        continue;
      }
      const auto* raw = static_cast<const RawElement*>(ledArchive->Element(at));
      LedData led;
      EXPECT_LT(0, led.LoadImage(record.c_str(), raw->data, raw->byteCount));
      for (const LedRow& row : LedRows(led)) {
        if (row.value != 0) lit.insert(row.identifier);
      }
      entries.emplace_back(chunkType, lit);
    }
    return entries;
  }

  TempDir dir;
  std::string csv;
  std::string cfg;
  std::unique_ptr<OdaArchive> ledArchive;
};

const std::set<int32_t> kFan = {72, 84, 85, 86, 87, 88, 89};

TEST_F(BuildLedGroupsTest, ImportsOnThe220GiveEachEffectToItsRole) {
  ASSERT_NO_FATAL_FAILURE(Build(220, {{"Face", 210}, {"TailUsed", 210}, {"TailFree", 210}}));
  const struct {
    const char* name;
    EntryLeds entries;
  } kCases[] = {
      // Face 1 (96), Face 2 (97), Face 3 (98) and the headlight (48), each in its group's pattern.
      {"Face", {{0x3060, {72, 96}}, {0x3020, {72, 97}}, {0x3003, {72, 98}}, {0x3002, {72, 48}}}},
      // The tail pattern drives 220 tail LEDs already: only the fan is added, in the fan pattern.
      {"TailUsed", {{0x3050, {90, 92}}, {0x3070, kFan}}},
      // A tail pattern without tail LEDs gets Tail 1 and Tail 3.
      {"TailFree", {{0x3050, {72, 90, 92}}, {0x3070, kFan}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.entries, LedEntries(NumberOf(c.name))) << csv;
  }
}

TEST_F(BuildLedGroupsTest, ImportsOnThe310DropTheTailGroupAndFold) {
  ASSERT_NO_FATAL_FAILURE(Build(310, {{"Groups", 210}, {"HornEyes", 210}, {"HornMode", 210}, {"EyesTail", 310}, {"TwoTails", 310}}));
  const struct {
    const char* name;
    EntryLeds entries;
  } kCases[] = {
      // The tail group has no place on the 310; Right Eye 1 (63) becomes the red horn (62).
      {"Groups", {{0x3000, {72}}, {0x3030, {62}}}},
      // The green horn (60) of the wagging tail goes to the eye pattern, else the mode pattern.
      {"HornEyes", {{0x3000, {72}}, {0x3030, {60, 62}}}},
      {"HornMode", {{0x3000, {60, 72}}}},
      // Made for the 310, the tail group stays and is merged into the eye group.
      {"EyesTail", {{0x3030, {60, 62}}, {0x3050, {60}}}},
      // Without an eye pattern the first tail pattern takes the eye group's place.
      {"TwoTails", {{0x3030, {60, 64}}, {0x3050, {60}}}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.entries, LedEntries(NumberOf(c.name))) << csv;
  }
  // The built-in actions the imports came from keep their entries.
  EXPECT_EQ((EntryLeds{{0x3030, {}}, {0x3050, {}}}), LedEntries(401));
  EXPECT_EQ((EntryLeds{{0x3050, {}}, {0x3050, {}}}), LedEntries(402));
}

}  // namespace
