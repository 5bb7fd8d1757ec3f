// tests/sound/wave_bytes.h: RIFF WAVE files in memory, chunk by chunk, for the reader's tests and seeds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace wave_bytes {

struct Chunk {
    std::string id;  // four characters
    std::vector<uint8_t> body;
    uint32_t declaredSize = UINT32_MAX;  // the size field; UINT32_MAX writes the body's size
};

inline void Put16(std::vector<uint8_t>& out, uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}

// A "fmt " body: tag, channels, rate, byte rate, block align, bits, then `extra` zero bytes.
inline std::vector<uint8_t> Format(uint32_t tag, uint32_t channels, uint32_t rate, uint32_t bits, size_t extra = 0) {
    std::vector<uint8_t> body;
    Put16(body, tag);
    Put16(body, channels);
    Put32(body, rate);
    Put32(body, rate * channels * bits / 8);
    Put16(body, channels * bits / 8);
    Put16(body, bits);
    body.resize(body.size() + extra, 0);
    return body;
}

// "RIFF", a size, "WAVE", then the chunks, each padded to an even length.
inline std::vector<uint8_t> File(const std::vector<Chunk>& chunks) {
    std::vector<uint8_t> out = {'R', 'I', 'F', 'F'};
    Put32(out, 0);
    out.insert(out.end(), {'W', 'A', 'V', 'E'});
    for (const Chunk& c : chunks) {
        out.insert(out.end(), c.id.begin(), c.id.end());
        Put32(out, c.declaredSize == UINT32_MAX ? uint32_t(c.body.size()) : c.declaredSize);
        out.insert(out.end(), c.body.begin(), c.body.end());
        if (c.body.size() & 1) out.push_back(0);
    }
    const uint32_t riffSize = uint32_t(out.size() - 8);
    for (int i = 0; i < 4; ++i) out[4 + i] = uint8_t(riffSize >> (8 * i));
    return out;
}

}  // namespace wave_bytes
