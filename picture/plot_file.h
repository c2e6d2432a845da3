// plot: one motion, LED or sound file drawn as an SVG picture.
#pragma once

#include <cstdint>
#include <string>

enum class PlotKind { kNone, kMotion, kLed, kSound };

// What a file is drawn as: by its first bytes, where ".mid" and ".midi" files,
// which start as LED files do, are sounds.
PlotKind PlotKindOf(const char* path, const uint8_t* data, int32_t size);

// The picture of a file read whole; a damaged file ends the run with its reader's
// message, a file of no drawable kind too.
std::string PlotImage(const char* path, const uint8_t* data, int32_t size);

// Where the picture of `path` goes when no output is named: beside it, ".svg" added.
std::string DefaultPlotPath(const char* path);

// Writes the picture to `outPath` ("-": standard output) and says where on a
// line of its own. Nothing is written unless the whole picture was made.
int WritePlot(const char* path, const uint8_t* data, int32_t size, const char* outPath);
