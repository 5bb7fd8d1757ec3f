// library/buffers/buffer_standard.h: the byte buffer that scripts and engine code create for fixed, grow and wrap kinds.
#pragma once

#include "library/buffers/buffer.h"

class Buffer_Standard : public IBuffer {
public:
    // Empty grow buffer, for a load or decode to fill.
    Buffer_Standard() = default;
    Buffer_Standard(int32_t size, int32_t type, int32_t alignment) : IBuffer(size, type, alignment) {}
    Buffer_Standard(void* memory, int32_t size, int32_t type, int32_t alignment, bool owns)
        : IBuffer(memory, size, type, alignment, owns) {}

    // Takes a memory-manager block as the whole contents (size and used size `length`, cursor at 0)
    // in place of a copy; false, taking nothing, unless the alignment is 1 and nothing holds the buffer.
    bool TakeBlock(uint8_t* block, int32_t length);

    int32_t Write(int32_t type, RValue* value) override;
    int32_t Read(int32_t type, RValue* out) override;
    int32_t Seek(int32_t base, int32_t offset) override;
    void Peek(int32_t offset, int32_t type, RValue* out) override;
    void Poke(int32_t offset, int32_t type, RValue* value) override;
    bool Save(const char* name, int32_t offset, int32_t count) override;
    bool Load(const char* name, int32_t sourceOffset, int32_t count, int32_t destinationOffset) override;
    void Base64Encode(RValue* out, int32_t offset, int32_t count) override;
    bool Base64Decode(const char* text, int32_t destinationOffset, int32_t count) override;
    void MD5(RValue* out, int32_t offset, int32_t count) override;
    void SHA1(RValue* out, int32_t offset, int32_t count) override;
    int32_t Resize(int32_t newSize) override;
    void Copy(int32_t sourceOffset, int32_t count, IBuffer* destination, int32_t destinationOffset) override;
    void Fill(int32_t offset, int32_t count, int32_t type, RValue* value, int32_t itemLength, bool zeroFill) override;
    uint8_t* Compress(int32_t offset, int32_t count, int32_t* outLength) override;
    uint8_t* Decompress(int32_t* outLength) override;

private:
    // Unreachable: the aligned cursor would pass the largest buffer; it stays where it was.
    enum class Cursor { Inside, PastEnd, Unreachable };
    // Aligns the cursor and wraps it into a wrap buffer.
    Cursor AlignCursor();
    // Stores n bytes at `offset`, continuing at byte 0 in a wrap buffer (caller checked the room).
    void StoreAt(int32_t offset, const uint8_t* bytes, int32_t n);
    void LoadAt(int32_t offset, uint8_t* bytes, int32_t n) const;
    // Grows a grow buffer by doubling until `needed` bytes fit; false when it cannot.
    bool GrowToFit(int64_t needed);
    // Calls feed(bytes, n) over the digest range, in one or more pieces; false for an empty buffer.
    template <typename Feed>
    bool ForDigestRange(int32_t offset, int32_t count, Feed feed) const;
};
