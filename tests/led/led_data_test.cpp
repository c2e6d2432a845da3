// LED files: the empty pattern, reading the event forms, header events and the
// MODEL text, the tables and the groups a pattern uses, writing and equality.
#include "led/led_data.h"

#include <gtest/gtest.h>

#include <cstring>

#include "led/led_timeline.h"
#include "tests/led/led_test_support.h"
#include "tests/support/test_helpers.h"

using namespace led_test;
using testing_support::BuildLedFile;
using testing_support::BuildLedTrack;
using testing_support::EndsFatally;
using testing_support::MetaEvent;
using testing_support::ParseLedFile;
using testing_support::StandardHeaderEvents;
using testing_support::WrapLedTrack;

namespace {

// Checks a LED pattern on its way from file bytes to memory and back. Loading keeps the 22 file
// header bytes, moves up to sixteen leading events into a header table and leaves the rest in the
// event buffer; writing joins the parts again, so an unchanged pattern gives back its bytes.
// Linearize and Flatten switch between the event form and one value per LED and tick, and equality
// and the group lookup depend on the current form. The target model is state outside the pattern
// that decides the MODEL text of an empty pattern and the table searched first.
class LedDataTest : public LedTest {};

TEST_F(LedDataTest, EmptyPatternIsTheFixedFiftyEightBytes) {
  SetTarget(220);
  LedData led;
  ASSERT_TRUE(led.MakeEmpty());
  // 14 bytes of file header, 8 of track header and 36 of track data make 58. The 36 are three
  // events of 12, 7 and 13 bytes and the 4 byte end of track, which is not counted as a header
  // event.
  const Bytes expected = {
      'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 0x78, 'M', 'T', 'r', 'k', 0, 0, 0, 36,
      0x00, 0xFF, 0x03, 0x08, 'u', 'n', 't', 'i', 't', 'l', 'e', 'd',
      0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,
      0x00, 0xFF, 0x01, 0x09, 'M', 'O', 'D', 'E', 'L', '=', '2', '2', '0',
      0x00, 0xFF, 0x2F, 0x00};
  EXPECT_EQ(58, led.size());
  EXPECT_EQ(expected, Written(led));
  EXPECT_EQ(3, led.headerEventCount);
  EXPECT_EQ(0, led.StartDelay());
  EXPECT_EQ(kKindLed, led.kind());
  EXPECT_EQ(0, memcmp("LED\0", led.tag(), 4));
}

TEST_F(LedDataTest, MakeEmptyRefusesAnUnknownTarget) {
  SetTarget(300);
  LedData led;
  EXPECT_FALSE(led.MakeEmpty());
}

TEST_F(LedDataTest, EventFormsReadTheSame) {
  const std::vector<LedFileEvent> events = {{60, 100, 5}, {62, 7, 5}, {60, 0, 40}, {72, 1, 300}};
  LedFileImage running;
  running.events = events;
  running.endTick = 20000;
  LedFileImage repeated = running;
  // Starts at 1 because the first LED event carries its status byte in both forms; later ones may
  // leave it out and reuse the last one (running status).
  for (size_t i = 1; i < repeated.events.size(); ++i) repeated.events[i].repeatStatus = true;

  LedData a;
  LedData b;
  LoadBuilt(a, running);
  LoadBuilt(b, repeated);
  EXPECT_EQ("60@5=100 62@5=7 60@40=0 72@300=1", EventsOf(a));
  EXPECT_EQ(EventsOf(a), EventsOf(b));
  EXPECT_EQ(5, b.StartDelay());
  EXPECT_EQ(20000, b.EndTick());
  // The repeated status bytes stay as read.
  EXPECT_EQ(BuildLedFile(repeated), Written(b));
  // Both patterns hold the same events, yet equals compares the stored bytes, and those differ by
  // the repeated status bytes.
  EXPECT_FALSE(a.equals(&b));
}

TEST_F(LedDataTest, FaultsInTheEventsAreReportedAndRefused) {
  // Joins the header events and the body and wraps them as one track, so the fault lies in the
  // events and not in the track length.
  auto track = [](std::vector<Bytes> header, Bytes body) {
    Bytes t;
    for (const Bytes& e : header) t.insert(t.end(), e.begin(), e.end());
    t.insert(t.end(), body.begin(), body.end());
    return WrapLedTrack(t);
  };
  const std::vector<Bytes> header = StandardHeaderEvents(210);  // 32 bytes
  // Some odd input is accepted: a status byte right before the end, an identifier of another model
  // and an unknown leading status, the last with a message. An unknown identifier does not stop
  // the check, so two of them give two messages.
  const struct {
    const char* name;
    Bytes file;
    int32_t result;  // 0: the file's size
    // Offsets are hexadecimal and leave out the header events: 22 file header bytes plus the place
    // in the event data. Identifier 73 stands at place 5 of its body, so 22 + 5 = 27 prints as 1b,
    // and 73 itself as 49.
    const char* message;
  } kCases[] = {
      {"no LED events", track(header, {0x00, 0xFF, 0x2F, 0x00}), 0, ""},
      {"status before the end", track(header, {0x07, 0x90, 0xFF, 0x2F, 0x00}), 0, ""},
      {"a delta before the end", track(header, {0x10, 0xFF, 0x2F, 0x00}), -1,
       "Invalid LED data deliminter in 'TEST.LED' at ofs=17.\n"},
      {"no status byte", track(header, {0x05, 60, 1, 0x00, 0xFF, 0x2F, 0x00}), -1,
       "Invalid LED data deliminter in 'TEST.LED' at ofs=17.\n"},
      {"identifier 73", track(header, {0x00, 0x90, 60, 1, 0x00, 73, 1, 0x00, 0xFF, 0x2F, 0x00}), -1,
       "Unknown LED identifier '49' in 'TEST.LED', ofs=1b.\n"},
      {"two unknown identifiers",
       track(header, {0x00, 0x90, 0, 1, 0x00, 73, 1, 0x00, 0xFF, 0x2F, 0x00}), -1,
       "Unknown LED identifier '00' in 'TEST.LED', ofs=18.\nUnknown LED identifier '49' in 'TEST.LED', ofs=1b.\n"},
      {"another model's identifier", track(header, {0x00, 0x90, 90, 1, 0x00, 0xFF, 0x2F, 0x00}), 0, ""},
      {"wrong terminator", track(header, {0x00, 0x90, 60, 1, 0x00, 0xFF, 0x2E, 0x00}), -1,
       "LED terminator incorrect in 'TEST.LED' at ofs=1b.\n"},
      {"no terminator", track(header, {0x00, 0x90, 60, 1, 0x00}), -1,
       "LED terminator incorrect in 'TEST.LED' at ofs=1b.\n"},
      {"empty track", track({}, {}), -1, "LED terminator incorrect in 'TEST.LED' at ofs=16.\n"},
      {"start delay of five bytes", track(header, {0x81, 0x82, 0x83, 0x84, 0x05, 0x90, 60, 1, 0x00, 0xFF, 0x2F, 0x00}),
       -1, "Invalid LED data deliminter in 'TEST.LED' at ofs=16.\n"},
      {"delta of five bytes", track(header, {0x00, 0x90, 60, 1, 0x81, 0x82, 0x83, 0x84, 0x05, 0xFF, 0x2F, 0x00}), -1,
       "LED terminator incorrect in 'TEST.LED' at ofs=1a.\n"},
      {"delta past the data", track(header, {0x00, 0x90, 60, 1, 0x81}), -1,
       "LED terminator incorrect in 'TEST.LED' at ofs=1a.\n"},
      {"event cut in half", track(header, {0x00, 0x90, 60}), -1, "LED terminator incorrect in 'TEST.LED' at ofs=18.\n"},
      {"ticks past the limit", track(header, {0x00, 0x90, 60, 1, 0xFF, 0xFF, 0xFF, 0x7F, 60, 0, 0x01, 0xFF, 0x2F, 0x00}),
       -1, "LED terminator incorrect in 'TEST.LED' at ofs=20.\n"},
      {"a delta to the end past the limit",
       track(header, {0x00, 0x90, 60, 1, 0xFF, 0xFF, 0xFF, 0x7F, 60, 0, 0xFF, 0x2F, 0x00}), -1,
       "LED terminator incorrect in 'TEST.LED' at ofs=20.\n"},
      {"unknown leading status", track({{0x00, 0xB0, 0x01}}, {0x00, 0xFF, 0x2F, 0x00}), 0,
       "Unknown LED block flag b0 at ofs=16\nUnknown LED block flag b0 at ofs=16\n"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    LedData led;
    std::string output;
    int32_t result = 0;
    ASSERT_FALSE(EndsFatally([&] { result = led.LoadImage("TEST.LED", c.file.data(), int32_t(c.file.size())); },
                             &output));
    EXPECT_EQ(c.result == 0 ? int32_t(c.file.size()) : c.result, result);
    EXPECT_EQ(c.message, output);
    // A refused pattern keeps no event data, which tells it from an empty pattern, where a buffer
    // exists.
    if (result < 0) {
      EXPECT_FALSE(led.HasEventBuffer());
    }
  }
}

// The track is expected at byte 14 whatever length the header chunk states. With 9 in place of 6,
// a reader that followed the length would look for the track at byte 17. The changed length and
// the division of 480 are written back as read.
TEST_F(LedDataTest, HeaderIsReadWithTheFixedLayout) {
  LedFileImage image;
  image.events = {{60, 1, 0}};
  image.endTick = 4;
  image.division = 480;
  Bytes file = BuildLedFile(image);
  file[7] = 9;  // a longer header chunk is not looked at
  LedData led;
  ASSERT_EQ(int32_t(file.size()), led.LoadImage("T", file.data(), int32_t(file.size())));
  EXPECT_EQ(file, Written(led));
}

TEST_F(LedDataTest, SeveralTracksOrFormatOneAreNamedInAWarning) {
  const struct {
    uint16_t format, tracks;
    bool warned;
  } kCases[] = {{0, 1, false}, {1, 1, true}, {0, 2, true}, {1, 2, true}};
  // Either a format other than 0 or a second track is enough for the warning, and the run goes on
  // after it.
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.format << "/" << c.tracks);
    LedFileImage image;
    image.format = c.format;
    image.tracks = c.tracks;
    Bytes file = BuildLedFile(image);
    LedData led;
    std::string output;
    ASSERT_FALSE(EndsFatally([&] { led.LoadImage("TWO.LED", file.data(), int32_t(file.size())); }, &output));
    EXPECT_EQ(c.warned, output.find("WARNING!  LED file 'TWO.LED'") != std::string::npos) << output;
  }
}

TEST_F(LedDataTest, LeadingEventsGoToTheHeaderAndBackUnchanged) {
  LedFileImage image;
  // Leading events need not be meta events: the C0 message and an event with no data are taken
  // too, each stored with its delta byte in front.
  image.headerEvents = {MetaEvent(0x03, "wag"), {0x00, 0xC0, 0x05}, MetaEvent(0x7F, ""),
                        {0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20}};
  image.events = {{63, 0x7F, 0}, {63, 0, 200}};
  image.endTick = 200;
  LedData led;
  LoadBuilt(led, image);
  EXPECT_EQ(4, led.headerEventCount);
  EXPECT_EQ((Bytes{0x00, 0xC0, 0x05}), led.headerEvents[1]);
  EXPECT_EQ(0, led.FirstEventOffset());
  EXPECT_EQ(BuildLedFile(image), Written(led));
}

// The first text event is replaced whatever it says, so a comment is lost while a second text
// stays. Without a text event the MODEL text goes behind the other header events.
TEST_F(LedDataTest, ModelTextReplacesTheFirstTextEventOrIsAdded) {
  const struct {
    const char* name;
    std::vector<Bytes> header;
    int32_t count;   // header events afterwards
    int32_t at;      // where the MODEL text stands
  } kCases[] = {
      {"comment", {MetaEvent(0x03, "x"), MetaEvent(0x01, "a comment"), MetaEvent(0x01, "second")}, 3, 1},
      {"old model", StandardHeaderEvents(310), 3, 2},
      {"none", {MetaEvent(0x03, "x")}, 2, 1},
      {"no header", {}, 1, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    LedFileImage image;
    image.headerEvents = c.header;
    LedData led;
    LoadBuilt(led, image);
    ASSERT_TRUE(led.SetModelText(220));
    EXPECT_EQ(c.count, led.headerEventCount);
    EXPECT_EQ(MetaEvent(0x01, "MODEL=220"), led.headerEvents[size_t(c.at)]);
  }
  LedData led;
  EXPECT_FALSE(led.SetModelText(211));
}

// Sixteen header events fill the table: further leading events, the MODEL text
// among them, stay in the event data and are written back in place.
TEST_F(LedDataTest, LeadingEventsBeyondSixteenStayInTheEventData) {
  // 16 events just fill the table, 17 leave one leading event in the event data and 20 leave four.
  for (int32_t count : {16, 17, 20}) {
    SCOPED_TRACE(count);
    LedFileImage image;
    image.headerEvents.clear();
    for (int32_t i = 0; i < count; ++i) image.headerEvents.push_back(MetaEvent(0x03, "n" + std::to_string(i)));
    image.events = {{60, 9, 3}, {60, 0, 10}};
    image.endTick = 12;
    LedData led;
    LoadBuilt(led, image);
    EXPECT_EQ(kMaxHeaderEvents, led.headerEventCount);
    EXPECT_EQ(BuildLedFile(image), Written(led));
    // The delay belongs to the first LED event, so leading events still in the event data have to
    // be skipped to find it.
    EXPECT_EQ(3, led.StartDelay());

    ASSERT_TRUE(led.SetModelText(310));
    // The table is full and holds no text event, so its count stays and the MODEL text joins the
    // event data.
    EXPECT_EQ(kMaxHeaderEvents, led.headerEventCount);
    ASSERT_TRUE(led.SetModelText(220));  // a second call replaces, never adds
    testing_support::ParsedLedFile parsed = ParseLedFile(Written(led));
    ASSERT_TRUE(parsed.ok);
    EXPECT_EQ(size_t(count + 1), parsed.leadingEvents.size());
    int texts = 0;
    for (const Bytes& e : parsed.leadingEvents) texts += e == MetaEvent(0x01, "MODEL=220") ? 1 : 0;
    EXPECT_EQ(1, texts);
    EXPECT_EQ("60@3=9 60@10=0", testing_support::DescribeEvents(parsed.events));
    LedData again;
    Bytes file = Written(led);
    EXPECT_EQ(int32_t(file.size()), again.LoadImage("T", file.data(), int32_t(file.size())));
  }
}

TEST_F(LedDataTest, WrittenFileReadsBackAndFilesCompare) {
  LedFileImage image;
  image.events = {{63, 0x7F, 0}, {62, 0x40, 0}, {63, 0, 75}, {62, 0, 75}};
  image.endTick = 80;
  testing_support::TempDir dir;
  testing_support::WriteHostFile(dir.File("EYES.LED"), BuildLedFile(image));
  std::string path = dir.Backslashed() + "\\eyes.led";

  LedData a;
  LedData b;
  ASSERT_EQ(int32_t(BuildLedFile(image).size()), a.LoadFile(path.c_str()));
  ASSERT_EQ(a.size(), b.LoadFile(path.c_str()));
  EXPECT_EQ(BuildLedFile(image), Written(a));
  EXPECT_TRUE(a.equals(&b));
  EXPECT_TRUE(b.equals(&a));
  EXPECT_FALSE(a.equals(nullptr));
  DataElement other;
  EXPECT_FALSE(a.equals(&other));
  // The linear form does not equal the event form even with the same content. Flatten brings back
  // the bytes that were read.
  b.Linearize(0);
  EXPECT_FALSE(a.equals(&b));
  b.Flatten();
  EXPECT_TRUE(a.equals(&b));
  // The data ends with a one byte delta (80 - 75 = 5) and the bytes FF 2F 00, so the fifth byte
  // from the end is the last value. A final delta of 128 or more would take two bytes and shift
  // this place.
  b.eventBuffer[size_t(b.eventLength - 5)] ^= 1;  // the last LED value
  EXPECT_FALSE(a.equals(&b));

  // All 22 header bytes count, the track length as read included.
  for (size_t at : {size_t(0), size_t(13), size_t(18), size_t(21)}) {
    SCOPED_TRACE(at);
    LedData c;
    ASSERT_GT(c.LoadFile(path.c_str()), 0);
    // Changed after the load, so that equals alone meets the altered header. The places are the
    // first tag byte, the low byte of the division and the first and last bytes of the track
    // length.
    c.fileHeader[at] ^= 0x01;
    EXPECT_FALSE(a.equals(&c));
  }
}

TEST_F(LedDataTest, MissingFileWarnsAndReturnsMinusOne) {
  testing_support::TempDir dir;
  std::string path = dir.Backslashed() + "\\NONE.LED";
  LedData led;
  std::string output;
  int32_t result = 0;
  // A missing file gives a warning and -1, and the caller carries on.
  ASSERT_FALSE(EndsFatally([&] { result = led.LoadFile(path.c_str()); }, &output));
  EXPECT_EQ(-1, result);
  EXPECT_EQ("WARNING!  Unable to open LED file '" + path + "'.\n\n", output);
}

TEST_F(LedDataTest, StartDelayIsReadAndReplaced) {
  LedFileImage image;
  image.events = {{60, 1, 100}, {60, 0, 110}};
  image.endTick = 110;
  LedData led;
  LoadBuilt(led, image);
  EXPECT_EQ(100, led.StartDelay());
  // 100 fits in one byte, while 20000 needs three, since two hold at most 16383. The next event
  // stores a delta of 10, so it moves along from 110 to 20010.
  led.SetStartDelay(20000);  // two bytes longer
  EXPECT_EQ(20000, led.StartDelay());
  EXPECT_EQ("60@20000=1 60@20010=0", EventsOf(led));
  led.SetStartDelay(-1);
  EXPECT_EQ(20000, led.StartDelay());

  LedData empty;
  // Without event data the delay is -1. An empty pattern has data but no LED event to delay, so
  // setting 5 has no effect and the delay stays 0.
  EXPECT_EQ(-1, empty.StartDelay());
  ASSERT_TRUE(empty.MakeEmpty());
  empty.SetStartDelay(5);
  EXPECT_EQ(0, empty.StartDelay());
}

// Each byte holds seven bits and has its top bit set unless it is the last: 0x80 splits into 1 and
// 0 and becomes 81 00. Four bytes hold 28 bits, so 0x0FFFFFFF is the largest value.
TEST_F(LedDataTest, VariableLengthNumbers) {
  const struct {
    int32_t value;
    Bytes encoded;
  } kCases[] = {{0, {0x00}},          {0x7F, {0x7F}},         {0x80, {0x81, 0x00}},
                {0x3FFF, {0xFF, 0x7F}}, {0x4000, {0x81, 0x80, 0x00}}, {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    uint8_t out[5];
    int32_t n = LedData::EncodeVarLen(c.value, out);
    EXPECT_EQ(c.encoded, Bytes(out, out + n));
    EXPECT_EQ(testing_support::VarLen(uint32_t(c.value)), c.encoded);
    LedData led;
    led.SetEventLength(int32_t(c.encoded.size()) + 1);
    memcpy(led.eventBuffer.data() + 1, c.encoded.data(), c.encoded.size());
    EXPECT_EQ(c.value, led.ReadVarLen(1));
    EXPECT_EQ(int32_t(c.encoded.size()), led.VarLenSize(1));
  }
  LedData none;
  EXPECT_EQ(-1, none.ReadVarLen(0));
  EXPECT_EQ(0, none.VarLenSize(0));
  // Reading stops at the end of the data and after four bytes.
  LedData cut;
  cut.SetEventLength(6);
  // Every byte claims that another follows, so only the limits end the number: four bytes from
  // offset 0, the two that are left from offset 4.
  memset(cut.eventBuffer.data(), 0x81, cut.eventBuffer.size());
  EXPECT_EQ(4, cut.VarLenSize(0));
  EXPECT_EQ(2, cut.VarLenSize(4));
  EXPECT_EQ(-1, cut.ReadVarLen(-1));
}

// The part codes come out in row order without repeats, so moving a row can change the list. The
// last 220 row, index 20, has 0x3002, and that code also ends the list.
TEST_F(LedDataTest, TablesKeepTheirRowOrder) {
  const struct {
    int32_t model;
    int32_t rows;
    std::vector<int32_t> identifiers;  // the first rows
    std::vector<int32_t> parts;
  } kCases[] = {
      {210, 21, {72, 63, 62, 61, 60, 65, 64, 84, 86, 100, 101, 96}, {0x3000, 0x3030, 0x3050}},
      {220, 21, {72, 74, 63, 61, 65, 64, 60, 62, 96, 97, 98, 90},
       {0x3000, 0x3030, 0x3060, 0x3020, 0x3003, 0x3050, 0x3070, 0x3002}},
      {310, 4, {72, 60, 62, 64}, {0x3000, 0x3030}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.model);
    SetTarget(c.model);
    const LedInfo* table = LedTableFor(c.model);
    ASSERT_EQ(c.rows, LedTableRows(table));
    for (size_t i = 0; i < c.identifiers.size(); ++i) EXPECT_EQ(c.identifiers[i], table[i].identifier);
    // ModelPartCodes is given no size, so the array needs room for all codes and the closing -1;
    // the 220 fills nine entries.
    int32_t parts[33];
    ASSERT_TRUE(LedData::ModelPartCodes(parts));
    std::vector<int32_t> got;
    for (int32_t i = 0; parts[i] != -1; ++i) got.push_back(parts[i]);
    EXPECT_EQ(c.parts, got);
  }
  SetTarget(0);
  int32_t parts[33];
  EXPECT_FALSE(LedData::ModelPartCodes(parts));
  EXPECT_EQ(nullptr, LedTableFor(300));
  EXPECT_STREQ("220 Tail Fan 6", LedTable220[19].name);
  EXPECT_EQ(0x3002, LedTable220[20].chunkType);
}

TEST_F(LedDataTest, FindLedSearchesTheTargetFirst) {
  // One identifier can be a different LED on each model: 84 is Tail 1 on the 210 and Tail Fan 1 on
  // the 220. For the 310, which lacks it, the 210 row is found, so the 210 table is searched
  // before the 220 one.
  const struct {
    int32_t target;
    int32_t identifier;
    const char* name;  // null: unknown
  } kCases[] = {
      {210, 84, "210 Tail 1"}, {220, 84, "220 Tail Fan 1"}, {310, 84, "210 Tail 1"},
      {310, 60, "310 Horn Green"}, {210, 90, "220 Tail 1"}, {220, 100, ""},
      {210, 48, "220 Headlight"}, {210, 73, nullptr}, {220, 0, nullptr}, {310, 255, nullptr},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.target << " " << c.identifier);
    SetTarget(c.target);
    const LedInfo* row = LedData::FindLed("", c.identifier, 0);
    if (c.name == nullptr) {
      EXPECT_EQ(nullptr, row);
    } else {
      ASSERT_NE(nullptr, row);
      EXPECT_STREQ(c.name, row->name);
    }
  }
}

// The codes follow the identifiers and not the time: 48 is lit only at tick 4 and still comes
// first. LEDs of one group give one code, 74 and 100 give none, and a pattern without codes still
// succeeds, with the closing -1 alone.
TEST_F(LedDataTest, UsedGroupsFollowTheIdentifiers) {
  SetTarget(220);
  const struct {
    const char* name;
    std::vector<LedFileEvent> events;
    std::vector<int32_t> parts;
  } kCases[] = {
      {"none", {}, {}},
      // Ascending identifiers: 48 (headlight) before 72 (mode) before 90 (tail).
      {"three groups", {{90, 1, 0}, {72, 1, 0}, {48, 1, 4}, {91, 0, 5}}, {0x3002, 0x3000, 0x3050}},
      {"no group", {{74, 1, 0}, {100, 1, 2}}, {}},
      {"eyes", {{63, 1, 0}, {60, 1, 2}, {62, 0, 3}}, {0x3030}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    LedFileImage image;
    image.events = c.events;
    image.endTick = c.events.empty() ? 0 : 10;
    LedData led;
    LoadBuilt(led, image);
    int32_t parts[33];
    ASSERT_TRUE(led.UsedPartCodes(parts));
    std::vector<int32_t> got;
    for (int32_t i = 0; parts[i] != -1; ++i) got.push_back(parts[i]);
    EXPECT_EQ(c.parts, got);
  }
}

TEST_F(LedDataTest, UsedGroupsSeeTheLinearFormNotStaleEvents) {
  SetTarget(220);
  LedFileImage image;
  image.events = {{63, 1, 0}};
  image.endTick = 10;
  LedData led;
  LoadBuilt(led, image);
  led.Linearize(0);
  // Sets 90 in the linear form only. The event data as loaded knows just 63, so reading it here
  // would miss the code 0x3050.
  led.ChannelValues(90)[3] = 0x7F;
  int32_t parts[33];
  ASSERT_TRUE(led.UsedPartCodes(parts));
  EXPECT_EQ(0x3030, parts[0]);
  EXPECT_EQ(0x3050, parts[1]);
  EXPECT_EQ(-1, parts[2]);
}

TEST_F(LedDataTest, FactoryAppendsAnEmptyPattern) {
  PtrArray<LedData> leds;
  LedData* first = AddNewLed(leds);
  LedData* second = AddNewLed(leds);
  EXPECT_EQ(2, leds.count);
  EXPECT_EQ(first, leds.Get(0));
  EXPECT_EQ(second, leds.Get(1));
  EXPECT_EQ(nullptr, first->source);
  EXPECT_EQ(kNotSet, first->chunkType);
  EXPECT_EQ(kNotSet, first->repeatCount);
  EXPECT_EQ(kNotSet, first->start);
  EXPECT_FALSE(first->HasEventBuffer());
  EXPECT_EQ(kLedFileHeaderSize, first->size());
  // The test deletes both patterns itself, so the array must hold the pointers without owning
  // them.
  delete first;
  delete second;
}

TEST_F(LedDataTest, ClearForgetsEverything) {
  LedFileImage image;
  image.events = {{63, 1, 0}};
  image.endTick = 10;
  LedData led;
  LoadBuilt(led, image);
  // Any non-null pointer will do: it is only there for Clear to reset, so no real entry is built.
  MwcEntry* entry = reinterpret_cast<MwcEntry*>(&led);
  led.source = entry;
  led.Linearize(0);
  led.Clear();
  EXPECT_EQ(nullptr, led.source);
  EXPECT_FALSE(led.linear);
  EXPECT_EQ(0, led.headerEventCount);
  EXPECT_EQ(0, led.eventLength);
  EXPECT_EQ(0, led.channelCount);
  // -1 means that there is no event data, whereas a loaded pattern whose leading events all fit
  // the table gives 0.
  EXPECT_EQ(-1, led.FirstEventOffset());
  EXPECT_EQ(-1, led.cursorOffset);
}

}  // namespace
