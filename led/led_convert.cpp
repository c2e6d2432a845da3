// Conversion of an LED pattern to the build's target model: every source LED is
// mapped onto the target LEDs that play its part, in the linear form, where a
// blinking source may replace a target LED that is only switched on and off.
#include "led/led_convert.h"

#include <algorithm>
#include <cstdlib>

#include "led/led_timeline.h"
#include "support/messages.h"

namespace {

// A channel that changes value this often counts as blinking.
constexpr int32_t kBlinkChanges = 3;

enum class Blink { kNeither, kSource, kTarget };

// Which of the two channels first reaches kBlinkChanges changes, the source
// counted before the target at each step.
Blink FirstToBlink(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  int32_t changesA = 0;
  int32_t changesB = 0;
  for (size_t s = 1; s < a.size(); ++s) {
    if (a[s] != a[s - 1] && ++changesA >= kBlinkChanges) return Blink::kSource;
    if (b[s] != b[s - 1] && ++changesB >= kBlinkChanges) return Blink::kTarget;
  }
  return Blink::kNeither;
}

}  // namespace

int32_t LedModelNumber(const char* text) {
  int32_t model = text == nullptr ? 0 : int32_t(std::strtol(text, nullptr, 10));
  return model == 210 || model == 220 || model == 310 ? model : 0;
}

bool LedData::convert(const char* sourceModel) {
  int32_t target = TargetModel();
  // The mapping is not idempotent (a 210 tail LED becomes a 220 one that a second
  // pass drops), so a pattern is converted once.
  if (convertedFor != 0 && convertedFor == target) return true;
  if (!SetModelText(target)) return false;
  int32_t sourceNumber = sourceModel == nullptr ? 0 : int32_t(std::strtol(sourceModel, nullptr, 10));
  if (sourceNumber == target) {
    convertedFor = target;
    return true;
  }
  int32_t from = LedModelNumber(sourceModel);
  if (from == 0) return false;
  if (target == 310 && LedGroupOf(*this) == kLedGroupTail) return false;

  if (!linear) Linearize(0);
  std::vector<std::vector<uint8_t>> sourceChannels = std::move(channels);
  std::array<int16_t, kMaxLedChannels> sourceChannelOf = channelOfIdentifier;

  const LedInfo* table = LedTableFor(target);
  int32_t rows = LedTableRows(table);
  if (int64_t(rows) * stepCount > kMaxLinearBytes) {
    FatalError("LED pattern of %d ticks is too long to convert.", stepCount);
  }
  std::vector<std::vector<uint8_t>> targetChannels(size_t(rows), std::vector<uint8_t>(size_t(stepCount), 0));
  channelOfIdentifier.fill(-1);
  for (int32_t r = 0; r < rows; ++r) {
    identifierOfChannel[size_t(r)] = uint8_t(table[r].identifier);
    if (channelOfIdentifier[size_t(table[r].identifier)] < 0) channelOfIdentifier[size_t(table[r].identifier)] = int16_t(r);
  }

  for (const LedMapping* row = LedMappingTable; row->sourceModel > 0; ++row) {
    if (row->targetModel != target || row->sourceModel != from) continue;
    int16_t a = sourceChannelOf[size_t(row->sourceIdentifier)];
    int16_t b = channelOfIdentifier[size_t(row->targetIdentifier)];
    if (a < 0 || b < 0) continue;
    const std::vector<uint8_t>& sourceValues = sourceChannels[size_t(a)];
    std::vector<uint8_t>& targetValues = targetChannels[size_t(b)];
    switch (FirstToBlink(sourceValues, targetValues)) {
      case Blink::kNeither:
        for (size_t s = 0; s < targetValues.size(); ++s) targetValues[s] = std::max(targetValues[s], sourceValues[s]);
        break;
      case Blink::kSource:
        targetValues = sourceValues;
        break;
      case Blink::kTarget:
        break;
    }
  }

  channels = std::move(targetChannels);
  channelCount = rows;
  Flatten();
  convertedFor = target;
  return true;
}
