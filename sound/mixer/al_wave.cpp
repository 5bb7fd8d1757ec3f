// sound/mixer/al_wave.cpp: buffers over RIFF WAVE data in memory and over raw PCM.
#include <cstring>

#include "sound/mixer/al.h"

namespace {

// Little-endian reads and skips, each bounded by what remains; a short one fails.
struct Reader {
    const uint8_t* at;
    int64_t left;

    bool Skip(int64_t n) {
        // Sizes read by U32 can reach 4294967295, and the 64-bit parameter keeps them positive, so
        // an oversized chunk is refused here instead of wrapping to a small or negative step. A
        // refused skip leaves at and left as they were.
        if (n < 0 || n > left) return false;
        at += n;
        left -= n;
        return true;
    }
    bool Tag(char out[4]) {
        if (left < 4) return false;
        std::memcpy(out, at, 4);
        return Skip(4);
    }
    bool U16(uint32_t* out) {
        if (left < 2) return false;
        *out = uint32_t(at[0]) | uint32_t(at[1]) << 8;
        return Skip(2);
    }
    bool U32(uint32_t* out) {
        if (left < 4) return false;
        *out = uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
        return Skip(4);
    }
};

struct WaveFormat {
    uint32_t tag = 0, channels = 0, sampleRate = 0, bits = 0;
};

// On success exactly size bytes have been consumed, so the caller's walk stands at the end of the
// chunk. Byte rate and block align are read only to step past them.
bool ReadFormat(Reader& r, uint32_t size, WaveFormat* format) {
    uint32_t byteRate = 0, blockAlign = 0;
    if (size < 16) return false;
    if (!r.U16(&format->tag) || !r.U16(&format->channels) || !r.U32(&format->sampleRate) || !r.U32(&byteRate) ||
        !r.U16(&blockAlign) || !r.U16(&format->bits)) {
        return false;
    }
    // Steps over any extension after the 16 bytes of fields: an 18-byte chunk skips 2 more, a
    // 16-byte one skips none.
    if (!r.Skip(int64_t(size) - 16)) return false;
    return format->tag == 1;  // PCM only
}

}  // namespace

// Returns a buffer that holds exactly these bytes, or 0. Only 8 or 16 bits in mono or stereo find
// a format; any other pair leaves format at 0 and ends before a buffer is made. An empty sound
// also gives 0, since the stored size must be above zero.
ALuint Wave_CreateBuffer(const void* data, int32_t bytes, int32_t channels, int32_t bits, int32_t frequency) {
    ALenum format = 0;
    if (channels == 1 && (bits == 8 || bits == 16)) format = bits == 8 ? AL_FORMAT_MONO8 : AL_FORMAT_MONO16;
    if (channels == 2 && (bits == 8 || bits == 16)) format = bits == 8 ? AL_FORMAT_STEREO8 : AL_FORMAT_STEREO16;
    if (format == 0) return 0;
    ALuint id = 0;
    alGenBuffers(1, &id);
    if (alGetError() != AL_NO_ERROR || id == 0) return 0;
    alBufferData(id, format, data, bytes, frequency);
    // The error query reports only device errors: a refused alBufferData shows as a buffer without
    // the data, which is deleted rather than handed out as if it held the sound.
    ALint size = 0;
    alGetBufferi(id, AL_SIZE, &size);
    if (alGetError() != AL_NO_ERROR || size <= 0 || size != bytes) {
        alDeleteBuffers(1, &id);
        return 0;
    }
    return id;
}

ALuint Wave_LoadBuffer(const uint8_t* bytes, int32_t length) {
    if (!bytes || length < 4) return 0;
    Reader r{bytes, length};
    char tag[4];
    uint32_t riffSize = 0;
    if (!r.Tag(tag) || std::memcmp(tag, "RIFF", 4) != 0) return 0;
    // The RIFF size is not used as a limit: the walk is bounded by length alone.
    if (!r.U32(&riffSize) || !r.Tag(tag) || std::memcmp(tag, "WAVE", 4) != 0) return 0;
    WaveFormat format;
    bool haveFormat = false;
    // Each turn consumes at least the 8-byte chunk header, so the walk must end: at the data
    // chunk, or with 0 once no full header is left.
    for (;;) {
        uint32_t size = 0;
        if (!r.Tag(tag) || !r.U32(&size)) return 0;
        if (std::memcmp(tag, "fmt ", 4) == 0) {
            if (!ReadFormat(r, size, &format)) return 0;
            haveFormat = true;
        } else if (std::memcmp(tag, "data", 4) == 0) {
            // The format chunk has to come before the data. As left never exceeds the int32_t
            // length, a size that passes this test also fits the int32_t cast below.
            if (!haveFormat || size > uint32_t(r.left)) return 0;
            return Wave_CreateBuffer(r.at, int32_t(size), int32_t(format.channels), int32_t(format.bits),
                                     int32_t(format.sampleRate));
        } else if (!r.Skip(size)) {
            return 0;
        }
        // Chunks start on even offsets: one of 5 bytes is followed by a pad byte that its size
        // does not count. A pad missing at the very end is tolerated.
        if ((size & 1) && r.left > 0) r.Skip(1);
    }
}
