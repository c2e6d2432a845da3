// Motion conversion between models: the design codes, the posture names of each
// model and the translation of motion names (prefix_start#stop_name).
#pragma once

#include <cstdint>

struct DesignCodeRow {
  char model[32];
  char code[32];
};
extern const DesignCodeRow DesignCodeTable[3];

constexpr int kPostureRows = 31;
// Columns: ERS-210, ERS-220, ERS-310.
extern const char PostureTable[kPostureRows][3][32];

// The maker name a converted motion gets.
extern const char kConvertedMotionMaker[];

// The design code of a model ("210", "220", "310"), or null.
const char* DesignCodeOf(const char* model);
