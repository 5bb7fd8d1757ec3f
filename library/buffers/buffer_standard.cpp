// library/buffers/buffer_standard.cpp: typed reads and writes at an aligned cursor, seeks, pokes, fills and resizes.
#include "library/buffers/buffer_standard.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "core/argument_fetch.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "library/buffers/buffer_value.h"

namespace {

// Keeps a cursor, a size and a used size over one block of memory, and moves typed values through
// them. Write and Read first call AlignCursor, then copy with StoreAt or LoadAt, which can cross
// the end of a wrap buffer; Peek and Poke take an offset and leave the cursor alone. Growth goes
// from Write through GrowToFit to Resize, which replaces the block, so a pointer into the old data
// must not be kept across a write. The used size is capped at the size wherever these methods
// raise it.
const uint8_t* EncodedBytes(const BufferEncoded& e) { return e.text ? e.text : e.bytes; }

}  // namespace

// Rounds the cursor up to the alignment, which must be a power of two for the mask to work. In a
// wrap buffer the rounding counts wrapOffset in and takes it off again: with alignment 4,
// wrapOffset 2 and position 5, 5 + 2 + 3 = 10 rounds to 8 and gives position 6.
Buffer_Standard::Cursor Buffer_Standard::AlignCursor() {
    int64_t mask = alignment - 1;
    int64_t aligned = ((int64_t(position) + wrapOffset + mask) & ~mask) - wrapOffset;
    if (type == buffer_wrap && size > 0 && aligned >= size) {
        wrapOffset = Buffer_WrapOffsetAfter(wrapOffset, aligned / size, size, alignment);
        aligned %= size;
    }
    if (aligned > kBufferMaxSize) return Cursor::Unreachable;
    position = int32_t(aligned);
    return position < size ? Cursor::Inside : Cursor::PastEnd;
}

void Buffer_Standard::StoreAt(int32_t offset, const uint8_t* bytes, int32_t n) {
    if (n <= 0) return;
    if (type != buffer_wrap) {
        std::memcpy(data + offset, bytes, size_t(n));
        return;
    }
    // Each pass runs to the end of the buffer at most: 4 bytes at offset 6 of size 8 go to 6, 7, 0
    // and 1.
    while (n > 0) {
        int32_t piece = std::min(n, size - offset);
        std::memcpy(data + offset, bytes, size_t(piece));
        bytes += piece;
        n -= piece;
        offset += piece;
        if (offset == size) offset = 0;
    }
}

void Buffer_Standard::LoadAt(int32_t offset, uint8_t* bytes, int32_t n) const {
    if (type != buffer_wrap) {
        std::memcpy(bytes, data + offset, size_t(n));
        return;
    }
    while (n > 0) {
        int32_t piece = std::min(n, size - offset);
        std::memcpy(bytes, data + offset, size_t(piece));
        bytes += piece;
        n -= piece;
        offset += piece;
        if (offset == size) offset = 0;
    }
}

// Doubles from the present size: 10 bytes asked to hold 25 go through 20 to 40. Doubling spares a
// long run of small writes a copy on each one.
bool Buffer_Standard::GrowToFit(int64_t needed) {
    if (needed > kBufferMaxSize) return false;
    // An empty grow buffer cannot double its way up: it starts from one byte.
    int64_t grown = std::max(size, 1);
    while (grown < needed) grown *= 2;
    // Resize may refuse and keep the old block, so success is judged by the size afterwards and
    // not by its return value, which is the used size.
    Resize(int32_t(std::min<int64_t>(grown, kBufferMaxSize)));
    return size >= needed;
}

int32_t Buffer_Standard::Write(int32_t valueType, RValue* value) {
    // Aligning moves the cursor at once, and it stays there even if the write fails later.
    Cursor cursor = AlignCursor();
    if (cursor == Cursor::Unreachable || (cursor == Cursor::PastEnd && type != buffer_grow)) return kBufferWriteNoRoom;
    if (valueType == buffer_u8 || valueType == buffer_s8) {
        uint8_t byte = uint8_t(Argument_GetInt32(value, 0));
        if (position >= size && !GrowToFit(int64_t(position) + 1)) return kBufferWriteNoRoom;
        // In a wrap buffer this can leave the cursor at the size, and the next AlignCursor brings
        // it round to 0.
        data[position++] = byte;
        usedSize = std::min(std::max(usedSize, position), size);
        return kBufferWriteDone;
    }
    BufferEncoded encoded;
    if (!Buffer_EncodeValue(valueType, value, &encoded)) return kBufferWriteNoEncoding;
    int32_t length = encoded.length;
    int64_t end = int64_t(position) + length;
    if (end > size && type != buffer_wrap) {
        if (type != buffer_grow || !GrowToFit(end)) return kBufferWriteNoRoom;
    }
    StoreAt(position, EncodedBytes(encoded), length);
    if (type == buffer_wrap && end >= size) {
        // From position 6 in size 8, a 4-byte value ends at 10: one wrap is recorded and the
        // cursor becomes 2.
        wrapOffset = Buffer_WrapOffsetAfter(wrapOffset, end / size, size, alignment);
        position = int32_t(end % size);
        // The bytes up to the end were written before the cursor came round.
        usedSize = size;
        return kBufferWriteDone;
    }
    position = int32_t(end);
    usedSize = std::min(std::max(usedSize, position), size);
    return kBufferWriteDone;
}

int32_t Buffer_Standard::Read(int32_t valueType, RValue* out) {
    RValue_AssignReal(out, 0.0);
    if (AlignCursor() != Cursor::Inside) {
        RValue_AssignReal(out, kBufferReadPastEnd);
        return -1;
    }
    if (valueType == buffer_string || valueType == buffer_text) {
        // The text ends at its NUL or at the used size; it is not read across the end of a wrap buffer.
        int32_t limit = std::max(0, usedSize - position);
        const uint8_t* start = data + position;
        const void* nul = std::memchr(start, 0, size_t(limit));
        int32_t n = nul ? int32_t(static_cast<const uint8_t*>(nul) - start) : limit;
        RValue_FreeIfNeeded(out);
        out->str = SharedString::Create(reinterpret_cast<const char*>(start), size_t(n));
        out->flags = 0;
        out->kind = kKindString;
        // Steps over the NUL as well: text of 2 bytes at position 4 leaves the cursor at 7.
        position += n + 1;
        return 0;
    }
    int32_t length = Buffer_SizeOfType(valueType);
    if (length == 0) return -1;
    // A value that would cross the end is refused whole, with the cursor left at its aligned
    // start.
    if (type != buffer_wrap && int64_t(position) + length > size) {
        RValue_AssignReal(out, kBufferReadPastEnd);
        return -1;
    }
    uint8_t bytes[8];
    LoadAt(position, bytes, length);
    int64_t end = int64_t(position) + length;
    if (type == buffer_wrap && end >= size) {
        wrapOffset = Buffer_WrapOffsetAfter(wrapOffset, end / size, size, alignment);
        end %= size;
    }
    position = int32_t(end);
    Buffer_DecodeValue(valueType, bytes, out);
    return valueType == buffer_f16 ? -1 : 0;
}

int32_t Buffer_Standard::Seek(int32_t base, int32_t offset) {
    switch (base) {
        case buffer_seek_start:
            // The position may land past the end here; the next read or write settles that through
            // AlignCursor.
            position = std::max(offset, 0);
            wrapOffset = 0;
            break;
        case buffer_seek_relative: {
            int64_t p = int64_t(position) + offset;
            if (type == buffer_wrap) {
                if (size <= 0) {
                    p = 0;
                } else if (p < 0) {
                    // Rounds the number of wraps up so that p lands in range: size 8, position 2
                    // and offset -5 give p = -3, one wrap and position 5; p = -8 also takes one
                    // wrap and gives 0.
                    int64_t wraps = (-p + size - 1) / size;
                    p += wraps * size;
                    wrapOffset = Buffer_WrapOffsetAfter(wrapOffset, -wraps, size, alignment);
                } else if (p >= size) {
                    wrapOffset = Buffer_WrapOffsetAfter(wrapOffset, p / size, size, alignment);
                    p %= size;
                }
            }
            position = int32_t(std::clamp<int64_t>(p, 0, INT32_MAX));
            break;
        }
        case buffer_seek_end:
            // Counts back from the end: offset 3 in size 10 gives 7, and a negative offset gives
            // the end itself.
            position = size - std::min(size, std::max(offset, 0));
            wrapOffset = 0;
            break;
        default:
            break;
    }
    return position;
}

// Reads without aligning. An offset out of range leaves the output as it was, while a type whose
// size is 0 gives a real 0.
void Buffer_Standard::Peek(int32_t offset, int32_t valueType, RValue* out) {
    if (offset < 0) return;
    int32_t length = Buffer_SizeOfType(valueType);
    if (type == buffer_wrap) {
        if (size <= 0) return;
        offset %= size;
    } else if (int64_t(offset) + length > size) {
        return;
    }
    if (length == 0 || valueType == buffer_f16) {
        RValue_AssignReal(out, 0.0);
        return;
    }
    uint8_t bytes[8];
    LoadAt(offset, bytes, length);
    Buffer_DecodeValue(valueType, bytes, out);
}

// Stores at the offset without aligning and never enlarges the buffer, not even a grow buffer: a
// value that does not fit is dropped whole.
void Buffer_Standard::Poke(int32_t offset, int32_t valueType, RValue* value) {
    if (offset < 0) return;
    if (valueType == buffer_u8 || valueType == buffer_s8) {
        if (type == buffer_wrap) {
            if (size <= 0) return;
            offset %= size;
        } else if (offset >= size) {
            return;
        }
        data[offset] = uint8_t(Argument_GetInt32(value, 0));
        usedSize = std::min(std::max(usedSize, offset + 1), size);
        return;
    }
    BufferEncoded encoded;
    if (!Buffer_EncodeValue(valueType, value, &encoded)) return;
    int32_t length = encoded.length;
    if (type == buffer_wrap) {
        if (size <= 0) return;
        offset %= size;
    } else if (int64_t(offset) + length > size) {
        return;
    }
    usedSize = int32_t(std::min<int64_t>(std::max<int64_t>(usedSize, int64_t(offset) + length), size));
    StoreAt(offset, EncodedBytes(encoded), length);
}

// The block becomes the data pointer unshifted, which is why an alignment other than 1 is refused.
// On false the block stays the caller's to free.
bool Buffer_Standard::TakeBlock(uint8_t* block, int32_t length) {
    if (!block || length < 0 || alignment != 1 || refCount > 0) return false;
    if (ownsMemory) MemoryManager_Free(rawBlock);
    rawBlock = data = block;
    allocatedSize = size = usedSize = length;
    position = wrapOffset = 0;
    ownsMemory = true;
    return true;
}

int32_t Buffer_Standard::Resize(int32_t newSize) {
    // A buffer sound reads this memory in place: moving it would leave the sound on freed memory.
    if (refCount > 0) return usedSize;
    newSize = std::clamp(newSize, 0, kBufferMaxSize);
    // The extra alignment bytes leave room to shift the data up to an aligned address inside the
    // block.
    auto* block =
        static_cast<uint8_t*>(MemoryManager_Alloc(size_t(newSize) + size_t(alignment), __FILE__, __LINE__, true));
    if (!block) return usedSize;  // refused: the buffer stays as it was
    uint8_t* newData = Buffer_AlignUp(block, alignment);
    int32_t keep = std::min(size, newSize);
    if (keep > 0) std::memcpy(newData, data, size_t(keep));
    // The old block may go only after the copy; memory the buffer does not own is left alone.
    if (ownsMemory) MemoryManager_Free(rawBlock);
    rawBlock = block;
    allocatedSize = newSize + alignment;
    data = newData;
    size = newSize;
    ownsMemory = true;
    // A cursor outside the new size restarts at 0: shrinking 100 bytes to 40 with the cursor at 50
    // and 60 used gives cursor 0 and used size 40.
    if (position >= newSize) {
        position = 0;
        wrapOffset = 0;
    }
    usedSize = std::min(std::max(position, usedSize), newSize);
    return usedSize;
}

void Buffer_Standard::Copy(int32_t sourceOffset, int32_t count, IBuffer* destination, int32_t destinationOffset) {
    if (!destination) return;
    Buffer_CopyFromMemory(destination, data, size, sourceOffset, count, destinationOffset,
                          destination->type == buffer_grow || destination->size == 0,
                          destination->type == buffer_wrap, type == buffer_wrap);
}

// Walks the range, laying down the value at each item start and treating the bytes between as
// gaps. With an itemLength the items are counted from the start of the range; without one the next
// value starts at the next aligned position. One byte at alignment 4 over offsets 0 to 9 lands at
// 0, 4 and 8.
void Buffer_Standard::Fill(int32_t offset, int32_t count, int32_t valueType, RValue* value, int32_t itemLength,
                           bool zeroFill) {
    BufferEncoded encoded;
    if (!Buffer_EncodeValue(valueType, value, &encoded)) return;
    if (size <= 0) return;
    if (count < 0) count = size;
    if (type == buffer_wrap) {
        offset %= size;
        if (offset < 0) offset += size;
    } else {
        if (offset < 0 || offset >= size) return;
        count = std::min(count, size - offset);
    }
    const uint8_t* bytes = EncodedBytes(encoded);
    int32_t length = itemLength > 0 ? std::min(encoded.length, itemLength) : encoded.length;
    static const uint8_t kZeros[256] = {};

    int32_t pos = offset;
    int32_t covered = 0;
    auto markUsed = [this](int64_t end) { usedSize = int32_t(std::min<int64_t>(std::max<int64_t>(usedSize, end), size)); };
    auto zero = [&](int32_t n) {
        for (int32_t done = 0; done < n;) {
            int32_t piece = std::min(n - done, int32_t(sizeof kZeros));
            StoreAt(int32_t((int64_t(pos) + done) % size), kZeros, piece);
            done += piece;
        }
        markUsed(int64_t(pos) + n);
    };
    auto advance = [&](int32_t n) {
        covered += n;
        pos = type == buffer_wrap ? int32_t((int64_t(pos) + n) % size) : pos + n;
    };
    while (covered < count) {
        int32_t left = count - covered;
        bool atStart = itemLength > 0 ? covered % itemLength == 0 : (pos & (alignment - 1)) == 0;
        if (atStart && length > 0) {
            if (length > left) {
                // The rest of the range is shorter than one value: it ends the walk.
                if (zeroFill) zero(left);
                break;
            }
            StoreAt(pos, bytes, length);
            markUsed(int64_t(pos) + length);
            advance(length);
            continue;
        }
        // An encoded value of no bytes comes here from an item start too; the gap is then a full
        // step, so the walk still ends.
        int32_t gap = itemLength > 0 ? itemLength - covered % itemLength : alignment - (pos & (alignment - 1));
        gap = std::min(gap, left);
        // The gap stops at the end of the buffer because alignment is judged afresh from byte 0:
        // size 6 and alignment 4 cut the gap at position 5 from 3 to 1.
        if (type == buffer_wrap) gap = std::min(gap, size - pos);
        if (zeroFill) zero(gap);
        advance(gap);
    }
}

uint8_t* Buffer_Standard::Compress(int32_t offset, int32_t count, int32_t* outLength) {
    *outLength = 0;
    uint8_t* input = nullptr;
    int32_t n = 0;
    GetBytes(&input, &n, offset, count);
    if (!input) return nullptr;
    uLongf capacity = std::max<uLongf>(uLongf(n) + uLongf(n) / 100 + 12, compressBound(uLong(n)));
    auto* output = static_cast<uint8_t*>(MemoryManager_Alloc(capacity, __FILE__, __LINE__, false));
    // compress takes capacity as the room available and overwrites it with the packed length
    // returned below.
    int result = output ? compress(output, &capacity, input, uLong(n)) : Z_MEM_ERROR;
    MemoryManager_Free(input);
    if (result != Z_OK) {
        MemoryManager_Free(output);
        return nullptr;
    }
    *outLength = int32_t(capacity);
    return output;
}

// Inflates the used bytes from byte 0 on, whatever the cursor. The returned block is the caller's
// to free, and any failure gives null with a length of 0.
uint8_t* Buffer_Standard::Decompress(int32_t* outLength) {
    *outLength = 0;
    if (!data || usedSize <= 0) return nullptr;
    z_stream stream{};
    stream.next_in = data;
    stream.avail_in = uInt(usedSize);
    int result = inflateInit(&stream);
    if (result != Z_OK) {
        OutputConsole->Output("inflateInit failed with error:%d\n", result);
        return nullptr;
    }
    // The output grows by its first size each time it fills up.
    const size_t step = std::max<size_t>(size_t(usedSize) * 2, 8192);
    size_t capacity = step;
    auto* output = static_cast<uint8_t*>(MemoryManager_Alloc(capacity, __FILE__, __LINE__, false));
    result = output ? Z_OK : Z_MEM_ERROR;
    while (result == Z_OK) {
        if (stream.total_out == capacity) {
            // The length is an int32: a stream that inflates past the largest buffer is refused.
            if (capacity + step > size_t(kBufferMaxSize)) {
                result = Z_BUF_ERROR;
                break;
            }
            // The new pointer is held apart from output, so that on failure output still names the
            // old block for the free below.
            auto* grown = static_cast<uint8_t*>(MemoryManager_Realloc(output, capacity + step, __FILE__, __LINE__));
            if (!grown) {
                result = Z_MEM_ERROR;
                break;
            }
            output = grown;
            capacity += step;
        }
        stream.next_out = output + stream.total_out;
        stream.avail_out = uInt(capacity - stream.total_out);
        // Input that stops before the end of the stream makes inflate return Z_BUF_ERROR once it
        // can make no progress, which ends the loop.
        result = inflate(&stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END) OutputConsole->Output("inflate failed with error:%d\n", result);
    }
    inflateEnd(&stream);
    // Only Z_STREAM_END shows that the whole stream was unpacked; total_out is still readable
    // after inflateEnd.
    if (result != Z_STREAM_END) {
        MemoryManager_Free(output);
        return nullptr;
    }
    *outLength = int32_t(stream.total_out);
    return output;
}
