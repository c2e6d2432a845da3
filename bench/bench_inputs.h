// The largest inputs the benchmarks share.
#pragma once

#include <cstdint>
#include <vector>

// An OMTN image of 16000 keyframes and 28 joints.
std::vector<uint8_t> LargestMotionImage();
// An LED file of 60000 ticks with every LED of the model changing at its own pace;
// `phase` shifts the paces. Leaves the build's target set to the model.
std::vector<uint8_t> LargestLedImage(int32_t model, int32_t phase);
