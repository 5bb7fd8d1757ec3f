// net/vx_socket_connect.cpp: connecting a vxSocket, blocking or not, and the client side of the handshake.
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/clock.h"
#include "core/console.h"
#include "net/network_address.h"
#include "net/network_events.h"
#include "net/network_state.h"
#include "net/socket_table.h"
#include "net/vx_socket.h"

namespace {

// Opens a TCP connection for a socket and runs the client half of the handshake: an 18-byte
// greeting comes in, a 16-byte answer goes out, a 12-byte reply comes back. With
// NetworkSettings.nonBlockingConnect off, the whole exchange finishes inside the call. With it on,
// the call only starts the connect and sets flags; CheckConnect then takes the socket from
// connecting to handshaking, frame by frame, and posts the connect result event at the end.
constexpr int32_t kHandshakeWaitMs = 5000;

// 0 when the handle is connected, else the pending error.
int ConnectError(int handle) {
    // Reading SO_ERROR also clears it, so the result has to be kept from one call; a second call
    // could report 0 for the same failed connect.
    int error = 0;
    socklen_t length = sizeof(error);
    if (getsockopt(handle, SOL_SOCKET, SO_ERROR, &error, &length) != 0) return errno;
    return error;
}

// The setting is in milliseconds and the clock in microseconds: 5000 becomes 5000000. Widening to
// 64 bits first keeps settings above 2147483 ms from overflowing.
bool TimedOut(int64_t since) { return MicrosecondClock() - since > int64_t(NetworkSettings.connectTimeoutMs) * 1000; }

// Waits up to 5 seconds for bytes and reads at most `most` of them into the receive buffer, polling
// this process's servers while nothing has come, so that a client can reach a server of its own
// process. The bytes read (0 when none came).
int32_t WaitAndRead(vxSocket* socket, int32_t most) {
    const int64_t start = MicrosecondClock();
    while (MicrosecondClock() - start < int64_t(kHandshakeWaitMs) * 1000) {
        const int32_t waiting = socket->Available();
        if (waiting > 0) {
            // The receive buffer must already hold at least `most` bytes. With 30 bytes waiting
            // and most at 18, 18 are read and 12 stay in the socket for the next read.
            const int32_t got = socket->Recv(socket->framer.buffer.data(), waiting < most ? waiting : most);
            return got > 0 ? got : 0;
        }
        Network_PollServers();
        Platform_Sleep(1);
    }
    return 0;
}

}  // namespace

int32_t vxSocket::Connect(const char* address, int32_t toPort) {
    sockaddr_in to;
    if (!Network_ResolveAddress(address, &to)) return -1;
    Network_AddressText(to, peerAddress, sizeof(peerAddress));
    port = toPort;
    // Only the low 16 bits go into the address, in network order, while the port field keeps
    // toPort whole: 70000 would connect to 4464.
    to.sin_port = htons(uint16_t(toPort));
    // A handle made earlier is kept, with its options and binding; a new one is made only when
    // there is none.
    if (handle < 0) {
        handle = socket(AF_INET, SOCK_STREAM, 0);
        if (handle < 0) {
            NetworkLastError = errno;
            return -1;
        }
    }
    const int on = 1;
    setsockopt(handle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on));
    // Set before connect so that connect returns at once with EINPROGRESS and poll can bound the
    // wait. A failure here is logged and the connect goes on.
    if (!Socket_SetNonBlocking(handle, true)) DebugConsole->Output("ioctlsocket failed with error: %ld\n", long(errno));
    if (connect(handle, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0 && errno != EINPROGRESS) {
        // Saved before Output and Shutdown run, since either may change errno.
        NetworkLastError = errno;
        DebugConsole->Output("Error (0x%8x): Could not set socket option\n", unsigned(NetworkLastError));
        Shutdown();
        return NetworkLastError;
    }
    // Here 0 means started, not connected: connectStart begins the time-out that CheckConnect
    // measures.
    if (NetworkSettings.nonBlockingConnect) {
        connecting = true;
        connectStart = MicrosecondClock();
        return 0;
    }
    pollfd ready{handle, POLLIN | POLLOUT, 0};
    if (poll(&ready, 1, NetworkSettings.connectTimeoutMs) <= 0) {
        DebugConsole->Output("Socket timeout connecting\n");
        Shutdown();
        return -1;
    }
    // Ready with an error (a refused connection) is a failure, not a connection.
    if (const int error = ConnectError(handle); error != 0) {
        NetworkLastError = error;
        Shutdown();
        return error;
    }
    Socket_SetNonBlocking(handle, false);
    return 0;
}

int32_t vxSocket::ConnectWithHandshake(const char* address, int32_t toPort) {
    if (const int32_t result = Connect(address, toPort); result != 0) return result;
    if (NetworkSettings.nonBlockingConnect) {
        handshakeAfterConnect = true;
        return 0;
    }
    if (framer.buffer.size() < size_t(kGreetingSize)) framer.buffer.resize(size_t(kGreetingSize));
    if (WaitAndRead(this, kGreetingSize) == kGreetingSize &&
        std::memcmp(framer.buffer.data(), kGreetingText, kGreetingSize) == 0) {
        uint8_t answer[kAnswerSize];
        Handshake_WriteAnswer(answer);
        Send(answer, kAnswerSize);
        const int32_t got = WaitAndRead(this, kReplySize);
        // The greeting's bytes still lie in the buffer behind a short reply, so the length passed
        // on is what was actually read.
        if (Handshake_IsReply(framer.buffer.data(), got)) {
            DebugConsole->Output("Socket Connected.\n");
            state = kSocketStateConnected;
            return 0;
        }
    }
    Shutdown();
    return -1;
}

// Runs one step per call without waiting: step 0 starts the clock, step 1 awaits the greeting,
// step 3 awaits the reply. Each failure shuts the socket down before returning 0.
int32_t vxSocket::HandshakeStep() {
    if (handshakeStep == 0) {
        handshakeStart = MicrosecondClock();
        DebugConsole->Output("handshake start %lld\n", (long long)handshakeStart);
        handshakeStep = 1;
        return 1;
    }
    const bool timedOut = TimedOut(handshakeStart);
    const int32_t waiting = Available();
    if (handshakeStep == 1) {
        DebugConsole->Output("handshake wait1 peek %d\n", waiting);
        if (timedOut && waiting == 0) {
            DebugConsole->Output("handshake wait1 time_expired %lld %lld\n", (long long)handshakeStart,
                                 (long long)MicrosecondClock());
            Shutdown();
            return 0;
        }
        if (!timedOut && waiting < kGreetingSize) {
            DebugConsole->Output("handshake wait1 %d < %d\n", waiting, kGreetingSize);
            return 1;
        }
        // Exactly 18 bytes pass: 30 fail at once, while 10 are given until the time-out and then
        // fail here.
        if (waiting != kGreetingSize) {
            Shutdown();
            return 0;
        }
        if (framer.buffer.size() < size_t(kGreetingSize)) framer.buffer.resize(size_t(kGreetingSize));
        const int32_t got = Recv(framer.buffer.data(), kGreetingSize);
        DebugConsole->Output("handshake wait1 read %d\n", got);
        if (got < kGreetingSize || std::memcmp(framer.buffer.data(), kGreetingText, kGreetingSize) != 0) {
            Shutdown();
            return 0;
        }
        uint8_t answer[kAnswerSize];
        Handshake_WriteAnswer(answer);
        Send(answer, kAnswerSize);
        // The reply gets a full time-out of its own.
        handshakeStart = MicrosecondClock();
        handshakeStep = 3;
        return 1;
    }
    DebugConsole->Output("handshake wait2 peek %d\n", waiting);
    if (timedOut && waiting == 0) {
        Shutdown();
        return 0;
    }
    if (waiting != kReplySize) return 1;
    uint8_t reply[kReplySize];
    if (Recv(reply, kReplySize) == kReplySize && Handshake_IsReply(reply, kReplySize)) {
        DebugConsole->Output("Socket Connected.\n");
        state = kSocketStateConnected;
        return 2;
    }
    Shutdown();
    return 0;
}

void vxSocket::CheckConnect() {
    if (connecting) {
        // A zero time-out makes poll return at once, so the frame is not held up. A failed connect
        // also counts as ready, hence the SO_ERROR check after it.
        pollfd ready{handle, POLLOUT, 0};
        const bool isReady = handle >= 0 && poll(&ready, 1, 0) > 0;
        const int error = isReady ? ConnectError(handle) : 0;
        if (isReady && error == 0) {
            connecting = false;
            if (handshakeAfterConnect) {
                handshakeAfterConnect = false;
                // Rewinds the steps in case the socket has done a handshake before; control then
                // falls through to the first HandshakeStep in this same frame.
                handshakeStep = 0;
                handshaking = true;
            } else {
                state = kSocketStateConnected;
                Network_PostConnectResultEvent(id, true);
            }
        } else if (isReady || TimedOut(connectStart)) {
            // A refused connection fails at once rather than after the whole time-out.
            connecting = false;
            handshakeAfterConnect = false;
            Shutdown();
            Network_PostConnectResultEvent(id, false);
        }
        if (connecting || !handshaking) return;
    }
    if (!handshaking) return;
    const int32_t result = HandshakeStep();
    if (result == 0) {
        Shutdown();
        handshaking = false;
        Network_PostConnectResultEvent(id, false);
    } else if (result == 2) {
        handshaking = false;
        Network_PostConnectResultEvent(id, true);
    }
}
