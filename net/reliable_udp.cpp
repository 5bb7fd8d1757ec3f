// net/reliable_udp.cpp: the reliable-datagram layer between the datagram receive and the data event.
#include "net/reliable_udp.h"

#include <algorithm>
#include <cstring>

#include "core/clock.h"
#include "core/console.h"
#include "library/buffers/buffer.h"
#include "library/buffers/buffer_table.h"
#include "library/crc32.h"
#include "net/network_address.h"
#include "net/network_sends.h"
#include "net/packet_framer.h"

// Sends datagrams with a CRC and a sequence number and repeats them until the other side
// acknowledges them. Rely_Send wraps a payload, sends it and keeps it pending; Rely_Receive checks
// an arriving datagram, drops duplicates, and either reports where the payload starts or clears
// the pending entries an acknowledgement names. Recorded numbers wait in their peer's ring until
// Rely_FlushAcks sends them together. Rely_Tick must run regularly, since overdue acknowledgements
// and repeats leave from there.
RelyStateData RelyState;

namespace {

double SecondsSince(int64_t then, int64_t now) { return double(now - then) / 1000000.0; }

// The dotted form of a destination, so that an acknowledgement's sender address compares with it.
std::string DottedAddress(const char* address) {
    char text[64];
    if (Network_ResolveText(address, text, sizeof(text))) return text;
    return address ? address : "";
}

// A fast buffer holding {crc, type, sequence} and the body; its index.
int32_t MakeDatagram(uint32_t type, uint32_t sequence, const uint8_t* body, int32_t bodySize) {
    const int32_t index = Buffer_Create(bodySize + kRelyHeaderSize, buffer_fast, 1);
    IBuffer* b = Buffer_Get(index);
    if (!b) return -1;
    Packet_WriteWord(b->data + 4, type);
    Packet_WriteWord(b->data + 8, sequence);
    if (bodySize > 0) std::memcpy(b->data + kRelyHeaderSize, body, size_t(bodySize));
    // Written last because it covers type, sequence and body: a 5-byte body gives a 17-byte
    // datagram whose CRC runs over the 13 bytes from offset 4.
    Packet_WriteWord(b->data, Crc32_Bytes(b->data + 4, bodySize + 8));
    b->usedSize = bodySize + kRelyHeaderSize;
    b->position = b->usedSize;
    return index;
}

// The entry takes over the buffer, which Rely_Acknowledge, Rely_Tick or Rely_Reset later deletes.
// Appending keeps the oldest send at the front, where Rely_Tick looks.
void AddPending(uint32_t sequence, int32_t buffer, const char* address, int32_t port, int32_t socketId) {
    RelyPending entry;
    entry.sequence = sequence;
    entry.buffer = buffer;
    entry.address = DottedAddress(address);
    entry.port = port;
    entry.socket = socketId;
    entry.sendTime = MicrosecondClock();
    RelyState.pending.push_back(std::move(entry));
}

RelyPeer* FindPeer(int32_t socketId, const char* address, int32_t port) {
    for (RelyPeer& peer : RelyState.peers) {
        if (peer.port == port && peer.socket == socketId && peer.address == address) return &peer;
    }
    return nullptr;
}

// At the limit, the evicted peer's unsent acknowledgements go with it. The returned pointer
// survives later insertions, since std::list does not move its elements.
RelyPeer* AddPeer(int32_t socketId, const char* address, int32_t port) {
    if (int32_t(RelyState.peers.size()) >= kRelyMaxPeers) {
        auto oldest = std::min_element(RelyState.peers.begin(), RelyState.peers.end(),
                                       [](const RelyPeer& a, const RelyPeer& b) { return a.lastHeard < b.lastHeard; });
        RelyState.peers.erase(oldest);
    }
    RelyPeer& peer = RelyState.peers.emplace_back();
    peer.address = address;
    peer.port = port;
    peer.socket = socketId;
    peer.lastAcknowledgement = peer.lastHeard = MicrosecondClock();
    return &peer;
}

}  // namespace

int32_t Rely_SendRaw(int32_t socketId, const char* address, int32_t port, int32_t buffer, int32_t size) {
    return Network_SendUdp(socketId, address, port, buffer, size, false);
}

int32_t Rely_Send(int32_t socketId, const char* address, int32_t port, int32_t buffer, int32_t size) {
    IBuffer* source = Buffer_Get(buffer);
    if (!source) return -1;
    size = std::clamp(size, 0, source->size);
    const uint32_t sequence = RelyState.sequence++;
    const int32_t datagram = MakeDatagram(kRelyData, sequence, source->data, size);
    const int32_t sent = Rely_SendRaw(socketId, address, port, datagram, size + kRelyHeaderSize);
    // Queued whatever the send returned, so a datagram that failed or got lost on its first try is
    // still repeated by Rely_Tick.
    AddPending(sequence, datagram, address, port, socketId);
    // The result leaves out the header: 112 bytes sent report 100. An empty payload sends exactly
    // 12 and so reports -4.
    if (sent > kRelyHeaderSize) return sent - kRelyHeaderSize;
    return sent >= 0 ? -4 : sent;
}

bool Rely_ParseHeader(const uint8_t* datagram, int32_t length, uint32_t* type, uint32_t* sequence) {
    if (length < 8) return false;
    if (Crc32_Bytes(datagram + 4, length - 4) != Packet_ReadWord(datagram)) return false;
    *type = datagram[4];
    *sequence = length >= kRelyHeaderSize ? Packet_ReadWord(datagram + 8) : 0;
    return true;
}

bool Rely_Receive(int32_t socketId, const uint8_t* datagram, int32_t length, const char* address, int32_t port,
                  int32_t* payloadOffset) {
    uint32_t type = 0, sequence = 0;
    if (!Rely_ParseHeader(datagram, length, &type, &sequence)) {
        DebugConsole->Output("RELY: crc on incoming packet from %s:%d does not match, discarding!\n", address, port);
        return false;
    }
    if (type == kRelyPlain) {
        *payloadOffset = 8;
        return true;
    }
    // Rely_ParseHeader lets 8 to 11 bytes through with sequence 0, so the full header is required
    // here before the number is used.
    if ((type != kRelyData && type != kRelyAck) || length < kRelyHeaderSize) {
        DebugConsole->Output("RELY: malformed packet from %s:%d (unknown type).  discarding!\n", address, port);
        return false;
    }
    // Acknowledgements carry sequence numbers too, so they are recorded and acknowledged in turn
    // just like data. A duplicate stops here, before a second delivery.
    if (!Rely_RecordReceived(socketId, address, port, sequence)) return false;
    if (type == kRelyData) {
        *payloadOffset = kRelyHeaderSize;
        return true;
    }
    // Each whole word after the header is one acknowledged number: a length of 20 gives two, at
    // offsets 12 and 16. Leftover bytes are ignored.
    for (int32_t at = kRelyHeaderSize; at + 4 <= length; at += 4)
        Rely_Acknowledge(Packet_ReadWord(datagram + at), socketId, address, port);
    return false;
}

bool Rely_RecordReceived(int32_t socketId, const char* address, int32_t port, uint32_t sequence) {
    RelyPeer* peer = FindPeer(socketId, address, port);
    if (peer) {
        // The search covers the whole ring, including numbers already acknowledged, so a late
        // repeat is recognised until newer numbers overwrite its entry.
        if (std::find(std::begin(peer->received), std::end(peer->received), sequence) != std::end(peer->received)) {
            DebugConsole->Output("Already received packet %d from %s:%d\n", int(sequence), address, port);
            return false;
        }
    } else {
        peer = AddPeer(socketId, address, port);
    }
    peer->lastHeard = MicrosecondClock();
    peer->received[peer->writeIndex] = sequence;
    peer->writeIndex = uint8_t((peer->writeIndex + 1) % kRelyRingSize);
    int32_t count = peer->writeIndex - peer->readIndex;
    if (count < 0) count += kRelyRingSize;
    // Equal indices mean an empty ring, so 255 waiting entries would look like none; flushing at
    // 254 prevents that. With writeIndex 3 and readIndex 250 the count is 3 - 250 + 255 = 8.
    if (count == kRelyRingSize - 1) Rely_FlushAcks(peer);
    return true;
}

bool Rely_Acknowledge(uint32_t sequence, int32_t socketId, const char* address, int32_t port) {
    for (auto it = RelyState.pending.begin(); it != RelyState.pending.end(); ++it) {
        if (it->sequence != sequence || it->socket != socketId || it->port != port || it->address != address) continue;
        Buffer_Delete(it->buffer);
        RelyState.pending.erase(it);
        return true;
    }
    return false;
}

void Rely_FlushAcks(RelyPeer* peer) {
    int32_t count = peer->writeIndex - peer->readIndex;
    if (count < 0) count += kRelyRingSize;
    if (count == 0) return;
    uint8_t list[kRelyRingSize * 4];
    for (int32_t i = 0; i < count; ++i)
        Packet_WriteWord(list + i * 4, peer->received[(peer->readIndex + i) % kRelyRingSize]);
    const uint32_t sequence = RelyState.sequence++;
    const int32_t datagram = MakeDatagram(kRelyAck, sequence, list, count * 4);
    Rely_SendRaw(peer->socket, peer->address.c_str(), peer->port, datagram, -1);
    // The acknowledgement is itself pending and repeated, so readIndex can move on at once without
    // knowing whether this send arrived.
    AddPending(sequence, datagram, peer->address.c_str(), peer->port, peer->socket);
    peer->readIndex = peer->writeIndex;
    peer->lastAcknowledgement = MicrosecondClock();
}

void Rely_Tick() {
    const int64_t now = MicrosecondClock();
    for (auto it = RelyState.peers.begin(); it != RelyState.peers.end();) {
        if (SecondsSince(it->lastAcknowledgement, now) > kRelyAckSeconds) Rely_FlushAcks(&*it);
        // Forgotten only once its acknowledgements went out, and long after any sender stops repeating.
        if (now - it->lastHeard > kRelyPeerIdleMicroseconds && it->readIndex == it->writeIndex) {
            it = RelyState.peers.erase(it);
        } else {
            ++it;
        }
    }
    while (!RelyState.pending.empty()) {
        auto entry = RelyState.pending.begin();
        // The list is in sending order, so if the front entry is not due, the ones behind it can
        // wait as well.
        if (SecondsSince(entry->sendTime, now) <= kRelyRepeatSeconds) return;
        RelyPending repeat = std::move(*entry);
        RelyState.pending.erase(entry);
        // After 20 repeats, or when the buffer is gone or the send fails, the entry is dropped and
        // the loop tries the next one. A successful repeat moves to the back and ends the tick.
        if (repeat.repeats < kRelyMaxRepeats && Buffer_Get(repeat.buffer) &&
            Rely_SendRaw(repeat.socket, repeat.address.c_str(), repeat.port, repeat.buffer, -1) >= 0) {
            repeat.sendTime = now;
            ++repeat.repeats;
            RelyState.pending.push_back(std::move(repeat));
            return;
        }
        Buffer_Delete(repeat.buffer);
    }
}

void Rely_Reset() {
    // The entries own their buffers, so these go before the list is cleared. The counter is kept
    // because a peer that remembers earlier numbers would take reused ones for duplicates.
    for (const RelyPending& entry : RelyState.pending) Buffer_Delete(entry.buffer);
    RelyState.pending.clear();
    RelyState.peers.clear();
}
