// Timeline edits of an LED pattern: single events inserted at ticks, merging two
// patterns, and the linear form (one byte per LED and tick) with its way back.
#include "led/led_timeline.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <new>

#include "support/messages.h"

namespace {

// Refuses a linear form that would not fit the memory the build allows itself.
void CheckLinearSize(int64_t channels, int64_t steps) {
  if (channels * steps > kMaxLinearBytes) {
    FatalError("LED pattern of %lld ticks on %lld LEDs is too long to edit (more than %lld MiB).",
               static_cast<long long>(steps), static_cast<long long>(channels),
               static_cast<long long>(kMaxLinearBytes >> 20));
  }
}

std::vector<uint8_t> ZeroChannel(int32_t steps) {
  try {
    return std::vector<uint8_t>(size_t(steps), 0);
  } catch (const std::bad_alloc&) {
    FatalOutOfMemory();
  }
}

void PutVarLen(std::vector<uint8_t>& out, int32_t value) {
  uint8_t encoded[kMaxVarLenBytes + 1];
  int32_t n = LedData::EncodeVarLen(value, encoded);
  out.insert(out.end(), encoded, encoded + n);
}

}  // namespace

void LedData::InsertBytes(int32_t offset, const uint8_t* bytes, int32_t count) {
  if (offset < 0 || offset > eventLength || count <= 0) return;
  if (offset <= firstEventOffset) firstEventOffset = -1;
  ReplaceBytes(offset, 0, bytes, count);
}

void LedData::InsertEvent(int32_t offset, int32_t identifier, int32_t value, int32_t delta) {
  uint8_t bytes[2 + kMaxVarLenBytes + 1] = {uint8_t(identifier), uint8_t(value)};
  int32_t n = EncodeVarLen(delta, bytes + 2);
  InsertBytes(offset, bytes, 2 + n);
}

bool LedData::IsEventAt(int32_t pos) const {
  while (pos < eventLength && eventBuffer[size_t(pos)] == kLedStatus) ++pos;
  return pos < eventLength && eventBuffer[size_t(pos)] != 0xFF;
}

void LedData::SetLedAt(int32_t identifier, int32_t value, int32_t tick, bool useCursor) {
  if (tick < 0) return;
  if (tick > kMaxLedTick) FatalError("LED time %d is beyond the longest pattern (%d ticks).", tick, kMaxLedTick);
  if (linear) {
    if (tick < stepCount) {
      ChannelValues(identifier)[tick] = uint8_t(value);
      return;
    }
    Flatten();
  }
  if (!HasEventBuffer()) return;

  int32_t pos;
  int32_t t;
  if (useCursor && cursorOffset >= 0 && tick >= cursorTime) {
    pos = cursorOffset;
    t = cursorTime;
  } else {
    cursorOffset = cursorTime = -1;
    int32_t p = FirstEventOffset();
    if (p < 0) return;
    if (IsEndOfTrack(p)) {
      // The end of track's delta becomes the start delay of the one event.
      const uint8_t status = kLedStatus;
      InsertBytes(p + 1, &status, 1);
      InsertEvent(p + 2, identifier, value, 0);
      ReplaceVarLen(p, tick);
      return;
    }
    int32_t d0 = ReadVarLen(p);
    int32_t status = p + VarLenSize(p);
    if (status + 1 >= eventLength || eventBuffer[size_t(status)] != kLedStatus) return;
    if (tick < d0 || !IsEventAt(status + 1)) {
      // A new first event (the old one follows it), or the first of a pattern
      // whose status bytes stand right before the end of track.
      int32_t delta = tick < d0 ? d0 - tick : 0;
      ReplaceVarLen(p, tick);
      InsertEvent(p + VarLenSize(p) + 1, identifier, value, delta);
      return;
    }
    pos = p + VarLenSize(p) + 1;
    t = d0;
  }

  int32_t lastDelta = -1;  // delta offset and tick of the last event passed
  int32_t lastTime = 0;
  for (;;) {
    while (pos < eventLength && eventBuffer[size_t(pos)] == kLedStatus) ++pos;
    if (pos >= eventLength || eventBuffer[size_t(pos)] == 0xFF) break;
    int32_t deltaAt = pos + 2;
    int32_t next = deltaAt;
    int32_t d = TakeVarLen(next);
    if (tick == t) {
      int32_t after = next;
      while (after < eventLength && eventBuffer[size_t(after)] == kLedStatus) ++after;
      bool lastEvent = after >= eventLength || eventBuffer[size_t(after)] == 0xFF;
      if (value == 0 || d > 0 || lastEvent) {
        InsertEvent(pos, identifier, value, 0);
        return;
      }
    } else if (tick < t + d) {
      ReplaceVarLen(deltaAt, tick - t);
      InsertEvent(deltaAt + VarLenSize(deltaAt), identifier, value, t + d - tick);
      return;
    }
    lastDelta = deltaAt;
    lastTime = t;
    t += d;
    pos = next;
    // Status bytes before the end of track are no event: a cursor there would
    // move when the last delta grows.
    if (IsEventAt(pos)) {
      cursorOffset = pos;
      cursorTime = t;
    }
  }
  if (lastDelta < 0) return;
  ReplaceVarLen(lastDelta, tick - lastTime);
  InsertEvent(lastDelta + VarLenSize(lastDelta), identifier, value, 0);
}

namespace {

// One LED event while a merge runs: its bytes are taken from the pattern as
// they were, except a delta time that the merge changed.
struct MergeEvent {
  uint8_t identifier;
  uint8_t value;
  int32_t tick;
  int32_t statusBytes;  // 0x90 bytes ahead of the event
  int32_t delta;
  int32_t rawOffset;    // of the delta as read; -1 once it has changed
  int32_t rawSize;
};

}  // namespace

int32_t LedData::Merge(const char* name, LedData* other) {
  if (other == nullptr) return 0;
  cursorOffset = cursorTime = -1;
  if (!other->Validate(name)) {
    ShowMessage("Warning!  Attempting to merge invalid LED data '%s'.\n", name);
    return -1;
  }
  // Events go in as events: in the linear form a merged "on" would last one tick.
  EnsureEventForm();
  std::vector<LedEvent> events = ListLedEvents(*other);
  size_t next = 0;
  // A pattern without LED events takes its first one as SetLedAt places it.
  while (next < events.size() && ListLedEvents(*this).empty()) {
    const LedEvent& event = events[next++];
    SetLedAt(event.identifier, event.value, event.tick, true);
  }
  if (next < events.size()) MergeEvents(events, next);
  if (!Validate(name)) {
    Clear();
    return -1;
  }
  return size();
}

// Inserting the events one at a time moves the rest of the data each time. The
// insertions come at rising ticks, each at or behind the one before (the cursor),
// so the same placement is worked out on a list whose finished part only grows,
// and the event data is written once.
void LedData::MergeEvents(const std::vector<LedEvent>& events, size_t first) {
  int32_t p = FirstEventOffset();
  int32_t delayEnd = p;
  int32_t startDelay = TakeVarLen(delayEnd);
  bool delayChanged = false;

  std::deque<MergeEvent> pending;
  int32_t pos = delayEnd;
  int32_t tick = startDelay;
  for (;;) {
    int32_t statusAt = pos;
    while (pos < eventLength && eventBuffer[size_t(pos)] == kLedStatus) ++pos;
    if (pos + 1 >= eventLength || eventBuffer[size_t(pos)] == 0xFF) {
      pos = statusAt;  // status bytes ahead of the end stay with it
      break;
    }
    MergeEvent event{eventBuffer[size_t(pos)], eventBuffer[size_t(pos) + 1], tick, pos - statusAt, 0, pos + 2, 0};
    int32_t at = pos + 2;
    event.delta = TakeVarLen(at);
    event.rawSize = at - event.rawOffset;
    tick += event.delta;
    pending.push_back(event);
    pos = at;
  }
  const int32_t tailOffset = pos;
  if (pending.empty()) {
    for (size_t i = first; i < events.size(); ++i) SetLedAt(events[i].identifier, events[i].value, events[i].tick, true);
    return;
  }

  std::vector<MergeEvent> done;
  done.reserve(pending.size() + events.size() - first);
  bool cursorSet = false;
  for (size_t i = first; i < events.size(); ++i) {
    const LedEvent& add = events[i];
    MergeEvent fresh{add.identifier, add.value, add.tick, 0, 0, -1, 0};
    if (!cursorSet && done.empty() && add.tick < pending.front().tick) {
      // A new first event: the start delay becomes its tick, and the new event
      // goes behind the first status byte; repeated ones stay with the old event.
      fresh.delta = pending.front().tick - add.tick;
      fresh.statusBytes = 1;
      pending.front().statusBytes -= 1;
      pending.push_front(fresh);
      startDelay = add.tick;
      delayChanged = true;
      continue;
    }
    for (;;) {
      MergeEvent& at = pending.front();
      bool lastOfTick = at.delta > 0 || pending.size() == 1;
      if (add.tick == at.tick && (add.value == 0 || lastOfTick)) {
        fresh.statusBytes = at.statusBytes;
        at.statusBytes = 0;
        pending.push_front(fresh);
        break;
      }
      if (add.tick != at.tick && add.tick < at.tick + at.delta) {
        fresh.delta = at.tick + at.delta - add.tick;
        at.delta = add.tick - at.tick;
        at.rawOffset = -1;
        pending.insert(pending.begin() + 1, fresh);
        break;
      }
      if (pending.size() == 1) {
        at.delta = add.tick - at.tick;
        at.rawOffset = -1;
        pending.push_back(fresh);
        break;
      }
      done.push_back(at);
      pending.pop_front();
      cursorSet = true;
    }
  }
  done.insert(done.end(), pending.begin(), pending.end());

  std::vector<uint8_t> out(eventBuffer.begin(), eventBuffer.begin() + p);
  uint8_t encoded[kMaxVarLenBytes + 1];
  if (delayChanged) {
    out.insert(out.end(), encoded, encoded + EncodeVarLen(startDelay, encoded));
  } else {
    out.insert(out.end(), eventBuffer.begin() + p, eventBuffer.begin() + delayEnd);
  }
  for (const MergeEvent& event : done) {
    out.insert(out.end(), size_t(event.statusBytes), kLedStatus);
    out.push_back(event.identifier);
    out.push_back(event.value);
    if (event.rawOffset >= 0) {
      out.insert(out.end(), eventBuffer.begin() + event.rawOffset,
                 eventBuffer.begin() + event.rawOffset + event.rawSize);
    } else {
      out.insert(out.end(), encoded, encoded + EncodeVarLen(event.delta, encoded));
    }
  }
  out.insert(out.end(), eventBuffer.begin() + tailOffset, eventBuffer.begin() + eventLength);
  SetEventLength(int32_t(out.size()));
  memcpy(eventBuffer.data(), out.data(), out.size());
  cursorOffset = cursorTime = -1;
}

void LedData::Linearize(int32_t minimumSteps) {
  // A linear pattern is made from its current events, not the stale ones.
  EnsureEventForm();
  int32_t p = FirstEventOffset();
  std::vector<LedEvent> events;
  int64_t end = 0;
  if (!IsEndOfTrack(p)) {
    events = ListLedEvents(*this);
    end = events.empty() ? int64_t(ReadVarLen(p)) : int64_t(events.back().tick) + events.back().delta;
  }

  channels.clear();
  channelCount = 0;
  stepCount = std::max(minimumSteps, 0);
  linear = true;
  channelOfIdentifier.fill(-1);
  linearEnd = 0;
  cursorOffset = cursorTime = -1;
  if (IsEndOfTrack(p)) return;
  if (end < 0) FatalError("Invalid led time offset during linear data create.");
  for (const LedEvent& event : events) {
    if (event.identifier <= kMaxLedIdentifier && channelOfIdentifier[event.identifier] < 0) {
      channelOfIdentifier[event.identifier] = int16_t(channelCount);
      identifierOfChannel[size_t(channelCount)] = event.identifier;
      ++channelCount;
    }
  }
  if (end + 16 > stepCount) {
    CheckLinearSize(channelCount, end + 16);
    stepCount = int32_t(end + 16);
  }
  CheckLinearSize(channelCount, stepCount);
  linearEnd = int32_t(end);
  channels.reserve(size_t(channelCount));
  for (int32_t c = 0; c < channelCount; ++c) channels.push_back(ZeroChannel(stepCount));

  for (const LedEvent& event : events) {
    if (event.identifier > kMaxLedIdentifier) continue;
    int32_t t = event.tick;
    channels[size_t(channelOfIdentifier[event.identifier])][size_t(t)] = event.value;
    if (event.delta > 0) {
      // Every LED keeps its value until the next event, through the end of track.
      for (std::vector<uint8_t>& values : channels) {
        memset(&values[size_t(t) + 1], values[size_t(t)], size_t(event.delta));
      }
    }
  }
}

void LedData::Flatten() {
  if (!linear || !HasEventBuffer()) return;
  int32_t p = FirstEventOffset();
  if (p < 0) return;

  std::vector<uint8_t> out;
  int32_t last = 0;
  bool written = false;
  for (int32_t t = 0; t < stepCount; ++t) {
    for (int32_t c = 0; c < channelCount; ++c) {
      const std::vector<uint8_t>& values = channels[size_t(c)];
      uint8_t v = values[size_t(t)];
      uint8_t id = identifierOfChannel[size_t(c)];
      if (!written) {
        if (v == 0) continue;
        PutVarLen(out, t - last);
        out.push_back(kLedStatus);
        out.push_back(id);
        out.push_back(v);
        last = t;
        written = true;
      } else if (t == 0) {
        if (v == 0) continue;
        PutVarLen(out, 0);
        out.push_back(id);
        out.push_back(v);
      } else {
        uint8_t u = values[size_t(t) - 1];
        if (v == u) continue;
        if (v != 0 && u != 0) {
          // A change between two brightnesses goes through off.
          PutVarLen(out, t - last);
          out.push_back(id);
          out.push_back(0);
          last = t;
        }
        PutVarLen(out, t - last);
        out.push_back(id);
        out.push_back(v);
        last = t;
      }
    }
  }
  if (!written && linearEnd > 0 && channelCount > 0) {
    // An all-off pattern keeps its length through one off event: a delta before
    // the end of track with no LED event would not validate.
    PutVarLen(out, 0);
    out.push_back(kLedStatus);
    out.push_back(identifierOfChannel[0]);
    out.push_back(0);
    written = true;
  }
  // The pattern keeps its own end when that comes after the last change.
  PutVarLen(out, written && linearEnd > last ? linearEnd - last : 0);
  const uint8_t endOfTrack[] = {0xFF, 0x2F, 0x00};
  out.insert(out.end(), endOfTrack, endOfTrack + 3);

  SetEventLength(p + int32_t(out.size()));
  memcpy(eventBuffer.data() + p, out.data(), out.size());
  channels.clear();
  channelCount = 0;
  stepCount = 0;
  linear = false;
  channelOfIdentifier.fill(-1);
  linearEnd = 0;
  cursorOffset = cursorTime = -1;
}

void LedData::Normalize() {
  Linearize(0);
  Flatten();
}

int32_t LedData::ChannelFor(int32_t identifier) {
  if (identifier < 0 || identifier > kMaxLedIdentifier) {
    FatalError("Invalid LED identifier %d.", identifier);
  }
  if (!linear) Linearize(0);
  int16_t channel = channelOfIdentifier[size_t(identifier)];
  if (channel >= 0) return channel;
  CheckLinearSize(int64_t(channelCount) + 1, stepCount);
  channels.push_back(ZeroChannel(stepCount));
  channelOfIdentifier[size_t(identifier)] = int16_t(channelCount);
  identifierOfChannel[size_t(channelCount)] = uint8_t(identifier);
  return channelCount++;
}

uint8_t* LedData::ChannelValues(int32_t identifier) {
  return channels[size_t(ChannelFor(identifier))].data();
}
