// graphics/images/bitmap32.h: CBitmap32, the 32-bit picture each sprite and background frame keeps, and its pixel operations.
#pragma once

#include <cstdint>

class IBitmap;
class TBitmap;

// Pixels are 0xAARRGGBB (bytes blue, green, red, alpha), rows top to bottom; transparent means alpha 0.
struct Bitmap32Pixels {
    int32_t byteSize;  // width x height x 4 while valid
    uint32_t* data;    // owned by the bitmap, memory manager ("Graphics_Bitmap32")
};

// Left, top, right, bottom of the pixels with alpha 1 or more.
struct Bitmap32Bounds {
    int32_t left, top, right, bottom;
};

// Whether a bitmap made from an IBitmap keeps the source's fourth byte as alpha.
enum class Bitmap32Alpha : uint8_t { Opaque, Keep };

class CBitmap32 {
public:
    CBitmap32(const CBitmap32& other);
    // Valid only when the rectangle lies inside a valid source.
    CBitmap32(const CBitmap32& source, int32_t x, int32_t y, int32_t w, int32_t h);
    // Solid script colour (0xBBGGRR); sizes below 1 become 1.
    CBitmap32(int32_t w, int32_t h, uint32_t scriptColour);
    // From a 24- or 32-bit picture; Opaque ignores the fourth byte, Keep needs format 7 and copies it.
    // removeBackground keys out the bottom-left colour; smooth then softens the cut edges.
    CBitmap32(IBitmap* source, bool removeBackground, bool smooth, Bitmap32Alpha alpha = Bitmap32Alpha::Opaque);
    // As the opaque IBitmap form; other formats are first re-read through a copy of the block.
    CBitmap32(TBitmap* source, bool removeBackground, bool smooth);
    CBitmap32(TBitmap* source, bool removeBackground, bool smooth, bool keepAlpha);
    // A gradient from script colour 1 to colour 2; kinds 0..5 (horizontal, vertical, rectangle, ellipse,
    // double horizontal, double vertical).
    CBitmap32(int32_t w, int32_t h, uint32_t colour1, uint32_t colour2, int32_t kind);
    virtual ~CBitmap32();
    CBitmap32& operator=(const CBitmap32&) = delete;

    void Assign(const CBitmap32& other);
    bool IsValid() const { return valid; }
    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    const Bitmap32Pixels& GetPixels() const { return pixels; }

    void RemoveBackground();
    void BleedEdges();
    void SmoothEdges();
    void AlphaFrom(const CBitmap32& other);
    void Resize(int32_t w, int32_t h);
    // A new record (memory manager) owned by the caller; zeros for an invalid or empty bitmap.
    Bitmap32Bounds* GetOpaqueBounds() const;
    // A new format-7 TBitmap with bytes red, green, blue, alpha (the PNG writer's order), or null.
    IBitmap* ToTBitmap() const;

private:
    CBitmap32() = default;
    // Allocates zero-filled pixels and marks the bitmap valid; false (and invalid) for sizes that
    // cannot be held.
    bool Allocate(int32_t w, int32_t h);
    void Release();
    void FromIBitmap(IBitmap* source, bool removeBackground, bool smooth, Bitmap32Alpha alpha);
    void FromTBitmap(TBitmap* source, bool removeBackground, bool smooth);
    void ApplyEdgeTreatments(bool removeBackground, bool smooth);
    bool HasPicture() const { return valid && width > 0 && height > 0 && pixels.data; }

    bool valid = false;
    int32_t width = 0;
    int32_t height = 0;
    Bitmap32Pixels pixels = {0, nullptr};
};

// Mixes two script colours channel by channel, t = 0 giving c1; halves round to even.
uint32_t Colour_Lerp(uint32_t c1, uint32_t c2, double t);
