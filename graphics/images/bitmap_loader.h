// graphics/images/bitmap_loader.h: hands out the frames of a decoded image as TBitmaps (always one frame here).
#pragma once

#include <cstdint>

class IBitmap;

class IBitmapLoader {
public:
    virtual ~IBitmapLoader() = default;
    // Sprite building takes frames one by one for an animation and cuts a strip otherwise.
    virtual bool IsAnimation() = 0;
    virtual int32_t GetFrameCount() = 0;
    // A new bitmap owned by the caller, or null past the last frame.
    virtual IBitmap* GetFrame(int32_t index) = 0;
};

class BitmapLoader final : public IBitmapLoader {
public:
    // Takes ownership of a complete bitmap block (memory manager) of `size` bytes.
    BitmapLoader(uint8_t* block, int32_t size);
    ~BitmapLoader() override;
    BitmapLoader(const BitmapLoader&) = delete;
    BitmapLoader& operator=(const BitmapLoader&) = delete;

    bool IsAnimation() override { return false; }
    int32_t GetFrameCount() override { return frameCount; }
    IBitmap* GetFrame(int32_t index) override;

private:
    uint8_t* block;  // owned: the one frame
    int32_t blockSize;
    int32_t frameCount = 1;
};

// A loader over a copy of width x height 32-bit pixels (0xAARRGGBB, rows top to bottom); the caller owns it.
BitmapLoader* BitmapLoader_Open(const uint32_t* pixels, int32_t width, int32_t height);
