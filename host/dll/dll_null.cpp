// host/dll/dll_null.cpp: the back end without native code: it records each load asked and loads nothing.
#include <vector>

#include "host/dll/dll_backend.h"

namespace {

std::vector<std::string> Requests;

bool Open(std::string*) {
    Requests.clear();
    return true;
}

HostLibrary* Load(const char* path, std::string* whyNot) {
    Requests.emplace_back(path);
    *whyNot = "native libraries are not loaded by the null back end";
    return nullptr;
}

void* Symbol(HostLibrary*, const char*) { return nullptr; }

void Unload(HostLibrary*) {}

}  // namespace

const HostDllOps HostDllNullOps = {"null", Open, Load, Symbol, Unload};

const std::string* HostDll_NullRequests(int* count) {
    *count = int(Requests.size());
    return Requests.data();
}
