// host/dll/dll_backend.h: what a native-library back end provides. For host/dll only.
#pragma once

#include <string>

#include "host/dll/dll.h"

struct HostDllOps {
    const char* name;
    bool (*open)(std::string* whyNot);
    HostLibrary* (*load)(const char* path, std::string* whyNot);
    void* (*symbol)(HostLibrary* library, const char* name);
    void (*unload)(HostLibrary* library);
};

extern const HostDllOps HostDllDlopenOps;
extern const HostDllOps HostDllNullOps;
