// core/async_events.h: how producers below the asynchronous request list hand their events and
// event maps to the scripts. The layer that owns the request list and the ds_map store fills the
// hooks at start-up; until then events are dropped and no map is made.
#pragma once

#include <cstdint>

// The asynchronous system event (Other event 75): game pads connecting and disconnecting.
constexpr int32_t kAsyncSystemEvent = 75;

// One key of an event map: a text when `text` is set, else the number.
struct AsyncMapPair {
    const char* key;
    const char* text;
    double value;
};

struct AsyncEventHooks {
    // Queues Other event `eventNumber` with a new "async_load" map of the pairs.
    void (*postMapEvent)(int32_t eventNumber, const AsyncMapPair* pairs, int32_t count) =
        [](int32_t, const AsyncMapPair*, int32_t) {};
    // A new ds_map holding the pairs, its index; -1 while no map store is installed.
    int32_t (*createMap)(const AsyncMapPair* pairs, int32_t count) = [](const AsyncMapPair*, int32_t) { return -1; };
    // Destroys a map that createMap made, under "DsMutex"; -1 is ignored.
    void (*destroyMap)(int32_t map) = [](int32_t) {};
};
extern AsyncEventHooks Async_Hooks;
