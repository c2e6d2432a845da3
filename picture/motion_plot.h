// A motion as a picture: one curve per joint, angle in degrees over frames, each
// keyframe marked. The plot is built from the motion first, then drawn.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "picture/plot_style.h"
#include "picture/svg_writer.h"

class MotionData;

struct MotionCurve {
  int32_t id = -1;                // joint id; -1 for a joint in no table
  std::string label;              // readable label, or the joint name for an unknown joint
  std::string jointName;          // the designator of the joint list
  std::string colour;
  std::vector<int32_t> degrees;   // one angle per keyframe
  bool limited = false;           // the model's joint table gives the joint's range:
  int32_t minimum = 0, maximum = 0;
};

// Joints whose curves coincide keyframe for keyframe, drawn once and named together.
struct CurveGroup {
  std::vector<size_t> members;  // into MotionPlot::curves, in joint order
  std::string label;            // the joint's label, or "4 x Leg Lateral" for several
  std::string names;            // every member's label, for the hover text
};

struct MotionPlot {
  std::string model;              // "210", "220", "310" from the design code; empty if unknown
  std::string source;             // the file or record drawn
  std::string motionName;
  std::string designCode;
  std::vector<int32_t> frames;    // position of each keyframe
  std::vector<MotionCurve> curves;
  int32_t lowest = 0, highest = 0;  // angle range over all curves, 0 included
};

// `source` names the file or record in the picture.
MotionPlot BuildMotionPlot(const MotionData& motion, const std::string& source);

// The curves grouped by equal angles, in the order of each group's first joint.
std::vector<CurveGroup> CoincidentCurves(const MotionPlot& plot);

// Where a picture at `scale` puts frames and angles.
PlotArea MotionPlotArea(const MotionPlot& plot, const PictureScale& scale);

// The picture; a dense motion is drawn in columns of the scale's width.
std::string RenderMotionSvg(const MotionPlot& plot, const PictureScale& scale);
