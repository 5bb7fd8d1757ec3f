// library/archive_hooks.h: the zip extractor that zip_unzip reaches up to; the runner fills it at start-up.
#pragma once

#include <cstdint>

struct ArchiveHooks {
    // Extracts every entry of the archive (a full path) into the folder (a full path); the archive's
    // entry count, 0 when it cannot be opened.
    int32_t (*unzip)(const char* archivePath, const char* folder) = [](const char*, const char*) { return 0; };
};
extern ArchiveHooks Archive_Hooks;
