// Colours and time labels shared by the pictures.
#include "picture/plot_style.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#include "picture/svg_writer.h"

namespace {

// Colours far enough apart to tell 28 curves (the most a motion holds) apart, each
// at least 3:1 against the white background (a test holds them to it). Neighbours
// in joint order (head tilt, pan, roll; the three joints of a leg) differ in hue.
const char* const kPalette[] = {
    "#1f5fa0", "#c62828", "#2e7d32", "#b35900", "#6a3d9a", "#8c564b", "#ad1f7a",
    "#00767a", "#6b6b00", "#555555", "#393b79", "#d6336c", "#3c7a1a", "#8c6d31",
    "#843c39", "#7b4173", "#2b7bba", "#c2410c", "#1f8a4c", "#6f5fb0", "#000000",
    "#0b7285", "#a61e4d", "#5c7f00", "#7048e8", "#707070", "#946200", "#b0409a"};
constexpr int kFirstJointId = 4;
constexpr int kNamedJointIds = 21;  // ids 4 to 24

const int kDim[3] = {0xFF, 0xF0, 0xC8};
const int kBright[3] = {0xC0, 0x50, 0x00};

}  // namespace

int PaletteSize() { return int(std::size(kPalette)); }

std::string PaletteColour(int index) { return kPalette[index % PaletteSize()]; }

std::string JointColour(int32_t id, int32_t position) {
  int index = id >= kFirstJointId ? id - kFirstJointId : kNamedJointIds + position;
  return PaletteColour(std::max(index, 0));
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
