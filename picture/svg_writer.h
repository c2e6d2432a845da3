// The markup every picture and the report are written with: SVG elements, plot
// areas with their axes, and the one escaping of texts that came from files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A text from a file made safe inside markup: & < > " ' as entities, bytes above
// 127 read as Latin-1 and written as character references, and the control bytes
// XML cannot carry at all as U+FFFD. The result is plain ASCII.
std::string EscapeMarkup(std::string_view text);

// printf into a string of any length (the program's FormatText stops at 255).
std::string Formatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A whole number with thousands separators: "16,000".
std::string GroupedNumber(int64_t value);

// A coordinate for an attribute: at most one decimal, no trailing zeros.
std::string SvgNumber(double value);

// Ticks of an axis from `low` to `high`: a round step giving about `wanted` ticks.
std::vector<double> AxisTicks(double low, double high, int wanted);

// A rectangle of the picture that maps data values onto pixels.
struct PlotArea {
  double left = 0, top = 0, width = 0, height = 0;
  double xLow = 0, xHigh = 1;  // data range shown across
  double yLow = 0, yHigh = 1;  // data range shown upwards
  double X(double value) const;
  double Y(double value) const;
};

class SvgWriter {
 public:
  // Opens the picture with a white background and its title (shown on hover).
  // A compact picture, made to stand inside an HTML page, puts no line breaks
  // between its elements (each would be one more node for the browser to build)
  // and leaves the namespace and the white ground to the page.
  SvgWriter(int width, int height, std::string_view title, bool compact = false);
  void Rect(double x, double y, double w, double h, std::string_view fill, std::string_view hover = {});
  // A filled rectangle seen through: bands under the data.
  void Band(double x, double y, double w, double h, std::string_view fill, double opacity);
  // A closed outline filled with a colour seen through (a band between two edges),
  // not stroked unless an enclosing group strokes it.
  void Area(const std::string& d, std::string_view fill, double opacity, std::string_view hover = {});
  void Line(double x1, double y1, double x2, double y2, std::string_view stroke, double width = 1);
  // An outline path ("M x y L x y ..."), not filled.
  void Path(const std::string& d, std::string_view stroke, double width, std::string_view hover = {});
  // Outline paths that take their width from an enclosing StrokeGroup: the many
  // curves of one picture say it once.
  void StrokeGroup(double width);
  void Stroke(const std::string& d, std::string_view stroke, std::string_view hover = {});
  void Circle(double x, double y, double r, std::string_view fill);
  // The picture's own size (11), anchor and colour are not written out.
  void Text(double x, double y, std::string_view text, int size = 11, std::string_view anchor = "start",
            std::string_view fill = "#222");
  // The picture's title at `left` and the file or record it shows ending at
  // `right`; where the two would overlap, the source shows on hover of the title.
  void Heading(double left, double right, std::string_view title, std::string_view source);
  // A group whose members share the hover text; an empty text gives no <title>.
  void BeginGroup(std::string_view hover = {});
  void EndGroup();
  // A group whose texts of the default size take `size` instead (closed by EndGroup).
  void FontGroup(int size);
  // A group others show again by reference (closed by EndGroup).
  void BeginId(std::string_view id);
  // The group of that id again, moved by (x, y), seen through at `opacity` below 1.
  void Use(std::string_view id, double x, double y, double opacity);
  // The frame of an area, its grid lines and the labels of both axes.
  void Axes(const PlotArea& area, const std::vector<double>& xTicks, const std::vector<std::string>& xLabels,
            const std::vector<double>& yTicks, const std::vector<std::string>& yLabels);
  // Elements the caller wrote, from numbers and the palette's colours only.
  void Raw(std::string_view markup);
  // The closed <svg> element (no XML declaration, so it can stand inside HTML).
  std::string Finish();

 private:
  void Hover(std::string_view hover);
  // Closes an element whose attributes are written: empty, or holding its hover text.
  void EndElement(std::string_view tag, std::string_view hover);
  void NewLine();
  std::string out_;
  bool compact_ = false;
};

// A file of its own: the XML declaration, then the picture.
std::string SvgDocument(const std::string& svg);
