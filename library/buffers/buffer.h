// library/buffers/buffer.h: byte buffers: typed values, a cursor with alignment, and fixed, grow and wrap ends.
#pragma once

#include <cstdint>

#include "core/rvalue.h"

// What happens at the end of the block; the script constants have the same values.
enum BufferKind : int32_t {
    buffer_fixed = 0,    // a write or read that does not fit fails
    buffer_grow = 1,     // the block is enlarged so that the write fits
    buffer_wrap = 2,     // the cursor continues at byte 0
    buffer_fast = 3,     // served by the fast buffer, not by Buffer_Standard
    buffer_vbuffer = 4,  // behaves as buffer_fixed
    buffer_network = 5,  // a constant only; no buffer of this kind is made
};

// Value types of Write, Read, Peek, Poke and Fill; stored little-endian.
enum BufferValueType : int32_t {
    buffer_u8 = 1,
    buffer_s8 = 2,
    buffer_u16 = 3,
    buffer_s16 = 4,
    buffer_u32 = 5,
    buffer_s32 = 6,
    buffer_f16 = 7,  // has no encoding: writes fail, reads give 0
    buffer_f32 = 8,
    buffer_f64 = 9,
    buffer_bool = 10,
    buffer_string = 11,  // UTF-8 text and its NUL
    buffer_u64 = 12,
    buffer_text = 13,  // UTF-8 text without NUL; read back like buffer_string
};

enum BufferSeekBase : int32_t {
    buffer_seek_start = 0,
    buffer_seek_relative = 1,
    buffer_seek_end = 2,
};

constexpr int32_t kBufferMaxAlignment = 1024;
// Largest capacity, so that size + alignment and every offset stay inside int32.
constexpr int32_t kBufferMaxSize = INT32_MAX - kBufferMaxAlignment;

// Write results.
constexpr int32_t kBufferWriteDone = 0;
constexpr int32_t kBufferWriteNoEncoding = -1;  // buffer_f16, unknown type, or a value without text
constexpr int32_t kBufferWriteNoRoom = -2;
// The real a Read gives when the cursor is at the end.
constexpr double kBufferReadPastEnd = -3.0;

// Offsets, sizes and counts are bytes, int32; a negative count means "to the end of the buffer".
// Out values of Read, Peek and the rest are live values: their old payload is released first.
// A buffer has no lock: it is used on one thread at a time.
class IBuffer {
public:
    IBuffer();
    // A cleared memory-manager block of size + alignment bytes; data is aligned inside it.
    IBuffer(int32_t size, int32_t type, int32_t alignment);
    // Wraps the caller's memory as it is (not re-aligned); owns: the destructor frees it.
    IBuffer(void* memory, int32_t size, int32_t type, int32_t alignment, bool owns);
    virtual ~IBuffer();
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;

    // 0, kBufferWriteNoEncoding or kBufferWriteNoRoom; the cursor aligns first.
    virtual int32_t Write(int32_t type, RValue* value) = 0;
    // 0, or -1 with real -3 at the end / real 0 for a type without decoding.
    virtual int32_t Read(int32_t type, RValue* out) = 0;
    virtual int32_t Seek(int32_t base, int32_t offset) = 0;
    // Without the cursor and without alignment; out of range leaves `out` as it was.
    virtual void Peek(int32_t offset, int32_t type, RValue* out) = 0;
    // Without the cursor and without alignment; never grows, never writes part of a value.
    virtual void Poke(int32_t offset, int32_t type, RValue* value) = 0;
    // Bytes offset .. offset + count of the whole size (as GetBytes takes them) into the save area;
    // false when the file was not written.
    virtual bool Save(const char* name, int32_t offset, int32_t count) = 0;
    // The file from the save area, else the bundle, copied in as CopyIn does; false for a web address
    // or a file in neither place.
    virtual bool Load(const char* name, int32_t sourceOffset, int32_t count, int32_t destinationOffset) = 0;
    // The range (as GetBytes takes it) as base64 text in `out`.
    virtual void Base64Encode(RValue* out, int32_t offset, int32_t count) = 0;
    // Decodes into a cleared block of length × 3 / 4 + 4 bytes and copies it (or count bytes of it)
    // in at the offset, zeros after the data included. False only for a null text.
    virtual bool Base64Decode(const char* text, int32_t destinationOffset, int32_t count) = 0;
    // Lower-case hexadecimal digests of a range: a negative count means the size; a wrap buffer takes
    // the range modulo its size, other kinds clamp it. MD5 of an empty buffer leaves `out` as it was.
    virtual void MD5(RValue* out, int32_t offset, int32_t count) = 0;
    virtual void SHA1(RValue* out, int32_t offset, int32_t count) = 0;
    // Returns the used size; a size the memory manager refuses leaves the buffer as it was.
    virtual int32_t Resize(int32_t newSize) = 0;
    // The whole size of this buffer is the source, not its used size.
    virtual void Copy(int32_t sourceOffset, int32_t count, IBuffer* destination, int32_t destinationOffset) = 0;
    // itemLength > 0: a value every itemLength bytes, cut to that length; otherwise one at every
    // alignment boundary. zeroFill clears the gaps between values.
    virtual void Fill(int32_t offset, int32_t count, int32_t type, RValue* value, int32_t itemLength,
                      bool zeroFill) = 0;
    // A zlib stream of the range in a new memory-manager block (caller frees), or null.
    virtual uint8_t* Compress(int32_t offset, int32_t count, int32_t* outLength) = 0;
    // Inflates bytes 0 .. used size - 1 into a new memory-manager block (caller frees), or null.
    virtual uint8_t* Decompress(int32_t* outLength) = 0;
    // The surface's pixels into the buffer, row i at offset + i x (width x 4 + rowGap); nothing unless
    // every row fits. The mode is not used.
    void GetSurface(int32_t surface, int32_t mode, int32_t offset, int32_t rowGap);
    // width x height pixels taken contiguously from the offset onto the surface; nothing unless they
    // fit. The row gap is not used.
    void SetSurface(int32_t surface, int32_t offset, int32_t rowGap);

    // A null text writes the one-character text 0x04. Returns Write's code.
    int32_t WriteString(const char* text);
    // A new memory-manager copy of the text read (caller frees), or null when no string came back.
    char* ReadString();
    // One buffer_s32 item as a signed 32-bit integer.
    int32_t ReadInt32();
    int32_t WriteUInt32(uint32_t value);
    int32_t WriteInt32(int32_t value);
    int32_t WriteUInt64(uint64_t value);
    int32_t WriteInt64(int64_t value);
    // Raw bytes at the cursor, no alignment. Returns the bytes written / read.
    int32_t WriteBytes(const void* bytes, int32_t itemSize, int32_t itemCount);
    int32_t ReadBytes(void* destination, int32_t itemSize, int32_t itemCount);
    // Cuts a range to the buffer as GetBytes takes it (an offset inside, a negative count to the end);
    // false when nothing is left.
    bool ClampRange(int32_t* offset, int32_t* count) const;
    // A copy of a range in a new cleared memory-manager block (caller frees); null and 0 when empty.
    void GetBytes(uint8_t** outBlock, int32_t* outLength, int32_t offset, int32_t count);
    // Copies the caller's bytes in, growing a grow or empty buffer; false only for null bytes.
    bool CopyIn(const void* bytes, int32_t length, int32_t sourceOffset, int32_t count, int32_t destinationOffset);

    uint8_t* rawBlock;      // memory-manager block or the caller's memory; may be null
    int32_t allocatedSize;  // bytes reserved in rawBlock
    uint8_t* data;          // rawBlock rounded up to the alignment; valid until the next Resize
    int32_t size;           // capacity in bytes
    int32_t alignment;      // power of two, 1 .. 1024
    int32_t type;           // BufferKind
    int32_t position;       // cursor, 0 or more; may stand past the end of a non-wrap buffer
    int32_t usedSize;       // high-water mark of written bytes, never above size
    int32_t wrapOffset;     // bytes wrapped past, modulo alignment: keeps alignment across wraps
    int32_t refCount;       // other holders; deleting is refused while above 0
    uint32_t serial;        // tells this buffer from a later one under the same index
    RValue scratch;         // working value of the typed members and of value records
    bool ownsMemory;        // the destructor frees rawBlock only when set
};

// Next power of two, 1 .. 1024 (1 or less gives 1).
int32_t Buffer_RoundAlignment(int32_t requested);
// Bytes a value type takes (0 for the texts and unknown types); the result of buffer_sizeof.
int32_t Buffer_SizeOfType(int32_t type);

// The copy engine behind Copy, CopyIn and every transfer into a buffer. Returns the destination
// offset just past the last byte written (modulo size when the destination wraps), or -1 when the
// buffer or source is null, sourceLength <= 0, or (without mayGrow) the buffer is empty or the
// destination offset is at or past its end.
int32_t Buffer_CopyFromMemory(IBuffer* buffer, const void* source, int32_t sourceLength, int32_t sourceOffset,
                              int32_t count, int32_t destinationOffset, bool mayGrow, bool destinationWraps,
                              bool sourceWraps);
// The same rules between two plain blocks, without growing.
int32_t Buffer_CopyToMemory(void* destination, int32_t destinationSize, const void* source, int32_t sourceSize,
                            int32_t sourceOffset, int32_t count, int32_t destinationOffset, bool destinationWraps,
                            bool sourceWraps);

// The first byte at or after `block` on a multiple of the alignment (a power of two).
inline uint8_t* Buffer_AlignUp(uint8_t* block, int32_t alignment) {
    auto address = reinterpret_cast<uintptr_t>(block);
    uintptr_t mask = uintptr_t(alignment) - 1;
    return reinterpret_cast<uint8_t*>((address + mask) & ~mask);
}
// The wrap offset after the cursor crossed the end of a block of `size` bytes `wraps` times
// (negative: backwards).
inline int32_t Buffer_WrapOffsetAfter(int32_t wrapOffset, int64_t wraps, int32_t size, int32_t alignment) {
    int64_t r = (wrapOffset + (wraps % alignment) * (size % alignment)) % alignment;
    return int32_t(r < 0 ? r + alignment : r);
}

// Hash of integer keys for the engine's integer-keyed tables; callers mask it.
inline uint32_t Hash_IntKey(int32_t key) { return uint32_t(key) + 1u; }
