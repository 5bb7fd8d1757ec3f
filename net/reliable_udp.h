// net/reliable_udp.h: reliable datagrams: a CRC and sequence header, acknowledgements and repeats until acknowledged.
#pragma once

#include <cstdint>
#include <list>
#include <string>

// Datagram header, three little-endian words: CRC-32 of bytes 4 .. end, type, sequence.
constexpr int32_t kRelyHeaderSize = 12;
constexpr uint32_t kRelyPlain = 0;  // accepted, never sent; its payload starts at offset 8
constexpr uint32_t kRelyData = 1;
constexpr uint32_t kRelyAck = 2;
constexpr int32_t kRelyRingSize = 255;

// Bounds of the layer's memory and traffic.
constexpr int32_t kRelyMaxPeers = 256;              // the longest-idle peer makes room for a new one
constexpr int64_t kRelyPeerIdleMicroseconds = 60'000'000;  // a peer silent this long is forgotten
constexpr int32_t kRelyMaxRepeats = 20;             // a datagram stops repeating after this many repeats
constexpr double kRelyRepeatSeconds = 3.0;
constexpr double kRelyAckSeconds = 1.0;

struct RelyPeer {
    std::string address;  // dotted sender address
    int32_t port = 0;
    int32_t socket = -1;  // receiving socket's id
    uint32_t received[kRelyRingSize] = {};
    uint8_t readIndex = 0;   // first entry not yet acknowledged
    uint8_t writeIndex = 0;  // next entry to fill
    int64_t lastAcknowledgement = 0;  // microseconds
    int64_t lastHeard = 0;
};

struct RelyPending {
    uint32_t sequence = 0;
    int32_t buffer = -1;  // the whole datagram, a fast buffer owned by the entry
    std::string address;  // dotted destination address
    int32_t port = 0;
    int32_t socket = -1;
    int64_t sendTime = 0;
    int32_t repeats = 0;
};

struct RelyStateData {
    uint32_t sequence = 0;  // next sequence number, shared by every socket and peer
    std::list<RelyPeer> peers;
    std::list<RelyPending> pending;  // in sending order
};
extern RelyStateData RelyState;

// Sends `size` bytes from the start of a script buffer reliably: the payload bytes sent, -4 when only
// 0 .. 12 bytes went out, or a negative send result.
int32_t Rely_Send(int32_t socketId, const char* address, int32_t port, int32_t buffer, int32_t size);
// Checks a datagram received on a reliable socket. True with *payloadOffset set when its payload is to
// be delivered; false for a damaged datagram, a duplicate or an acknowledgement.
bool Rely_Receive(int32_t socketId, const uint8_t* datagram, int32_t length, const char* address, int32_t port,
                  int32_t* payloadOffset);
// False for a sequence number this peer has sent before (within the ring's window).
bool Rely_RecordReceived(int32_t socketId, const char* address, int32_t port, uint32_t sequence);
// Removes the first pending datagram with that sequence sent to that socket, address and port.
bool Rely_Acknowledge(uint32_t sequence, int32_t socketId, const char* address, int32_t port);
void Rely_FlushAcks(RelyPeer* peer);
// Once per frame, after the receives: acknowledgements due, then at most one repeat.
void Rely_Tick();
// One datagram without any header; a size of -1 sends the buffer's used size.
int32_t Rely_SendRaw(int32_t socketId, const char* address, int32_t port, int32_t buffer, int32_t size);
// Forgets every peer and pending datagram (game end, tests); the sequence counter keeps counting.
void Rely_Reset();
// Where a reliable datagram's payload starts, checking its CRC and type: false when it is damaged or
// malformed. Pure, for the fuzz target as well.
bool Rely_ParseHeader(const uint8_t* datagram, int32_t length, uint32_t* type, uint32_t* sequence);
