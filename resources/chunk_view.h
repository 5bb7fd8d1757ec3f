// resources/chunk_view.h: bounds-checked reads of chunk data inside the loaded game data.
#pragma once

#include <cstdint>
#include <cstring>

// Every count, offset and text that a chunk reader takes from the game data comes from outside:
// it is checked against the block before use. Offsets count from the container's first byte.
struct ChunkView {
    const uint8_t* base;  // the "F" of "FORM"
    const uint8_t* end;   // one past the block
    const uint8_t* data;  // this chunk's data
    uint32_t size;        // this chunk's data size

    // True when [offset, offset + bytes) lies inside the container.
    bool Contains(uint64_t offset, uint64_t bytes) const {
        const uint64_t total = uint64_t(end - base);
        return offset <= total && bytes <= total - offset;
    }
    // Container offset of the chunk data's first byte.
    uint32_t DataOffset() const { return uint32_t(data - base); }

    // Reads a little-endian u32 at a container offset; false when it lies outside.
    bool ReadU32(uint64_t offset, uint32_t* out) const {
        if (!Contains(offset, 4)) return false;
        std::memcpy(out, base + offset, 4);
        return true;
    }
    // The NUL-terminated text at a container offset, or null when the offset is 0, outside the
    // block, or the text runs to the end of the block without its NUL.
    const char* TextAt(uint32_t offset) const {
        if (offset == 0 || !Contains(offset, 1)) return nullptr;
        const void* nul = std::memchr(base + offset, 0, size_t(end - (base + offset)));
        return nul ? reinterpret_cast<const char*>(base + offset) : nullptr;
    }
    // Pointer to `bytes` bytes at a container offset, or null when they do not fit.
    const uint8_t* At(uint64_t offset, uint64_t bytes) const {
        return Contains(offset, bytes) ? base + offset : nullptr;
    }
};

// Little-endian words of a record already checked to lie inside the block, `at` bytes in.
inline int32_t Record_S32(const uint8_t* p, uint32_t at) {
    int32_t v;
    std::memcpy(&v, p + at, 4);
    return v;
}
inline uint32_t Record_U32(const uint8_t* p, uint32_t at) { return uint32_t(Record_S32(p, at)); }
inline float Record_F32(const uint8_t* p, uint32_t at) {
    float v;
    std::memcpy(&v, p + at, 4);
    return v;
}

// Reads the words of an entry in order, each checked against the container; a false answer
// leaves the cursor where it was.
class ChunkCursor {
public:
    ChunkCursor(const ChunkView& view, uint64_t at) : view_(view), at_(at) {}
    bool U32(uint32_t* out) {
        if (!view_.ReadU32(at_, out)) return false;
        at_ += 4;
        return true;
    }
    bool S32(int32_t* out) { return U32(reinterpret_cast<uint32_t*>(out)); }
    bool Bool(bool* out) {
        uint32_t word;
        if (!U32(&word)) return false;
        *out = word != 0;
        return true;
    }
    bool F32(float* out) {
        uint32_t word;
        if (!U32(&word)) return false;
        std::memcpy(out, &word, 4);
        return true;
    }
    uint64_t Here() const { return at_; }
    void Skip(uint64_t bytes) { at_ += bytes; }

private:
    const ChunkView& view_;
    uint64_t at_;
};

// A chunk reader of the full pass: (chunk data, chunk size, container base). The result is not
// used by the dispatcher; a reader that finds bad data leaves its manager empty and says why.
using ChunkReader = bool (*)(const uint8_t* data, uint32_t size, const uint8_t* base);
