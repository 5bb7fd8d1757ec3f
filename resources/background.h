// resources/background.h: CBackground, one picture behind rooms and layers, with its texture and tile set.
#pragma once

#include <cstddef>
#include <cstdint>

#include "resources/texture_ref.h"

class CBitmap32;
class IBitmap;
struct ChunkView;
struct TexturePageEntry;

// A background from the game data points at its page entry (and tile table) inside the container and
// has no picture until it is copied and read back; one made at run time owns its picture, texture
// slot and entry.
class CBackground {
public:
    CBackground();
    ~CBackground();
    CBackground(const CBackground&) = delete;
    CBackground& operator=(const CBackground&) = delete;

    // Drops the picture, the owned entry and the texture slot; the tile-animation fields stay.
    void Clear();
    // Fills the background from its BGND entry at a container offset; the tile set only in layered
    // game data. False, with the background left empty, when the entry, its page entry or its tile
    // table does not lie inside the container.
    bool LoadFromChunk(const ChunkView& view, uint32_t entryOffset, bool version2);

    TextureRef GetTexture() const;
    void FreeTexture();
    // A texture slot made from the picture (none without one), preloaded when asked.
    void InitTexture();
    // An owned entry covering the picture, unless the entry lies in the game data.
    void CreateOwnedEntry();

    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    bool GetTransparent() const { return transparent; }
    bool GetSmooth() const { return smooth; }
    bool GetPreload() const { return preload; }

    void CopyFrom(const CBackground& other);
    // The picture read back from the texture page of a game-data background; false when it already
    // has one or the read fails.
    bool BitmapFromTexture();
    // The picture stays the caller's. Pictures past the largest texture side become opaque red.
    void CreateFromTBitmap(IBitmap* picture, bool transparent, bool smooth, bool preload, bool keepAlpha);
    void CreateColour(int32_t width, int32_t height, uint32_t colour, bool preload);
    // Kinds 0..5 as the gradient pictures take them.
    void CreateGradient(int32_t width, int32_t height, uint32_t colour1, uint32_t colour2, int32_t kind, bool preload);
    void SetAlphaFrom(const CBackground& other);
    // name: a file name found in the save area or the bundle.
    bool LoadFromFile(const char* name, bool transparent, bool smooth, bool preload, bool keepAlpha);
    bool DecodeImage(const char* path, const uint8_t* data, size_t size, bool transparent, bool smooth, bool preload,
                     bool keepAlpha);
    bool LoadFromPNG(const uint8_t* data, size_t size, bool transparent, bool smooth, bool preload, bool keepAlpha);
    bool LoadFromJPEG(const uint8_t* data, size_t size, bool transparent, bool smooth, bool preload, bool keepAlpha);
    bool LoadFromGIF(const uint8_t* data, size_t size, bool transparent, bool smooth, bool preload, bool keepAlpha);
    // pixels: 0xAARRGGBB, rows top first. Always true.
    bool LoadFromPixels(const uint32_t* pixels, int32_t width, int32_t height, bool transparent, bool smooth,
                        bool preload, bool keepAlpha);

    // Drawing (background_draw.cpp); angles are degrees, colours script colours, alpha 0..1. Nothing is
    // reported when a quad cannot be emitted.
    void DrawSimple(float x, float y);
    void DrawExt(float x, float y, float xScale, float yScale, float angle, uint32_t colour, float alpha);
    void DrawStretched(float x, float y, float w, float h, uint32_t colour, float alpha);
    void DrawPart(float left, float top, float w, float h, float x, float y, float xScale, float yScale,
                  uint32_t colour, float alpha);
    bool DrawGeneral(float left, float top, float w, float h, float x, float y, float xScale, float yScale,
                     float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
    bool DrawTiled(float x, float y, float xScale, float yScale, bool tileH, bool tileV, float regionLeft,
                   float regionTop, float regionWidth, float regionHeight, uint32_t colour, float alpha);

    int32_t width = 0, height = 0;
    bool transparent = false, smooth = false, preload = false;
    bool ownsEntry = false;
    int32_t textureSlot = -1;
    CBitmap32* picture = nullptr;      // owned; null for a game-data background
    TexturePageEntry* entry = nullptr;  // in the game data, or owned when ownsEntry
    // The tile set of layered game data, read by the tile code.
    int32_t tileWidth = 0, tileHeight = 0, tileBorderX = 0, tileBorderY = 0, tilesPerRow = 0;
    int32_t framesPerTile = 0, tileCount = 0;
    int64_t frameLengthMicros = 0;
    const uint8_t* tileTable = nullptr;  // tileCount x framesPerTile u32 ids, inside the game data

private:
    void FreeOwnedEntry();
};
