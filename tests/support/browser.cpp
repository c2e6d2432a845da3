// Headless Chromium for the picture tests, and the PNG decoding of its screenshots.
#include "tests/support/browser.h"

#include <zlib.h>

#include <cstdlib>

#include "support/bytes.h"
#include "tests/support/test_helpers.h"

namespace testing_support {

uint32_t Pixels::At(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= height) return 0xFFFFFFFF;
  const size_t at = (size_t(y) * size_t(width) + size_t(x)) * 3;
  return uint32_t(rgb[at]) << 16 | uint32_t(rgb[at + 1]) << 8 | rgb[at + 2];
}

bool NearColour(uint32_t a, uint32_t b, int tolerance) {
  for (int shift = 0; shift < 24; shift += 8) {
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
  }
  return true;
}

Pixels DecodePng(const std::string& bytes) {
  const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
  if (bytes.size() < 8 || bytes.compare(1, 3, "PNG") != 0) return {};
  Pixels pixels;
  int channels = 0;
  std::string packed;
  for (size_t pos = 8; pos + 12 <= bytes.size();) {
    const uint32_t length = GetU32BE(data + pos);
    const std::string type = bytes.substr(pos + 4, 4);
    if (length > bytes.size() - pos - 12) return {};
    const uint8_t* body = data + pos + 8;
    if (type == "IHDR") {
      pixels.width = int(GetU32BE(body));
      pixels.height = int(GetU32BE(body + 4));
      if (body[8] != 8 || body[12] != 0 || (body[9] != 2 && body[9] != 6)) return {};
      channels = body[9] == 6 ? 4 : 3;
    } else if (type == "IDAT") {
      packed.append(reinterpret_cast<const char*>(body), length);
    }
    pos += 12 + length;
  }
  if (channels == 0 || pixels.width <= 0 || pixels.height <= 0) return {};
  const size_t stride = size_t(pixels.width) * size_t(channels);
  std::vector<uint8_t> raw((stride + 1) * size_t(pixels.height));
  uLongf rawSize = raw.size();
  if (uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(packed.data()), packed.size()) != Z_OK ||
      rawSize != raw.size())
    return {};
  std::vector<uint8_t> previous(stride, 0), line(stride);
  pixels.rgb.reserve(size_t(pixels.width) * size_t(pixels.height) * 3);
  for (int y = 0; y < pixels.height; ++y) {
    const uint8_t filter = raw[size_t(y) * (stride + 1)];
    const uint8_t* in = raw.data() + size_t(y) * (stride + 1) + 1;
    for (size_t i = 0; i < stride; ++i) {
      const int a = i >= size_t(channels) ? line[i - size_t(channels)] : 0;
      const int b = previous[i];
      const int c = i >= size_t(channels) ? previous[i - size_t(channels)] : 0;
      int predicted = 0;
      switch (filter) {
        case 1: predicted = a; break;
        case 2: predicted = b; break;
        case 3: predicted = (a + b) / 2; break;
        case 4: {
          const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        default: break;
      }
      line[i] = uint8_t(in[i] + predicted);
    }
    for (int x = 0; x < pixels.width; ++x) {
      for (int k = 0; k < 3; ++k) pixels.rgb.push_back(line[size_t(x) * size_t(channels) + size_t(k)]);
    }
    previous.swap(line);
  }
  return pixels;
}

std::string XmlProblems(const std::vector<std::string>& files) {
  std::string command = "python3 -c 'import sys, xml.dom.minidom\nfor f in sys.argv[1:]:\n"
                        "    try: xml.dom.minidom.parse(f)\n"
                        "    except Exception as e: print(f, e)' 2>&1";
  for (const std::string& file : files) command += " '" + file + "'";
  std::string output;
  const int code = RunCommand(command, output);
  return code == 0 ? output : "python3 failed: " + output;
}

namespace {

// Runs the browser on `file` with `arguments`; its standard output goes to `output`.
int RunBrowser(const std::string& arguments, const std::string& file, std::string& output) {
  TempDir profile;
  const std::string command =
      "chromium --headless --disable-gpu --disable-quic --no-first-run --disable-background-networking "
      "--disable-component-update --disable-sync --hide-scrollbars --force-device-scale-factor=1 "
      "$( [ \"$(id -u)\" = 0 ] && echo --no-sandbox ) --user-data-dir='" +
      profile.Path() + "' " + arguments + " 'file://" + file + "' 2>" + profile.Path() + "/log";
  const int code = RunCommand(command, output);
  if (code != 0) output += ReadHostFile(profile.Path() + "/log");
  return code;
}

}  // namespace

bool Screenshot(const std::string& file, int width, int height, Pixels& pixels, std::string& log) {
  TempDir dir;
  const std::string png = dir.File("shot.png");
  const int code = RunBrowser("--window-size=" + std::to_string(width) + "," + std::to_string(height) +
                                  " --screenshot=" + png, file, log);
  pixels = DecodePng(ReadHostFile(png));
  if (code != 0 && log.find("chromium: not found") != std::string::npos)
    log += "\n(tools/ensure-deps.sh installs the browser)";
  return code == 0 && !pixels.Empty();
}

bool RenderedText(const std::string& file, std::string& dom, std::string& log) {
  const int code = RunBrowser("--dump-dom", file, dom);
  if (code != 0) log = dom;
  return code == 0 && !dom.empty();
}

}  // namespace testing_support
