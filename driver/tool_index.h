// The index and action-list part of the inspection tool's dump command.
#pragma once

#include <cstdint>

// A binary index: starts with "MWCM".
bool IsMwcImage(const uint8_t* data, int32_t size);
// A text index: its first line starts with a number and a comma.
bool IsMwcTextImage(const uint8_t* data, int32_t size);
// An action list: text whose first line holds a name and a number.
bool IsActionListImage(const uint8_t* data, int32_t size);

// The index as the lines of its text form.
int DumpMwcIndex(const char* path, const uint8_t* data, int32_t size);
int DumpMwcText(const char* path, const uint8_t* data, int32_t size);
// One line per entry: names, MWCID, second number, text, separated by tabs.
int DumpActionList(const char* path, const uint8_t* data, int32_t size);
