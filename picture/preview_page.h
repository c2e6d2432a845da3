// preview: one action as an animated page. The action's elements are turned into
// data on one clock in milliseconds (the pose tracks of picture/pose_model.h,
// LED spans, sounds), then written as one self-contained HTML page whose script
// interpolates and draws that data, plays the sounds and follows `#t=` in the
// address.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture/pose_model.h"

struct ActionDef;

struct PreviewLedRow {
  int32_t identifier = 0;
  std::string name;
  std::vector<int32_t> spans;  // from, to (ticks, the end not included), value; three per span
};

struct PreviewLedTrack {
  double startMs = 0;
  int32_t repeat = 1;
  double tickMs = 0;  // one tick of the pattern, through its tempo and division
  int32_t endTick = 0;
  std::vector<PreviewLedRow> rows;
};

struct PreviewSound {
  bool wave = false;
  double startMs = 0;
  int32_t repeat = 1;
  double lengthMs = 0;
  std::string dataUrl;         // a WAV sound's file, embedded
  std::vector<double> notes;   // MIDI: from ms, to ms, note, velocity; four per note
  std::string problem;         // why it cannot be played
};

struct ActionPreview {
  std::string name;    // the action's
  std::string source;  // the file or build it came from
  int32_t model = 0;
  std::vector<PoseTrack> motions;
  std::vector<PreviewLedTrack> leds;
  std::vector<PreviewSound> sounds;
  double lengthMs = 0;  // the latest end of any element, repeats and starts counted
  std::vector<std::string> notes;  // what could not be shown, and why
};

// The action's elements as the preview plays them, on the figure of `model`.
ActionPreview BuildActionPreview(const ActionDef& action, int32_t model, const std::string& source);

std::string RenderPreviewHtml(const ActionPreview& preview);
