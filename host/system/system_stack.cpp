// host/system/system_stack.cpp: call-stack capture for error and crash reports (glibc backtrace, dladdr).
#include "host/system/system.h"

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>

int System_CaptureStack(void** frames, int capacity, int skip) {
    if (capacity <= 0) return 0;
    constexpr int kMaxFrames = 128;
    void* all[kMaxFrames];
    int count = backtrace(all, kMaxFrames);
    // One more frame to drop: this function itself.
    int first = skip + 1;
    int n = 0;
    for (int i = first; i < count && n < capacity; ++i) frames[n++] = all[i];
    return n;
}

void System_SymbolName(void* address, char* out, int outSize) {
    if (outSize <= 0) return;
    out[0] = '\0';
    Dl_info info{};
    if (dladdr(address, &info) && info.dli_sname) {
        std::snprintf(out, size_t(outSize), "%s", info.dli_sname);
    } else if (info.dli_fname) {
        std::snprintf(out, size_t(outSize), "%s", info.dli_fname);
    }
}
