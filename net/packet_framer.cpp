// net/packet_framer.cpp: classifying headers and cutting a byte stream into packets and raw runs.
#include "net/packet_framer.h"

#include <algorithm>

// Writes and recognises packet headers, and cuts what an IByteSource supplies into whole packets
// and raw runs. PacketFramer_Receive reads up to 12 bytes, lets PacketHeader_Classify judge a full
// header, gathers the rest in the buffer and hands it to the callback. Progress is kept in the
// PacketFramer, so a half-received packet goes on in the next call. Packet_Payload then finds the
// payload within a delivery.
void Packet_WriteHeader(uint8_t* bytes, uint32_t payloadLength) {
    Packet_WriteWord(bytes, kPacketMagic);
    Packet_WriteWord(bytes + 4, uint32_t(kPacketHeaderSize));
    Packet_WriteWord(bytes + 8, payloadLength);
}

PacketHeaderKind PacketHeader_Classify(const uint8_t* bytes, int64_t maxLength, int32_t* wholeLength) {
    const uint32_t magic = Packet_ReadWord(bytes);
    const uint32_t second = Packet_ReadWord(bytes + 4);
    const uint32_t third = Packet_ReadWord(bytes + 8);
    // In 32 bits an announced 0xFFFFFFFF plus the 12 header bytes would wrap to 11 and pass the
    // limit; here it is 4294967307.
    int64_t whole = 0;
    if (magic == kPacketMagic && second == uint32_t(kPacketHeaderSize)) {
        whole = int64_t(third) + kPacketHeaderSize;
    } else if (magic == kDebugPacketMagic && second == kDebugPacketHeaderWord) {
        whole = int64_t(third);
        // A length of 0 would read as "no header yet" and one shorter than the header never ends.
        if (whole < kPacketHeaderSize) return PacketHeaderKind::TooLong;
    } else {
        return PacketHeaderKind::Raw;
    }
    // The second test protects the narrowing cast when maxLength itself exceeds INT32_MAX.
    if (whole > maxLength || whole > INT32_MAX) return PacketHeaderKind::TooLong;
    *wholeLength = int32_t(whole);
    return magic == kPacketMagic ? PacketHeaderKind::Packet : PacketHeaderKind::Debugger;
}

void Packet_Payload(const uint8_t* bytes, int32_t length, int32_t* offset, int32_t* size) {
    if (length >= kPacketHeaderSize && Packet_ReadWord(bytes) == kPacketMagic &&
        Packet_ReadWord(bytes + 4) == uint32_t(kPacketHeaderSize)) {
        // If 20 bytes arrive and the header announces 50, the payload is 8 bytes, the smaller of
        // 50 and 20 - 12.
        const int64_t announced = Packet_ReadWord(bytes + 8);
        *offset = kPacketHeaderSize;
        *size = int32_t(std::min<int64_t>(announced, length - kPacketHeaderSize));
        return;
    }
    *offset = 0;
    *size = length;
}

FrameResult PacketFramer_Receive(PacketFramer* f, IByteSource* source, int64_t maxLength, FrameDeliverFn deliver,
                                 void* context) {
    // The header is read straight into the buffer, which is empty in a fresh framer.
    if (f->buffer.size() < size_t(kPacketHeaderSize)) f->buffer.resize(size_t(kPacketHeaderSize));
    bool anyRead = false;
    for (;;) {
        if (f->expectedLength == 0) {
            if (source->Available() <= 0) break;
            const int32_t got = source->Read(f->buffer.data(), kPacketHeaderSize);
            if (got < 1) break;
            anyRead = true;
            f->receivedLength = got;
            f->expectedLength = -1;
            if (got == kPacketHeaderSize) {
                int32_t whole = 0;
                const PacketHeaderKind kind = PacketHeader_Classify(f->buffer.data(), maxLength, &whole);
                if (kind == PacketHeaderKind::TooLong) {
                    f->expectedLength = f->receivedLength = 0;
                    return FrameResult::TooLong;
                }
                if (kind != PacketHeaderKind::Raw) {
                    f->expectedLength = whole;
                    // Growing keeps the 12 header bytes at the front, which are part of the
                    // delivery.
                    if (f->buffer.size() < size_t(whole)) f->buffer.resize(size_t(whole));
                }
            }
        }
        const int32_t capacity = int32_t(f->buffer.size());
        // A packet's room ends at its own last byte: with 12 of 30 received and 100 waiting, 18
        // are read and the next packet stays in the source.
        const int32_t room = (f->expectedLength > 0 ? f->expectedLength : capacity) - f->receivedLength;
        const int32_t waiting = room > 0 ? source->Available() : 0;
        if (waiting > 0) {
            const int32_t got = source->Read(f->buffer.data() + f->receivedLength, std::min(room, waiting));
            if (got < 1) break;
            f->receivedLength += got;
            anyRead = true;
        } else if (!(f->expectedLength > 0 && f->receivedLength >= f->expectedLength)) {
            // A packet without payload does not end here: its 12 bytes are complete after the
            // header, so it is delivered even with nothing waiting.
            break;
        }
        if (f->expectedLength > 0 && f->receivedLength >= f->expectedLength) {
            const int32_t length = f->expectedLength;
            // Reset before the callback, because after a false return the framer must not be
            // touched.
            f->expectedLength = f->receivedLength = 0;
            if (!deliver(context, f->buffer.data(), length)) return FrameResult::Stopped;
            continue;
        }
        // Only raw data fills the buffer without being delivered above, since a packet's buffer
        // was sized to its whole length.
        if (f->receivedLength >= capacity) {
            if (int64_t(capacity) * 2 > maxLength) break;
            f->buffer.resize(size_t(capacity) * 2);
        }
    }
    // Raw data has -1 here and is delivered; a partial packet has a positive length and keeps its
    // state.
    if (f->expectedLength < 1 && f->receivedLength > 0) {
        const int32_t length = f->receivedLength;
        f->expectedLength = f->receivedLength = 0;
        if (!deliver(context, f->buffer.data(), length)) return FrameResult::Stopped;
    }
    return anyRead ? FrameResult::Read : FrameResult::NothingRead;
}
