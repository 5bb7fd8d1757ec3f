// platform/steam/steam_events.cpp: building and posting the Steam result maps.
#include "platform/steam/steam_events.h"

#include "library/async_requests.h"
#include "library/ds/ds_id_access.h"

// Builds result maps field by field through chained setters, each returning the same object, and
// hands a finished map to the asynchronous event list. The request ids that tie a call to its
// later event come from here too.
int32_t Steam_TakeRequestId() { return AsyncRequests_TakeId(); }

SteamEventMap::SteamEventMap(const char* eventType) : map(DsMap_CreateEmpty()) { Text("event_type", eventType); }

SteamEventMap::SteamEventMap() : map(DsMap_CreateEmpty()) {}

SteamEventMap& SteamEventMap::Real(const char* key, double value) {
    DsMap_SetReal(map, key, value);
    return *this;
}

SteamEventMap& SteamEventMap::Text(const char* key, const char* text) {
    // A null text becomes an empty string, so the key is present either way.
    DsMap_SetString(map, key, text ? text : "");
    return *this;
}

SteamEventMap& SteamEventMap::Int64(const char* key, int64_t value) {
    DsMap_SetInt64(map, key, value);
    return *this;
}

void SteamEventMap::Post() { Async_PostMapEvent(map, kSteamAsyncEvent); }
