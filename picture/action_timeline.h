// One action on one millisecond axis: each motion's curves with every repeat
// drawn (faded after the first), each LED pattern's rows, each sound placed at
// its start, and the action's end.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "picture/led_plot.h"
#include "picture/motion_plot.h"
#include "picture/sound_plot.h"
#include "picture/svg_writer.h"

// One entry (or the LED groups' entries of one pattern) of an action.
struct TimelinePart {
  enum class Kind { kMotion, kLed, kSound } kind = Kind::kMotion;
  const MotionPlot* motion = nullptr;
  const LedTimeline* led = nullptr;
  const SoundPicture* sound = nullptr;
  int32_t start = 0;    // as the index stores it
  double startMs = 0;
  double playMs = 0;    // one play of the record
  int32_t plays = 1;
  std::string label;    // the record's name
  int32_t record = -1;  // the caller's number of the record
  std::string id;       // of the drawing, unique in the page; shown again by <use>
  bool drawn = false;   // the drawing with that id is already in the page
};

struct Timeline {
  double lengthMs = 0;  // the action's length, the end of the axis
  std::vector<TimelinePart> parts;
};

// Where the timeline puts milliseconds across.
PlotArea TimelineArea(const Timeline& timeline);
// The top of each part's panel, in the picture.
std::vector<double> TimelinePanelTops(const Timeline& timeline);
// The x of a keyframe's frame in a play of a part.
double TimelineFrameX(const Timeline& timeline, const TimelinePart& part, int32_t play, double frame);
// Where a motion part's panel puts angles (its top from TimelinePanelTops).
PlotArea TimelineMotionArea(const Timeline& timeline, const TimelinePart& part, double top);

// Drawings a page shows again by reference wherever they repeat: the legend of a
// joint list and the names of a pattern's LED rows.
struct SharedDrawings {
  std::map<std::string, std::pair<std::string, double>> drawn;  // what -> id, top where drawn
};

// With `shared`, drawings met before in the page are references to them.
std::string RenderTimelineSvg(const Timeline& timeline, const std::string& title, SharedDrawings* shared = nullptr);
