// net/vx_socket.h: vxSocket, one TCP or UDP socket: a client, an accepted connection or a server's listener.
#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <vector>

#include "net/packet_framer.h"

class vxServer;

// Socket kinds, as the built-ins take them.
constexpr int32_t kSocketTcp = 0;
constexpr int32_t kSocketUdp = 1;
constexpr int32_t kSocketBluetooth = 2;

// Socket states.
constexpr int32_t kSocketStateNone = 0;
constexpr int32_t kSocketStateGreeted = 1;  // server side: greeting sent, answer awaited
constexpr int32_t kSocketStateConnected = 2;
constexpr int32_t kSocketStateClosed = 3;

constexpr int32_t kSocketReceiveCapacity = 0x10000;   // sockets made by the built-ins
constexpr int32_t kAcceptedReceiveCapacity = 4096;

// Lives on the main thread only. Handles are non-blocking while polled, except a socket that finished
// a blocking connect, which is read only after it reports bytes waiting.
class vxSocket {
public:
    explicit vxSocket(int32_t kind);
    // An accepted connection with its handle and a 4096-byte receive buffer.
    vxSocket(int32_t kind, int acceptedHandle);
    ~vxSocket();
    vxSocket(const vxSocket&) = delete;
    vxSocket& operator=(const vxSocket&) = delete;

    // Makes the handle (TCP for kind 0, UDP for kind 1; -1 for any other kind) with its options.
    int32_t Create();
    // A UDP handle for kind 1, a TCP one otherwise; no options. 0, or -1.
    int32_t CreateHandle();
    int32_t SetTimeouts(int32_t receiveMs, int32_t sendMs);
    // Linger on with time 0: closing resets the connection.
    int32_t SetHardClose();
    // To the address (host order; 0 any) and the port, retried once with SO_REUSEADDR. 0, or the error.
    int32_t Bind(int32_t port, uint32_t hostAddress = 0);
    int32_t Listen(int32_t backlog);
    // The accepted handle (non-blocking), or -1.
    int Accept();
    int32_t Available();
    // True when the peer has closed or reset the connection (nothing waiting is not enough).
    bool PeerClosed();
    int32_t Recv(void* into, int32_t size);
    int32_t Send(const void* data, int32_t length);
    // One datagram; the sender's dotted address (64 bytes) and port.
    int32_t RecvFrom(void* into, int32_t size, char* address, int32_t* port);
    // -1 when there was no handle.
    int32_t Shutdown();
    void Close();
    void FillPeerAddress();

    // "network_connect_raw": 0, -1 (no such name or time-out) or the connect error.
    int32_t Connect(const char* address, int32_t port);
    // "network_connect": 0 connected (or connecting), -1 when the handshake failed, or the connect error.
    int32_t ConnectWithHandshake(const char* address, int32_t port);
    // Every frame: finishes a non-blocking connect and steps its handshake, posting the connect result.
    void CheckConnect();
    // 1 keep waiting, 0 failed, 2 connected.
    int32_t HandshakeStep();

    // 0 when all went out, -1 without a broadcast handle, -2 when the send failed, -3 when it was short.
    int32_t Broadcast(int32_t port, const void* data, int32_t length);
    int32_t SendToAddress(const char* address, int32_t port, const void* data, int32_t length);
    // Header and payload in one send; what send returned.
    int32_t SendPacket(const void* data, int32_t length);
    // One datagram, with or without the header: its whole length or the negative send result.
    int32_t SendTo(const char* address, int32_t port, const void* data, int32_t length, bool withHeader);

    // Framed receive; deliveries go to the server's HandleData, or to DeliverData without one.
    FrameResult ReceiveTcp(vxServer* server);
    // Every waiting datagram, through the reliable layer when it is on.
    void ReceiveUdp();
    // A data event with the bytes (header stripped); false when the socket went away during it.
    bool DeliverData(const uint8_t* bytes, int32_t length);

    int handle = -1;
    int broadcastHandle = -1;
    int32_t kind;
    int32_t flags;  // every send and receive: never a signal for a closed peer
    sockaddr_in acceptedAddress{};
    int32_t state = kSocketStateNone;
    bool debugger = false;
    bool connecting = false;
    bool handshakeAfterConnect = false;
    bool handshaking = false;
    bool reliable = false;
    bool destroyed = false;  // left its slot; deleted when the network pass ends
    int32_t handshakeStep = 0;
    int64_t handshakeStart = 0;  // microseconds
    int64_t connectStart = 0;
    int32_t datagramBuffer = -1;  // buffer index: a UDP server's and the debugger's replies
    PacketFramer framer;          // holds the receive buffer
    std::vector<uint8_t> sendBuffer;
    std::vector<uint8_t> eventData;
    int32_t id = -1;
    char peerAddress[64] = {};
    int32_t port = 0;
    int32_t otherPort = 0;
    int32_t receiveTimeoutMs = 120;
    int32_t sendTimeoutMs = 120;
};

// False when the mode could not be set.
bool Socket_SetNonBlocking(int handle, bool on);

// The greeting, answer and reply of the handshake between this engine's clients and servers.
constexpr int32_t kGreetingSize = 18;
constexpr int32_t kAnswerSize = 16;
constexpr int32_t kReplySize = 12;
constexpr int32_t kRefusalSize = 6;
extern const char kGreetingText[kGreetingSize];  // 17 characters and the NUL
extern const char kRefusalText[];                // "LR:BYE", sent without its NUL
void Handshake_WriteAnswer(uint8_t* bytes);
void Handshake_WriteReply(uint8_t* bytes);
bool Handshake_IsAnswer(const uint8_t* bytes, int32_t length);
bool Handshake_IsReply(const uint8_t* bytes, int32_t length);
