// host/system/system_file.cpp: whole-file reads through the C library, and the machine id.
#include "host/system/system_file.h"

#include <cstdio>

bool System_ReadFile(const char* path, std::vector<uint8_t>* bytes) {
    std::FILE* file = path ? std::fopen(path, "rb") : nullptr;
    if (!file) return false;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes->insert(bytes->end(), chunk, chunk + got);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

std::string System_MachineId() {
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::vector<uint8_t> bytes;
        if (!System_ReadFile(path, &bytes)) continue;
        std::string id(bytes.begin(), bytes.end());
        while (!id.empty() && (id.back() == '\n' || id.back() == '\r' || id.back() == ' ')) id.pop_back();
        if (!id.empty()) return id;
    }
    return "NOT SUPPORTED";
}
