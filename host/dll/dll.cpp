// host/dll/dll.cpp: the native-library back-end table and the back end in use.
#include <cstring>

#include "host/dll/dll_backend.h"

namespace {

// In the order an unnamed choice tries them; null is last and cannot fail.
const HostDllOps* const kBackEnds[] = {&HostDllDlopenOps, &HostDllNullOps};

const HostDllOps* Current = nullptr;

const HostDllOps* Active() {
    if (!Current) HostDll_Open(nullptr, nullptr);
    return Current;
}

}  // namespace

bool HostDll_Open(const char* backEnd, std::string* whyNot) {
    std::string reason;
    for (const HostDllOps* ops : kBackEnds) {
        if (backEnd && std::strcmp(ops->name, backEnd) != 0) continue;
        if (ops->open(&reason)) {
            Current = ops;
            return true;
        }
        if (backEnd) break;
    }
    if (whyNot) *whyNot = backEnd && reason.empty() ? std::string("no native-library back end \"") + backEnd + "\"" : reason;
    return false;
}

const char* HostDll_BackEnd() { return Active()->name; }

HostLibrary* HostDll_Load(const char* path, std::string* whyNot) {
    std::string reason;
    HostLibrary* library = path ? Active()->load(path, &reason) : nullptr;
    if (!library && whyNot) *whyNot = path ? reason : "no path";
    return library;
}

void* HostDll_Symbol(HostLibrary* library, const char* name) {
    return library && name ? Active()->symbol(library, name) : nullptr;
}

void HostDll_Unload(HostLibrary* library) {
    if (library) Active()->unload(library);
}
