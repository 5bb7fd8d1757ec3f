// platform/steam/steam_events.h: the maps that Steam results reach the scripts with (asynchronous event 69), and request ids.
#pragma once

#include <cstdint>

constexpr int32_t kSteamAsyncEvent = 69;

// A new request id from the counter the asynchronous request list counts with.
int32_t Steam_TakeRequestId();

// A new map with its "event_type"; posted (and owned by the request list from then on) by Post.
class SteamEventMap {
public:
    explicit SteamEventMap(const char* eventType);
    // A map without "event_type" (an item of a result list).
    SteamEventMap();
    SteamEventMap(const SteamEventMap&) = delete;
    SteamEventMap& operator=(const SteamEventMap&) = delete;

    SteamEventMap& Real(const char* key, double value);
    SteamEventMap& Text(const char* key, const char* text);
    SteamEventMap& Int64(const char* key, int64_t value);
    int32_t Id() const { return map; }
    void Post();

private:
    int32_t map;
};
