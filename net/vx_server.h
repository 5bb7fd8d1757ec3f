// net/vx_server.h: vxServer, a listening TCP socket with its accepted clients, or a bound UDP socket.
#pragma once

#include <cstdint>
#include <vector>

class vxSocket;

constexpr int32_t kClientListCapacity = 1024;
// The most clients a server may take; the listener and headroom fill the rest of the list.
constexpr int32_t kMaxServerClients = 1014;

// What the server asks of the remote debugger link above it; do nothing until a link fills them.
struct NetworkDebuggerHooks {
    void (*connected)(vxSocket* socket) = [](vxSocket*) {};
    void (*disconnected)(vxSocket* socket) = [](vxSocket*) {};
    void (*packet)(vxSocket* socket, const uint8_t* bytes, int32_t length) = [](vxSocket*, const uint8_t*, int32_t) {};
};
extern NetworkDebuggerHooks Network_DebuggerHooks;

class vxServer {
public:
    explicit vxServer(bool raw);
    ~vxServer();
    vxServer(const vxServer&) = delete;
    vxServer& operator=(const vxServer&) = delete;

    // 0, -1 for a kind that cannot serve or no socket, or the bind or listen error.
    int32_t Open(int32_t kind, int32_t port, int32_t maxClients, bool debugger);
    // Accepts, receives and notices disconnections; once per frame, and while a blocking connect waits.
    void Poll();
    // Closes the listener; accepted sockets stay open in their slots.
    void Close();
    void SetId(int32_t id);
    // True when the socket was listed (the client count then drops).
    bool RemoveClient(vxSocket* socket);
    // Bytes one of its sockets delivered: the handshake answer, a debugger packet or data for the
    // scripts. False when the socket must not be read further.
    bool HandleData(vxSocket* socket, const uint8_t* bytes, int32_t length);

    vxSocket* listener = nullptr;
    // The listener and the accepted sockets; null entries are free. Walked in entry order.
    std::vector<vxSocket*> clients;
    std::vector<uint8_t> receiveBuffer;  // the UDP poll's datagrams
    int32_t replyBufferSize = 0x20000;
    uint32_t bindAddress = 0;  // host order; 0 listens on every address (the debugger link: loopback)
    int32_t id = -1;
    bool raw;
    bool destroyed = false;  // left its slot; deleted when the network pass ends
    int32_t kind = 0;
    int32_t maxClients = kMaxServerClients;
    int32_t clientCount = 0;

private:
    bool AddClient(vxSocket* socket);
    void PollTcp();
    void PollUdp();
    void Accept();
    void Refuse(vxSocket* socket);
    void Disconnect(vxSocket* socket);
};
