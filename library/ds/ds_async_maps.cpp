// library/ds/ds_async_maps.cpp: the ds_map store and the request list behind the asynchronous-event hooks.
#include "library/ds/ds_async_maps.h"

#include <vector>

#include "library/async_requests.h"
#include "library/ds/ds_map.h"

// Links the event hooks of lower layers to the map store: pairs are copied into the store's own
// entry type, made into a map, and the map's id is posted with the event number. A negative count
// reserves nothing and copies nothing.
int32_t DsMap_CreateFromAsyncPairs(const AsyncMapPair* pairs, int32_t count) {
    std::vector<DsMapPair> entries;
    entries.reserve(size_t(count > 0 ? count : 0));
    for (int32_t i = 0; i < count; ++i) entries.push_back({pairs[i].key, pairs[i].value, pairs[i].text});
    return DsMap_CreateFromPairs(entries.data(), count);
}

void DsMap_InstallAsyncHooks() {
    Async_Hooks.postMapEvent = [](int32_t eventNumber, const AsyncMapPair* pairs, int32_t count) {
        Async_PostMapEvent(DsMap_CreateFromAsyncPairs(pairs, count), eventNumber);
    };
    Async_Hooks.createMap = DsMap_CreateFromAsyncPairs;
    Async_Hooks.destroyMap = [](int32_t map) {
        // Negative ids are skipped.
        if (map >= 0) DsMap_DestroyByIndex(map);
    };
}
