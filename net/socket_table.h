// net/socket_table.h: the socket table whose indices are the ids scripts hold, and the per-frame network pass.
#pragma once

#include <cstdint>

class vxSocket;
class vxServer;

constexpr int32_t kSocketTableSize = 1024;

struct SocketSlot {
    uint8_t inUse;
    uint8_t accepted;  // received by its server's poll, not by the table's pass
    vxSocket* socket;  // owned; null for a server slot
    vxServer* server;  // owned
};
extern SocketSlot SocketTable[kSocketTableSize];
// One past the highest slot taken since the table was last all free: the per-step passes stop there.
extern int32_t SocketTableEnd;

// Every slot free (registration of the network built-ins).
void SocketTable_MarkAllFree();
// The lowest free slot, taken and cleared; -1 when none is free.
int32_t SocketTable_Alloc();
bool SocketTable_InUse(int32_t id);
// The slot's socket, or its server's listener; null for a bad id or a free slot.
vxSocket* SocketTable_SocketOf(int32_t id);
// "network_destroy": a server's clients stay open in their slots as ordinary sockets.
void SocketTable_Destroy(int32_t id);
// Empties the slot holding the socket and deletes it (and a server there); the index, or -1.
int32_t SocketTable_FreeBySocket(vxSocket* socket);

// Scripts run inside the network pass (events are delivered synchronously) and may destroy the very
// socket or server being read. While a pass runs, objects leaving the table are only marked and
// closed; the outermost pass deletes them when it ends.
class NetworkPass {
public:
    NetworkPass();
    ~NetworkPass();
    NetworkPass(const NetworkPass&) = delete;
    NetworkPass& operator=(const NetworkPass&) = delete;
};
void Network_Release(vxSocket* socket);
void Network_Release(vxServer* server);

// Once per step: connects, server polls, receives, then the reliable-datagram timers.
void Network_Tick();
// Every server of the table once (a blocking connect waiting for its own process's server).
void Network_PollServers();
// Shutdown: every slot destroyed.
void Network_CloseAll();
