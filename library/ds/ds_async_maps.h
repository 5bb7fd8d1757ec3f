// library/ds/ds_async_maps.h: the ds_map store and the request list behind the asynchronous-event hooks that lower layers post through.
#pragma once

#include <cstdint>

#include "core/async_events.h"

// A new ds_map of the pairs (a repeated key keeps its first value); its id.
int32_t DsMap_CreateFromAsyncPairs(const AsyncMapPair* pairs, int32_t count);
// Points Async_Hooks at the map store, and its posts at the asynchronous request list; start-up calls it.
void DsMap_InstallAsyncHooks();
