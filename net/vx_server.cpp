// net/vx_server.cpp: opening a server, its per-frame poll of the listener and clients, and the server side of the handshake.
#include "net/vx_server.h"

#include <poll.h>

#include <algorithm>
#include <cstring>

#include "core/console.h"
#include "library/buffers/buffer.h"
#include "library/buffers/buffer_table.h"
#include "net/network_events.h"
#include "net/network_state.h"
#include "net/reliable_udp.h"
#include "net/socket_table.h"
#include "net/vx_socket.h"

// Runs the serving side of the network: it opens a listener or bound datagram socket, and each
// Poll accepts clients, reads what is ready and notices lost connections. A TCP client that is not
// raw is greeted in Accept, and its connect event waits until HandleData has seen the right
// answer; a raw one counts as connected at once. Ordinary clients sit both in the client list and
// in a table slot that owns them, debugger clients just in the list. Removal therefore takes the
// socket out of the list first and then releases it. Events can destroy the server or its sockets,
// so the loops test the destroyed flags after each one.
NetworkDebuggerHooks Network_DebuggerHooks;

namespace {

constexpr int32_t kServerReceiveSize = 0x10000;
constexpr int32_t kServerReceiveGrowth = 0x8000;
constexpr int32_t kListenBacklog = 5;

// The length test comes first because both words are read from the bytes, eight in total.
bool IsDebuggerPacket(const uint8_t* bytes, int32_t length) {
    return length >= 8 && Packet_ReadWord(bytes) == kDebugPacketMagic &&
           Packet_ReadWord(bytes + 4) == kDebugPacketHeaderWord;
}

}  // namespace

vxServer::vxServer(bool isRaw) : raw(isRaw) {}

vxServer::~vxServer() { Close(); }

void vxServer::SetId(int32_t serverId) {
    id = serverId;
    if (listener) listener->id = serverId;
}

int32_t vxServer::Open(int32_t serverKind, int32_t port, int32_t most, bool debugger) {
    maxClients = most;
    kind = serverKind;
    if (kind != 0 && kind != 1 && kind != 3 && kind != 4) return -1;
    auto* socket = new vxSocket(kind);
    // Set before Create, which chooses the close behaviour from this flag.
    socket->debugger = debugger;
    socket->Create();
    // The handle is tested instead of Create's result, since Create also returns an error when the
    // socket is open and just its timeouts could not be set.
    if (socket->handle < 0) {
        DebugConsole->Output("Error: Can't open main server socket\n");
        delete socket;
        return -1;
    }
    if (const int32_t error = socket->Bind(port, bindAddress); error != 0) {
        DebugConsole->Output("cannot bind port ");
        delete socket;
        return error;
    }
    if (kind == 0 || kind == 3) {
        if (const int32_t error = socket->Listen(kListenBacklog); error != 0) {
            DebugConsole->Output("cannot listen on selected port");
            delete socket;
            return error;
        }
    } else {
        socket->datagramBuffer = Buffer_Create(replyBufferSize, buffer_grow, 1);
    }
    // Assigned after the steps that can fail, so a failed Open leaves the listener null and Poll
    // returns at once.
    listener = socket;
    listener->port = port;
    listener->id = id;
    clients.assign(kClientListCapacity, nullptr);
    receiveBuffer.assign(kServerReceiveSize, 0);
    // The listener shares the list so that PollTcp waits on it together with the clients.
    // AddClient does not count, so clientCount stays 0 here.
    AddClient(listener);
    return 0;
}

bool vxServer::AddClient(vxSocket* socket) {
    auto free = std::find(clients.begin(), clients.end(), nullptr);
    if (free == clients.end()) return false;
    *free = socket;
    return true;
}

bool vxServer::RemoveClient(vxSocket* socket) {
    auto found = std::find(clients.begin(), clients.end(), socket);
    // Null has to be refused explicitly: free entries are null, so the search would find one and
    // the client count would drop for nothing.
    if (!socket || found == clients.end()) return false;
    *found = nullptr;
    --clientCount;
    return true;
}

// Clearing the list deletes no accepted socket, as those belong to their slots. The listener is
// owned here and is deleted.
void vxServer::Close() {
    if (listener) {
        listener->Shutdown();
        delete listener;
        listener = nullptr;
    }
    clients = {};
    receiveBuffer = {};
}

void vxServer::Poll() {
    if (!listener || destroyed) return;
    // Keeps sockets released during this poll alive until it ends, even when no Network_Tick is
    // running around it.
    NetworkPass pass;
    if (kind == 0 || kind == 3) PollTcp();
    else PollUdp();
}

// The socket has no slot and no list entry yet, so it can be deleted directly instead of through
// Network_Release.
void vxServer::Refuse(vxSocket* socket) {
    DebugConsole->Output("Client Refused: %s\n", socket->peerAddress);
    if (socket->Send(kRefusalText, kRefusalSize) != kRefusalSize) DebugConsole->Output("send error");
    socket->Shutdown();
    delete socket;
}

void vxServer::Accept() {
    const int handle = listener->Accept();
    if (handle < 0) return;
    auto* socket = new vxSocket(kind, handle);
    // Checked before a slot is taken, so a refused client leaves nothing to undo. With maxClients
    // 2, the third connection gets the refusal text.
    if (clientCount >= maxClients) {
        socket->FillPeerAddress();
        Refuse(socket);
        return;
    }
    if (listener->debugger) {
        socket->debugger = true;
    } else {
        const int32_t slot = SocketTable_Alloc();
        if (slot < 0) {
            socket->FillPeerAddress();
            Refuse(socket);
            return;
        }
        // Keeps Network_Tick from reading this socket as well; its bytes must come through this
        // server so that the handshake is seen.
        SocketTable[slot].accepted = 1;
        SocketTable[slot].socket = socket;
        socket->id = slot;
    }
    ++clientCount;
    AddClient(socket);
    socket->FillPeerAddress();
    DebugConsole->Output("Client(%d) Connected: %s\n", socket->id, socket->peerAddress);
    socket->port = listener->port;
    if (!raw) {
        socket->state = kSocketStateGreeted;
        if (socket->Send(kGreetingText, kGreetingSize) != kGreetingSize) {
            DebugConsole->Output("send error");
            // Takes back the list entry and the count made above. No connect event was posted yet,
            // so no disconnect event is owed.
            RemoveClient(socket);
            if (socket->debugger) Network_Release(socket);
            else SocketTable_FreeBySocket(socket);
            return;
        }
    }
    if (socket->debugger) socket->datagramBuffer = Buffer_Create(replyBufferSize, buffer_grow, 1);
    if (raw) {
        socket->state = kSocketStateConnected;
        Network_PostConnectEvent(id, socket->id, socket->port, socket->otherPort, socket->peerAddress, true);
    }
}

void vxServer::Disconnect(vxSocket* socket) {
    DebugConsole->Output("Client(%d) Disconnected: %s\n", socket->id, socket->peerAddress);
    if (socket->debugger) Network_DebuggerHooks.disconnected(socket);
    RemoveClient(socket);
    socket->Shutdown();
    // Saved before the state is overwritten, because a client that never finished the handshake
    // had no connect event and so gets no disconnect event.
    const int32_t previous = socket->state;
    socket->state = kSocketStateClosed;
    if (socket->debugger) {
        Network_Release(socket);
        return;
    }
    // Copied out because the event is posted after the socket has left its slot, when the socket
    // should no longer be used.
    const int32_t socketId = socket->id, port = socket->port, otherPort = socket->otherPort;
    char address[64];
    std::memcpy(address, socket->peerAddress, sizeof(address));
    SocketTable_FreeBySocket(socket);
    if (previous >= kSocketStateConnected) Network_PostConnectEvent(id, socketId, port, otherPort, address, false);
}

void vxServer::PollTcp() {
    // The walk runs over a copy: accepts and disconnections change the list while it runs.
    const std::vector<vxSocket*> walk = clients;
    std::vector<pollfd> ready;
    std::vector<vxSocket*> owners;
    for (vxSocket* socket : walk) {
        if (!socket || socket->handle < 0) continue;
        ready.push_back({socket->handle, POLLIN, 0});
        owners.push_back(socket);
    }
    // The zero timeout makes this a mere check that never holds up the frame. When poll fails, the
    // revents stay 0 and the loop below does nothing.
    const int count = poll(ready.data(), nfds_t(ready.size()), 0);
    if (count == 0) return;
    if (count < 0) {
        NetworkLastError = errno;
        Network_PrintSocketError();
    }
    for (size_t i = 0; i < ready.size() && !destroyed; ++i) {
        // Hang-ups and errors count as ready too, so that a broken connection reaches the receive
        // and the closing test below.
        if (!(ready[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        vxSocket* socket = owners[i];
        // An event for an earlier socket may have destroyed or closed this one. Shutdown sets the
        // handle to -1, which no longer matches the polled descriptor.
        if (socket->destroyed || socket->handle != ready[i].fd) continue;
        if (socket == listener) {
            // One connection is accepted per poll. The new client is not in the copied walk, so
            // its first read comes with a later poll.
            Accept();
            continue;
        }
        const FrameResult result = socket->ReceiveTcp(this);
        if (destroyed || socket->destroyed) continue;
        if (result == FrameResult::TooLong) {
            DebugConsole->Output("Client(%d) announced a packet over the limit: %s\n", socket->id, socket->peerAddress);
        }
        // A nested poll (a blocking connect made by an event) may have read what made it ready.
        if ((result == FrameResult::NothingRead && socket->PeerClosed()) || result == FrameResult::TooLong)
            Disconnect(socket);
    }
}

void vxServer::PollUdp() {
    pollfd ready{listener->handle, POLLIN, 0};
    if (poll(&ready, 1, 0) <= 0) return;
    vxSocket* socket = listener;
    // A bounded number per frame: a peer that keeps sending cannot hold the frame.
    for (int32_t i = 0; i < 4096 && !destroyed && socket->handle >= 0; ++i) {
        const int32_t waiting = socket->Available();
        // Grows by one step of 32768 at a time: with 65536 bytes and 70000 waiting, the buffer
        // becomes 98304.
        if (waiting > int32_t(receiveBuffer.size())) receiveBuffer.resize(receiveBuffer.size() + kServerReceiveGrowth);
        if (waiting < 1) return;
        char from[64];
        int32_t fromPort = 0;
        const int32_t got = socket->RecvFrom(receiveBuffer.data(), int32_t(receiveBuffer.size()), from, &fromPort);
        if (got < 1) return;
        // The listener's peer fields are rewritten for each datagram, so they name the sender of
        // the one being handled.
        std::memcpy(socket->peerAddress, from, sizeof(from));
        socket->port = fromPort;
        socket->otherPort = fromPort;
        int32_t offset = 0;
        // Reliable mode on the server's own socket decodes as any reliable socket does.
        if (socket->reliable && !Rely_Receive(id, receiveBuffer.data(), got, from, fromPort, &offset)) continue;
        HandleData(socket, receiveBuffer.data() + offset, got - offset);
    }
}

bool vxServer::HandleData(vxSocket* socket, const uint8_t* bytes, int32_t length) {
    const bool datagrams = kind == 1 || kind == 4;
    if (socket->state == kSocketStateGreeted && !datagrams) {
        if (Handshake_IsAnswer(bytes, length)) {
            uint8_t reply[kReplySize];
            Handshake_WriteReply(reply);
            socket->Send(reply, kReplySize);
            socket->state = kSocketStateConnected;
            if (socket->debugger) Network_DebuggerHooks.connected(socket);
            else Network_PostConnectEvent(id, socket->id, socket->port, socket->otherPort, socket->peerAddress, true);
            // The event or hook just run may have destroyed the socket, in which case the caller
            // must stop reading it.
            return !socket->destroyed;
        }
        DebugConsole->Output("ERROR: login failed\n");
        // Anything but the answer ends a greeted connection. The list entry goes first because
        // SocketTable_FreeBySocket does not touch client lists.
        RemoveClient(socket);
        socket->Shutdown();
        if (socket->debugger) Network_Release(socket);
        else SocketTable_FreeBySocket(socket);
        return false;
    }
    if (socket->state != kSocketStateConnected && !datagrams) return true;
    if (socket->debugger) {
        if (IsDebuggerPacket(bytes, length)) {
            // Rewound before the hook runs, so the reply buffer starts at its beginning for each
            // debugger packet.
            if (IBuffer* reply = Buffer_Get(socket->datagramBuffer)) reply->Seek(buffer_seek_start, 0);
            Network_DebuggerHooks.packet(socket, bytes, length);
        }
        return !socket->destroyed;
    }
    return socket->DeliverData(bytes, length);
}
