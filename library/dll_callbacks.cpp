// library/dll_callbacks.cpp: the C routines a native library may keep and call later, from any thread.
#include "library/dll_callbacks.h"

#include <cstdarg>
#include <cstdint>
#include <vector>

#include "host/dll/dll.h"
#include "library/async_requests.h"
#include "library/ds/ds_map.h"

namespace {

// The library calls with C variadic arguments: each entry is a key text, a real and a text.
int32_t CreateMapFromPairs(int32_t count, ...) {
    std::vector<DsMapPair> pairs(count > 0 ? size_t(count) : 0);
    va_list entries;
    va_start(entries, count);
    for (DsMapPair& pair : pairs) {
        pair.key = va_arg(entries, const char*);
        pair.real = va_arg(entries, double);
        pair.text = va_arg(entries, const char*);
    }
    va_end(entries);
    return DsMap_CreateFromPairs(pairs.data(), int32_t(pairs.size()));
}

void PostMapEvent(int32_t map, int32_t eventNumber) { Async_PostMapEvent(map, eventNumber); }
void AddDouble(int32_t map, const char* key, double value) { DsMap_AddDouble(map, key, value); }
void AddString(int32_t map, const char* key, const char* value) { DsMap_AddString(map, key, value); }

}  // namespace

void DllCallbacks_Register(void* entry) {
    HostDll_CallWithAddresses(entry, reinterpret_cast<void*>(PostMapEvent), reinterpret_cast<void*>(CreateMapFromPairs),
                              reinterpret_cast<void*>(AddDouble), reinterpret_cast<void*>(AddString));
}
