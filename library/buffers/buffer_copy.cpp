// library/buffers/buffer_copy.cpp: the copy engine between a block and a buffer, with wrapping on either side.
#include <algorithm>
#include <cstring>

#include "library/buffers/buffer.h"

namespace {

struct CopyRange {
    int32_t sourceOffset;
    int32_t count;
    int32_t destinationOffset;
    bool sourceWraps;
};

int32_t WrapInto(int64_t offset, int32_t length) {
    int64_t r = offset % length;
    return int32_t(r < 0 ? r + length : r);
}

// A negative count takes the whole source; a wrapping source that does not reach its end is copied
// as one piece; a plain source is cut at its end.
void PrepareSource(int32_t sourceLength, CopyRange* r) {
    if (r->count < 0) r->count = sourceLength;
    if (r->sourceWraps) {
        r->sourceOffset = WrapInto(r->sourceOffset, sourceLength);
        if (int64_t(r->sourceOffset) + r->count <= sourceLength) r->sourceWraps = false;
    } else {
        r->sourceOffset = std::clamp(r->sourceOffset, 0, sourceLength - 1);
        r->count = std::min(r->count, sourceLength - r->sourceOffset);
    }
}

// Every byte of a wrapping destination is written again after `size` bytes: only the last `size`
// bytes of a longer copy survive, so the earlier ones are skipped.
void SkipOverwritten(int32_t destinationSize, int32_t sourceLength, CopyRange* r) {
    if (r->count <= destinationSize) return;
    int32_t skip = r->count - destinationSize;
    r->sourceOffset = int32_t((int64_t(r->sourceOffset) + skip) % sourceLength);
    r->destinationOffset = int32_t((int64_t(r->destinationOffset) + skip) % destinationSize);
    r->count = destinationSize;
}

// Copies the prepared range; `written(end)` follows each piece. Returns the destination offset after it.
template <typename OnPiece>
int32_t CopyPieces(uint8_t* destination, int32_t destinationSize, const uint8_t* source, int32_t sourceLength,
                   CopyRange r, bool destinationWraps, OnPiece written) {
    int32_t d = r.destinationOffset;
    if (r.count <= 0) return d;
    if (!destinationWraps && !r.sourceWraps) {
        std::memmove(destination + d, source + r.sourceOffset, size_t(r.count));
        written(d + r.count);
        return d + r.count;
    }
    int32_t s = r.sourceOffset;
    int32_t left = r.count;
    while (left > 0) {
        int32_t piece = std::min({left, destinationSize - d, sourceLength - s});
        if (piece <= 0) break;
        std::memmove(destination + d, source + s, size_t(piece));
        written(d + piece);
        d += piece;
        s += piece;
        left -= piece;
        if (d == destinationSize && destinationWraps) d = 0;
        if (s == sourceLength) s = 0;
    }
    return d;
}

}  // namespace

int32_t Buffer_CopyFromMemory(IBuffer* buffer, const void* source, int32_t sourceLength, int32_t sourceOffset,
                              int32_t count, int32_t destinationOffset, bool mayGrow, bool destinationWraps,
                              bool sourceWraps) {
    if (!buffer || !source || sourceLength <= 0) return -1;
    const auto* from = static_cast<const uint8_t*>(source);
    CopyRange r{sourceOffset, count, destinationOffset, sourceWraps};
    PrepareSource(sourceLength, &r);
    if (!mayGrow) {
        if (buffer->size <= 0) return -1;
        if (destinationWraps) {
            r.destinationOffset = WrapInto(r.destinationOffset, buffer->size);
        } else {
            if (r.destinationOffset < 0) r.destinationOffset = 0;
            if (r.destinationOffset >= buffer->size) return -1;
            r.count = std::min(r.count, buffer->size - r.destinationOffset);
        }
    } else {
        if (r.destinationOffset < 0) r.destinationOffset = 0;
        int64_t end = int64_t(r.destinationOffset) + r.count;
        if (end > buffer->size) {
            if (end > kBufferMaxSize) return -1;
            // The source may be this buffer's own bytes; the resize keeps them at the same offsets.
            const uint8_t* oldData = buffer->data;
            bool inside = oldData && from >= oldData && from < oldData + buffer->size;
            buffer->Resize(int32_t(end));
            if (buffer->size < end) return -1;
            if (inside) from = buffer->data + (from - oldData);
        }
    }
    if (destinationWraps && buffer->size > 0) SkipOverwritten(buffer->size, sourceLength, &r);
    int32_t end = CopyPieces(buffer->data, buffer->size, from, sourceLength, r, destinationWraps, [buffer](int32_t e) {
        buffer->usedSize = std::min(std::max(buffer->usedSize, e), buffer->size);
    });
    if (destinationWraps && buffer->size > 0) end %= buffer->size;
    return end;
}

int32_t Buffer_CopyToMemory(void* destination, int32_t destinationSize, const void* source, int32_t sourceSize,
                            int32_t sourceOffset, int32_t count, int32_t destinationOffset, bool destinationWraps,
                            bool sourceWraps) {
    if (!destination || !source || sourceSize <= 0 || destinationSize <= 0) return -1;
    CopyRange r{sourceOffset, count, destinationOffset, sourceWraps};
    PrepareSource(sourceSize, &r);
    if (destinationWraps) {
        r.destinationOffset = WrapInto(r.destinationOffset, destinationSize);
        SkipOverwritten(destinationSize, sourceSize, &r);
    } else {
        if (r.destinationOffset < 0) r.destinationOffset = 0;
        if (r.destinationOffset >= destinationSize) return -1;
        r.count = std::min(r.count, destinationSize - r.destinationOffset);
    }
    int32_t end = CopyPieces(static_cast<uint8_t*>(destination), destinationSize, static_cast<const uint8_t*>(source),
                             sourceSize, r, destinationWraps, [](int32_t) {});
    if (destinationWraps) end %= destinationSize;
    return end;
}
