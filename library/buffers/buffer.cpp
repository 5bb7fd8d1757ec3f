// library/buffers/buffer.cpp: the byte buffer's block, its typed helpers for engine code and its raw byte transfers.
#include "library/buffers/buffer.h"

#include <atomic>

#include <algorithm>
#include <cstring>

#include "core/argument_fetch.h"
#include "core/memory_manager.h"

namespace {

// Implements the parts of a byte buffer shared by its kinds: the memory block, typed helpers and
// raw byte transfers. The typed helpers pass values through the one scratch member to the virtual
// Write and Read, so they cannot overlap on one buffer. Raw transfers bypass those and move the
// cursor themselves, wrapping, growing or stopping short according to the type. Sizes are clamped
// to kBufferMaxSize, which keeps size plus alignment within int32.
int32_t ClampSize(int32_t size) { return std::clamp(size, 0, kBufferMaxSize); }

// Whole product of two counts, or -1 when it is not positive or passes the largest buffer.
int32_t ByteCount(int32_t itemSize, int32_t itemCount) {
    // Multiplied in 64 bits, because two large int32 counts could overflow before the range test.
    int64_t n = int64_t(itemSize) * itemCount;
    if (n <= 0 || n > kBufferMaxSize) return -1;
    return int32_t(n);
}

}  // namespace

// Doubles from 1 until the request is met or the maximum reached: 5 gives 8, 0 gives 1 and 2000
// gives 1024.
int32_t Buffer_RoundAlignment(int32_t requested) {
    int32_t alignment = 1;
    while (alignment < requested && alignment < kBufferMaxAlignment) alignment <<= 1;
    return alignment;
}

int32_t Buffer_SizeOfType(int32_t type) {
    // Indexed by value type; the texts have no fixed size.
    static constexpr int32_t kSizes[] = {0, 1, 1, 2, 2, 4, 4, 2, 4, 8, 1, 0, 8, 0};
    if (type < 0 || type >= int32_t(sizeof kSizes / sizeof kSizes[0])) return 0;
    return kSizes[type];
}

namespace {

// Any thread may make buffers.
uint32_t NextSerial() {
    // Only uniqueness matters, not ordering with other memory, so relaxed order is enough. The
    // first serial is 1.
    static std::atomic<uint32_t> counter{0};
    return counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

}  // namespace

IBuffer::IBuffer()
    : rawBlock(nullptr),
      allocatedSize(0),
      data(nullptr),
      size(0),
      alignment(1),
      type(buffer_grow),
      position(0),
      usedSize(0),
      wrapOffset(0),
      refCount(0),
      serial(NextSerial()),
      ownsMemory(true) {
    // The destructor and the typed helpers release scratch's old payload, so it must hold a valid
    // value from the start.
    RValue_SetReal(&scratch, 0.0);
}

IBuffer::IBuffer(int32_t size_, int32_t type_, int32_t alignment_) : IBuffer() {
    alignment = Buffer_RoundAlignment(alignment_);
    type = type_;
    int32_t wanted = ClampSize(size_);
    // Aligning data moves it forward by at most alignment - 1 bytes, so the extra alignment bytes
    // keep all of the wanted size inside the block.
    rawBlock = static_cast<uint8_t*>(MemoryManager_Alloc(size_t(wanted) + size_t(alignment), __FILE__, __LINE__, true));
    if (!rawBlock) {
        // Refused by the memory manager: an empty buffer rather than a size with no bytes behind it.
        wanted = 0;
    } else {
        allocatedSize = wanted + alignment;
        data = Buffer_AlignUp(rawBlock, alignment);
    }
    size = wanted;
    usedSize = wanted;
}

// With owns set, the memory must come from the memory manager, because the destructor returns it
// there.
IBuffer::IBuffer(void* memory, int32_t size_, int32_t type_, int32_t alignment_, bool owns) : IBuffer() {
    alignment = Buffer_RoundAlignment(alignment_);
    type = type_;
    rawBlock = static_cast<uint8_t*>(memory);
    data = rawBlock;
    size = memory ? ClampSize(size_) : 0;
    allocatedSize = size;
    usedSize = size;
    ownsMemory = owns;
}

IBuffer::~IBuffer() {
    RValue_FreeIfNeeded(&scratch);
    if (ownsMemory) MemoryManager_Free(rawBlock);
}

int32_t IBuffer::WriteString(const char* text) {
    static const char kNoText[] = {0x04, 0};
    // The old payload goes first, since the next call sets up scratch as a new string.
    RValue_FreeIfNeeded(&scratch);
    RValue_InitString(&scratch, text ? text : kNoText);
    scratch.flags = 0;
    int32_t result = Write(buffer_string, &scratch);
    RValue_AssignUndefined(&scratch);
    return result;
}

char* IBuffer::ReadString() {
    Read(buffer_string, &scratch);
    char* copy = nullptr;
    // The copy is made before scratch is released below. A read that gave no string, such as the
    // real -3 at the end, leaves the result null.
    if (scratch.Kind() == kKindString) copy = String_Duplicate(RValue_StringText(&scratch));
    RValue_AssignUndefined(&scratch);
    return copy;
}

// At the end of the buffer Read supplies the real -3, so a result of -3 does not prove that a
// value was stored there.
int32_t IBuffer::ReadInt32() {
    Read(buffer_s32, &scratch);
    int32_t n = Argument_GetInt32(&scratch, 0);
    RValue_AssignUndefined(&scratch);
    return n;
}

int32_t IBuffer::WriteUInt32(uint32_t value) {
    RValue_AssignReal(&scratch, double(value));
    return Write(buffer_u32, &scratch);
}

int32_t IBuffer::WriteInt32(int32_t value) {
    RValue_AssignReal(&scratch, double(value));
    return Write(buffer_s32, &scratch);
}

int32_t IBuffer::WriteUInt64(uint64_t value) { return WriteInt64(int64_t(value)); }

int32_t IBuffer::WriteInt64(int64_t value) {
    RValue_FreeIfNeeded(&scratch);
    // Set directly as a 64-bit integer: going through a real would lose bits above 2^53.
    scratch.v64 = value;
    scratch.flags = 0;
    scratch.kind = kKindInt64;
    return Write(buffer_u64, &scratch);
}

int32_t IBuffer::WriteBytes(const void* bytes, int32_t itemSize, int32_t itemCount) {
    int32_t n = ByteCount(itemSize, itemCount);
    if (!bytes || n < 0) return 0;
    const auto* source = static_cast<const uint8_t*>(bytes);
    if (type == buffer_wrap) {
        if (size <= 0) return 0;
        // The cursor may stand past the end, so whole laps are taken off first: position 19 in
        // size 8 is two laps and position 3. The loop below needs position < size to make
        // progress.
        if (position >= size) {
            wrapOffset = Buffer_WrapOffsetAfter(wrapOffset, position / size, size, alignment);
            position %= size;
        }
        int32_t left = n;
        while (left > 0) {
            // Five bytes at position 6 of size 8 go as two at 6 and three at 0, leaving the cursor
            // at 3.
            int32_t piece = std::min(left, size - position);
            std::memmove(data + position, source, size_t(piece));
            source += piece;
            left -= piece;
            usedSize = std::max(usedSize, position + piece);
            position += piece;
            if (position == size) {
                position = 0;
                // Each lap adds size modulo alignment: size 10 with alignment 4 moves the wrap
                // offset from 0 to 2.
                wrapOffset = Buffer_WrapOffsetAfter(wrapOffset, 1, size, alignment);
            }
        }
        return n;
    }
    if (type == buffer_grow && int64_t(position) + n > size) {
        if (int64_t(position) + n > kBufferMaxSize) return 0;
        // The source may lie in this buffer's own block, which the resize frees.
        bool inside = data && source >= data && source < data + size;
        // Kept as an offset, because the old pointer is useless once the block has been replaced.
        ptrdiff_t delta = inside ? source - data : 0;
        Resize(position + n);
        // A refused resize leaves the size unchanged; nothing is written and the cursor stays.
        if (size < position + n) return 0;
        if (inside) source = data + delta;
    }
    if (position >= size) return 0;
    // Outside the wrap kind a write may be partial: five bytes at position 6 of size 8 store two
    // and return 2. A grow buffer has room for all of them by now.
    int32_t piece = std::min(n, size - position);
    std::memmove(data + position, source, size_t(piece));
    position += piece;
    usedSize = std::min(std::max(usedSize, position), size);
    return piece;
}

// Follows the cursor rules of WriteBytes but never grows the block. The limit is size, not
// usedSize, and usedSize is left alone.
int32_t IBuffer::ReadBytes(void* destination, int32_t itemSize, int32_t itemCount) {
    int32_t n = ByteCount(itemSize, itemCount);
    if (!destination || n < 0 || size <= 0) return 0;
    auto* out = static_cast<uint8_t*>(destination);
    if (type == buffer_wrap) {
        if (position >= size) {
            wrapOffset = Buffer_WrapOffsetAfter(wrapOffset, position / size, size, alignment);
            position %= size;
        }
        int32_t left = n;
        while (left > 0) {
            int32_t piece = std::min(left, size - position);
            std::memmove(out, data + position, size_t(piece));
            out += piece;
            left -= piece;
            position += piece;
            if (position == size) {
                position = 0;
                wrapOffset = Buffer_WrapOffsetAfter(wrapOffset, 1, size, alignment);
            }
        }
        return n;
    }
    if (position >= size) return 0;
    int32_t piece = std::min(n, size - position);
    std::memmove(out, data + position, size_t(piece));
    position += piece;
    return piece;
}

// The offset is pulled inside before the count is cut: in size 10, offset 12 with count 5 becomes
// offset 9 with count 1.
bool IBuffer::ClampRange(int32_t* offset, int32_t* count) const {
    if (size <= 0) return false;
    *offset = std::clamp(*offset, 0, size - 1);
    // Set to the full size here and cut to what follows the offset below: offset 4 of size 10
    // gives 6.
    if (*count < 0) *count = size;
    *count = std::min(*count, size - *offset);
    return *count > 0;
}

void IBuffer::GetBytes(uint8_t** outBlock, int32_t* outLength, int32_t offset, int32_t count) {
    *outBlock = nullptr;
    *outLength = 0;
    if (!ClampRange(&offset, &count)) return;
    auto* block = static_cast<uint8_t*>(MemoryManager_Alloc(size_t(count), __FILE__, __LINE__, true));
    // A refused allocation looks the same to the caller as an empty range: null and 0.
    if (!block) return;
    std::memcpy(block, data + offset, size_t(count));
    *outBlock = block;
    *outLength = count;
}

bool IBuffer::CopyIn(const void* bytes, int32_t length, int32_t sourceOffset, int32_t count,
                     int32_t destinationOffset) {
    if (!bytes) return false;
    // The engine's result is dropped, so true does not show that bytes were copied. An empty
    // buffer may grow whatever its type, as there would be no room otherwise.
    Buffer_CopyFromMemory(this, bytes, length, sourceOffset, count, destinationOffset,
                          type == buffer_grow || size == 0, type == buffer_wrap, false);
    return true;
}
