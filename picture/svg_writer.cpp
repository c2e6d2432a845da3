// The SVG writer: element helpers, axes and the escaping of file texts.
#include "picture/svg_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>

// Builds an SVG picture as one growing string: the constructor opens the root element, each
// drawing call appends its markup to the end of out_, and Finish closes the root and moves the
// string out. The order of calls is the order of painting, so grounds and grids come before the
// data. Coordinates pass through SvgNumber, and shown or hovered texts through EscapeMarkup, while
// path data, colours and ids are copied as given. A group stays open until EndGroup closes it.
// PlotArea turns data values into the pixels that the drawing calls take.
std::string EscapeMarkup(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // A plain char may be signed, and then 0xE9 would compare as a negative number and pass for a
    // control byte. As an unsigned byte it is 233 and becomes the reference &#233;. A two-byte
    // UTF-8 letter comes out as two references, one for each byte.
    const uint8_t byte = uint8_t(c);
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default:
        if (byte >= 0x80) {
          // The longest reference, &#255;, takes six characters and the terminator, so eight are
          // enough.
          char reference[8];
          snprintf(reference, sizeof reference, "&#%u;", unsigned(byte));
          out += reference;
        } else if (byte < 0x20 && c != '\n' && c != '\t') {
          // A zero byte inside the view lands here too: the loop runs by length, so it does not
          // end the text.
          out += "&#xFFFD;";
        } else {
          out += c;
        }
    }
  }
  return out;
}

// Prints twice, first to measure and then to write, so that no length has to be guessed. The first
// pass uses up its argument list, so the second needs the copy taken before it.
std::string Formatted(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int length = vsnprintf(nullptr, 0, format, args);
  va_end(args);
  // A format error gives a negative length, which ends as an empty string.
  std::string text(size_t(std::max(length, 0)), '\0');
  // The size counts the terminator, which falls on the string's own closing zero. With the bare
  // length the last character would be lost.
  if (length > 0) vsnprintf(text.data(), size_t(length) + 1, format, again);
  va_end(again);
  return text;
}

std::string GroupedNumber(int64_t value) {
  // The sign is taken off in unsigned arithmetic, because the lowest int64_t has no positive
  // counterpart and negating it as signed would overflow.
  std::string digits = std::to_string(value < 0 ? 0 - uint64_t(value) : uint64_t(value));
  // Works from the right, so an inserted comma does not shift the places still to come: 1234567
  // gets one at 4, then one at 1, and reads 1,234,567. With three digits the loop starts at 0 and
  // adds none.
  for (int at = int(digits.size()) - 3; at > 0; at -= 3) digits.insert(size_t(at), ",");
  return (value < 0 ? "-" : "") + digits;
}

std::string SvgNumber(double value) {
  // Infinity and NaN would be written as words, which no SVG attribute takes as a number.
  if (!std::isfinite(value)) return "0";
  // Pictures hold hundreds of thousands of coordinates: to_chars, not printf.
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
  std::string s(text, result.ptr);
  // Cuts only a zero decimal: 12.0 becomes 12, while 12.3 stays.
  if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
  // Must follow the cut above: -0.04 rounds to -0.0, is cut to -0, and only then matches.
  if (s == "-0") s = "0";
  return s;
}

std::vector<double> AxisTicks(double low, double high, int wanted) {
  std::vector<double> ticks;
  // The negated test also catches NaN bounds. An empty or reversed range gives the one tick at
  // low, and so does a wanted count below 1.
  if (!(high > low) || wanted < 1) return {low};
  const double raw = (high - low) / wanted;
  // The power of ten at or below the raw step. For 0 to 87 with 5 wanted, raw is 17.4 and
  // magnitude 10.
  const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
  double step = magnitude;
  // Takes the first of 1, 2, 5 and 10 times the magnitude that is no smaller than raw. In the
  // example 10 is too small and 20 fits, which gives the ticks 0, 20, 40, 60 and 80.
  for (double factor : {1.0, 2.0, 5.0, 10.0}) {
    step = factor * magnitude;
    if (step >= raw) break;
  }
  // Starts at the first multiple of the step that is not below low, so ticks stand on round values
  // even when low does not. The small allowance keeps the last tick when repeated adding lands a
  // hair above high.
  for (double t = std::ceil(low / step) * step; t <= high + step * 1e-9; t += step) ticks.push_back(t);
  return ticks;
}

// Values outside the range are not clamped and map outside the area. With left 50, width 400 and a
// range of 0 to 10, the value 2.5 falls on 150. A range without extent puts everything at the left
// edge.
double PlotArea::X(double value) const {
  return left + (xHigh > xLow ? (value - xLow) / (xHigh - xLow) : 0.0) * width;
}

// Pixels count downwards, so the share of the height is taken off the bottom edge: with top 20,
// height 200 and a range of 0 to 100, the value 25 falls on 170. A range without extent gives a
// line at half height.
double PlotArea::Y(double value) const {
  return top + height - (yHigh > yLow ? (value - yLow) / (yHigh - yLow) : 0.5) * height;
}

SvgWriter::SvgWriter(int width, int height, std::string_view title, bool compact) : compact_(compact) {
  const std::string w = std::to_string(width), h = std::to_string(height);
  // A compact picture stands in an HTML page: the page gives it its namespace and
  // its white ground.
  out_ = std::string("<svg") + (compact ? "" : " xmlns=\"http://www.w3.org/2000/svg\"") + " width=\"" + w +
         "\" height=\"" + h + "\"" + (compact ? "" : " viewBox=\"0 0 " + w + " " + h + "\"") +
         " font-family=\"DejaVu Sans, sans-serif\" font-size=\"11\" fill=\"#222\">";
  NewLine();
  // Written directly under the root, so that it names the whole picture and not one element.
  Hover(title);
  // Has to be the first shape drawn, since it would cover whatever came before it.
  if (!compact) Rect(0, 0, width, height, "#ffffff");
}

// Call this straight after an element's start tag is closed, so that the title is its first child.
// It is also where hover texts are escaped, so callers pass them raw.
void SvgWriter::Hover(std::string_view hover) {
  if (!hover.empty()) out_ += "<title>" + EscapeMarkup(hover) + "</title>";
}

// Expects out_ to end inside a start tag that is still open, and `tag` to be the name it was
// opened with. Without a hover text the element closes itself; otherwise the title needs a
// separate end tag.
void SvgWriter::EndElement(std::string_view tag, std::string_view hover) {
  if (hover.empty()) {
    out_ += "/>";
    NewLine();
    return;
  }
  out_ += ">";
  Hover(hover);
  out_ += "</" + std::string(tag) + ">";
  NewLine();
}

void SvgWriter::NewLine() {
  if (!compact_) out_ += '\n';
}

void SvgWriter::Rect(double x, double y, double w, double h, std::string_view fill, std::string_view hover) {
  out_ += "<rect x=\"" + SvgNumber(x) + "\" y=\"" + SvgNumber(y) + "\" width=\"" + SvgNumber(w) +
          "\" height=\"" + SvgNumber(h) + "\" fill=\"" + std::string(fill) + "\"";
  EndElement("rect", hover);
}

// Opacity is printed with %g because SvgNumber keeps one decimal: 0.04 would turn into 0 and the
// band would vanish.
void SvgWriter::Band(double x, double y, double w, double h, std::string_view fill, double opacity) {
  out_ += "<rect x=\"" + SvgNumber(x) + "\" y=\"" + SvgNumber(y) + "\" width=\"" + SvgNumber(w) + "\" height=\"" +
          SvgNumber(h) + "\" fill=\"" + std::string(fill) + "\" fill-opacity=\"" + Formatted("%g", opacity) + "\"/>";
  NewLine();
}

// Adds the closing Z itself, so `d` is passed with its outline still open.
void SvgWriter::Area(const std::string& d, std::string_view fill, double opacity, std::string_view hover) {
  out_ += "<path d=\"" + d + "Z\" fill=\"" + std::string(fill) + "\" fill-opacity=\"" + Formatted("%g", opacity) +
          "\"";
  EndElement("path", hover);
}

// The width is rounded to one decimal like the coordinates. Below 0.05 it becomes 0 and nothing is
// drawn.
void SvgWriter::Line(double x1, double y1, double x2, double y2, std::string_view stroke, double width) {
  out_ += "<line x1=\"" + SvgNumber(x1) + "\" y1=\"" + SvgNumber(y1) + "\" x2=\"" + SvgNumber(x2) +
          "\" y2=\"" + SvgNumber(y2) + "\" stroke=\"" + std::string(stroke) + "\" stroke-width=\"" +
          SvgNumber(width) + "\"/>";
  NewLine();
}

// The fill of none has to be written out, or the path would inherit the root's dark fill.
void SvgWriter::Path(const std::string& d, std::string_view stroke, double width, std::string_view hover) {
  out_ += "<path d=\"" + d + "\" fill=\"none\" stroke=\"" + std::string(stroke) + "\" stroke-width=\"" +
          SvgNumber(width) + "\" stroke-linejoin=\"round\"";
  EndElement("path", hover);
}

// Stays open until EndGroup. Its fill of none is inherited, so a Text of the default colour placed
// inside would not show.
void SvgWriter::StrokeGroup(double width) {
  out_ += "<g fill=\"none\" stroke-width=\"" + SvgNumber(width) + "\" stroke-linejoin=\"round\">";
  NewLine();
}

// Depends on the group for more than its width: outside one, the path would be filled with the
// root's colour.
void SvgWriter::Stroke(const std::string& d, std::string_view stroke, std::string_view hover) {
  out_ += "<path d=\"" + d + "\" stroke=\"" + std::string(stroke) + "\"";
  EndElement("path", hover);
}

void SvgWriter::Circle(double x, double y, double r, std::string_view fill) {
  out_ += "<circle cx=\"" + SvgNumber(x) + "\" cy=\"" + SvgNumber(y) + "\" r=\"" + SvgNumber(r) +
          "\" fill=\"" + std::string(fill) + "\"/>";
  NewLine();
}

void SvgWriter::Text(double x, double y, std::string_view text, int size, std::string_view anchor,
                     std::string_view fill) {
  // The picture's own font size, anchor and colour go without saying.
  out_ += "<text x=\"" + SvgNumber(x) + "\" y=\"" + SvgNumber(y) + "\"";
  // The defaults left out here and below must equal those the constructor writes on the root;
  // change both together. Inside a FontGroup a size of 11 therefore means the group's size.
  if (size != 11) out_ += " font-size=\"" + std::to_string(size) + "\"";
  if (anchor != "start") out_ += " text-anchor=\"" + std::string(anchor) + "\"";
  if (fill != "#222") out_ += " fill=\"" + std::string(fill) + "\"";
  out_ += ">" + EscapeMarkup(text) + "</text>";
  NewLine();
}

void SvgWriter::Heading(double left, double right, std::string_view title, std::string_view source) {
  constexpr double kTitleGlyph = 9.0, kSourceGlyph = 6.6, kGap = 12;  // DejaVu Sans at 15 and 11 px, about
  constexpr double kBaseline = 22;
  // Widths are estimated from byte counts. A title of 40 and a source of 20 bytes need 360 + 132 +
  // 12 = 504 pixels, so in a width of 500 the source moves into the hover text, while the title
  // alone still fits and keeps size 15. A title of 80 bytes gets size 10 there. Below size 8 it
  // shrinks no further and may run past the right edge.
  if (double(title.size()) * kTitleGlyph + double(source.size()) * kSourceGlyph + kGap <= right - left) {
    Text(left, kBaseline, title, 15);
    Text(right, kBaseline, source, 11, "end", "#666");
    return;
  }
  // A title too long for the width shrinks to fit rather than being cut.
  const int size = std::clamp(int((right - left) / (double(title.size()) * kTitleGlyph / 15)), 8, 15);
  // Written by hand instead of through Text, because the source's title element has to stand
  // inside the text element, before the words.
  out_ += "<text x=\"" + SvgNumber(left) + "\" y=\"" + SvgNumber(kBaseline) + "\" font-size=\"" +
          std::to_string(size) + "\">";
  Hover(source);
  out_ += EscapeMarkup(title) + "</text>";
  NewLine();
}

void SvgWriter::BeginGroup(std::string_view hover) {
  out_ += "<g>";
  Hover(hover);
  NewLine();
}

// Closes the innermost open group, whichever call opened it. Nothing counts the groups, so the
// caller keeps openings and closings paired.
void SvgWriter::EndGroup() {
  out_ += "</g>";
  NewLine();
}

void SvgWriter::FontGroup(int size) {
  out_ += "<g font-size=\"" + std::to_string(size) + "\">";
  NewLine();
}

// The group is also drawn where it is written, not just kept for Use. The id must be unique in the
// whole document, which for a compact picture is the HTML page around it.
void SvgWriter::BeginId(std::string_view id) {
  out_ += "<g id=\"" + std::string(id) + "\">";
  NewLine();
}

void SvgWriter::Use(std::string_view id, double x, double y, double opacity) {
  out_ += "<use href=\"#" + std::string(id) + "\"";
  // A zero shift and full opacity are what SVG assumes anyway, so leaving them out shortens the
  // output and changes nothing.
  if (x != 0) out_ += " x=\"" + SvgNumber(x) + "\"";
  if (y != 0) out_ += " y=\"" + SvgNumber(y) + "\"";
  if (opacity < 1) out_ += " opacity=\"" + Formatted("%g", opacity) + "\"";
  out_ += "/>";
  NewLine();
}

void SvgWriter::Axes(const PlotArea& area, const std::vector<double>& xTicks,
                     const std::vector<std::string>& xLabels, const std::vector<double>& yTicks,
                     const std::vector<std::string>& yLabels) {
  const double bottom = area.top + area.height;
  const double right = area.left + area.width;
  std::string grid;
  // All grid lines go into one path, a move and a straight run for each tick. A tick at pixel 150
  // in an area from 20 to 220 adds M150 20V220.
  for (double t : xTicks) grid += "M" + SvgNumber(area.X(t)) + " " + SvgNumber(area.top) + "V" + SvgNumber(bottom);
  for (double t : yTicks) grid += "M" + SvgNumber(area.left) + " " + SvgNumber(area.Y(t)) + "H" + SvgNumber(right);
  if (!grid.empty()) Path(grid, "#e4e4e4", 1);
  // Stops at the shorter list, so ticks without a label keep their grid line.
  for (size_t i = 0; i < xTicks.size() && i < xLabels.size(); ++i)
    Text(area.X(xTicks[i]), bottom + 16, xLabels[i], 11, "middle");
  for (size_t i = 0; i < yTicks.size() && i < yLabels.size(); ++i)
    Text(area.left - 6, area.Y(yTicks[i]) + 4, yLabels[i], 11, "end");
  // Drawn after the grid, so the frame covers the ends of its lines. Rect cannot serve here, as it
  // writes a fill and no stroke.
  out_ += "<rect x=\"" + SvgNumber(area.left) + "\" y=\"" + SvgNumber(area.top) + "\" width=\"" +
          SvgNumber(area.width) + "\" height=\"" + SvgNumber(area.height) +
          "\" fill=\"none\" stroke=\"#888888\"/>";
  NewLine();
}

void SvgWriter::Raw(std::string_view markup) {
  out_ += markup;
  NewLine();
}

// Moving a member out avoids copying the whole picture, but leaves the writer spent: call this
// once and last, with each group closed.
std::string SvgWriter::Finish() {
  out_ += "</svg>\n";
  return std::move(out_);
}

// Meant for a picture that is not compact: a compact one has no namespace, and outside HTML its
// elements would not be taken for SVG.
std::string SvgDocument(const std::string& svg) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + svg;
}
