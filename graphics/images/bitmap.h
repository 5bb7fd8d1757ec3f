// graphics/images/bitmap.h: the neutral picture pictures pass through (IBitmap) and its BMP-block implementation (TBitmap).
#pragma once

#include <cstddef>
#include <cstdint>

// The bitmap block is a BMP file image without its "BM" signature; numbers are little-endian.
constexpr int kBitmapHeaderBytes = 52;
constexpr int kBitmapBlockFileSize = 0;
constexpr int kBitmapBlockPixelOffset = 8;  // counted from the start of the BMP file: 2 more than in the block
constexpr int kBitmapBlockInfoSize = 12;
constexpr int kBitmapBlockWidth = 16;
constexpr int kBitmapBlockHeight = 20;
constexpr int kBitmapBlockPlanes = 24;
constexpr int kBitmapBlockBitCount = 26;
constexpr int kBitmapBlockCompression = 28;

// Pixel format codes; a format-7 pixel's byte order is set by its producer (see CBitmap32).
constexpr int32_t kBitmapFormat1Bit = 1;
constexpr int32_t kBitmapFormat4Bit = 2;
constexpr int32_t kBitmapFormat8Bit = 3;
constexpr int32_t kBitmapFormat15Bit = 4;
constexpr int32_t kBitmapFormat16Bit = 5;
constexpr int32_t kBitmapFormat24Bit = 6;  // bytes blue, green, red
constexpr int32_t kBitmapFormat32Bit = 7;

// Bytes per row for a format and width; rows carry no end padding.
int32_t Bitmap_PitchFor(int32_t format, int32_t width);
int64_t Bitmap_PitchFor64(int32_t format, int32_t width);
// Bits per pixel written into a block header for a format code.
int Bitmap_BitCountFor(int32_t format);

class IBitmap {
public:
    virtual ~IBitmap() = default;
    // Reads a BMP stream: the bytes of the whole stream and the stream's position in them.
    virtual void LoadFromStream(const uint8_t* bytes, int64_t size, int64_t position) = 0;
    virtual void SetWidth(int32_t width) = 0;
    virtual int32_t GetWidth() = 0;
    virtual void SetHeight(int32_t height) = 0;
    virtual int32_t GetHeight() = 0;
    virtual void SetFormat(int32_t format) = 0;
    virtual int32_t GetFormat() = 0;
    // Pixels of row 0; writes the pitch and the address of `row` when asked. Pair with Unlock.
    virtual uint8_t* Lock(int32_t row, uint8_t** rowOut, int32_t* pitchOut) = 0;
    virtual void Unlock(void* pointer) = 0;
    virtual void CopyFrom(IBitmap* other) = 0;
    virtual void FreePixels() = 0;
    virtual uint32_t GetReserved() = 0;
    // Takes ownership of a complete memory-manager bitmap block of `size` bytes.
    virtual void Attach(uint8_t* block, int32_t size) = 0;
};

class TBitmap final : public IBitmap {
public:
    // A new empty bitmap (format 7, 0 x 0, no block); the caller owns it.
    static IBitmap* Create();
    // A new bitmap of that format and size; the caller owns it.
    static IBitmap* Create(int32_t format, int32_t width, int32_t height);

    ~TBitmap() override;
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    void LoadFromStream(const uint8_t* bytes, int64_t size, int64_t position) override;
    void SetWidth(int32_t width) override;
    int32_t GetWidth() override { return width; }
    void SetHeight(int32_t height) override;
    int32_t GetHeight() override { return height; }
    void SetFormat(int32_t format) override;
    int32_t GetFormat() override { return format; }
    uint8_t* Lock(int32_t row, uint8_t** rowOut, int32_t* pitchOut) override;
    void Unlock(void*) override {}
    void CopyFrom(IBitmap* other) override;
    void FreePixels() override;
    uint32_t GetReserved() override { return reserved; }
    void Attach(uint8_t* block, int32_t size) override;

private:
    TBitmap() = default;
    // Takes format, size, pixels and pitch from the block's own header.
    void ReadBlockHeader();

    uint8_t* block = nullptr;  // owned, memory manager ("TBitmap")
    uint32_t reserved = 0;
    uint8_t* pixels = nullptr;  // row 0, inside the block
    int32_t blockSize = 0;
    int32_t format = kBitmapFormat32Bit;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;
    int32_t changeCounter = -1;  // raised by every change of size, format or pixels; nothing reads it
};

// Little-endian field access inside a bitmap block.
inline int32_t BitmapBlock_Read32(const uint8_t* block, int offset) {
    return int32_t(uint32_t(block[offset]) | uint32_t(block[offset + 1]) << 8 | uint32_t(block[offset + 2]) << 16 |
                   uint32_t(block[offset + 3]) << 24);
}
inline void BitmapBlock_Write32(uint8_t* block, int offset, uint32_t value) {
    for (int i = 0; i < 4; ++i) block[offset + i] = uint8_t(value >> (8 * i));
}
// A header for rows straight behind it (pixel offset 54); fields it does not name stay as they are.
void BitmapBlock_WriteHeader(uint8_t* block, int32_t width, int32_t height, int32_t format);
