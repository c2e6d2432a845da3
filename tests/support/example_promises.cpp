/*
 * Looks up an action's number in the lists of a build's output folder and uses it to get the
 * action's sound, LED or motion entries from the model's index file. A sound or LED pattern
 * promise holds once such an entry exists. For a pose or a lit LED, the entry's name leads to a
 * record in MOTION.ODA or LED.ODA, which is loaded and searched for the promised angle or stretch
 * of light. One matching entry is enough, and an action without a number ends the check before the
 * index is read.
 */
#include "tests/support/example_promises.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "archive/oda_archive.h"
#include "index/mwc_file.h"
#include "led/led_data.h"
#include "led/led_timeline.h"
#include "motion/motion_data.h"
#include "tests/support/test_helpers.h"

namespace testing_support {

namespace {

// The product is formed in double before the divisions, so fractions of a millisecond are kept.
double TickMs(int64_t tick) { return double(tick) * kLedMicrosecondsPerQuarter / kLedTicksPerQuarter / 1000; }

// What a promise in ms may lie off, two ticks: a frame falls on a whole tick, and
// an LED on at the pattern's end goes off one tick after it.
const double kToleranceMs = TickMs(2) + 0.5;

// The action's number in ACTION.CFG or ACTION.EXT; -1 when neither lists it.
int32_t ListedNumber(const std::string& hostOutDir, const std::string& action) {
  for (const char* list : {"ACTION.CFG", "ACTION.EXT"}) {
    std::istringstream lines(ReadHostFile(hostOutDir + "/" + list));
    std::string line;
    while (std::getline(lines, line)) {
      std::istringstream words(line);
      std::string name;
      int32_t number = -1;
      // A blank line, or one whose second word is no number, fails the extraction and is passed
      // over. The first match wins, so ACTION.CFG goes before ACTION.EXT.
      if (words >> name >> number && name == action) return number;
    }
  }
  return -1;
}

std::vector<uint8_t> Record(const std::string& archivePath, const char* name) {
  const std::string image = ReadHostFile(archivePath);
  OdaArchive archive;
  archive.ReadArchive("archive", reinterpret_cast<const uint8_t*>(image.data()), int32_t(image.size()));
  const int32_t at = archive.FindRecord(name);
  if (at < 0) return {};
  const auto* raw = static_cast<const RawElement*>(archive.Element(at));
  // Both the file image and the archive end with this call, so the caller gets its own copy of the
  // bytes.
  return std::vector<uint8_t>(raw->data, raw->data + raw->byteCount);
}

// The stretches (start, end) in ticks during which LED `id` is on.
std::vector<std::pair<int64_t, int64_t>> LitStretches(LedData& led, int32_t id) {
  std::vector<std::pair<int64_t, int64_t>> stretches;
  // -1 stands for off, so a stretch may start at tick 0. A further on event leaves the start
  // alone: on at 0, on again at 5 and off at 8 gives the one stretch (0, 8).
  int64_t since = -1;
  for (const LedEvent& event : ListLedEvents(led)) {
    if (event.identifier != id) continue;
    if (event.value != 0 && since < 0) since = event.tick;
    if (event.value == 0 && since >= 0) {
      stretches.emplace_back(since, event.tick);
      since = -1;
    }
  }
  // Without an off event the stretch is closed at the pattern's end; otherwise it would be lost.
  if (since >= 0) stretches.emplace_back(since, led.EndTick());
  return stretches;
}

// The fields change meaning with the kind: `at` is a time in ms for a lit LED but a frame for a
// pose, and `value` is a duration or an angle.
std::string Describe(const ExamplePromise& promise) {
  std::ostringstream text;
  switch (promise.kind) {
    case ExamplePromise::kLit:
      text << "LED " << promise.id << " lit at " << promise.at << " ms for " << promise.value << " ms";
      break;
    case ExamplePromise::kPose:
      text << "joint " << promise.id << " at " << promise.value << " degrees at frame " << promise.at;
      break;
    case ExamplePromise::kSound:
      text << "a sound";
      break;
    case ExamplePromise::kLed:
      text << "an LED pattern";
      break;
    case ExamplePromise::kEnd:
      break;
  }
  return text.str();
}

}  // namespace

void ExpectPromisesKept(const std::string& hostOutDir, int32_t model, const std::string& action,
                        const ExamplePromise* promises) {
  const int32_t number = ListedNumber(hostOutDir, action);
  // A failed ASSERT returns from this function, so -1 is never used to search the index.
  ASSERT_GE(number, 0) << action << " is in neither list of " << hostOutDir;
  const std::string image = ReadHostFile(hostOutDir + "/ERS-" + std::to_string(model) + ".MWC");
  MwcFile index;
  index.ReadIndex("index", reinterpret_cast<const uint8_t*>(image.data()), int32_t(image.size()));
  for (int i = 0; i < kMaxExamplePromises && promises[i].kind != ExamplePromise::kEnd; ++i) {
    const ExamplePromise& promise = promises[i];
    SCOPED_TRACE(action + ": " + Describe(promise));
    switch (promise.kind) {
      case ExamplePromise::kSound:
        EXPECT_FALSE(index.SoundEntries(number).empty());
        break;
      case ExamplePromise::kLed:
        EXPECT_FALSE(index.LedEntries(number).empty());
        break;
      case ExamplePromise::kPose: {
        bool kept = false;
        for (const MwcEntry* entry : index.MotionEntries(number)) {
          const std::vector<uint8_t> bytes = Record(hostOutDir + "/MOTION.ODA", entry->name);
          if (bytes.empty()) continue;
          MotionData motion;
          motion.LoadImage(entry->name, bytes.data(), int32_t(bytes.size()));
          for (int32_t k = 0; k < motion.keyframeCount; ++k) {
            // Frame and angle must match exactly, without the tolerance that the LED times get.
            if (motion.KeyframePosition(k) == promise.at && motion.HasJoint(promise.id))
              kept = kept || ToDegrees(motion.GetJointValue(k, promise.id)) == promise.value;
          }
        }
        EXPECT_TRUE(kept);
        break;
      }
      case ExamplePromise::kLit: {
        bool kept = false;
        std::string seen;
        for (const MwcEntry* entry : index.LedEntries(number)) {
          const std::vector<uint8_t> bytes = Record(hostOutDir + "/LED.ODA", entry->name);
          if (bytes.empty()) continue;
          LedData led;
          if (led.LoadImage(entry->name, bytes.data(), int32_t(bytes.size())) < 0) continue;
          for (const auto& [from, to] : LitStretches(led, promise.id)) {
            seen += " " + std::to_string(std::lround(TickMs(from))) + "+" + std::to_string(std::lround(TickMs(to - from)));
            // Start and length must both fit within the same stretch; a right start in one and a
            // right length in another do not count.
            kept = kept || (std::abs(TickMs(from) - promise.at) <= kToleranceMs &&
                            std::abs(TickMs(to - from) - promise.value) <= kToleranceMs);
          }
        }
        EXPECT_TRUE(kept) << "lit (ms from + ms long):" << seen;
        break;
      }
      case ExamplePromise::kEnd:
        break;
    }
  }
}

}  // namespace testing_support
