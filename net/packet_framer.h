// net/packet_framer.h: the packet header and the framing that cuts a TCP byte stream back into packets.
#pragma once

#include <cstdint>
#include <vector>

// Packet header, three little-endian words: magic, header size, payload length.
constexpr uint32_t kPacketMagic = 0xDEADC0DE;
constexpr int32_t kPacketHeaderSize = 12;
// The remote debugger's packets share the stream; their third word is the whole length.
constexpr uint32_t kDebugPacketMagic = 0xBE11C0DE;
constexpr uint32_t kDebugPacketHeaderWord = 44;

inline uint32_t Packet_ReadWord(const uint8_t* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}
inline void Packet_WriteWord(uint8_t* bytes, uint32_t value) {
    bytes[0] = uint8_t(value);
    bytes[1] = uint8_t(value >> 8);
    bytes[2] = uint8_t(value >> 16);
    bytes[3] = uint8_t(value >> 24);
}
// {kPacketMagic, 12, payloadLength} into 12 bytes.
void Packet_WriteHeader(uint8_t* bytes, uint32_t payloadLength);

enum class PacketHeaderKind : uint8_t { Raw, Packet, Debugger, TooLong };
// Classifies 12 received bytes. Packet and Debugger set *wholeLength (header included), computed in
// 64 bits; an announcement above maxLength, or a debugger length shorter than its header, is TooLong.
PacketHeaderKind PacketHeader_Classify(const uint8_t* bytes, int64_t maxLength, int32_t* wholeLength);

// Where the payload of a delivery lies: after the header when the bytes begin with one (its size the
// smaller of the announced and the received length), else all of them.
void Packet_Payload(const uint8_t* bytes, int32_t length, int32_t* offset, int32_t* size);

// What the framing reads from: a socket, or memory in tests and the fuzz target.
class IByteSource {
public:
    virtual ~IByteSource() = default;
    // Bytes waiting; 0 when none (or the query fails).
    virtual int32_t Available() = 0;
    // At most `count` bytes; below 1 on an error or a closed peer.
    virtual int32_t Read(uint8_t* into, int32_t count) = 0;
};

// Framing state of one socket; it survives between frames, so a packet may take any number of them.
struct PacketFramer {
    std::vector<uint8_t> buffer;  // the receive buffer; its size is the receive capacity
    int32_t expectedLength = 0;   // 0 no header read, -1 raw data, else the whole packet's length
    int32_t receivedLength = 0;
};

enum class FrameResult : uint8_t {
    NothingRead,
    Read,
    Stopped,  // the receiver asked to stop (its socket went away); the framer was left as it stood
    TooLong,  // a header announced more than the limit; the framing state is reset
};

// One delivery: a whole packet (header included), or a run of raw bytes. False stops the receive.
using FrameDeliverFn = bool (*)(void* context, const uint8_t* bytes, int32_t length);

// Reads what the source has: every complete packet is one delivery; raw bytes read in this call are
// one delivery at the end; a partly received packet waits for the next call. Raw runs stop growing
// at maxLength bytes.
FrameResult PacketFramer_Receive(PacketFramer* framer, IByteSource* source, int64_t maxLength, FrameDeliverFn deliver,
                                 void* context);
