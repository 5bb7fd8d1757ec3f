// graphics/images/bitmap.cpp: TBitmap: one memory-manager block laid out like a BMP file, and the BMP stream reader.
#include "graphics/images/bitmap.h"

#include <cassert>
#include <climits>
#include <cstring>

#include "core/memory_manager.h"

namespace {

// Keeps a picture as one owned memory block, a 52-byte header followed by the rows, and converts
// BMP streams into it. The setters change only the fields; the block is made by the first Lock, so
// size and format should be set before it. LoadFromStream, CopyFrom and Attach each bring in a
// whole block instead, replacing the fields with what its header says, except that Attach treats
// the pixels as 32-bit. The header must stay true to the rows, because a copy takes its size,
// format and pixel position from there.
uint8_t* AllocBlock(int64_t size, int line, bool clear) {
    if (size > INT32_MAX) MemoryManager_OutOfMemory(size_t(size));
    return static_cast<uint8_t*>(MemoryManager_Alloc(size_t(size), "TBitmap", line, clear));
}

int32_t FormatFromBitCount(int bits) {
    struct Row { int bits; int32_t format; };
    constexpr Row kFormats[] = {
        {1, kBitmapFormat1Bit},   {4, kBitmapFormat4Bit},   {8, kBitmapFormat8Bit},
        {15, kBitmapFormat15Bit}, {16, kBitmapFormat16Bit}, {24, kBitmapFormat24Bit},
    };
    for (const Row& r : kFormats) {
        if (r.bits == bits) return r.format;
    }
    // Any depth not in the table is treated as 32 bits.
    return kBitmapFormat32Bit;
}

int ReadBitCount(const uint8_t* block) { return block[kBitmapBlockBitCount] | block[kBitmapBlockBitCount + 1] << 8; }

}  // namespace

// Computed in 64 bits, so a huge width read from a file cannot overflow. Partial bytes round up:
// 10 pixels at 1 bit take 2 bytes, 5 pixels at 4 bits take 3.
int64_t Bitmap_PitchFor64(int32_t format, int32_t width) {
    const int64_t w = width;
    switch (format) {
        case kBitmapFormat1Bit: return (w + 7) / 8;
        case kBitmapFormat4Bit: return (w + 1) / 2;
        case kBitmapFormat8Bit: return w;
        case kBitmapFormat15Bit:
        case kBitmapFormat16Bit: return 2 * w;
        case kBitmapFormat24Bit: return 3 * w;
        default: return 4 * w;
    }
}

int32_t Bitmap_PitchFor(int32_t format, int32_t width) { return int32_t(Bitmap_PitchFor64(format, width)); }

int Bitmap_BitCountFor(int32_t format) {
    // Indexed by format code; entry 0 is never read, since codes start at 1.
    constexpr int kBits[] = {32, 1, 4, 8, 15, 16, 24, 32};
    return format >= 1 && format <= 7 ? kBits[format] : 32;
}

void BitmapBlock_WriteHeader(uint8_t* block, int32_t width, int32_t height, int32_t format) {
    // 52 header bytes plus the 2 of the absent signature; readers take the 2 off again.
    BitmapBlock_Write32(block, kBitmapBlockPixelOffset, kBitmapHeaderBytes + 2);
    BitmapBlock_Write32(block, kBitmapBlockInfoSize, 40);
    BitmapBlock_Write32(block, kBitmapBlockWidth, uint32_t(width));
    BitmapBlock_Write32(block, kBitmapBlockHeight, uint32_t(height));
    block[kBitmapBlockPlanes] = 1;
    block[kBitmapBlockPlanes + 1] = 0;
    const int bits = Bitmap_BitCountFor(format);
    block[kBitmapBlockBitCount] = uint8_t(bits);
    block[kBitmapBlockBitCount + 1] = uint8_t(bits >> 8);
}

IBitmap* TBitmap::Create() { return new TBitmap(); }

// No pixels are allocated here; the first Lock does that.
IBitmap* TBitmap::Create(int32_t format, int32_t width, int32_t height) {
    IBitmap* bitmap = Create();
    bitmap->SetFormat(format);
    bitmap->SetWidth(width);
    bitmap->SetHeight(height);
    return bitmap;
}

TBitmap::~TBitmap() { FreePixels(); }

void TBitmap::SetWidth(int32_t w) {
    width = w;
    // The pitch depends on width and format, so both setters recompute it. A block that already
    // exists is not resized.
    pitch = Bitmap_PitchFor(format, width);
    ++changeCounter;
}

void TBitmap::SetHeight(int32_t h) {
    height = h;
    pitch = Bitmap_PitchFor(format, width);
    ++changeCounter;
}

void TBitmap::SetFormat(int32_t code) {
    format = code;
    pitch = Bitmap_PitchFor(format, width);
    ++changeCounter;
}

uint8_t* TBitmap::Lock(int32_t row, uint8_t** rowOut, int32_t* pitchOut) {
    if (!block) {
        // Negative sizes count as 0, which still yields a block with just the header. A 4 by 3
        // picture at 32 bits has rows of 16 bytes, 48 in all, and a block of 100.
        const int64_t rows = int64_t(pitch > 0 ? pitch : 0) * (height > 0 ? height : 0);
        const int64_t size = rows + kBitmapHeaderBytes;
        block = AllocBlock(size, __LINE__, true);
        blockSize = int32_t(size);
        // The whole header, not just the pixel offset: a copy of this block re-reads size and format from it.
        BitmapBlock_WriteHeader(block, width, height, format);
        pixels = block + kBitmapHeaderBytes;
    }
    // Counted on every Lock, since the caller may write through the pointer.
    ++changeCounter;
    if (pitchOut) *pitchOut = pitch;
    // The row is not checked against the height; the caller keeps it in range.
    if (rowOut) *rowOut = pixels + int64_t(row) * pitch;
    return pixels;
}

// Size and format remain, so a later Lock allocates a fresh block for the same picture.
void TBitmap::FreePixels() {
    if (block) MemoryManager_Free(block);
    block = nullptr;
    pixels = nullptr;
    blockSize = 0;
    ++changeCounter;
}

// Needs a block and checks nothing itself; LoadFromStream validates the numbers before it calls
// this.
void TBitmap::ReadBlockHeader() {
    pixels = block + (BitmapBlock_Read32(block, kBitmapBlockPixelOffset) - 2);
    width = BitmapBlock_Read32(block, kBitmapBlockWidth);
    height = BitmapBlock_Read32(block, kBitmapBlockHeight);
    format = FormatFromBitCount(ReadBitCount(block));
    pitch = Bitmap_PitchFor(format, width);
}

void TBitmap::CopyFrom(IBitmap* other) {
    // Freeing the pixels first would destroy the source of a copy onto itself.
    if (other == this) return;
    FreePixels();
    width = other->GetWidth();
    height = other->GetHeight();
    auto* source = dynamic_cast<TBitmap*>(other);
    // Only a TBitmap that has a block passes on pixels; any other source gives just its size.
    if (source && source->block) {
        block = AllocBlock(source->blockSize, __LINE__, false);
        std::memcpy(block, source->block, size_t(source->blockSize));
        blockSize = source->blockSize;
        ReadBlockHeader();
    }
    ++changeCounter;
}

void TBitmap::Attach(uint8_t* newBlock, int32_t size) {
    assert(!block);
    // The header's numbers come from a file: a block they do not fit is dropped, in every build.
    bool fits = newBlock && size >= kBitmapHeaderBytes;
    int64_t rowStart = 0, w = 0, h = 0;
    if (fits) {
        rowStart = int64_t(BitmapBlock_Read32(newBlock, kBitmapBlockPixelOffset)) - 2;
        w = BitmapBlock_Read32(newBlock, kBitmapBlockWidth);
        h = BitmapBlock_Read32(newBlock, kBitmapBlockHeight);
        // The limit on w keeps 4 * w within 32 bits and 4 * w * h within 64. A 10 by 10 picture
        // with rows at byte 52 needs 400 bytes more, so a block of at least 452.
        fits = rowStart >= 0 && w >= 0 && h >= 0 && w <= INT32_MAX / 4 && rowStart <= size &&
               4 * w * h <= int64_t(size) - rowStart;
    }
    if (!fits) {
        // Ownership passed to this call, so a rejected block is freed here and the bitmap is left
        // empty at 0 by 0.
        if (newBlock) MemoryManager_Free(newBlock);
        FreePixels();
        width = 0;
        height = 0;
        pitch = 0;
        return;
    }
    block = newBlock;
    blockSize = size;
    pixels = block + rowStart;
    width = int32_t(w);
    height = int32_t(h);
    format = kBitmapFormat32Bit;
    pitch = 4 * width;
    ++changeCounter;
}

void TBitmap::LoadFromStream(const uint8_t* bytes, int64_t size, int64_t position) {
    // The old picture goes before any check, so a stream that is refused leaves an empty 0 by 0
    // bitmap.
    FreePixels();
    width = 0;
    height = 0;
    if (position < 0 || position + 2 > size || bytes[position] != 'B' || bytes[position + 1] != 'M') return;
    // The block holds the whole stream behind its signature, whatever the position was.
    const int64_t streamBlockSize = size - 2;
    if (streamBlockSize < kBitmapHeaderBytes || streamBlockSize > INT32_MAX) return;

    // Every number that locates data is checked against the block before a byte is moved.
    const uint8_t* header = bytes + 2;
    const int64_t rowStart = int64_t(BitmapBlock_Read32(header, kBitmapBlockPixelOffset)) - 2;
    const int32_t w = BitmapBlock_Read32(header, kBitmapBlockWidth);
    const int32_t h = BitmapBlock_Read32(header, kBitmapBlockHeight);
    const int32_t f = FormatFromBitCount(ReadBitCount(header));
    // At least 1 once w has passed its test, so dividing by it below is valid; the division also
    // avoids multiplying the file's height by the pitch.
    const int64_t p = Bitmap_PitchFor64(f, w);
    // Rows never overlap the header: turning them over would rewrite the sizes a copy re-reads.
    if (w < 1 || h < 1 || rowStart < kBitmapHeaderBytes || rowStart > streamBlockSize ||
        h > (streamBlockSize - rowStart) / p) {
        return;
    }
    // 8-bit pictures grow fourfold when they are expanded to 32 bits.
    if (f == kBitmapFormat8Bit && int64_t(w) * h * 4 + kBitmapHeaderBytes > INT32_MAX) return;

    // Not cleared, because the copy fills every byte.
    block = AllocBlock(streamBlockSize, __LINE__, false);
    blockSize = int32_t(streamBlockSize);
    std::memcpy(block, header, size_t(streamBlockSize));
    ReadBlockHeader();

    // BMP rows run bottom to top.
    uint8_t* swap = pitch > 0 ? AllocBlock(pitch, __LINE__, false) : nullptr;
    // Swaps outer rows inwards until the two meet: height 5 swaps 0 with 4 and 1 with 3, leaving
    // row 2 in place.
    for (int32_t j = 0; j < height - 1 - j; ++j) {
        uint8_t* a = pixels + int64_t(j) * pitch;
        uint8_t* b = pixels + int64_t(height - 1 - j) * pitch;
        std::memcpy(swap, a, size_t(pitch));
        std::memcpy(a, b, size_t(pitch));
        std::memcpy(b, swap, size_t(pitch));
    }
    if (swap) MemoryManager_Free(swap);

    if (format == kBitmapFormat8Bit) {
        // The palette sits between the 52-byte header and the rows; an index past it reads as black.
        const int64_t paletteEntries = (pixels - block - kBitmapHeaderBytes) / 4;
        // With rows at byte 1076 of the block, (1076 - 52) / 4 gives 256 entries. More than that
        // could not be reached by a one-byte index.
        const int paletteCount = paletteEntries < 0 ? 0 : paletteEntries > 256 ? 256 : int(paletteEntries);
        const int64_t newSize = int64_t(width) * height * 4 + kBitmapHeaderBytes;
        // Cleared, so a pixel whose index is past the palette keeps zero colour bytes.
        uint8_t* expanded = AllocBlock(newSize, __LINE__, true);
        // Copied first so that fields BitmapBlock_WriteHeader leaves alone carry over from the
        // file; the next call then corrects size, depth and pixel offset.
        std::memcpy(expanded, block, kBitmapHeaderBytes);
        BitmapBlock_WriteHeader(expanded, width, height, kBitmapFormat32Bit);
        uint8_t* out = expanded + kBitmapHeaderBytes;
        const int64_t count = int64_t(width) * height;
        for (int64_t k = 0; k < count; ++k, out += 4) {
            const int index = pixels[k];
            // Palette entries are 4 bytes apart but only the 3 colour bytes are taken; the fourth
            // output byte is set to opaque below.
            if (index < paletteCount) std::memcpy(out, block + kBitmapHeaderBytes + 4 * index, 3);
            out[3] = 0xFF;
        }
        // Freed only now, because the loop reads both indices and palette from the old block.
        MemoryManager_Free(block);
        block = expanded;
        blockSize = int32_t(newSize);
        pixels = expanded + kBitmapHeaderBytes;
        format = kBitmapFormat32Bit;
        pitch = 4 * width;
    }
    ++changeCounter;
}
