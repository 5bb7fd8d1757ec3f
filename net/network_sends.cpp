// net/network_sends.cpp: the bytes of script buffers onto sockets.
#include "net/network_sends.h"

#include <algorithm>

#include "library/buffers/buffer.h"
#include "library/buffers/buffer_table.h"
#include "net/socket_table.h"
#include "net/vx_socket.h"

namespace {

// The socket and the bytes to send, or false. Sizes never reach past the buffer.
bool Resolve(int32_t id, int32_t buffer, int32_t* size, vxSocket** socket, IBuffer** bytes) {
    *socket = SocketTable_SocketOf(id);
    *bytes = Buffer_Get(buffer);
    // One of the two pointers may be null here, so callers use them only after a true result.
    if (!*socket || !*bytes) return false;
    *size = *size == -1 ? (*bytes)->usedSize : std::clamp(*size, 0, (*bytes)->size);
    // With 40 bytes used in a buffer of 100, a size of -1 has become 40, 250 has become 100 and -5
    // has become 0.
    return true;
}

}  // namespace

int32_t Network_SendPacket(int32_t id, int32_t buffer, int32_t size) {
    vxSocket* socket;
    IBuffer* bytes;
    // Resolve rewrites `size` in place, so the value handed to the socket is the adjusted one, not
    // the script's.
    if (!Resolve(id, buffer, &size, &socket, &bytes)) return -1;
    return socket->SendPacket(bytes->data, size);
}

int32_t Network_SendRaw(int32_t id, int32_t buffer, int32_t size) {
    vxSocket* socket;
    IBuffer* bytes;
    if (!Resolve(id, buffer, &size, &socket, &bytes)) return -1;
    return socket->Send(bytes->data, size);
}

int32_t Network_SendBroadcast(int32_t id, int32_t port, int32_t buffer, int32_t size) {
    vxSocket* socket;
    IBuffer* bytes;
    if (!Resolve(id, buffer, &size, &socket, &bytes)) return -1;
    // Broadcast signals success with 0, which is turned into the byte count; other values pass
    // through. Sending an empty buffer therefore also returns 0, and that is not a failure.
    const int32_t result = socket->Broadcast(port, bytes->data, size);
    return result == 0 ? size : result;
}

int32_t Network_SendUdp(int32_t id, const char* address, int32_t port, int32_t buffer, int32_t size, bool withHeader) {
    vxSocket* socket;
    IBuffer* bytes;
    if (!Resolve(id, buffer, &size, &socket, &bytes)) return -1;
    return socket->SendTo(address, port, bytes->data, size, withHeader);
}
