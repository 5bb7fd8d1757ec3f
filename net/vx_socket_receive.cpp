// net/vx_socket_receive.cpp: the per-frame receive of a vxSocket: framed TCP, datagrams, and the data event.
#include <algorithm>
#include <cstring>

#include "core/console.h"
#include "library/buffers/buffer.h"
#include "library/buffers/buffer_table.h"
#include "net/network_events.h"
#include "net/network_state.h"
#include "net/reliable_udp.h"
#include "net/vx_server.h"
#include "net/vx_socket.h"

namespace {

// Moves received bytes from a socket to a server or into data events. For TCP, the packet framer
// pulls bytes through a small source adapter and hands its deliveries to a callback, which picks
// the server or DeliverData. For UDP, the loop reads datagrams itself and asks the reliable layer
// first when that is on. Both paths read into framer.buffer, and DeliverData's false result ends
// the datagram loop.
class SocketSource final : public IByteSource {
public:
    explicit SocketSource(vxSocket* s) : socket(s) {}
    int32_t Available() override { return socket->Available(); }
    int32_t Read(uint8_t* into, int32_t count) override { return socket->Recv(into, count); }

private:
    vxSocket* socket;
};

struct Delivery {
    vxSocket* socket;
    vxServer* server;
};

bool Deliver(void* context, const uint8_t* bytes, int32_t length) {
    auto* d = static_cast<Delivery*>(context);
    return d->server ? d->server->HandleData(d->socket, bytes, length) : d->socket->DeliverData(bytes, length);
}

// Growth step of a datagram socket's receive buffer.
constexpr int32_t kDatagramGrowth = 0x8000;

}  // namespace

FrameResult vxSocket::ReceiveTcp(vxServer* server) {
    if (handle < 0) return FrameResult::NothingRead;
    if (framer.buffer.empty()) framer.buffer.resize(kSocketReceiveCapacity);
    SocketSource source(this);
    Delivery delivery{this, server};
    return PacketFramer_Receive(&framer, &source, NetworkSettings.maxPacketLength, Deliver, &delivery);
}

void vxSocket::ReceiveUdp() {
    // A bounded number per frame: a peer that keeps sending cannot hold the frame.
    for (int32_t i = 0; i < 4096 && handle >= 0 && !destroyed; ++i) {
        const int32_t waiting = Available();
        if (waiting <= 0) return;
        // The buffer grows by one step and keeps its new size: 4096 bytes with 5000 waiting become
        // 36864.
        if (waiting > int32_t(framer.buffer.size())) framer.buffer.resize(framer.buffer.size() + kDatagramGrowth);
        char from[64];
        int32_t fromPort = 0;
        const int32_t got = RecvFrom(framer.buffer.data(), int32_t(framer.buffer.size()), from, &fromPort);
        if (got < 1) return;
        std::memcpy(peerAddress, from, sizeof(peerAddress));
        port = fromPort;
        if (!reliable) {
            if (!DeliverData(framer.buffer.data(), got)) return;
            continue;
        }
        // False from Rely_Receive means nothing to deliver for this datagram, and the loop goes
        // on. Otherwise the payload starts at offset: 100 bytes with offset 12 deliver 88.
        int32_t offset = 0;
        if (Rely_Receive(id, framer.buffer.data(), got, from, fromPort, &offset) &&
            !DeliverData(framer.buffer.data() + offset, got - offset))
            return;
    }
}

bool vxSocket::DeliverData(const uint8_t* bytes, int32_t length) {
    if (NetworkSettings.debugDump) {
        DebugConsole->Output("RCV : ");
        Network_HexDump(DebugConsole, bytes, length);
    }
    // eventData only grows, so length, not its size, marks the end of this packet.
    if (eventData.size() < size_t(length)) eventData.resize(size_t(length));
    if (length > 0) std::memcpy(eventData.data(), bytes, size_t(length));
    int32_t offset = 0, size = 0;
    Packet_Payload(eventData.data(), length, &offset, &size);
    // Made even for an empty payload, so the event then carries a buffer with nothing copied into
    // it.
    const int32_t buffer = Buffer_Create(size, buffer_fixed, 1);
    if (IBuffer* b = Buffer_Get(buffer); b && size > 0) {
        std::memcpy(b->data, eventData.data() + offset, size_t(size));
        b->usedSize = size;
    }
    Network_PostDataEvent(id, buffer, size);
    // The buffer lasts only as long as the post; a handler that needs the bytes later must copy
    // them.
    Buffer_Delete(buffer);
    return !destroyed && handle >= 0;
}
