// Album files (.ALB) of the action composer: "OALB" with fixed 268-byte records
// and "OLIB" with length-prefixed names; both give the action files a user picked.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

constexpr int32_t kAlbumHeaderSize = 12;
constexpr int32_t kAlbumRecordSize = 268;
constexpr int32_t kAlbumNameSize = 260;
constexpr int32_t kMaxAlbumEntries = 1024;
constexpr int32_t kMaxAlbumsPerDirectory = 256;
constexpr uint32_t kOalbVersion = 1;
constexpr uint32_t kOlibVersion = 0x00010001;
constexpr int32_t kOlibSkippedStrings = 4;

// One entry in the "OALB" record layout; "OLIB" entries leave `unused` zero.
struct AlbumRecord {
  uint8_t unused[8] = {};
  char name[kAlbumNameSize] = {};  // zero-ended, relative to the album's folder
};

// The entries of an album image, or nothing (after "Unknown album type or version
// in '%s'.  Ignoring...") for another magic or version. Cut or damaged images
// end the run with the read-error line naming `path`.
std::optional<std::vector<AlbumRecord>> ParseAlbum(const char* path, const uint8_t* data,
                                                   int32_t size);
// Reads the file and parses it; a file that cannot be opened ends the run.
std::optional<std::vector<AlbumRecord>> ReadAlbum(const char* path);
