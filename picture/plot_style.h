// What the pictures share: the size of their drawing area, the colours of joints
// and LEDs, and how milliseconds are written.
#pragma once

#include <cstdint>
#include <string>

// Width of the data area of a picture in the plot command; the report draws smaller.
constexpr int kPlotWidth = 960;
constexpr int kReportPlotWidth = 360;
// Long inputs are drawn in columns this wide: every pixel in a plot, coarser in the
// report, whose page holds the pictures of every action.
constexpr int kPlotColumnPixels = 1;
constexpr int kReportColumnPixels = 10;
// Room around the data area for the title, the axis labels and their ticks.
constexpr int kPlotMarginLeft = 64;
constexpr int kPlotMarginTop = 36;
constexpr int kPlotMarginBottom = 58;
constexpr int kPlotMarginRight = 30;

// How the plot command draws a picture.
struct PictureScale {
  int width;         // of the data area, in pixels
  int columnPixels;  // a dense input is drawn in columns this wide
};
constexpr PictureScale kPlotScale{kPlotWidth, kPlotColumnPixels};

// The colour of a curve: by joint id, so a joint looks the same in every motion;
// joints in no table (id -1) take colours by their place in the joint list.
std::string JointColour(int32_t id, int32_t position);
// The curve colours, for checks of their contrast.
int PaletteSize();
std::string PaletteColour(int index);

// The fill of an LED at a value (0 to 255): light for dim, deep amber for bright.
std::string LedShade(int32_t value);
// The same as red, green and blue, for checks of what was drawn.
void LedShadeRgb(int32_t value, int rgb[3]);

// "1234.5 ms" with at most one decimal.
std::string Milliseconds(double ms);
