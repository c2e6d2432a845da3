// The WAVE and MIDI readers of dump and the sound pictures over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "index/timing.h"
#include "sound/sound_content.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  WaveContent wave;
  MidiContent midi;
  std::string error;
  if (ReadWaveContent("FUZZ.WAV", data, size, wave, error)) {
    // The data chunk the reader accepted lies inside the input.
    if (wave.dataBytes > size_t(data + size - wave.samples)) std::abort();
    // Every sample the reader promises must lie inside the data.
    for (int64_t frame = 0; frame < wave.frameCount; frame += 1 + wave.frameCount / 64) {
      for (int32_t channel = 0; channel < wave.channels; ++channel) wave.Sample(frame, channel);
    }
    if (wave.frameCount > 0) wave.Sample(wave.frameCount - 1, wave.channels - 1);
  }
  if (ReadMidiContent("FUZZ.MID", data, size, midi, error)) {
    for (const MidiNote& note : midi.notes) midi.TickMilliseconds(note.to);
    MidiMs(midi);
  }
  return 0;
}
