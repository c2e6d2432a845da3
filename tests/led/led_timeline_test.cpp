// LED timeline edits: events set at ticks, merging, the linear form and the
// canonical form that normalising gives.
#include "led/led_timeline.h"

#include <gtest/gtest.h>

#include <random>

#include "tests/led/led_test_support.h"
#include "tests/support/test_helpers.h"

using namespace led_test;
using testing_support::DescribeEvents;
using testing_support::EndsFatally;

namespace {

// These tests load small LED patterns from built images, edit them and compare what is written
// back, mostly as text such as "60@5=1" for LED 60 set to 1 at tick 5. A pattern is held either as
// a stream of events with deltas or in a linear form with one value per channel and tick.
// Linearize enters the linear form, while Flatten, Normalize, size() and edits that need events
// leave it. The randomised tests check one path against another, so each round loads the same
// image twice and prints a fixed seed to make failures repeatable.
class LedTimelineTest : public LedTest {};

// The end is passed separately because it can lie after the last event, and that silent tail is
// part of what the tests check.
LedFileImage Pattern(std::vector<LedFileEvent> events, int32_t end) {
  LedFileImage image;
  image.events = std::move(events);
  image.endTick = end;
  return image;
}

// An LED still lit at the end gets its off one tick later, so the last tick keeps its light: with
// the end at 80, the offs land at 81 and the end moves there too. A change between two
// brightnesses is written as an off and then the new value at the same tick, as in 64@10=0
// followed by 64@10=90.
TEST_F(LedTimelineTest, NormalizeGivesOneEventPerChange) {
  const struct {
    const char* name;
    LedFileImage image;
    const char* events;
    int32_t end;
  } kCases[] = {
      // The pattern keeps its silent end: trailing ticks are part of it.
      {"off at 50, end at 200", Pattern({{60, 100, 0}, {60, 0, 50}}, 200), "60@0=100 60@50=0", 200},
      {"off at 50, end at 50", Pattern({{60, 100, 0}, {60, 0, 50}}, 50), "60@0=100 60@50=0", 50},
      {"on at the end", Pattern({{60, 1, 0}, {62, 9, 30}}, 80), "60@0=1 62@30=9 60@81=0 62@81=0", 81},
      {"30 to 90", Pattern({{64, 30, 0}, {64, 90, 10}, {64, 0, 20}}, 20), "64@0=30 64@10=0 64@10=90 64@20=0", 20},
      {"channel order", Pattern({{60, 1, 0}, {62, 1, 0}, {62, 0, 5}, {60, 0, 5}}, 5), "60@0=1 62@0=1 60@5=0 62@5=0", 5},
      {"repeated values", Pattern({{60, 1, 0}, {60, 1, 5}, {60, 0, 10}}, 10), "60@0=1 60@10=0", 10},
      {"start delay", Pattern({{60, 1, 7}, {60, 0, 9}}, 9), "60@7=1 60@9=0", 9},
      // All off: one off event keeps the pattern's length.
      {"only offs", Pattern({{60, 0, 4}, {62, 0, 8}}, 8), "60@0=0", 8},
      {"only offs at 0", Pattern({{60, 0, 0}}, 0), "", 0},
      {"no events", Pattern({}, 0), "", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    LedData led;
    LoadBuilt(led, c.image);
    led.Normalize();
    EXPECT_FALSE(led.linear);
    EXPECT_EQ(c.events, EventsOf(led));
    EXPECT_EQ(c.end, EndOf(led));
    EXPECT_TRUE(led.Validate("T"));
    // The canonical form does not change again.
    Bytes once = Written(led);
    led.Normalize();
    EXPECT_EQ(once, Written(led));
  }
}

// An off goes in front of the first event of its tick, a brightness in front of the last one. With
// 60 and 62 both at tick 10, value 0 for LED 61 comes before 60, while value 3 comes between them.
// A tick beyond the end moves the end out to it, and a negative tick changes nothing.
TEST_F(LedTimelineTest, SetLedAtPlacesTheEventByTick) {
  // 60 and 62 on at 10, 60 off at 20, end at 30.
  const LedFileImage base = Pattern({{60, 1, 10}, {62, 1, 10}, {60, 0, 20}}, 30);
  const struct {
    int32_t tick;
    int32_t value;
    const char* events;
    int32_t end;
  } kCases[] = {
      {5, 3, "61@5=3 60@10=1 62@10=1 60@20=0", 30},
      {0, 3, "61@0=3 60@10=1 62@10=1 60@20=0", 30},
      {15, 3, "60@10=1 62@10=1 61@15=3 60@20=0", 30},
      {10, 0, "61@10=0 60@10=1 62@10=1 60@20=0", 30},
      // A brightness lands before the last event of its tick.
      {10, 3, "60@10=1 61@10=3 62@10=1 60@20=0", 30},
      {20, 3, "60@10=1 62@10=1 61@20=3 60@20=0", 30},
      {29, 3, "60@10=1 62@10=1 60@20=0 61@29=3", 30},
      {30, 3, "60@10=1 62@10=1 60@20=0 61@30=3", 30},
      {400, 3, "60@10=1 62@10=1 60@20=0 61@400=3", 400},
      {-1, 3, "60@10=1 62@10=1 60@20=0", 30},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.tick << "=" << c.value);
    // The cursor is only a shortcut for finding the place, so both ways must give the same events.
    // Each pass loads the pattern afresh because the edit changes it.
    for (bool useCursor : {false, true}) {
      LedData led;
      LoadBuilt(led, base);
      led.SetLedAt(61, c.value, c.tick, useCursor);
      EXPECT_EQ(c.events, EventsOf(led));
      EXPECT_EQ(c.end, EndOf(led));
    }
  }
}

// Without events, the start delay is the whole length up to the end of track. An event set inside
// it splits it: with a delay of 7 and tick 3, the start delay becomes 3 and the other 4 ticks
// follow the event, so the end stays at 7. At tick 12 the end moves to 12.
TEST_F(LedTimelineTest, SetLedAtOnPatternsWithoutEvents) {
  const struct {
    const char* name;
    int32_t delay;     // -1: the empty pattern; else the delta before the end of track
    int32_t statuses;  // status bytes right before the end of track
    int32_t tick;
    const char* events;
    int32_t end;
  } kCases[] = {
      {"empty at 25", -1, 0, 25, "61@25=3", 25},
      {"empty at 0", -1, 0, 0, "61@0=3", 0},
      {"status, before", 7, 1, 3, "61@3=3", 7},
      {"status, after", 7, 1, 12, "61@12=3", 12},
      {"doubled status, before", 7, 2, 3, "61@3=3", 7},
      {"doubled status, after", 7, 2, 12, "61@12=3", 12},
  };
  for (const auto& c : kCases) {
    // Merging the one event places it as setting it does.
    for (bool merge : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (merge ? ", merged" : ""));
      LedData led;
      if (c.delay < 0) {
        ASSERT_TRUE(led.MakeEmpty());
      } else {
        LedFileImage image = Pattern({}, c.delay);
        image.statusBeforeEnd = c.statuses;
        LoadBuilt(led, image);
        // Confirms that the loaded delay is read past the extra status bytes, before the edit
        // splits or extends it.
        ASSERT_EQ(c.delay, led.StartDelay());
      }
      if (merge) {
        LedData other;
        LoadBuilt(other, Pattern({{61, 3, c.tick}}, c.tick));
        // On success Merge returns the size of the resulting pattern, so the expected value is
        // read from the keeper afterwards.
        int32_t result = led.Merge("M", &other);
        EXPECT_EQ(led.size(), result);
      } else {
        led.SetLedAt(61, 3, c.tick, false);
      }
      EXPECT_EQ(c.events, EventsOf(led));
      EXPECT_EQ(c.end, EndOf(led));
      EXPECT_EQ(c.tick, led.StartDelay());
    }
  }
}

TEST_F(LedTimelineTest, SetLedAtInTheLinearFormChangesOneTick) {
  LedData led;
  LoadBuilt(led, Pattern({{60, 1, 0}, {60, 0, 20}}, 20));
  led.Linearize(0);
  // Linearize adds 16 steps after the end: 20 + 16 = 36, so the valid ticks are 0 to 35.
  ASSERT_EQ(36, led.stepCount);
  // In the linear form this writes a single step, so LED 62 is lit at tick 5 only and flattening
  // yields an off at tick 6. The event set at 36 below has no off after it and stays on.
  led.SetLedAt(62, 9, 5, false);
  EXPECT_TRUE(led.linear);
  led.SetLedAt(62, 9, 36, false);  // beyond the steps: back to events
  EXPECT_FALSE(led.linear);
  EXPECT_EQ("60@0=1 62@5=9 62@6=0 60@20=0 62@36=9", EventsOf(led));
  EXPECT_EQ(36, EndOf(led));
}

TEST_F(LedTimelineTest, RisingInsertsWithTheCursorMatchTheWalkFromTheStart) {
  const uint32_t kSeed = 4711;
  std::mt19937 random(kSeed);
  SCOPED_TRACE(testing::Message() << "seed " << kSeed);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    std::vector<LedFileEvent> events;
    int32_t tick = int32_t(random() % 5);
    for (int i = 0; i < 12; ++i) {
      events.push_back({60 + int32_t(random() % 6), int32_t(random() % 3) * 60, tick});
      tick += int32_t(random() % 4);
    }
    // The end falls 0 to 2 ticks after the running tick, so inserts land before, at and beyond the
    // end.
    LedFileImage image = Pattern(events, tick + int32_t(random() % 3));
    image.statusBeforeEnd = int32_t(random() % 3);
    LedData walked;
    LedData cursored;
    LoadBuilt(walked, image);
    LoadBuilt(cursored, image);
    int32_t at = 0;
    for (int i = 0; i < 10; ++i) {
      at += 1 + int32_t(random() % 5);  // rising: the cursor only serves later ticks
      int32_t id = 60 + int32_t(random() % 6);
      int32_t value = int32_t(random() % 2) * 100;
      // Half of the values are 0, so both placement rules, for an off and for a brightness, are
      // exercised.
      walked.SetLedAt(id, value, at, false);
      cursored.SetLedAt(id, value, at, true);
    }
    EXPECT_EQ(Written(walked), Written(cursored));
    EXPECT_TRUE(cursored.Validate("T"));
  }
}

// At tick 10 the keeper's 62=1 stays last: the merged 62=5 goes in front of it and the merged 60=0
// in front of both. The keeper's own brightness therefore still holds after that tick. Merging a
// null pattern returns 0.
TEST_F(LedTimelineTest, MergeKeepsBothSetsInTheirOrder) {
  LedData keeper;
  LoadBuilt(keeper, Pattern({{60, 1, 0}, {62, 1, 10}, {62, 0, 20}}, 30));
  LedData other;
  LoadBuilt(other, Pattern({{62, 5, 10}, {60, 0, 10}, {64, 7, 25}, {64, 0, 40}}, 40));
  int32_t result = keeper.Merge("WAVE", &other);
  EXPECT_EQ(keeper.size(), result);
  // Value 0 first, a brightness before the last event of its tick.
  EXPECT_EQ("60@0=1 60@10=0 62@10=5 62@10=1 62@20=0 64@25=7 64@40=0", EventsOf(keeper));
  EXPECT_EQ(40, EndOf(keeper));
  EXPECT_EQ(0, keeper.Merge("WAVE", nullptr));
}

TEST_F(LedTimelineTest, MergeOfInvalidDataLeavesThePattern) {
  LedData keeper;
  LoadBuilt(keeper, Pattern({{60, 1, 0}}, 30));
  Bytes before = Written(keeper);
  LedData other;
  LoadBuilt(other, Pattern({{62, 5, 10}}, 40));
  other.eventBuffer[size_t(other.FirstEventOffset()) + 2] = 73;  // an unknown identifier
  std::string output;
  int32_t result = 0;
  // Invalid data gives a warning and a result of -1 instead of ending the run. The message prints
  // the identifier in hexadecimal, so 73 appears as 49.
  ASSERT_FALSE(EndsFatally([&] { result = keeper.Merge("WAVE", &other); }, &output));
  EXPECT_EQ(-1, result);
  EXPECT_EQ("Unknown LED identifier '49' in 'WAVE', ofs=18.\n"
            "Warning!  Attempting to merge invalid LED data 'WAVE'.\n",
            output);
  EXPECT_EQ(before, Written(keeper));
}

// A keeper left in the linear form takes merged events as events: an LED merged
// in stays on until its own off, not for one tick.
TEST_F(LedTimelineTest, MergeIntoALinearPatternKeepsTheEventsHeld) {
  LedData keeper;
  LoadBuilt(keeper, Pattern({{60, 1, 0}, {60, 0, 50}}, 50));
  keeper.Linearize(0);
  LedData other;
  LoadBuilt(other, Pattern({{62, 5, 10}, {62, 0, 30}}, 30));
  // Had the merged events been written as single steps, LED 62 would go off at tick 11 instead of
  // 30.
  EXPECT_GT(keeper.Merge("WAVE", &other), 0);
  EXPECT_EQ("60@0=1 62@10=5 62@30=0 60@50=0", EventsOf(keeper));
}

// The end tick itself still carries the last value: LED 60 is set to 6 at tick 8, holds it through
// tick 10 and reads 0 from tick 11. The step count is again the end plus 16, here 26.
TEST_F(LedTimelineTest, LinearFormHoldsEveryValueThroughTheEnd) {
  LedData led;
  LoadBuilt(led, Pattern({{62, 9, 3}, {60, 4, 5}, {62, 0, 5}, {60, 6, 8}}, 10));
  led.Linearize(0);
  ASSERT_TRUE(led.linear);
  ASSERT_EQ(2, led.channelCount);
  EXPECT_EQ(26, led.stepCount);
  EXPECT_EQ(0, led.ChannelFor(62));  // channels in order of first appearance
  EXPECT_EQ(1, led.ChannelFor(60));
  const std::vector<uint8_t> expected62 = {0, 0, 0, 9, 9, 0, 0, 0, 0, 0, 0, 0};
  const std::vector<uint8_t> expected60 = {0, 0, 0, 0, 0, 4, 4, 4, 6, 6, 6, 0};
  EXPECT_EQ(expected62, std::vector<uint8_t>(led.ChannelValues(62), led.ChannelValues(62) + 12));
  EXPECT_EQ(expected60, std::vector<uint8_t>(led.ChannelValues(60), led.ChannelValues(60) + 12));

  // A new channel is zero-filled; the minimum length is kept.
  EXPECT_EQ(2, led.ChannelFor(64));
  EXPECT_EQ(3, led.channelCount);
  EXPECT_EQ(2, led.channelOfIdentifier[64]);
  EXPECT_EQ(64, led.identifierOfChannel[2]);
  led.Linearize(100);
  // The argument is a minimum length, so 100 replaces the 26 steps. The channel added for LED 64
  // held only zeros and is gone after the rebuild, which leaves two channels.
  EXPECT_EQ(100, led.stepCount);
  EXPECT_EQ(2, led.channelCount);
}

// Values written straight into a channel are not yet events, so a second Linearize must take them
// over rather than rebuild from older event data. Ticks 2 to 5 hold 7, which flattens to an on at
// 2 and an off at 6.
TEST_F(LedTimelineTest, LinearizeOfALinearPatternStartsFromItsCurrentValues) {
  LedData led;
  LoadBuilt(led, Pattern({{60, 1, 0}, {60, 0, 10}}, 10));
  led.Linearize(0);
  uint8_t* values = led.ChannelValues(64);
  for (int t = 2; t < 6; ++t) values[t] = 7;
  led.Linearize(0);
  EXPECT_EQ(7, led.ChannelValues(64)[3]);
  led.Flatten();
  EXPECT_EQ("60@0=1 64@2=7 64@6=0 60@10=0", EventsOf(led));
}

TEST_F(LedTimelineTest, EmptyLinearFormFlattensToTheEndOfTrack) {
  LedData led;
  ASSERT_TRUE(led.MakeEmpty());
  led.Linearize(0);
  EXPECT_TRUE(led.linear);
  EXPECT_EQ(0, led.channelCount);
  // An empty pattern gets no extra steps, unlike one with events.
  EXPECT_EQ(0, led.stepCount);
  EXPECT_EQ(58, led.size());  // flattens
  EXPECT_FALSE(led.linear);
  EXPECT_EQ("", EventsOf(led));

  // Channels written directly become events, with the end at the last change.
  led.Linearize(50);
  uint8_t* fan = led.ChannelValues(84);
  for (int t = 10; t < 20; ++t) fan[t] = 0x7F;
  // The step from 0x7F to 0x3F at tick 20 flattens to an off and then 63, both at tick 20. The
  // unlit steps 30 to 49 are dropped, so the end is 30 and not 50.
  for (int t = 20; t < 30; ++t) fan[t] = 0x3F;
  led.Flatten();
  EXPECT_EQ("84@10=127 84@20=0 84@20=63 84@30=0", EventsOf(led));
  EXPECT_EQ(30, EndOf(led));
}

TEST_F(LedTimelineTest, NormalizeKeepsTheStateAtEveryTick) {
  const uint32_t kSeed = 99;
  std::mt19937 random(kSeed);
  SCOPED_TRACE(testing::Message() << "seed " << kSeed);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    std::vector<LedFileEvent> events;
    int32_t tick = int32_t(random() % 3);
    for (int i = 0; i < 15; ++i) {
      events.push_back({60 + int32_t(random() % 4), int32_t(random() % 4) * 40, tick});
      // About a third of the events share the tick of the one before. The other gaps reach 199, so
      // some deltas exceed 127 and take two bytes.
      tick += int32_t(random() % 300 < 100 ? 0 : random() % 200);
    }
    LedFileImage image = Pattern(events, tick + int32_t(random() % 50));
    LedData original;
    LedData normal;
    LoadBuilt(original, image);
    LoadBuilt(normal, image);
    normal.Normalize();
    ASSERT_TRUE(normal.Validate("T"));
    // The end may grow by a tick when an LED is still lit there, but it must never shrink.
    EXPECT_GE(EndOf(normal), image.endTick);
    original.Linearize(0);
    // Passing the original's step count as the minimum makes the normalised arrays at least as
    // long, so the comparison below stays within both.
    normal.Linearize(original.stepCount);
    for (int32_t id = 60; id < 64; ++id) {
      // An identifier that the pattern never uses has no channel, and asking for its values would
      // add one.
      if (original.channelOfIdentifier[size_t(id)] < 0) continue;
      const uint8_t* a = original.ChannelValues(id);
      const uint8_t* b = normal.ChannelValues(id);
      for (int32_t t = 0; t <= image.endTick; ++t) ASSERT_EQ(a[t], b[t]) << "LED " << id << " tick " << t;
    }
  }
}

// An event's delta is the time that follows it, up to the next event or the end: 300 - 4 = 296 for
// the second and 301 - 300 = 1 for the last. The time before the first event is the start delay
// and belongs to no event.
TEST_F(LedTimelineTest, ListedEventsCarryOffsetsAndTicks) {
  LedFileImage image = Pattern({{60, 1, 4}, {62, 2, 4, true}, {60, 0, 300}}, 301);
  LedData led;
  LoadBuilt(led, image);
  std::vector<LedEvent> events = ListLedEvents(led);
  ASSERT_EQ(3u, events.size());
  EXPECT_EQ(2, events[0].offset);  // behind the start delay and the status byte
  EXPECT_EQ(6, events[1].offset);  // behind the repeated status byte
  EXPECT_EQ(0, events[0].delta);
  EXPECT_EQ(296, events[1].delta);
  EXPECT_EQ(300, events[2].tick);
  EXPECT_EQ(1, events[2].delta);
  for (const LedEvent& e : events) {
    EXPECT_EQ(e.identifier, led.eventBuffer[size_t(e.offset)]);
    EXPECT_EQ(e.value, led.eventBuffer[size_t(e.offset) + 1]);
  }
}

TEST_F(LedTimelineTest, InsertBytesAndEventsOpenAGap) {
  LedData led;
  ASSERT_TRUE(led.MakeEmpty());
  ASSERT_EQ(4, led.eventLength);
  const uint8_t bytes[] = {1, 2};
  led.InsertBytes(2, bytes, 2);
  EXPECT_EQ((Bytes{0x00, 0xFF, 1, 2, 0x2F, 0x00}), Bytes(led.eventBuffer.begin(), led.eventBuffer.begin() + 6));
  led.InsertBytes(7, bytes, 2);  // past the end: nothing
  led.InsertBytes(0, bytes, 0);
  EXPECT_EQ(6, led.eventLength);
  // An offset equal to the length is allowed and appends. The delta follows identifier and value
  // as a variable-length number: 200 = 1 x 128 + 72, giving 0x81 and 0x48.
  led.InsertEvent(6, 60, 5, 200);
  EXPECT_EQ((Bytes{60, 5, 0x81, 0x48}), Bytes(led.eventBuffer.begin() + 6, led.eventBuffer.begin() + 10));
  EXPECT_EQ(10, led.eventLength);
}

}  // namespace

namespace {

// Merging writes the event data once; it must place every event exactly where
// inserting them one at a time with the cursor does.
TEST_F(LedTimelineTest, MergeMatchesInsertingOneEventAtATime) {
  const uint32_t kSeed = 1234567;
  std::mt19937 random(kSeed);
  SCOPED_TRACE(testing::Message() << "seed " << kSeed);
  auto randomPattern = [&random](int count, bool allowEmpty) {
    std::vector<LedFileEvent> events;
    int32_t tick = int32_t(random() % 4);
    // The keeper may have no events at all, which covers merging into an empty pattern, while the
    // other pattern has at least one.
    int n = allowEmpty ? int(random() % (count + 1)) : 1 + int(random() % count);
    for (int i = 0; i < n; ++i) {
      events.push_back({60 + int32_t(random() % 5), int32_t(random() % 3) * 50, tick, random() % 4 == 0});
      // At least half of the events share the tick of the one before, since the order within a
      // tick is where the two ways could differ.
      tick += random() % 2 == 0 ? 0 : int32_t(random() % 6);
    }
    LedFileImage image = Pattern(events, events.empty() ? 0 : tick + int32_t(random() % 3));
    // Status bytes may stand right before the end of track, as Validate allows.
    image.statusBeforeEnd = random() % 4 == 0 ? 1 + int32_t(random() % 2) : 0;
    return image;
  };
  for (int round = 0; round < 500; ++round) {
    SCOPED_TRACE(round);
    LedFileImage keeperImage = randomPattern(12, true);
    LedFileImage otherImage = randomPattern(12, false);
    LedData merged;
    LedData inserted;
    LedData other;
    LoadBuilt(merged, keeperImage);
    LoadBuilt(inserted, keeperImage);
    LoadBuilt(other, otherImage);
    int32_t result = merged.Merge("M", &other);
    // Clears the cursor so that the first insert does not start from a remembered place. The
    // listed events come in tick order, which the cursor relies on.
    inserted.cursorOffset = inserted.cursorTime = -1;
    for (const LedEvent& event : ListLedEvents(other)) inserted.SetLedAt(event.identifier, event.value, event.tick, true);
    // Compares the written bytes, not just the events, so status bytes, deltas and the end must
    // match as well.
    ASSERT_EQ(Written(inserted), Written(merged)) << DescribeEvents(keeperImage.events) << " + "
                                                  << DescribeEvents(otherImage.events);
    EXPECT_EQ(merged.size(), result);
  }
}

}  // namespace
