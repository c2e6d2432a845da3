// The robot's pose over time, as data for the preview page: one geometry table per
// model (a schematic figure: body, head, legs of two segments, tail, mouth, ears,
// where the LEDs sit) and each motion's keyframes on frame positions. The page's
// script interpolates the keyframes and draws the figure from the table; nothing
// of the figure's shape lives anywhere else.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class MotionData;

// An LED the figure shows: on the head (moving with it) or on the body, in the
// side view's coordinates of that part (the head's from its neck pivot, the
// nose pointing to +x when the head is level).
struct LedPlace {
  int32_t identifier;
  const char* part;    // "head" or "body"
  double x, y;
  const char* colour;  // when lit at full brightness
};

// The figure in pixels of the page. Side view: the robot faces right (+x), y down;
// an elevation of 0 hangs a leg straight down, knees of 0 keep it straight.
// Front view: the robot faces the reader, its left on the reader's right.
struct FigureGeometry {
  int32_t model;
  int width, height;  // of the whole picture (both views)
  // Side view.
  double bodyX, bodyY, bodyLength, bodyHeight;  // the trunk's top-left corner and size
  double frontHipX, rearHipX, hipY;             // where the legs turn
  double upperLeg, lowerLeg;
  double farLegDx, farLegDy;                    // the right legs, drawn behind the left ones
  // Signs turning a positive angle into a swing to +x (forward) or -x.
  int frontElevationSign, rearElevationSign, frontKneeSign, rearKneeSign;
  double neckX, neckY;                          // the head's pivot
  double headLength, headHeight;                // a box ahead of the pivot, centred on it
  double mouthLength;                           // the lower jaw, hinged at the head's front bottom
  double earLength;                             // ears on top of the head
  double tailX, tailY, tailLength;              // the tail's root and length
  // Front view.
  double frontX;                                // centre line
  double frontBodyY, frontBodyWidth, frontBodyHeight;
  double legSpread;                             // from the centre line to a leg
  double frontHeadY, headRadius;
  std::vector<LedPlace> leds;
};

// The table of model 210, 220 or 310; null for any other.
const FigureGeometry* FigureFor(int32_t model);

// One motion's keyframes: positions in frames and every joint's value in
// microradians (keyframe by keyframe), as the page interpolates them.
struct PoseTrack {
  std::string name;
  std::vector<int32_t> jointIds;    // per joint position; -1 for a joint no table names
  std::vector<std::string> labels;  // the readable label or the joint's own name
  std::vector<int32_t> positions;   // frame of each keyframe
  std::vector<int32_t> values;      // keyframe k's joint p at k * jointIds.size() + p
  int32_t frames = 0;               // up to and with the last keyframe
  int32_t repeat = 1;
  double startMs = 0;
};

PoseTrack MakePoseTrack(const MotionData& motion);
