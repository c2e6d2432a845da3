// The headless browser the picture tests look through: screenshots of SVG and
// HTML files, decoded to pixels, and the text of a rendered page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// An 8-bit RGB picture.
struct Pixels {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;  // width * height * 3
  bool Empty() const { return rgb.empty(); }
  // The colour at (x, y) as 0xRRGGBB.
  uint32_t At(int x, int y) const;
  // The rectangle at (x, y) of the given size; white outside this picture.
  Pixels Part(int x, int y, int width, int height) const;
};

// Decodes a non-interlaced 8-bit RGB or RGBA PNG; empty for anything else.
Pixels DecodePng(const std::string& bytes);

// True when two colours differ by at most `tolerance` in every channel.
bool NearColour(uint32_t a, uint32_t b, int tolerance = 24);

// "" when every file parses as XML, else the parser's complaints.
std::string XmlProblems(const std::vector<std::string>& files);

// One headless browser for the whole test process, with a fresh empty profile and
// no network. `file` is a host path and may carry a fragment ("page.html#t=1250");
// the page's own script runs, and its first frames are drawn, before the capture.
// Each returns false with the reason and the browser's output in `log` when it fails.
bool Screenshot(const std::string& file, int width, int height, Pixels& pixels, std::string& log);
bool RenderedText(const std::string& file, std::string& dom, std::string& log);

// A page as a check sees it: its file (with a fragment if any), the size of the
// window it is shown in, and what the browser made of it.
struct View {
  std::string file;
  int width = 800, height = 600;
  Pixels pixels;    // as drawn, width x height (Screenshots)
  std::string dom;  // the rendered page's markup
};

// Many pages in one load: each view's page in a frame of the view's size, all in
// one page of the browser, every frame's script run and first frames drawn before
// the capture. Screenshots fills each view's pixels and text, RenderedTexts the text.
bool Screenshots(std::vector<View>& views, std::string& log);
bool RenderedTexts(std::vector<View>& views, std::string& log);

}  // namespace testing_support
