// net/vx_socket.cpp: making, configuring, closing and sending on a vxSocket.
#include "net/vx_socket.h"

#include <fcntl.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/console.h"
#include "library/buffers/buffer_table.h"
#include "net/network_address.h"
#include "net/network_state.h"

namespace {

// The handshake's four words: distinct, and the same in every build of this engine.
constexpr uint32_t kAnswerWord1 = 0x4C52A001;
constexpr uint32_t kAnswerWord2 = 0x4C52A002;
constexpr uint32_t kReplyWord1 = 0x4C52B003;
constexpr uint32_t kReplyWord2 = 0x4C52B004;

// Saves errno straight away, before a console call could change it, and returns 0 or -1.
int32_t SetOption(int handle, int level, int name, const void* value, socklen_t size) {
    if (setsockopt(handle, level, name, value, size) == 0) return 0;
    NetworkLastError = errno;
    return -1;
}

}  // namespace

// The array size includes the terminating zero, so sending kGreetingSize bytes puts that zero on
// the wire.
const char kGreetingText[kGreetingSize] = "LR:NET-HELLO-V001";
const char kRefusalText[] = "LR:BYE";
// Here the terminator is not sent: the text has 6 characters and the array 7, so kRefusalSize must
// be 6.
static_assert(sizeof(kRefusalText) == kRefusalSize + 1);

// Fills 16 bytes, which the caller must provide. Handshake_IsAnswer checks the first three words,
// so changes to those belong in both.
void Handshake_WriteAnswer(uint8_t* bytes) {
    Packet_WriteWord(bytes, kAnswerWord1);
    Packet_WriteWord(bytes + 4, kAnswerWord2);
    Packet_WriteWord(bytes + 8, uint32_t(kAnswerSize));
    Packet_WriteWord(bytes + 12, 0);
}

void Handshake_WriteReply(uint8_t* bytes) {
    Packet_WriteWord(bytes, kReplyWord1);
    Packet_WriteWord(bytes + 4, kReplyWord2);
    Packet_WriteWord(bytes + 8, uint32_t(kReplySize));
}

// The length is tested before any word is read. Twelve bytes are enough, since the fourth word of
// the answer is not examined, and further bytes are ignored.
bool Handshake_IsAnswer(const uint8_t* bytes, int32_t length) {
    return length >= 12 && Packet_ReadWord(bytes) == kAnswerWord1 && Packet_ReadWord(bytes + 4) == kAnswerWord2 &&
           Packet_ReadWord(bytes + 8) == uint32_t(kAnswerSize);
}

bool Handshake_IsReply(const uint8_t* bytes, int32_t length) {
    return length >= 12 && Packet_ReadWord(bytes) == kReplyWord1 && Packet_ReadWord(bytes + 4) == kReplyWord2 &&
           Packet_ReadWord(bytes + 8) == uint32_t(kReplySize);
}

bool Socket_SetNonBlocking(int handle, bool on) {
    const int fileFlags = fcntl(handle, F_GETFL, 0);
    if (fileFlags < 0) return false;
    // Changes one bit of the flags just read; writing O_NONBLOCK alone would clear the
    // descriptor's other status flags.
    return fcntl(handle, F_SETFL, on ? fileFlags | O_NONBLOCK : fileFlags & ~O_NONBLOCK) == 0;
}

// With MSG_NOSIGNAL, sending on a connection the peer has closed returns an error instead of
// raising SIGPIPE, which would end the process by default.
vxSocket::vxSocket(int32_t socketKind) : kind(socketKind), flags(MSG_NOSIGNAL) { NetworkLastError = 0; }

// Takes ownership of the descriptor, which Close later closes, and gives the framer its receive
// space up front.
vxSocket::vxSocket(int32_t socketKind, int acceptedHandle) : vxSocket(socketKind) {
    handle = acceptedHandle;
    framer.buffer.resize(kAcceptedReceiveCapacity);
}

vxSocket::~vxSocket() { Close(); }

int32_t vxSocket::CreateHandle() {
    if (handle >= 0) return 0;
    handle = socket(AF_INET, kind == kSocketUdp ? SOCK_DGRAM : SOCK_STREAM, 0);
    if (handle < 0) NetworkLastError = errno;
    return handle < 0 ? -1 : 0;
}

int32_t vxSocket::Create() {
    if (handle < 0) {
        // The kind matters just when a handle has to be made; a socket that already has one skips
        // this test and goes on to its options.
        if (kind != kSocketTcp && kind != kSocketUdp) return -1;
        if (CreateHandle() != 0) {
            DebugConsole->Output("Error: Can't create socket\n");
            return -1;
        }
    }
    if (kind == kSocketTcp) {
        const int on = 1;
        if (SetOption(handle, IPPROTO_TCP, TCP_NODELAY, &on, sizeof(on)) != 0)
            DebugConsole->Output("Error (0x%8x): Could not set socket option\n", unsigned(NetworkLastError));
        // For a debugger socket, lingering for zero seconds makes close drop unsent data and reset
        // the connection. Otherwise close returns at once and the system sends the rest.
        const linger hard{debugger ? 1 : 0, 0};
        if (SetOption(handle, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard)) != 0)
            DebugConsole->Output("Error (0x%08x): Could not set socket option\n", unsigned(NetworkLastError));
    }
    if (!Socket_SetNonBlocking(handle, true)) DebugConsole->Output("Error: Can't put socket into ASYNC mode\n");
    return SetTimeouts(receiveTimeoutMs, sendTimeoutMs);
}

// The values are stored even without a handle, and Create applies them later. 2500 ms becomes 2
// seconds and 500000 microseconds; 0 means no time limit. The limits matter while the handle is
// blocking, as a non-blocking call returns at once anyway.
int32_t vxSocket::SetTimeouts(int32_t receiveMs, int32_t sendMs) {
    receiveTimeoutMs = receiveMs;
    sendTimeoutMs = sendMs;
    if (handle < 0) return 0;
    const timeval receive{receiveMs / 1000, (receiveMs % 1000) * 1000};
    const timeval send{sendMs / 1000, (sendMs % 1000) * 1000};
    if (SetOption(handle, SOL_SOCKET, SO_RCVTIMEO, &receive, sizeof(receive)) != 0) return NetworkLastError;
    if (SetOption(handle, SOL_SOCKET, SO_SNDTIMEO, &send, sizeof(send)) != 0) return NetworkLastError;
    return 0;
}

int32_t vxSocket::SetHardClose() {
    const linger hard{1, 0};
    if (handle >= 0 && SetOption(handle, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard)) == 0) return 0;
    // Without a handle SetOption never ran, so the error is set here; otherwise it has already
    // stored errno.
    if (handle < 0) NetworkLastError = EBADF;
    DebugConsole->Output("Error (0x%08x): Could not set socket option\n", unsigned(NetworkLastError));
    return NetworkLastError;
}

int32_t vxSocket::Bind(int32_t bindPort, uint32_t hostAddress) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(hostAddress);
    // The port is cut to 16 bits, so 65537 would bind port 1. Port 0 lets the system choose one.
    address.sin_port = htons(uint16_t(bindPort));
    if (bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) return 0;
    NetworkLastError = errno;
    DebugConsole->Output("Error (0x%8x): Can't bind port\n", unsigned(NetworkLastError));
    DebugConsole->Output("Setting SO_REUSEADDR and retrying...");
    const int on = 1;
    // SO_REUSEADDR is tried just after a plain bind has failed; on Linux it allows binding while
    // old connections on the port are still in TIME_WAIT.
    SetOption(handle, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
    if (bind(handle, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0) return 0;
    NetworkLastError = errno;
    DebugConsole->Output("Error (0x%8x): Can't bind port even with SO_REUSEADDR\n", unsigned(NetworkLastError));
    return NetworkLastError;
}

int32_t vxSocket::Listen(int32_t backlog) {
    if (listen(handle, backlog) == 0) return 0;
    NetworkLastError = errno;
    DebugConsole->Output("Error: Can't listen to socket\n");
    return NetworkLastError;
}

int vxSocket::Accept() {
    socklen_t length = sizeof(acceptedAddress);
    // Linux does not pass the listener's non-blocking mode on to accepted sockets, so it is
    // requested here. Without it a later read could stall the frame.
    const int accepted = accept4(handle, reinterpret_cast<sockaddr*>(&acceptedAddress), &length, SOCK_NONBLOCK);
    if (accepted < 0) {
        NetworkLastError = errno;
        Network_PrintSocketError();
    }
    return accepted;
}

// Returns 0 for a closed handle or a failed query as well as for no data, so it cannot show that
// the peer has gone; PeerClosed does that.
int32_t vxSocket::Available() {
    int count = 0;
    if (handle < 0 || ioctl(handle, FIONREAD, &count) != 0) return 0;
    return count;
}

bool vxSocket::PeerClosed() {
    if (handle < 0) return true;
    uint8_t byte;
    // Peeking leaves the byte in the queue for the next real read. A result of 0 means the peer
    // ended the connection, while EAGAIN, EWOULDBLOCK and EINTR mean it is still open.
    const ssize_t got = recv(handle, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    return got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
}

int32_t vxSocket::Recv(void* into, int32_t size) {
    const ssize_t got = recv(handle, into, size_t(size), flags);
    if (got < 0) NetworkLastError = errno;
    return int32_t(got);
}

// A non-blocking send may take part of the data, so callers compare the result with the length
// they asked for.
int32_t vxSocket::Send(const void* data, int32_t length) {
    const ssize_t sent = send(handle, data, size_t(length), flags);
    if (sent < 0) NetworkLastError = errno;
    return int32_t(sent);
}

int32_t vxSocket::RecvFrom(void* into, int32_t size, char* address, int32_t* fromPort) {
    sockaddr_in from{};
    socklen_t length = sizeof(from);
    const ssize_t got = recvfrom(handle, into, size_t(size), flags, reinterpret_cast<sockaddr*>(&from), &length);
    if (got < 0) {
        NetworkLastError = errno;
        return -1;
    }
    // The caller's address array must hold 64 bytes. It and the port are left unwritten when the
    // receive fails.
    Network_AddressText(from, address, 64);
    *fromPort = ntohs(from.sin_port);
    return int32_t(got);
}

int32_t vxSocket::Shutdown() {
    if (handle < 0) return -1;
    shutdown(handle, SHUT_RDWR);
    close(handle);
    // Marks the socket as closed, so a second call returns -1 and cannot close a descriptor number
    // the system has since given to something else.
    handle = -1;
    return 0;
}

// Can run more than once, because each handle and the buffer index are set to -1 after release. It
// also drops partly received data along with the framer.
void vxSocket::Close() {
    framer = PacketFramer{};
    eventData = {};
    Shutdown();
    if (broadcastHandle >= 0) close(broadcastHandle);
    broadcastHandle = -1;
    if (datagramBuffer >= 0) Buffer_Delete(datagramBuffer);
    datagramBuffer = -1;
}

void vxSocket::FillPeerAddress() {
    sockaddr_in peer{};
    socklen_t length = sizeof(peer);
    // On failure the earlier address and port are kept. The address must be read while the
    // connection is open, which is why callers do it before Shutdown.
    if (handle < 0 || getpeername(handle, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return;
    Network_AddressText(peer, peerAddress, sizeof(peerAddress));
    otherPort = ntohs(peer.sin_port);
}

int32_t vxSocket::Broadcast(int32_t toPort, const void* data, int32_t length) {
    // The broadcast socket is made on first use and kept until Close, separate from the main
    // handle, so this works on a TCP socket too.
    if (broadcastHandle < 0) {
        broadcastHandle = socket(AF_INET, SOCK_DGRAM, 0);
        if (broadcastHandle < 0) return -1;
        const int on = 1;
        setsockopt(broadcastHandle, SOL_SOCKET, SO_BROADCAST, &on, sizeof(on));
    }
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
    to.sin_port = htons(uint16_t(toPort));
    const ssize_t sent =
        sendto(broadcastHandle, data, size_t(length), flags, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    if (sent < 0) return -2;
    // 0 means everything was sent, -1 no socket, -2 a failed send and -3 a short one.
    return sent < length ? -3 : 0;
}

int32_t vxSocket::SendToAddress(const char* address, int32_t toPort, const void* data, int32_t length) {
    sockaddr_in to;
    // The result must be negative to count as a failure: an error stored as 5 is returned as -5,
    // and one already negative stays as it is.
    if (!Network_ResolveAddress(address, &to)) return NetworkLastError < 0 ? NetworkLastError : -NetworkLastError;
    to.sin_port = htons(uint16_t(toPort));
    const ssize_t sent = sendto(handle, data, size_t(length), flags, reinterpret_cast<sockaddr*>(&to), sizeof(to));
    if (sent < 0) {
        NetworkLastError = errno;
        return -2;
    }
    return sent < length ? -3 : 0;
}

int32_t vxSocket::SendPacket(const void* data, int32_t length) {
    if (length < 0) length = 0;
    // The buffer grows when needed and is never shrunk here, so later packets of the same or
    // smaller size need no allocation.
    if (sendBuffer.size() < size_t(length) + kPacketHeaderSize) sendBuffer.resize(size_t(length) + kPacketHeaderSize);
    Packet_WriteHeader(sendBuffer.data(), uint32_t(length));
    if (length > 0) std::memcpy(sendBuffer.data() + kPacketHeaderSize, data, size_t(length));
    if (NetworkSettings.debugDump) {
        DebugConsole->Output("WRI : ");
        Network_HexDump(DebugConsole, static_cast<const uint8_t*>(data), length);
    }
    // Header and payload leave in one call, and the result counts both, so a complete send returns
    // more than the given length by the header size.
    return Send(sendBuffer.data(), length + kPacketHeaderSize);
}

int32_t vxSocket::SendTo(const char* address, int32_t toPort, const void* data, int32_t length, bool withHeader) {
    if (length < 0) length = 0;
    const int32_t header = withHeader ? kPacketHeaderSize : 0;
    if (sendBuffer.size() < size_t(length + header)) sendBuffer.resize(size_t(length + header));
    if (withHeader) Packet_WriteHeader(sendBuffer.data(), uint32_t(length));
    if (length > 0) std::memcpy(sendBuffer.data() + header, data, size_t(length));
    const int32_t result = SendToAddress(address, toPort, sendBuffer.data(), length + header);
    // SendToAddress reports success as 0, so the byte count is rebuilt here and includes the
    // header if one was written; errors pass through unchanged.
    return result < 0 ? result : length + header;
}
