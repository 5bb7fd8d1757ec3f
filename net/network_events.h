// net/network_events.h: the networking event (Other 68) and its one "async_load" map.
#pragma once

#include <cstdint>

constexpr int32_t kNetworkEvent = 68;

// Networking event types, the map's "type".
constexpr int32_t kNetworkConnect = 1;
constexpr int32_t kNetworkDisconnect = 2;
constexpr int32_t kNetworkData = 3;
constexpr int32_t kNetworkConnectResult = 4;

// Events run at once, inside the network pass, on every instance whose object has (or inherits) Other
// 68, with the map as "async_load"; the map is made on first use and emptied before every event.
int32_t Network_ResetAsyncMap();
// Type 1 when connected, else 2.
void Network_PostConnectEvent(int32_t serverId, int32_t socketId, int32_t port, int32_t otherPort, const char* address,
                              bool connected);
// Address and port come from the socket's slot (its server's listener for a server).
void Network_PostDataEvent(int32_t socketId, int32_t buffer, int32_t size);
void Network_PostConnectResultEvent(int32_t socketId, bool succeeded);
