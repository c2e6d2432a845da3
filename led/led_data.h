// One LED pattern: a one-track MIDI file whose notes are LEDs and whose velocities
// are their brightness, held as header events plus the LED event bytes, or in the
// linear form of one byte per LED and tick while it is being rewritten.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "element/data_element.h"
#include "element/ptr_array.h"
#include "led/led_tables.h"

constexpr int kLedFileHeaderSize = 22;
constexpr int kLedTrackLengthOffset = 18;
constexpr int kMaxHeaderEvents = 16;
constexpr int kMaxLedChannels = 255;
constexpr int kMaxLedIdentifier = 254;
constexpr uint8_t kLedStatus = 0x90;  // note-on, MIDI channel 1
constexpr uint8_t kLedOn = 0x7F;
// The linear form costs one byte per LED and tick; beyond this a pattern is refused.
constexpr int64_t kMaxLinearBytes = int64_t(64) << 20;
// Longest delta time the format allows.
constexpr int kMaxVarLenBytes = 4;
// The timing of the patterns the system makes: ticks per quarter note (the file
// header's division) and the tempo event's microseconds per quarter note.
constexpr uint16_t kLedTicksPerQuarter = 120;
constexpr uint32_t kLedMicrosecondsPerQuarter = 500000;
// The latest tick a pattern may reach, so every delta time fits four bytes.
constexpr int32_t kMaxLedTick = 0x0FFFFFFF;

struct LedEvent;

class LedData : public DataElement {
 public:
  LedData() { Clear(); }
  LedData(const LedData&) = delete;
  LedData& operator=(const LedData&) = delete;
  ~LedData() override = default;

  int32_t kind() const override { return kKindLed; }
  const char* tag() const override { return tag_; }
  // The LED file, byte for byte; a linear pattern is flattened first.
  void write(std::vector<uint8_t>& out) const override;
  int32_t size() const override;
  // From the model named by sourceModel to BuildOptions' target; false drops the pattern.
  bool convert(const char* sourceModel) override;
  bool equals(const DataElement* other) const override;

  // Back to no data at all; `source` becomes null.
  void Clear();
  // Both return the pattern's size, or -1 (with a message) when it is not usable.
  int32_t LoadFile(const char* path);
  // The bytes of an LED file already read, with LoadFile's messages.
  int32_t LoadFileData(const char* path, const uint8_t* data, int32_t size);
  // An archive record: the file header and the track, as a file holds them.
  int32_t LoadImage(const char* name, const uint8_t* data, int32_t size);
  // A pattern without LED events for the build's target model.
  bool MakeEmpty();
  // Names the model (210, 220, 310) in the pattern's MODEL text; false for another.
  bool SetModelText(int32_t model);
  // Moves the leading meta events and program changes into the header events.
  void SplitHeaderEvents();
  // Offset of the first LED event's delta time (or of the end of track), -1 when
  // the leading events run past the data.
  int32_t FirstEventOffset();
  // Ticks before the first LED event: -1 without event data, 0 without LED events.
  int32_t StartDelay();
  void SetStartDelay(int32_t ticks);
  bool IsEndOfTrack(int32_t offset) const;
  // The tick of the end-of-track event.
  int32_t EndTick();

  // MIDI variable-length numbers in the event data; the reads stop at the end
  // of the data and after four bytes.
  int32_t ReadVarLen(int32_t offset) const;
  // Reads at position and moves it behind the number.
  int32_t TakeVarLen(int32_t& position) const;
  int32_t VarLenSize(int32_t offset) const;
  static int32_t EncodeVarLen(int32_t value, uint8_t out[kMaxVarLenBytes + 1]);
  void ReplaceVarLen(int32_t offset, int32_t value);
  // Makes room for n bytes of event data (growing by 256 spare bytes) and uses n.
  uint8_t* SetEventLength(int32_t n);

  // Checks the LED events; prints each fault and returns false when there is one.
  bool Validate(const char* name);
  // The row of the identifier in the target's table or any model's; null (with a
  // message when name is not empty) for an unknown identifier. offset is the
  // identifier's position in the event data.
  static const LedInfo* FindLed(const char* name, int32_t identifier, int32_t offset);
  // The target's LED group chunk types in table order, then -1; out has 33 slots.
  static bool ModelPartCodes(int32_t out[33]);
  // The LED groups the pattern uses, by ascending identifier, then -1.
  bool UsedPartCodes(int32_t out[33]);

  // Timeline: events at ticks, and the linear form.
  void SetLedAt(int32_t identifier, int32_t value, int32_t tick, bool useCursor);
  void InsertBytes(int32_t offset, const uint8_t* bytes, int32_t count);
  void InsertEvent(int32_t offset, int32_t identifier, int32_t value, int32_t delta);
  int32_t Merge(const char* name, LedData* other);
  void Linearize(int32_t minimumSteps);
  void Flatten();
  void Normalize();
  // The identifier's channel of the linear form (made linear first if needed),
  // created zero-filled when the pattern has none for it.
  int32_t ChannelFor(int32_t identifier);
  uint8_t* ChannelValues(int32_t identifier);

  // Flattens a linear pattern, so the event data is current.
  void EnsureEventForm() const;
  // The build's target model (from BuildOptions).
  static int32_t TargetModel();

  std::array<uint8_t, kLedFileHeaderSize> fileHeader{};
  int32_t headerEventCount = 0;
  std::array<std::vector<uint8_t>, kMaxHeaderEvents> headerEvents;  // delta, status, data
  // Event data: eventLength bytes used of the buffer's eventBuffer.size() (the capacity).
  std::vector<uint8_t> eventBuffer;
  int32_t eventLength = 0;
  int32_t firstEventOffset = -1;
  int32_t cursorOffset = -1;
  int32_t cursorTime = -1;

  // Linear form: channel c holds stepCount values of identifierOfChannel[c].
  bool linear = false;
  std::vector<std::vector<uint8_t>> channels;  // channelCount arrays
  // A byte cannot hold every channel index of 255 channels, so the map is wider.
  std::array<int16_t, kMaxLedChannels> channelOfIdentifier{};
  std::array<uint8_t, kMaxLedChannels> identifierOfChannel{};
  int32_t channelCount = 0;
  int32_t stepCount = 0;
  // The end-of-track tick the linear form was made from; flattening keeps it when
  // it falls after the last change.
  int32_t linearEnd = 0;

  // The target model a conversion has made the pattern for (0: not converted).
  int32_t convertedFor = 0;

  bool HasEventBuffer() const { return !eventBuffer.empty(); }

 private:
  friend std::vector<LedEvent> ListLedEvents(LedData& led);
  int32_t Load(const char* name, const uint8_t* data, size_t size, bool fromFile);
  // Walks the LED events as Validate does, handing each to `visit` (may be null).
  // With `report` every fault is printed; without it the walk is silent and
  // stops at the first fault.
  template <class Visit>
  bool ScanEvents(const char* name, bool report, Visit visit);
  // Bytes of the leading event at pos (meta event, program change, or three for
  // an unknown status); 0 when it runs past the data.
  int32_t LeadingEventSize(int32_t pos, bool report) const;
  // Whether an LED event starts at pos, behind any repeated status bytes.
  bool IsEventAt(int32_t pos) const;
  // Merge's insertion of events[first...] into a pattern that has LED events.
  void MergeEvents(const std::vector<LedEvent>& events, size_t first);
  // Replaces count bytes at offset by the given ones.
  void ReplaceBytes(int32_t offset, int32_t count, const uint8_t* bytes, int32_t newCount);
  static constexpr char tag_[5] = {'L', 'E', 'D', '\0', '\0'};
};

// The LED group a pattern drives: the chunk type of the index entry it was
// imported from, unless the ERS-310 fold gave it its own; kNotSet for a pattern
// of an LED file or a script.
int32_t LedGroupOf(const LedData& led);

// A new empty pattern appended to the action's LED list.
LedData* AddNewLed(PtrArray<LedData>& leds);
