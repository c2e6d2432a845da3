// The bundled examples' scripts and what their comments promise. A frame lasts
// 15.625 ms; a time in ms below is the frame times that, an LED lighting to the
// tick the frame falls on.
#include "reference/example_scripts.h"

namespace {

using P = ExamplePromise;

}  // namespace

// Pairs each script with the results expected of it, so a changed script line needs its numbers
// worked out again. In the first row, frame 45 is 45 × 15.625 = 703 ms and the 15 frames to 60
// last 234 ms, the last two numbers of its kLit entries. MTN_SCALE 150 moves frame 15 to 22.5,
// kept as 22 in kPose. LED_SET times are not scaled. Builds left out of a row are zeroed, so their
// model of 0 ends the list, but a row with three builds has no such end. Rows must number
// kExampleScriptCount.
const ExampleScript kExampleScripts[kExampleScriptCount] = {
    {"actions/WAVE.UAC",
     "# the robot waves, blinks and says hello\n"
     "ACTION Wave\n"
     "MOTION wave.mtn\n"
     "# the head bows to -20 degrees at frame 15, then the whole wave slows\n"
     "# down by half, so the bow comes at frame 22\n"
     "MTN_SET 15 -neck -20\n"
     "MTN_SCALE 150\n"
     "MTN_REPEAT 2\n"
     "# the eyes blink (blink.led: 125 ms), then the middle eyes light from\n"
     "# frame 45 to 60 (703 ms on, for 234 ms); the off at 60 is set first,\n"
     "# so the pattern reaches that far before the light goes on\n"
     "LED blink.led\n"
     "LED_SET 60 -210eye2r 0 -210eye2l 0\n"
     "LED_SET 45 -210eye2r 255 -210eye2l 255\n"
     "SOUND hello.wav\n"
     "SOUND_START +5\n",
     "Wave",
     {{210,
       {{P::kPose, 4, 22, -20}, {P::kLit, 63, 0, 125}, {P::kLit, 61, 703, 234}, {P::kLit, 60, 703, 234},
        {P::kSound, 0, 0, 0}}},
      {220, {{P::kLed, 0, 0, 0}, {P::kSound, 0, 0, 0}}},
      {310, {{P::kLed, 0, 0, 0}, {P::kSound, 0, 0, 0}}}}},
    {"actions/from210/TAILWAG.UAC",
     "# made for the ERS-210: the tail wags three times while its two LEDs\n"
     "# take turns (125 ms each); LED_MIRROR swaps left and right eyes\n"
     "ACTION TailWag\n"
     "MOTION tail.mtn\n"
     "MTN_REPEAT 3\n"
     "LED tail.led\n"
     "LED_MIRROR\n",
     "TailWag",
     {{210, {{P::kLit, 84, 0, 125}, {P::kLit, 86, 63, 125}}},
      {220, {{P::kLed, 0, 0, 0}}},
      {310, {{P::kLed, 0, 0, 0}}}}},
    {"KORBAS/210/HELLO.UAC",
     "# system action: the eyes blink twice, 250 ms each; the last off is set\n"
     "# first, so the new pattern lasts until then\n"
     "ACTION SysHello\n"
     "LED NEW\n"
     "LED_SET 48 -210eye1r 0 -210eye1l 0\n"
     "LED_SET 0 -210eye1r 255 -210eye1l 255\n"
     "LED_SET 16 -210eye1r 0 -210eye1l 0\n"
     "LED_SET 32 -210eye1r 255 -210eye1l 255\n",
     "SysHello",
     {{210, {{P::kLit, 63, 0, 250}, {P::kLit, 62, 0, 250}, {P::kLit, 63, 500, 250}, {P::kLit, 62, 500, 250}}}}},
    {"KORBAS/220/HELLO.UAC",
     "# system action: the headlight flashes for 250 ms; the off is set first,\n"
     "# so the new pattern lasts until then\n"
     "ACTION SysHello\n"
     "LED NEW\n"
     "LED_SET 16 -220headlight 0\n"
     "LED_SET 0 -220headlight 255\n",
     "SysHello",
     {{220, {{P::kLit, 48, 0, 250}}}}},
    {"KORBAS/310/HELLO.UAC",
     "# system action: the horn turns green, then blue, 250 ms each; the last\n"
     "# off is set first, so the new pattern lasts until then, then the light\n"
     "# before it; green goes off inside the pattern\n"
     "ACTION SysHello\n"
     "LED NEW\n"
     "LED_SET 32 -310blue 0\n"
     "LED_SET 16 -310blue 255\n"
     "LED_SET 0 -310green 255\n"
     "LED_SET 16 -310green 0\n",
     "SysHello",
     {{310, {{P::kLit, 60, 0, 250}, {P::kLit, 64, 250, 250}}}}},
};
