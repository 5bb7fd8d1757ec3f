// tests/net/net_frame_fuzz.cpp: fuzz target for the packet framing of TCP streams and the reliable-datagram checks.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "net/packet_framer.h"
#include "net/reliable_udp.h"

namespace {

// The stream arrives in chunks whose sizes the input's first bytes choose.
class FuzzSource final : public IByteSource {
public:
    FuzzSource(const uint8_t* d, size_t n, uint8_t step) : data(d), size(n), chunk(step ? step : 1) {}
    int32_t Available() override {
        const size_t left = size - at;
        return int32_t(left < chunk ? left : chunk);
    }
    int32_t Read(uint8_t* into, int32_t count) override {
        const int32_t n = count < Available() ? count : Available();
        if (n <= 0) return -1;
        std::memcpy(into, data + at, size_t(n));
        at += size_t(n);
        return n;
    }
    const uint8_t* data;
    size_t size, at = 0, chunk;
};

bool Check(void*, const uint8_t* bytes, int32_t length) {
    int32_t offset = 0, size = 0;
    Packet_Payload(bytes, length, &offset, &size);
    if (offset < 0 || size < 0 || offset + size > length) __builtin_trap();
    volatile uint8_t sink = 0;
    for (int32_t i = 0; i < size; ++i) sink = sink ^ bytes[offset + i];
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const uint8_t mode = data[0], step = data[1];
    data += 2;
    size -= 2;
    if (mode & 1) {
        // Datagrams: the input cut at every "\n\n" into datagrams from two peers of one socket.
        size_t start = 0;
        int peer = 0;
        while (start <= size) {
            size_t end = start;
            while (end + 1 < size && !(data[end] == '\n' && data[end + 1] == '\n')) ++end;
            if (end + 1 >= size) end = size;
            std::vector<uint8_t> datagram(data + start, data + end);
            int32_t offset = 0;
            if (Rely_Receive(-1, datagram.data(), int32_t(datagram.size()), "127.0.0.1", 4000 + (peer++ & 1), &offset)) {
                if (offset < 0 || offset > int32_t(datagram.size())) __builtin_trap();
                Check(nullptr, datagram.data() + offset, int32_t(datagram.size()) - offset);
            }
            start = end + 2;
        }
        Rely_Tick();
        Rely_Reset();
        return 0;
    }
    PacketFramer framer;
    framer.buffer.resize(64);
    FuzzSource source(data, size, step);
    // Several calls, as frames: a packet may span them.
    for (int call = 0; call < 64 && source.at < source.size; ++call)
        if (PacketFramer_Receive(&framer, &source, 1 << 16, Check, nullptr) == FrameResult::TooLong) framer = PacketFramer{};
    return 0;
}
