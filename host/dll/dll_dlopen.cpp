// host/dll/dll_dlopen.cpp: native libraries through the system's dynamic loader.
#include <dlfcn.h>

#include "host/dll/dll_backend.h"

namespace {

bool Open(std::string*) { return true; }

HostLibrary* Load(const char* path, std::string* whyNot) {
    // Bound now, so a missing symbol the library needs fails here and not in the middle of a call.
    void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* reason = dlerror();
        *whyNot = reason ? reason : "the library did not load";
    }
    return static_cast<HostLibrary*>(handle);
}

void* Symbol(HostLibrary* library, const char* name) { return dlsym(library, name); }

void Unload(HostLibrary* library) { dlclose(library); }

}  // namespace

const HostDllOps HostDllDlopenOps = {"dlopen", Open, Load, Symbol, Unload};
