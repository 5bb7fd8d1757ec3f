// room/archive_unzip.h: extracting every file of a zip archive into a folder.
#pragma once

#include <cstdint>

// Writes each file entry of the archive under "<targetFolder>/<entry name>" ("\\" in a name counts
// as "/"), creating missing folders; folder entries and empty files write nothing. An entry whose
// name is absolute or climbs out with ".." is refused and reported: nothing is ever written outside
// the target folder. When `names` is given, slot i (`nameStride` bytes apart, at most stride - 1
// characters) of the first `nameCount` entries receives the path the entry was written to ("" for
// a refused entry). An entry whose path passes through a symbolic link already in the target folder
// is refused too. Extraction stops at the limits below (entries looked at, bytes written), and says
// so. Returns the archive's entry count whatever was written; 0 when it cannot be opened.
int32_t Archive_Unzip(const char* archivePath, const char* targetFolder, char* names, int32_t nameCount,
                      int32_t nameStride);

struct ArchiveLimits {
    int64_t entries;  // entries looked at, refused ones included
    uint64_t bytes;   // bytes written over all entries
};
constexpr ArchiveLimits kArchiveLimits = {65536, uint64_t(1) << 30};

// Archive_Unzip with limits of the caller's.
int32_t Archive_UnzipWithin(const char* archivePath, const char* targetFolder, char* names, int32_t nameCount,
                            int32_t nameStride, const ArchiveLimits& limits);
