// library/memory_stream.h: CStream, the growable little-endian byte stream in memory, its hexadecimal text form and zlib inflation.
#pragma once

#include <cstdint>

#include "library/byte_substitution.h"

// Size is the capacity and every byte of it is readable; a writer that started at 0 has written
// `position` bytes. Sizes and positions stay inside int32. Reads past the end give 0 or fewer bytes,
// never an error; counts read from the stream are checked against the bytes left.
class CStream {
public:
    // A cleared block of that many bytes (none for 0 or less), position 0.
    explicit CStream(int32_t initialSize = 0);
    ~CStream();  // frees the bytes unless borrowed
    CStream(const CStream&) = delete;
    CStream& operator=(const CStream&) = delete;

    // Uses the block from now on (the borrowed flag stays as it was); position 0.
    void SetMemory(void* memory, int32_t size);
    void SetPosition(int32_t at) { position = at; }
    int32_t GetPosition() const { return int32_t(position); }
    int32_t GetSize() const { return int32_t(size); }
    uint8_t* GetMemory() const { return data; }
    // origin 0 start, 1 current, 2 end; any other origin leaves the position. The new position.
    int32_t Seek(int32_t offset, int16_t origin);

    // min(length, bytes left) bytes from the position; the count.
    int32_t Read(void* destination, int32_t length);
    int32_t ReadBlock(void* destination, int32_t length) { return Read(destination, length); }
    // Grows by doubling (or to what is needed); length, or 0 when nothing was written (length 0 or
    // less, null data, a borrowed stream that would have to grow, a size past int32).
    int32_t Write(const void* bytes, int32_t length);

    void WriteInteger(int32_t value);
    void WriteInt64(int64_t value);
    void WriteReal(double value);
    // Count then bytes, no terminator; null writes count 0.
    void WriteString(const char* text);
    // 0 at the end, and also when fewer bytes than the width are left; the position then stays.
    int32_t ReadInteger();
    int64_t ReadInt64();
    double ReadReal();
    // A new cleared memory-manager text (caller frees), or null for count 0. A count that is negative
    // or larger than the bytes left gives null and leaves the position at the end.
    char* ReadString();

    // Upper-case hexadecimal of the bytes before the position as a new memory-manager text (caller
    // frees); null when the position is 0.
    char* ToHexString() const;
    // Pairs of hexadecimal digits (a pair with another character is skipped); position 0. Empty text
    // changes nothing.
    void FromHexString(const char* text);

    // length 0: a copy of the whole source; borrow: this stream points at length bytes of the
    // source from its position; otherwise a copy of up to length bytes from there.
    void InitFromStream(CStream* source, int64_t length, bool borrow);
    // The save-area file, else the bundle file, from byte `skip` on; empty when neither exists or
    // skip is past the end. The position is not changed.
    void ReadFile(const char* name, int32_t skip);
    // A 4-byte count N then N bytes of a zlib stream at the position (N 0: the whole stream) inflated
    // into a new stream at position 0; null when inflation fails or N exceeds the bytes left.
    CStream* ZDecompressStream();
    // Replaces bytes [start, start + length) (length 0 or less: to the end) by their inverse
    // substitution under the seed.
    void SubstituteBytes(int32_t seed, int32_t start, int32_t length,
                         const ByteSubstitutionKey& key = kScriptTextSubstitution);

    bool borrowed = false;  // the bytes are not ours: never freed, never grown
    int64_t size = 0;
    int64_t position = 0;
    uint8_t* data = nullptr;  // memory-manager block, null when the size is 0

private:
    void FreeData();
    // Room for `needed` bytes at the position; false when the stream may not grow that far.
    bool Reserve(int64_t needed);
    bool HasLeft(int64_t width) const { return position >= 0 && position + width <= size; }
};

// Deletes the stream; null is ignored.
void CStream_Delete(CStream* stream);
// zlib inflation of the source from its position into the output: 0 at the stream's end, zlib's
// error (-3 data, -4 memory; a dictionary request counts as -3), -1 when the output refuses bytes.
int32_t CStream_Inflate(CStream* source, CStream* output);
