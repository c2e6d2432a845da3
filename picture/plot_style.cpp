// Colours and time labels shared by the pictures.
#include "picture/plot_style.h"

#include <algorithm>
#include <cstdio>

#include "picture/svg_writer.h"

namespace {

// Colours far enough apart to tell 28 curves (the most a motion holds) apart.
const char* const kPalette[] = {
    "#1f77b4", "#d62728", "#2ca02c", "#ff7f0e", "#9467bd", "#8c564b", "#e377c2",
    "#17becf", "#bcbd22", "#555555", "#393b79", "#ad494a", "#637939", "#8c6d31",
    "#843c39", "#7b4173", "#3182bd", "#e6550d", "#31a354", "#756bb1", "#000000",
    "#6baed6", "#fd8d3c", "#74c476", "#9e9ac8", "#969696", "#e7ba52", "#ce6dbd"};
constexpr int kPaletteSize = int(sizeof kPalette / sizeof kPalette[0]);
constexpr int kFirstJointId = 4;
constexpr int kNamedJointIds = 21;  // ids 4 to 24

const int kDim[3] = {0xFF, 0xF0, 0xC8};
const int kBright[3] = {0xC0, 0x50, 0x00};

}  // namespace

std::string JointColour(int32_t id, int32_t position) {
  int index = id >= kFirstJointId ? id - kFirstJointId : kNamedJointIds + position;
  return kPalette[std::max(index, 0) % kPaletteSize];
}

void LedShadeRgb(int32_t value, int rgb[3]) {
  const double f = std::clamp(value, 0, 255) / 255.0;
  for (int i = 0; i < 3; ++i) rgb[i] = int(kDim[i] + (kBright[i] - kDim[i]) * f + 0.5);
}

std::string LedShade(int32_t value) {
  int rgb[3];
  LedShadeRgb(value, rgb);
  char text[8];
  snprintf(text, sizeof text, "#%02x%02x%02x", rgb[0], rgb[1], rgb[2]);
  return text;
}

std::string Milliseconds(double ms) { return SvgNumber(ms) + " ms"; }
