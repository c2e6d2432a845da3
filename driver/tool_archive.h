// Inspection commands for reference packages and ODA archives.
#pragma once

#include <cstdint>

// cat PACKAGE MEMBER: one member's bytes to standard output.
int RunCat(int argc, const char* const* argv);
// list PACKAGE [PATTERN]: the members matching the pattern, one per line.
int RunList(int argc, const char* const* argv);

// An image that starts like an ODA archive.
bool IsOdaImage(const uint8_t* data, int32_t size);
// One line per record: tag, name, offset, size, separated by tabs.
int DumpOdaArchive(const char* name, const uint8_t* data, int32_t size);
