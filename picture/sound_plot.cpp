// The sound picture: a waveform drawn per pixel column, or notes as bars on a
// pitch axis.
#include "picture/sound_plot.h"

#include <algorithm>
#include <cstring>

#include "index/timing.h"
#include "picture/plot_style.h"
#include "sound/sound_content.h"

namespace {

// Turns a sound clip into drawable data and then into an SVG picture. BuildSoundPicture reads the
// bytes once and fills a SoundPicture, either with low and high samples per column or with notes
// timed in milliseconds; RenderSoundSvg then works from that data alone, without the clip. Both
// kinds share the `wave` flag, which picks the branch in each step, and the layout constants
// below, which DataHeight and SoundPlotArea must use alike so that the bands fit the total height.
// The width given to the builder sets the column resolution, while the one given to the renderer
// sets the drawn size.
constexpr int kLeft = kPlotMarginLeft;
constexpr int kTop = kPlotMarginTop;
constexpr int kBandHeight = 110;
constexpr int kBandGap = 12;
constexpr int kNotesHeight = 300;
constexpr int kBottom = kPlotMarginBottom;
constexpr int kRight = kPlotMarginRight;

int DataHeight(const SoundPicture& picture) {
  if (!picture.wave) return kNotesHeight;
  // A picture without channels still gets one band, since zero bands would make the height below
  // negative. Two channels take 2 * 110 + 12 = 232.
  const int bands = std::max<int>(1, int(picture.envelope.size()));
  return bands * kBandHeight + (bands - 1) * kBandGap;
}

}  // namespace

std::string NoteName(int32_t note) {
  static const char* const kNames[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
  // Note 61 gives index 1 and octave 61 / 12 - 1 = 4, so "C#4 (61)".
  return Formatted("%s%d (%d)", kNames[note % 12], note / 12 - 1, note);
}

bool BuildSoundPicture(const char* name, const uint8_t* data, size_t size, int width, SoundPicture& picture,
                       std::string& error) {
  // Clears what an earlier call left. After a failure the picture keeps its source and kind, so
  // the return value decides whether it can be drawn.
  picture = SoundPicture();
  picture.source = name;
  // The size test comes first so that a shorter clip is not read past its end. Whatever lacks the
  // RIFF mark goes to the MIDI reader.
  picture.wave = size >= 4 && std::memcmp(data, "RIFF", 4) == 0;
  if (picture.wave) {
    WaveContent wave;
    if (!ReadWaveContent(name, data, size, wave, error)) return false;
    if (!wave.SamplesKnown()) {
      error = Formatted("File '%s' holds samples of a kind not drawn (format %u, %d channels, %d bits).", name,
                        unsigned(wave.sampleFormat), wave.channels, wave.bitsPerSample);
      return false;
    }
    if (wave.sampleRate == 0) {
      error = Formatted("File '%s' gives a sample rate of 0 Hz; its samples have no time to be drawn over.", name);
      return false;
    }
    picture.sampleRate = wave.sampleRate;
    picture.bitsPerSample = wave.bitsPerSample;
    picture.frameCount = wave.frameCount;
    picture.durationMs = WaveMs(wave);
    picture.envelope.assign(size_t(wave.channels), {});
    // No more columns than frames, so each column has a frame of its own. With no frames there are
    // no columns, and the divisions below are never reached.
    const int64_t columns = std::min<int64_t>(width, wave.frameCount);
    for (int32_t channel = 0; channel < wave.channels; ++channel) {
      for (int64_t c = 0; c < columns; ++c) {
        // Integer bounds split the frames without gaps: 10 frames over 4 columns start at 0, 2, 5
        // and 7.
        const int64_t from = c * wave.frameCount / columns;
        const int64_t to = std::max(from + 1, (c + 1) * wave.frameCount / columns);
        // Starts inverted, so the first sample, lying within -1 to 1, sets both ends.
        double low = 1, high = -1;
        // The first sample of the next column too, so the columns join up.
        for (int64_t f = from; f < std::min(to + 1, wave.frameCount); ++f) {
          const double sample = wave.Sample(f, channel);
          low = std::min(low, sample);
          high = std::max(high, sample);
        }
        picture.envelope[size_t(channel)].push_back({low, high});
      }
    }
    return true;
  }
  MidiContent midi;
  if (!ReadMidiContent(name, data, size, midi, error)) return false;
  for (const MidiNote& note : midi.notes) {
    // Ticks become milliseconds here, so the drawing needs no tempo.
    picture.notes.push_back({note.channel, note.note, note.velocity, midi.TickMilliseconds(note.from),
                             midi.TickMilliseconds(note.to)});
  }
  picture.durationMs = std::max(MidiMs(midi), 0.0);
  return true;
}

PlotArea SoundPlotArea(const SoundPicture& picture, int width, size_t channel) {
  PlotArea area;
  area.left = kLeft;
  area.width = width;
  area.xLow = 0;
  // At least 1 ms, so that an empty clip still has an axis with a span.
  area.xHigh = std::max(picture.durationMs, 1.0);
  if (picture.wave) {
    // Each channel starts 110 + 12 = 122 lower than the one before.
    area.top = kTop + double(channel) * (kBandHeight + kBandGap);
    area.height = kBandHeight;
    area.yLow = -1;
    area.yHigh = 1;
    return area;
  }
  area.top = kTop;
  area.height = kNotesHeight;
  int32_t low = 60, high = 72;
  if (!picture.notes.empty()) {
    low = high = picture.notes.front().note;
    for (const SoundNote& note : picture.notes) {
      low = std::min(low, note.note);
      high = std::max(high, note.note);
    }
  }
  // The padding keeps the range above zero even for a single pitch: note 60 alone gives 58 to 63.
  area.yLow = low - 2;
  area.yHigh = high + 3;
  return area;
}

std::string RenderSoundSvg(const SoundPicture& picture, int width) {
  const int totalHeight = kTop + DataHeight(picture) + kBottom;
  std::string title = picture.wave ? Formatted("WAVE sound: %zu channel%s, %u Hz, %d-bit, %s",
                                               picture.envelope.size(), picture.envelope.size() == 1 ? "" : "s",
                                               picture.sampleRate, picture.bitsPerSample,
                                               Milliseconds(picture.durationMs).c_str())
                                   : Formatted("MIDI sound: %zu notes, %s", picture.notes.size(),
                                               Milliseconds(picture.durationMs).c_str());
  SvgWriter svg(kLeft + width + kRight, totalHeight, title);
  svg.Heading(kLeft, kLeft + width, title, picture.source);

  const PlotArea first = SoundPlotArea(picture, width, 0);
  std::vector<double> xTicks = AxisTicks(first.xLow, first.xHigh, std::max(2, width / 110));
  std::vector<std::string> xLabels;
  for (double t : xTicks) xLabels.push_back(SvgNumber(t));
  const double bottom = kTop + DataHeight(picture);
  if (picture.wave) {
    for (size_t channel = 0; channel < picture.envelope.size(); ++channel) {
      const PlotArea area = SoundPlotArea(picture, width, channel);
      const bool last = channel + 1 == picture.envelope.size();
      // The bands share one time axis, so only the lowest carries its labels.
      svg.Axes(area, xTicks, last ? xLabels : std::vector<std::string>{}, {-1, 0, 1}, {"-1", "0", "1"});
      const auto& columns = picture.envelope[channel];
      std::string d;
      for (size_t c = 0; c < columns.size(); ++c) {
        // The middle of the column: 10 columns over 800 pixels are 80 wide, the first centred 40
        // from the left.
        const double x = area.left + (double(c) + 0.5) * width / double(columns.size());
        const double top = area.Y(columns[c].second), low = area.Y(columns[c].first);
        // Half a pixel each way, so silence still shows as a line.
        d += "M" + SvgNumber(x) + " " + SvgNumber(std::min(top, low - 1) - 0.5) + "V" + SvgNumber(std::max(low, top + 1) + 0.5);
      }
      if (columns.empty()) svg.Text(area.left + 10, area.top + 20, "no samples", 12);
      // The stroke is as wide as a column, so a clip with fewer frames than pixels shows no gaps.
      // The inner maximum avoids dividing by zero when there are no columns.
      svg.Path(d, "#1f5fa0", std::max(1.0, double(width) / double(std::max<size_t>(columns.size(), 1))),
               Formatted("channel %zu of %zu: %lld samples at %u Hz, %s", channel + 1, picture.envelope.size(),
                         (long long)picture.frameCount, picture.sampleRate, Milliseconds(picture.durationMs).c_str()));
    }
  } else {
    const PlotArea area = first;
    std::vector<double> yTicks = AxisTicks(area.yLow, area.yHigh, 6);
    std::vector<std::string> yLabels;
    // Keeps the part before the space, so 60 is labelled "C4".
    for (double t : yTicks) yLabels.push_back(NoteName(int32_t(t)).substr(0, NoteName(int32_t(t)).find(' ')));
    svg.Axes(area, xTicks, xLabels, yTicks, yLabels);
    // Pixels per semitone. Notes 60 to 72 span 58 to 75, so 300 / 17 is about 17.6, and bars one
    // pixel lower leave neighbouring pitches apart.
    const double rowHeight = area.height / (area.yHigh - area.yLow);
    for (const SoundNote& note : picture.notes) {
      const double x = area.X(note.fromMs);
      // The bar lies on its pitch's line, as the axis labels it.
      const double height = std::max(rowHeight - 1, 1.0);
      // A note of no length still gets a bar one pixel wide.
      svg.Rect(x, area.Y(note.note) - height / 2, std::max(area.X(note.toMs) - x, 1.0), height,
               JointColour(-1, note.channel),
               Formatted("note %s, velocity %d, channel %d, %s to %s", NoteName(note.note).c_str(), note.velocity,
                         note.channel, Milliseconds(note.fromMs).c_str(), Milliseconds(note.toMs).c_str()));
    }
    if (picture.notes.empty()) svg.Text(area.left + 10, area.top + 20, "no notes", 12);
  }
  svg.Text(kLeft + width, bottom + 48, "milliseconds", 11, "end", "#444");
  return svg.Finish();
}
