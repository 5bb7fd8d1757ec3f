// resources/sprites/sprite.h: CSprite, an animated picture: frames, origin, bounding box and collision masks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "resources/texture_ref.h"

class CBitmap32;
class CSkeletonSpriteData;
class IBitmap;
class IBitmapLoader;
struct ChunkView;
struct TexturePageEntry;
struct VectorFillStyle;
struct VectorItem;
struct VectorTimeline;
struct Matrix4x4;

// Inclusive pixel coordinates: a sprite's box inside its frame, or an instance's box in the room.
struct SpriteRect {
    int32_t left, top, right, bottom;
};

// width x height bytes, row by row from the top; 1 solid, 0 empty. One byte a pixel keeps the
// collision loops free of bit extraction.
struct SpriteMask {
    int32_t byteCount;
    uint8_t* bytes;  // owned, memory manager ("Sprite_Class")
};

constexpr int32_t kSpriteKindBitmap = 0;
constexpr int32_t kSpriteKindVector = 1;
constexpr int32_t kSpriteKindSkeleton = 2;
constexpr int32_t kSkeletonFrameCount = 2147483647;

constexpr int32_t kBBoxModeAutomatic = 0;
constexpr int32_t kBBoxModeFullImage = 1;
constexpr int32_t kBBoxModeManual = 2;

// Mask kinds of a mask built on request; bounding-box kinds use the kBBoxMode numbers.
constexpr int32_t kMaskKindPrecise = 0;
constexpr int32_t kMaskKindRectangle = 1;
constexpr int32_t kMaskKindEllipse = 2;
constexpr int32_t kMaskKindDiamond = 3;

// Fields are read directly by the drawing code and the built-ins. Frames from the game data are
// page entries inside the container; frames made at run time are bitmaps with texture slots and
// entries that the sprite owns.
class CSprite {
public:
    CSprite();
    virtual ~CSprite();
    CSprite(const CSprite&) = delete;
    CSprite& operator=(const CSprite&) = delete;

    // Back to the empty state; the cull radius, rotated-box flag, separate-masks flag and
    // playback speed keep their values.
    void Clear();
    // Fills the sprite from its SPRT entry at a container offset. False, with the sprite left
    // empty, when a field, frame entry or packed mask does not lie inside the container, or when a
    // sprite without pixels carries masks (then *why says so).
    bool LoadFromChunk(const ChunkView& view, uint32_t entry, const char** why = nullptr);

    // The frame's texture, the frame taken modulo the frame count; none for vector and skeleton
    // sprites and for sprites without frames.
    TextureRef GetTexture(int32_t frame) const;
    // Texture slots for run-time frames; game-data frames keep their page entries.
    void InitTextures();
    // Owned page entries covering each run-time frame bitmap whole.
    void CreateOwnedEntries();
    void FreeTextures();

    // Masks and bounding boxes (sprite_mask.cpp).
    void UnpackMasks();
    void FreeMasks();
    void ComputeBoundingBox();
    void SetBoundingBoxMode(int32_t mode);
    // Stored as given, only in manual mode.
    void SetBoundingBox(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void BuildPreciseMasks();
    void SetPrecise(bool flag);
    // Run-time frames only. The tolerance is compared with (pixel AND 0xFF000000), as unsigned.
    void CollisionMask(bool separate, int32_t boxKind, const SpriteRect& rect, int32_t maskKind, uint32_t tolerance);
    // A new record (memory manager) owned by the caller; zeros for a frame outside the sprite.
    SpriteRect* GetFrameBoundingBox(int32_t frame) const;

    // Precise tests (sprite_collision.cpp). `box` is the instance's box in the room, (x, y) its
    // position; scales are factors, angles degrees; the other shapes are in room pixels.
    bool CollisionPoint(int32_t frame, const SpriteRect& box, int32_t x, int32_t y, float xScale, float yScale,
                        float angle, int32_t pointX, int32_t pointY);
    bool CollisionRectangle(int32_t frame, const SpriteRect& box, int32_t x, int32_t y, float xScale, float yScale,
                            float angle, const SpriteRect& rect);
    bool CollisionEllipse(int32_t frame, const SpriteRect& box, int32_t x, int32_t y, float xScale, float yScale,
                          float angle, const SpriteRect& rect);
    bool CollisionLine(int32_t frame, const SpriteRect& box, int32_t x, int32_t y, float xScale, float yScale,
                       float angle, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    bool CollisionSprite(int32_t frame, const SpriteRect& box, int32_t x, int32_t y, float xScale, float yScale,
                         float angle, CSprite* other, int32_t otherFrame, const SpriteRect& otherBox, int32_t otherX,
                         int32_t otherY, float otherXScale, float otherYScale, float otherAngle);

    // Drawing (sprite_draw.cpp). Frames wrap, -1 being the last; angles are degrees, colours script
    // colours (0xBBGGRR), alpha 0..1. A frame that cannot be emitted is reported on the debug
    // console; culled pictures are skipped silently.
    void Draw(int32_t frame, float x, float y, float xScale, float yScale, float angle, uint32_t colour, float alpha);
    void DrawSimple(int32_t frame, float x, float y);
    void DrawStretched(int32_t frame, float x, float y, float width, float height, uint32_t colour, float alpha);
    void DrawPart(int32_t frame, float left, float top, float width, float height, float x, float y, float xScale,
                  float yScale, uint32_t colour, float alpha);
    void DrawGeneral(int32_t frame, float left, float top, float width, float height, float x, float y, float xScale,
                     float yScale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
    void DrawPos(int32_t frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                 uint32_t colour, float alpha);
    void DrawTiled(int32_t frame, float x, float y, float xScale, float yScale, bool tileH, bool tileV,
                   float regionLeft, float regionTop, float regionWidth, float regionHeight, uint32_t colour,
                   float alpha);

    // Vector data (sprite_vector.cpp). The block is checked against its size before every read;
    // false, with no vector data kept, for a null or malformed block.
    bool LoadVectorData(const uint8_t* block, size_t size, int32_t xOrigin, int32_t yOrigin);
    static uint32_t GradientColour(const VectorFillStyle& style, int32_t position);
    static void MakeGradientTexture(VectorFillStyle& style);
    static void MakeBitmapFillTexture(VectorItem& item, int32_t bitmapKind, int32_t width, int32_t height,
                                      uint32_t dataLength, uint32_t alphaLength, uint32_t paletteLength,
                                      const uint8_t* data, const uint8_t* alpha, const uint8_t* palette,
                                      const uint8_t* tables, uint32_t tablesLength);
    void UnpackVectorMasks(const uint8_t* const* data, const uint32_t* lengths, int32_t count);
    void FreeVectorData();

    // Vector drawing and shape tests (sprite_vector_draw.cpp). Angles are degrees, colours script
    // colours, alpha 0..1.
    void DrawVector(int32_t frame, float xOrigin, float yOrigin, float x, float y, float xScale, float yScale,
                    float angle, uint32_t colour, float alpha);
    void DrawTiledVector(int32_t frame, float x, float y, float xScale, float yScale, bool tileH, bool tileV,
                         float regionLeft, float regionTop, float regionWidth, float regionHeight, uint32_t colour,
                         float alpha);
    VectorItem* FindVectorItem(int32_t id) const;
    // id -1 begins a sequence, -2 ends it.
    void DrawShape(int32_t id, int32_t depth, int32_t clipDepth, float x, float y, float xScale, float yScale,
                   float angle, uint32_t colour, uint32_t addColour, float alpha);
    bool CollisionShape(int32_t id, float x, float y, float angle, float xScale, float yScale, float px, float py) const;
    void DrawShapeString() const {}

    // Building at run time (sprite_build.cpp). `path` names a file found in the save area or the
    // bundle; keepAlpha takes the picture's own alpha instead of making it opaque.
    bool LoadFromFile(const char* path, int32_t frames, bool precise, bool transparent, bool smooth, bool preload,
                      int32_t xOrigin, int32_t yOrigin, bool keepAlpha);
    bool LoadVectorFile(const char* path, int32_t xOrigin, int32_t yOrigin);
    bool LoadFromPNG(const uint8_t* data, size_t size, int32_t frames, bool precise, bool transparent, bool smooth,
                     int32_t xOrigin, int32_t yOrigin, bool keepAlpha);
    bool LoadFromJPEG(const uint8_t* data, size_t size, int32_t frames, bool precise, bool transparent, bool smooth,
                      int32_t xOrigin, int32_t yOrigin, bool keepAlpha);
    bool LoadFromGIF(const uint8_t* data, size_t size, int32_t frames, bool precise, bool transparent, bool smooth,
                     int32_t xOrigin, int32_t yOrigin, bool keepAlpha);
    // pixels: 0xAARRGGBB, rows top first; a horizontal strip of `frames` frames. Always true.
    bool LoadFromPixels(const uint32_t* pixels, int32_t w, int32_t h, int32_t frames, bool precise, bool transparent,
                        bool smooth, int32_t xOrigin, int32_t yOrigin, bool keepAlpha);
    void LoadStrip(IBitmapLoader* loader, bool transparent, bool smooth, int32_t frames, bool keepAlpha);
    // One frame from a picture; the picture stays the caller's.
    void CreateFromBitmap(IBitmap* picture, bool precise, bool transparent, bool smooth, bool preload,
                          int32_t xOrigin, int32_t yOrigin, bool keepAlpha);
    void AddFrameFromBitmap(IBitmap* picture, bool transparent, bool smooth, bool keepAlpha);
    void Merge(const CSprite& other);
    void SetAlphaFromSprite(const CSprite& other);
    void CopyFrom(const CSprite& other);
    // Frame pictures read back from the texture pages of a game-data sprite; false when a read fails.
    bool BitmapsFromTextures();
    // A copy of the frame's picture (bytes red, green, blue, alpha), owned by the caller; null for a
    // frame outside the sprite or a sprite without pictures.
    IBitmap* FrameToTBitmap(int32_t frame) const;

    int32_t bboxMode = 0;
    SpriteRect bbox = {0, 0, 0, 0};
    int32_t frameCount = 0;
    int32_t width = 0, height = 0;
    int32_t xOrigin = 0, yOrigin = 0;
    int32_t cullRadius = 0;  // largest distance from the origin to a frame corner, rounded up
    bool precise = false;
    bool rotatedBoxCollision = false;
    bool masksReady = false;
    bool transparent = false, smooth = false, preload = false;
    bool separateMasks = true;
    bool ownsEntries = false;
    int32_t ownedEntryCount = 0;
    int32_t maskCount = 0;
    SpriteMask* masks = nullptr;  // owned, maskCount records
    int32_t bitmapCount = 0;
    CBitmap32** bitmaps = nullptr;  // owned, with the bitmaps: one per run-time frame
    int32_t textureCount = 0;
    int32_t* textures = nullptr;  // owned; texture slots, -1 for none
    // The array is owned; the entries only when ownsEntries, otherwise they lie in the game data.
    // A frame may have no entry (null).
    TexturePageEntry** entries = nullptr;
    int32_t entryCount = 0;      // elements of `entries`: the frame count, or a vector sprite's list
    const char* name = nullptr;  // held by the sprite table
    int32_t index = 0;           // own slot in the sprite table
    int32_t storedMaskCount = 0;
    const uint8_t* storedMasks = nullptr;  // packed, inside the game data
    float playbackSpeed = 30.0f;
    int32_t playbackSpeedType = 0;  // 1 frames per game frame, otherwise frames per second
    int32_t kind = kSpriteKindBitmap;
    bool vectorFromChunk = false;
    int32_t vectorItemCount = 0;
    VectorItem** vectorItems = nullptr;       // owned, vector sprites only
    VectorTimeline* vectorTimeline = nullptr;  // owned, vector sprites only
    CSkeletonSpriteData* skeletonData = nullptr;  // owned, skeleton sprites only

private:
    // Fills one mask from a frame bitmap by mask kind, inside the current box; `previous`, when
    // given, is joined into it.
    void FillMask(const SpriteMask* previous, SpriteMask* mask, const CBitmap32* bitmap, int32_t maskKind,
                  uint32_t tolerance) const;
    void AllocMasks(int32_t count);
    void FreeOwnedEntries();
    // Textures, owned entries, bounding box and precise masks again after the frames changed.
    void Rebuild();
    void FreeBitmaps();
};

// The largest distance from the origin to a corner of a width x height frame, rounded up.
int32_t Sprite_CullRadius(int32_t width, int32_t height, int32_t xOrigin, int32_t yOrigin);
