// net/network_events.cpp: filling the networking event's map and running the event.
#include "net/network_events.h"

#include "core/mutex.h"
#include "core/runner_globals.h"
#include "library/ds/ds_map.h"
#include "library/ds/ds_tables.h"
#include "net/socket_table.h"
#include "net/vx_socket.h"
#include "world/event_passes.h"

namespace {

// Stays -1 until the first event makes the map.
int32_t EventMap = -1;
// A script may destroy the map and another map take its index: that one is not ours to empty.
const CDS_Map* EventMapRecord = nullptr;
// Compared along with the pointer, because a new map can be allocated at the address of a
// destroyed one.
uint32_t EventMapSerial = 0;

// One entry of the event's map. A non-null text wins and value is then ignored, which is why the
// "ip" rows pass 0.
struct Key {
    const char* key;
    double value;
    const char* text;  // non-null: a string entry
};

void Post(std::initializer_list<Key> keys) {
    const int32_t map = Network_ResetAsyncMap();
    for (const Key& k : keys) {
        if (k.text) DsMap_AddString(map, k.key, k.text);
        else DsMap_AddDouble(map, k.key, k.value);
    }
    // Another event's map may be current when this one runs, so its id is put back afterwards for
    // the code that resumes.
    const int32_t outer = RunnerGlobals.asyncLoadMap;
    RunnerGlobals.asyncLoadMap = map;
    Async_PerformEvent(kNetworkEvent);
    RunnerGlobals.asyncLoadMap = outer;
}

// The empty string stands in for a missing socket because a null text would make Post store "ip"
// as a number. Network_PostConnectEvent replaces a null address for the same reason.
const char* AddressOf(const vxSocket* socket) { return socket ? socket->peerAddress : ""; }

}  // namespace

int32_t Network_ResetAsyncMap() {
    // Held over both the look-up and a re-creation, so the slot cannot change hands between them
    // under this mutex.
    MutexGuard lock(DsMutex());
    // Made again when a script destroyed it.
    if (CDS_Map* map = DsMaps.Get(EventMap); map && map == EventMapRecord && map->serial == EventMapSerial) {
        map->Clear();
        return EventMap;
    }
    // Index, record and serial must be renewed together: if one were left stale, the next call
    // would not recognise the map and would make another.
    EventMap = DsMap_AllocSlot();
    auto* map = new CDS_Map(8);
    DsMaps.slots[size_t(EventMap)] = map;
    EventMapRecord = map;
    EventMapSerial = map->serial;
    return EventMap;
}

void Network_PostConnectEvent(int32_t serverId, int32_t socketId, int32_t port, int32_t otherPort, const char* address,
                              bool connected) {
    Post({{"type", double(connected ? kNetworkConnect : kNetworkDisconnect), nullptr},
          {"id", double(serverId), nullptr},
          {"socket", double(socketId), nullptr},
          {"port", double(port), nullptr},
          {"other_port", double(otherPort), nullptr},
          {"ip", 0, address ? address : ""}});
}

void Network_PostDataEvent(int32_t socketId, int32_t buffer, int32_t size) {
    // May be null; the event then still runs, with an empty "ip" and port 0.
    const vxSocket* socket = SocketTable_SocketOf(socketId);
    Post({{"type", double(kNetworkData), nullptr},
          {"id", double(socketId), nullptr},
          {"buffer", double(buffer), nullptr},
          {"size", double(size), nullptr},
          {"ip", 0, AddressOf(socket)},
          {"port", double(socket ? socket->port : 0), nullptr}});
}

void Network_PostConnectResultEvent(int32_t socketId, bool succeeded) {
    const vxSocket* socket = SocketTable_SocketOf(socketId);
    Post({{"type", double(kNetworkConnectResult), nullptr},
          {"socket", double(socketId), nullptr},
          {"id", double(socketId), nullptr},
          {"succeeded", succeeded ? 1.0 : 0.0, nullptr},
          {"ip", 0, AddressOf(socket)},
          {"port", double(socket ? socket->port : 0), nullptr}});
}
