// host/system/system_library.h: a system library loaded when a feature is first used, not at start.
#pragma once

#include <cstddef>
#include <string>

// An entry point a caller needs, and the pointer it is stored in.
struct SystemLibrarySymbol {
    const char* name;
    void** slot;
};

// Loads the library by its file name for the rest of the process and fills every slot; "" when all
// were found, else the reason (the loader's, or the first missing name).
std::string SystemLibrary_Load(const char* fileName, const SystemLibrarySymbol* symbols, size_t count);
