// net/socket_table.cpp: the socket table, destroying its entries safely during the pass, and the per-frame pass.
#include "net/socket_table.h"

#include <algorithm>
#include <vector>

#include "core/console.h"
#include "net/reliable_udp.h"
#include "net/vx_server.h"
#include "net/vx_socket.h"

// Maps small integer ids to sockets and servers and drives their reading once per step.
// Network_Tick walks the slots, finishing connects, polling servers and receiving on ordinary
// sockets, while events raised on the way may change the same table. Objects that leave it go
// through Network_Release, which deletes them at once outside a pass and otherwise parks them
// until the outermost NetworkPass ends. Code inside a pass may therefore keep a pointer across an
// event, but must read the slot again afterwards.
SocketSlot SocketTable[kSocketTableSize];
int32_t SocketTableEnd = 0;

namespace {

int32_t PassDepth = 0;
std::vector<vxSocket*> DeadSockets;
std::vector<vxServer*> DeadServers;

bool ValidId(int32_t id) { return id >= 0 && id < kSocketTableSize; }

}  // namespace

NetworkPass::NetworkPass() { ++PassDepth; }

NetworkPass::~NetworkPass() {
    // Passes nest, for example when a server's Poll runs inside Network_Tick. An inner end must
    // not delete, because the outer walk may still hold the pointers.
    if (--PassDepth > 0) return;
    // Deleting may not start another pass, but take the lists first all the same.
    std::vector<vxSocket*> sockets;
    std::vector<vxServer*> servers;
    sockets.swap(DeadSockets);
    servers.swap(DeadServers);
    for (vxSocket* s : sockets) delete s;
    for (vxServer* s : servers) delete s;
}

void Network_Release(vxSocket* socket) {
    if (!socket) return;
    if (PassDepth == 0) {
        delete socket;
        return;
    }
    socket->destroyed = true;
    // The connection closes now although the object lives on; the destroyed flag tells the running
    // walks to leave it alone.
    socket->Shutdown();
    DeadSockets.push_back(socket);
}

void Network_Release(vxServer* server) {
    if (!server) return;
    if (PassDepth == 0) {
        delete server;
        return;
    }
    server->destroyed = true;
    if (server->listener) server->listener->Shutdown();
    DeadServers.push_back(server);
}

void SocketTable_MarkAllFree() {
    for (SocketSlot& slot : SocketTable) slot.inUse = 0;
    SocketTableEnd = 0;
}

int32_t SocketTable_Alloc() {
    for (int32_t i = 0; i < kSocketTableSize; ++i) {
        if (SocketTable[i].inUse) continue;
        // The whole slot is overwritten, so an accepted flag or pointer left by an earlier holder
        // cannot carry over.
        SocketTable[i] = {1, 0, nullptr, nullptr};
        SocketTableEnd = std::max(SocketTableEnd, i + 1);
        return i;
    }
    return -1;
}

bool SocketTable_InUse(int32_t id) { return ValidId(id) && SocketTable[id].inUse; }

vxSocket* SocketTable_SocketOf(int32_t id) {
    if (!SocketTable_InUse(id)) return nullptr;
    const SocketSlot& slot = SocketTable[id];
    return slot.server ? slot.server->listener : slot.socket;
}

void SocketTable_Destroy(int32_t id) {
    if (!SocketTable_InUse(id)) return;
    SocketSlot& slot = SocketTable[id];
    slot.inUse = 0;
    slot.accepted = 0;
    if (vxServer* server = slot.server) {
        // Clearing accepted hands the server's clients to Network_Tick, which skips accepted
        // sockets. Without it nobody would read them once the server is gone.
        for (SocketSlot& other : SocketTable) {
            if (!other.accepted || !other.socket) continue;
            for (vxSocket* client : server->clients) {
                if (client == other.socket) other.accepted = 0;
            }
        }
        Network_Release(server);
    } else if (vxSocket* socket = slot.socket) {
        // A server that accepted this socket still lists it, and its next poll would use a deleted
        // pointer. RemoveClient does nothing for servers that don't list it.
        for (SocketSlot& other : SocketTable) {
            if (other.inUse && other.server) other.server->RemoveClient(socket);
        }
        socket->Shutdown();
        socket->state = kSocketStateClosed;
        Network_Release(socket);
    }
    slot.socket = nullptr;
    slot.server = nullptr;
}

int32_t SocketTable_FreeBySocket(vxSocket* socket) {
    for (int32_t i = 0; i < kSocketTableSize; ++i) {
        SocketSlot& slot = SocketTable[i];
        if (!slot.inUse || slot.socket != socket) continue;
        vxServer* server = slot.server;
        // Emptied before the releases, so the table no longer points at objects being deleted.
        // Client lists are not touched here; vxServer calls RemoveClient first.
        slot = {0, 0, nullptr, nullptr};
        Network_Release(socket);
        Network_Release(server);
        return i;
    }
    return -1;
}

void Network_Tick() {
    NetworkPass pass;
    // The end is read again each turn: an event may take a slot past it.
    for (int32_t i = 0; i < SocketTableEnd; ++i) {
        // Every step re-reads the slot: an event may have destroyed or replaced what it held.
        if (!SocketTable[i].inUse) continue;
        if (vxSocket* socket = SocketTable[i].socket) socket->CheckConnect();
        if (!SocketTable[i].inUse) continue;
        if (vxServer* server = SocketTable[i].server) {
            server->Poll();
            continue;
        }
        // This pointer stays valid through the receive even if an event destroys the socket, since
        // the pass delays the deletion.
        vxSocket* socket = SocketTable[i].socket;
        if (!socket || SocketTable[i].accepted || socket->connecting || socket->handshaking || socket->destroyed) continue;
        if (socket->kind == kSocketUdp || socket->kind == 4) socket->ReceiveUdp();
        else if (socket->ReceiveTcp(nullptr) == FrameResult::TooLong) {
            DebugConsole->Output("Socket(%d) peer announced a packet over the limit: %s\n", i, socket->peerAddress);
            socket->Shutdown();
            socket->state = kSocketStateClosed;
        }
    }
    // Runs after the receives, so numbers recorded in this step can already go out in an
    // acknowledgement that is due.
    Rely_Tick();
}

void Network_PollServers() {
    NetworkPass pass;
    for (int32_t i = 0; i < SocketTableEnd; ++i) {
        if (SocketTable[i].inUse && SocketTable[i].server) SocketTable[i].server->Poll();
    }
}

void Network_CloseAll() {
    for (int32_t i = 0; i < kSocketTableSize; ++i) SocketTable_Destroy(i);
}
