// The plot command: the file's kind, its reader, its picture, the output.
#include "picture/plot_file.h"

#include <cstdio>
#include <cstring>

#include "led/led_data.h"
#include "motion/motion_data.h"
#include "picture/led_plot.h"
#include "picture/motion_plot.h"
#include "picture/plot_style.h"
#include "picture/sound_plot.h"
#include "support/build_options.h"
#include "support/file_io.h"
#include "support/messages.h"
#include "support/text.h"

namespace {

// Takes a file's kind from its first four bytes, uses the path only where two kinds share those
// bytes, and hands the image to the matching reader and renderer. WritePlot has PlotImage make the
// whole picture and wraps it as an SVG document before it touches the output. An image of no known
// kind ends the run in PlotImage, so the result of WritePlot only tells whether standard output
// took the picture.
bool HasExtension(const std::string& path, const char* extension) {
  const size_t dot = path.rfind('.');
  const size_t slash = path.find_last_of("/\\");
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  return SameText(path.c_str() + dot, extension);
}

// The length is tested first, so an image shorter than four bytes matches nothing and is never
// read past its end.
bool Starts(const uint8_t* data, int32_t size, const char* magic) {
  return size >= 4 && std::memcmp(data, magic, 4) == 0;
}

}  // namespace

PlotKind PlotKindOf(const char* path, const uint8_t* data, int32_t size) {
  if (Starts(data, size, "OMTN")) return PlotKind::kMotion;
  if (Starts(data, size, "RIFF")) return PlotKind::kSound;
  if (Starts(data, size, "MThd")) {
    return HasExtension(path, ".mid") || HasExtension(path, ".midi") ? PlotKind::kSound : PlotKind::kLed;
  }
  return PlotKind::kNone;
}

std::string PlotImage(const char* path, const uint8_t* data, int32_t size) {
  switch (PlotKindOf(path, data, size)) {
    case PlotKind::kMotion: {
      MotionData motion;
      motion.LoadImage(path, data, size);
      return RenderMotionSvg(BuildMotionPlot(motion, path), kPlotScale);
    }
    case PlotKind::kLed: {
      LedData led;
      if (led.LoadImage(path, data, size) < 0) FatalError("LED file '%s' holds invalid LED data.", path);
      return RenderLedSvg(BuildLedTimeline(led, path), kPlotScale);
    }
    case PlotKind::kSound: {
      SoundPicture picture;
      std::string error;
      // The message is passed as an argument of "%s", so a percent sign in a path cannot act as a
      // format.
      if (!BuildSoundPicture(path, data, size_t(size), kPlotWidth, picture, error)) FatalError("%s", error.c_str());
      return RenderSoundSvg(picture, kPlotWidth);
    }
    case PlotKind::kNone:
      break;
  }
  if (Starts(data, size, "ODAR"))
    FatalError("File '%s' is an archive: plot one of its records, written out by 'vortanex-tool cat %s RECORD'.", path,
               path);
  FatalError("File '%s' is of no kind this tool can plot.", path);
}

std::string DefaultPlotPath(const char* path) { return std::string(path) + ".svg"; }

int WritePlot(const char* path, const uint8_t* data, int32_t size, const char* outPath) {
  const std::string svg = SvgDocument(PlotImage(path, data, size));
  if (strcmp(outPath, "-") == 0) {
    // No "Wrote" line on this path, as it would end up inside the SVG.
    if (fwrite(svg.data(), 1, svg.size(), stdout) != svg.size()) return 1;
    // Buffered bytes can still fail to go out, so the flush decides the result.
    return fflush(stdout) == 0 ? 0 : 1;
  }
  // The tool writes where it is told and keeps no backup.
  BuildOptions.noBackup = true;
  std::unique_ptr<OutputFile> file = CreateOutputFile(outPath, "wb");
  file->Write(svg.data(), svg.size());
  file->Close();
  printf("Wrote '%s' (%zu bytes).\n", outPath, svg.size());
  return 0;
}
