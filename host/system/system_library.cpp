// host/system/system_library.cpp: loading a system library and its entry points through the dynamic loader.
#include "host/system/system_library.h"

#include <dlfcn.h>

std::string SystemLibrary_Load(const char* fileName, const SystemLibrarySymbol* symbols, size_t count) {
    // Bound now, so a symbol the library itself lacks fails here and not in the middle of a call.
    void* library = dlopen(fileName, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* reason = dlerror();
        return std::string(fileName) + " cannot be loaded: " + (reason ? reason : "no reason given");
    }
    for (size_t i = 0; i < count; ++i) {
        *symbols[i].slot = dlsym(library, symbols[i].name);
        if (!*symbols[i].slot) return std::string(fileName) + " has no " + symbols[i].name;
    }
    return "";
}
