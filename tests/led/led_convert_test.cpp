// LED conversion between models: the mapping rows, the blink rule, dropped
// patterns and LEDs, and a pattern converted only once.
#include "led/led_convert.h"

#include <gtest/gtest.h>

#include "element/index_entry.h"
#include "led/led_timeline.h"
#include "tests/led/led_test_support.h"

using namespace led_test;
using testing_support::MetaEvent;
using testing_support::ParseLedFile;

namespace {

// Checks how a LED pattern of one model is rewritten for the target model. Patterns are built as
// event lists, loaded as file bytes, converted in place and compared as event text or written
// bytes. The target has to be set before convert runs, because convert receives only the source
// model as text. The tests also follow convertedFor, which a load resets to 0 and a conversion
// sets to the target, so that a repeated call changes nothing.
class LedConvertTest : public LedTest {};

LedFileImage Pattern(int32_t model, std::vector<LedFileEvent> events, int32_t end) {
  LedFileImage image;
  image.headerEvents = testing_support::StandardHeaderEvents(model);
  image.events = std::move(events);
  image.endTick = end;
  return image;
}

// Events that switch an LED on and off `times` times from `from`, `step` apart.
std::vector<LedFileEvent> Blinks(int32_t id, int32_t from, int32_t step, int32_t times) {
  std::vector<LedFileEvent> events;
  for (int32_t i = 0; i < times; ++i) {
    // With `from` 10 and `step` 10 the LED goes on at 10, 30, 50 and off at 20, 40, 60: each round
    // takes two steps.
    events.push_back({id, 0x7F, from + 2 * i * step});
    events.push_back({id, 0, from + (2 * i + 1) * step});
  }
  return events;
}

std::vector<LedFileEvent> Join(std::vector<LedFileEvent> a, const std::vector<LedFileEvent>& b) {
  a.insert(a.end(), b.begin(), b.end());
  // At equal ticks the stable sort keeps the events of `a` ahead of those of `b`, so the order in
  // the built file is fixed.
  std::stable_sort(a.begin(), a.end(), [](const LedFileEvent& x, const LedFileEvent& y) { return x.tick < y.tick; });
  return a;
}

// Where source LEDs share a target, the larger value at each tick counts. In the first row 63
// still holds 100 when 62 goes off at tick 20, so no event results. In the second row 62 falls
// from 50 to 0 while 63 holds 10: the target gets a 0 and then a 10 at tick 20, since a change
// between two lit values is written as off, then on.
TEST_F(LedConvertTest, MappingRowsCombineAndDrop) {
  const struct {
    const char* name;
    int32_t source, target;
    std::vector<LedFileEvent> events;
    int32_t end;
    const char* expected;
  } kCases[] = {
      {"two eyes onto the red horn, the larger value", 210, 310,
       {{63, 100, 0}, {62, 50, 0}, {62, 0, 20}, {63, 0, 40}}, 80, "62@0=100 62@40=0"},
      {"the other eye larger", 210, 310, {{63, 10, 0}, {62, 50, 0}, {62, 0, 20}, {63, 0, 40}}, 80,
       "62@0=50 62@20=0 62@20=10 62@40=0"},
      {"tail 1 and tail 3 onto 210 tail 1", 220, 210,
       {{90, 127, 0}, {90, 0, 10}, {92, 64, 20}, {91, 9, 25}, {92, 0, 30}, {91, 0, 35}}, 40,
       "84@0=127 84@10=0 84@20=64 86@25=9 84@30=0 86@35=0"},
      {"a 210 tail LED onto two 220 tail LEDs", 210, 220, {{84, 5, 3}, {84, 0, 9}}, 9,
       "90@3=5 92@3=5 90@9=0 92@9=0"},
      {"an identifier without a target", 210, 310, {{96, 5, 0}, {72, 1, 4}, {72, 0, 6}, {96, 0, 8}}, 8,
       "72@4=1 72@6=0"},
      {"the face LED kept on the 220", 210, 220, {{96, 5, 0}, {96, 0, 8}}, 8, "96@0=5 96@8=0"},
      {"horn onto three 210 LEDs", 310, 210, {{62, 7, 0}, {62, 0, 2}}, 2,
       "63@0=7 62@0=7 86@0=7 63@2=0 62@2=0 86@2=0"},
      {"no events", 210, 310, {}, 0, ""},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    SetTarget(c.target);
    LedData led;
    LoadBuilt(led, Pattern(c.source, c.events, c.end));
    ASSERT_TRUE(led.convert(std::to_string(c.source).c_str()));
    EXPECT_FALSE(led.linear);
    EXPECT_EQ(c.expected, EventsOf(led));
    testing_support::ParsedLedFile parsed = ParseLedFile(Written(led));
    EXPECT_EQ(MetaEvent(0x01, "MODEL=" + std::to_string(c.target)), parsed.leadingEvents.back());
    // The pattern keeps its length.
    EXPECT_EQ(c.events.empty() ? 0 : c.end, parsed.endTick);
  }
}

// A source LED blinks once it has three changes. In the first row 60 changes once and 61 ten
// times, so the lit value of 60 at tick 0 is gone from the result. In the second row 60 has its
// third change at tick 10 and 61 only at tick 50, so 61 leaves no trace.
TEST_F(LedConvertTest, ABlinkingSourceReplacesAHeldTargetButNotABlinkingOne) {
  SetTarget(310);
  const struct {
    const char* name;
    std::vector<LedFileEvent> events;
    const char* expected;
  } kCases[] = {
      // Left Eye 2 (60) held, Right Eye 2 (61) blinking: the green horn blinks.
      {"blink replaces held", Join({{60, 0x7F, 0}}, Blinks(61, 10, 10, 5)),
       "60@10=127 60@20=0 60@30=127 60@40=0 60@50=127 60@60=0 60@70=127 60@80=0 60@90=127 60@100=0"},
      // Both blink; 60 reaches three changes first, so 61 does not replace it.
      {"first blink wins", Join(Blinks(60, 0, 5, 2), Blinks(61, 30, 10, 2)),
       "60@0=127 60@5=0 60@10=127 60@15=0"},
      // Two changes each are no blink: the larger value at each tick.
      {"on and off combine", {{60, 0x10, 0}, {61, 0x7F, 5}, {61, 0, 10}, {60, 0, 15}},
       "60@0=16 60@5=0 60@5=127 60@10=0 60@10=16 60@15=0"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    LedData led;
    LoadBuilt(led, Pattern(210, c.events, 120));
    ASSERT_TRUE(led.convert("210"));
    EXPECT_EQ(c.expected, EventsOf(led));
    EXPECT_EQ(120, EndOf(led));
  }
}

TEST_F(LedConvertTest, PatternsDroppedOrLeftAlone) {
  const LedFileImage image = Pattern(210, {{84, 5, 0}, {63, 9, 2}, {84, 0, 8}}, 8);
  {
    SCOPED_TRACE("same model: only the MODEL text");
    SetTarget(210);
    // The file says 310 while convert is told 210. The argument decides, so no LED is mapped.
    LedFileImage other = image;
    other.headerEvents = testing_support::StandardHeaderEvents(310);
    LedData led;
    LoadBuilt(led, other);
    ASSERT_TRUE(led.convert("210"));
    EXPECT_EQ(testing_support::BuildLedFile(image), Written(led));
  }
  // An unknown source model refuses the pattern. A tail pattern is refused on the way from another
  // model to the 310, but kept from 310 to 310 and from 210 to 220.
  const struct {
    const char* source;
    int32_t target;
    int32_t group;  // of the index entry the pattern came from
    bool kept;
  } kCases[] = {
      {"300", 220, kNotSet, false}, {"abc", 220, kNotSet, false}, {"", 310, kNotSet, false},
      {"210", 310, kLedGroupTail, false}, {"220", 310, kLedGroupTail, false},
      {"310", 310, kLedGroupTail, true}, {"210", 310, kLedGroupEyes, true}, {"210", 220, kLedGroupTail, true},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.source << " -> " << c.target);
    SetTarget(c.target);
    LedData led;
    LoadBuilt(led, image);
    MwcEntry entry;
    entry.chunkType = uint32_t(c.group);
    if (c.group != kNotSet) led.source = &entry;
    EXPECT_EQ(c.kept, led.convert(c.source));
  }
  SetTarget(0);
  LedData led;
  LoadBuilt(led, image);
  EXPECT_FALSE(led.convert("210"));
}

// The mapping is not idempotent (a 210 tail LED becomes 220 Tail 1, which a
// second 210 pass would drop): a pattern is converted once for the target.
TEST_F(LedConvertTest, ConvertingTwiceGivesTheSamePatternAsOnce) {
  const LedFileImage image = Pattern(210, {{84, 5, 0}, {63, 9, 2}, {84, 0, 8}}, 8);
  for (int32_t target : {220, 310}) {
    SCOPED_TRACE(target);
    SetTarget(target);
    LedData once;
    LedData twice;
    LoadBuilt(once, image);
    LoadBuilt(twice, image);
    ASSERT_TRUE(once.convert("210"));
    ASSERT_TRUE(twice.convert("210"));
    // convertedFor already equals the target here, so this call reports success and leaves the
    // events as they are.
    ASSERT_TRUE(twice.convert("210"));
    EXPECT_EQ(Written(once), Written(twice));
    EXPECT_EQ(target, twice.convertedFor);
  }
  SetTarget(220);
  LedData led;
  LoadBuilt(led, image);
  ASSERT_TRUE(led.convert("210"));
  // LED 84 feeds both 90 and 92 on the 220. LED 63 is still lit when the source ends at tick 8, so
  // the result switches it off at tick 9.
  EXPECT_EQ("90@0=5 92@0=5 63@2=9 90@8=0 92@8=0 63@9=0", EventsOf(led));
  // A new load is a new pattern.
  LoadBuilt(led, image);
  EXPECT_EQ(0, led.convertedFor);
}

// Every LED of the source model lit at its own tick: each model pair gives only
// target LEDs, keeps the length, and reads back as a valid pattern.
TEST_F(LedConvertTest, EveryModelPairGivesTargetLedsOnly) {
  for (int32_t source : {210, 220, 310}) {
    for (int32_t target : {210, 220, 310}) {
      SCOPED_TRACE(testing::Message() << source << " -> " << target);
      SetTarget(target);
      std::vector<LedFileEvent> events;
      const LedInfo* table = LedTableFor(source);
      for (int32_t r = 0; table[r].identifier != -1; ++r) {
        events.push_back({table[r].identifier, 10 + r, 5 * r});
        // Row 0 is lit from tick 0 to 3 and row 1 from 5 to 8. No two rows overlap, so the larger
        // value rule cannot hide a LED.
        events.push_back({table[r].identifier, 0, 5 * r + 3});
      }
      std::stable_sort(events.begin(), events.end(),
                       [](const LedFileEvent& x, const LedFileEvent& y) { return x.tick < y.tick; });
      LedData led;
      LoadBuilt(led, Pattern(source, events, 500));
      ASSERT_TRUE(led.convert(std::to_string(source).c_str()));
      EXPECT_EQ(500, EndOf(led));
      size_t mapped = 0;
      for (const LedMapping* row = LedMappingTable; row->sourceModel > 0; ++row) {
        if (row->sourceModel == source && row->targetModel == target) ++mapped;
      }
      for (const LedEvent& event : ListLedEvents(led)) {
        bool inTarget = false;
        for (const LedInfo* row = LedTableFor(target); row->identifier != -1; ++row) {
          inTarget = inTarget || row->identifier == event.identifier;
        }
        EXPECT_TRUE(inTarget) << int(event.identifier);
      }
      // The same model needs no mapping rows and keeps every event. Between models LEDs may be
      // dropped or doubled, so the count is not compared.
      if (source == target) {
        EXPECT_EQ(events.size(), ListLedEvents(led).size());
      } else {
        EXPECT_GT(mapped, 0u);
        EXPECT_FALSE(ListLedEvents(led).empty());
      }
      Bytes file = Written(led);
      LedData again;
      EXPECT_EQ(int32_t(file.size()), again.LoadImage("T", file.data(), int32_t(file.size())));
    }
  }
}

TEST_F(LedConvertTest, MappingTableHasSeventyRows) {
  int32_t rows = 0;
  int32_t pairs[4][4] = {};
  // The 310 falls on index 2. In `pairs` the target comes first and the source second.
  auto index = [](int32_t model) { return model == 210 ? 0 : model == 220 ? 1 : 2; };
  for (const LedMapping* row = LedMappingTable; row->sourceModel > 0; ++row) {
    ++rows;
    ++pairs[index(row->targetModel)][index(row->sourceModel)];
  }
  // The six counts below add up to 70 (9 + 10 + 22 + 10 + 10 + 9), so no row maps a model onto
  // itself.
  EXPECT_EQ(70, rows);
  EXPECT_EQ(9, pairs[2][0]);
  EXPECT_EQ(10, pairs[2][1]);
  EXPECT_EQ(22, pairs[1][0]);
  EXPECT_EQ(10, pairs[1][2]);
  EXPECT_EQ(10, pairs[0][1]);
  EXPECT_EQ(9, pairs[0][2]);
  const struct {
    const char* text;
    int32_t model;
  } kModels[] = {{"210", 210}, {"220", 220}, {"310", 310}, {"300", 0}, {"", 0}, {"x", 0}};
  for (const auto& c : kModels) EXPECT_EQ(c.model, LedModelNumber(c.text)) << c.text;
  EXPECT_EQ(0, LedModelNumber(nullptr));
}

}  // namespace
