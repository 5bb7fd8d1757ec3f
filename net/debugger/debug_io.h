// net/debugger/debug_io.h: reading debugger requests field by field within their bytes, and writing replies little-endian.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// Reads a request. A field that would run past the end reads as zero and marks the reader short:
// callers answer only the entries read whole.
class DebugReader {
public:
    DebugReader(const uint8_t* bytes, int32_t length) : at(bytes), end(bytes + (length > 0 ? length : 0)) {}

    uint8_t U8() { return Read<uint8_t>(); }
    uint32_t U32() { return Read<uint32_t>(); }
    int32_t S32() { return Read<int32_t>(); }
    uint64_t U64() { return Read<uint64_t>(); }
    double F64() { return Read<double>(); }
    // u32 n and n bytes that include the NUL; the text without it.
    std::string Text();
    // At most `count` raw bytes; fewer (and short) when the request ends first.
    std::vector<uint8_t> Bytes(uint32_t count);
    // A count the rest of the request can hold when each entry takes at least `entryBytes`.
    uint32_t Fits(uint32_t count, uint32_t entryBytes) const;

    bool Short() const { return isShort; }
    size_t Left() const { return size_t(end - at); }

private:
    template <typename T>
    T Read() {
        T value{};
        if (Left() < sizeof(T)) {
            isShort = true;
            at = end;
            return value;
        }
        std::memcpy(&value, at, sizeof(T));
        at += sizeof(T);
        return value;
    }

    const uint8_t* at;
    const uint8_t* end;
    bool isShort = false;
};

// Builds a reply: little-endian fields, strings as u32 (length + 1), the text and its NUL.
class DebugWriter {
public:
    void U8(uint8_t v) { Put(&v, 1); }
    void U16(uint16_t v) { Put(&v, 2); }
    void U32(uint32_t v) { Put(&v, 4); }
    void S32(int32_t v) { Put(&v, 4); }
    void U64(uint64_t v) { Put(&v, 8); }
    void F32(float v) { Put(&v, 4); }
    void F64(double v) { Put(&v, 8); }
    // A null text is written as "<null>".
    void String(const char* text);
    void Bytes(const void* data, size_t count) { Put(data, count); }

    // A u32 written now and filled later (counts that are known only after the entries).
    size_t Placeholder() {
        U32(0);
        return bytes.size() - 4;
    }
    void Patch(size_t at, uint32_t value) { std::memcpy(bytes.data() + at, &value, 4); }
    size_t Size() const { return bytes.size(); }
    void Clear() { bytes.clear(); }

    std::vector<uint8_t> bytes;

private:
    void Put(const void* data, size_t count) {
        const auto* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + count);
    }
};
