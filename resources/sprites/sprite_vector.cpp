// resources/sprites/sprite_vector.cpp: a vector sprite's block read into its records, its textures and masks, and their release.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include <zlib.h>

#include "core/memory_manager.h"
#include "graphics/images/image_decode.h"
#include "graphics/texture_slots.h"
#include "library/save_area.h"
#include "resources/sprites/sprite.h"
#include "resources/sprites/vector_data.h"

namespace {

constexpr const char* kModule = "Sprite_Class";
// Top bit of the block's first word. When it is set, a version word follows; the other 31 bits are
// the length of the shared JPEG tables either way.
constexpr uint32_t kVersionWordFlag = 0x80000000u;
constexpr uint32_t kDefaultVersion = 4;
// A mesh starts with 5 counts below this version, 7 from it on, and 9 from kLineFringeFromVersion
// on.
constexpr uint32_t kFringeCountsFromVersion = 5;
constexpr uint32_t kLineFringeFromVersion = 6;
// From here on a gradient fill has an extra entry index, and a bitmap item holds only an entry
// index in place of its picture bytes. Testing the wrong version shifts every later read.
constexpr uint32_t kEntryIndexFromVersion = 8;
constexpr int32_t kMaxBitmapKind = 9;
// A mask side above this is not a picture the converter writes; its masks would be gigabytes.
constexpr int32_t kMaxMaskSide = 16384;

// Reads words from the block; every read is checked against its size, and once one fails the
// reader stays failed and answers zeros.
struct BlockReader {
    const uint8_t* data;
    size_t size;
    // Stays at or below `size`, since it moves only after Has has agreed; the subtraction in Has
    // therefore cannot wrap.
    size_t at = 0;
    bool ok = true;

    // Compares with the bytes left rather than adding to `at`, so a huge length from the block
    // cannot overflow into a small one.
    bool Has(uint64_t bytes) const { return ok && bytes <= size - at; }
    uint32_t U32() {
        if (!Has(4)) {
            ok = false;
            return 0;
        }
        uint32_t w;
        // Copied rather than read through a cast pointer, because nothing here requires the block
        // or the position to be aligned for a 32-bit read.
        std::memcpy(&w, data + at, 4);
        at += 4;
        return w;
    }
    int32_t S32() { return int32_t(U32()); }
    float F32() {
        const uint32_t w = U32();
        float f;
        std::memcpy(&f, &w, 4);
        return f;
    }
    // Gives a pointer into the block, not a copy: it is good only while the caller keeps the
    // block. A length of 0 succeeds without moving.
    const uint8_t* Bytes(uint64_t n) {
        if (!Has(n)) {
            ok = false;
            return nullptr;
        }
        const uint8_t* p = data + at;
        at += size_t(n);
        return p;
    }
    void Skip(uint64_t n) { Bytes(n); }
    // A count of elements of `wordsEach` words each that the rest of the block can hold; larger
    // counts fail the reader before anything is allocated for them.
    int32_t Count(uint64_t wordsEach) {
        // With 100 bytes left, Count(2) accepts 12 elements (96 bytes) and refuses 13 (104 bytes).
        // `wordsEach` is the least an element can take, so passing this test bounds the allocation
        // but does not promise that longer elements fit.
        const uint32_t n = U32();
        if (!ok) return 0;
        if (n > uint32_t(std::numeric_limits<int32_t>::max()) || (wordsEach > 0 && uint64_t(n) * wordsEach * 4 > size - at)) {
            ok = false;
            return 0;
        }
        return int32_t(n);
    }
};

// Bounds beyond this many pixels either way are not drawable sizes.
constexpr float kVectorMaxBound = 1.0e8f;

// Bounds become sizes and boxes in whole pixels: one that no int holds (or NaN) breaks the block.
void CheckBounds(BlockReader* in, float left, float right, float top, float bottom) {
    // The test is written as "inside the limits" and then negated, because every comparison with
    // NaN is false: NaN then fails the block instead of passing.
    for (float edge : {left, right, top, bottom})
        if (!(edge > -kVectorMaxBound && edge < kVectorMaxBound)) in->ok = false;
}

// Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8. Taking 64 bits keeps a length near the
// 32-bit limit from wrapping to 0.
uint64_t Pad4(uint64_t n) { return (n + 3) & ~uint64_t(3); }

template <typename T>
T* AllocArray(int64_t count) {
    // A count of 0 gives null, and the loops over that array then do not run. FreeVectorData also
    // walks arrays that a failed read left partly filled, so it depends on untouched elements
    // reading as null or 0.
    if (count <= 0) return nullptr;
    return static_cast<T*>(MemoryManager_Alloc(sizeof(T) * size_t(count), kModule, __LINE__, true));
}

// Colour bytes red, green, blue, alpha as one ARGB word.
uint32_t ArgbFromBytes(uint32_t word) {
    // Example: the bytes 11 22 33 44 (hex) load as 0x44332211 on a little-endian machine and
    // become 0x44112233.
    const uint32_t r = word & 0xFF, g = (word >> 8) & 0xFF, b = (word >> 16) & 0xFF, a = word >> 24;
    return (a << 24) | (r << 16) | (g << 8) | b;
}

Matrix4x4 ReadMatrix(BlockReader& in) {
    // The six words are stored row by row, a c tx and then b d ty. Each declarator is finished
    // before the next one starts, so the declaration order is the read order.
    const float a = in.F32(), c = in.F32(), tx = in.F32(), b = in.F32(), d = in.F32(), ty = in.F32();
    return VectorMatrix_From2D(a, c, tx, b, d, ty);
}

void ReadPoints(BlockReader& in, VectorPoint* out, int32_t count) {
    // A braced list is evaluated left to right, so the first coordinate is read before the second.
    // A plain function call with two reads as arguments would not promise that.
    for (int32_t i = 0; i < count; ++i) out[i] = {in.F32(), in.F32()};
}

// Indices naming one of `limit` points; one outside fails the reader.
void ReadIndices(BlockReader& in, uint16_t* out, int64_t count, int32_t limit) {
    for (int64_t i = 0; i < count; ++i) {
        const uint32_t w = in.U32();
        // With a limit of 0 every index fails. Points at or past kVectorMaxPoints cannot be named
        // even when the mesh has them. The loop runs on after a failure, but the reader then
        // answers zeros and the writes stay within `count`.
        if (w >= uint32_t(std::min(limit, kVectorMaxPoints))) in.ok = false;
        out[i] = uint16_t(w);
    }
}

// Releases the arrays only; the pointers and counts keep their old values, so the caller must drop
// the mesh itself straight afterwards, as FreeVectorData does.
void FreeMesh(VectorMesh& m) {
    MemoryManager_Free(m.fillVertices);
    MemoryManager_Free(m.edges);
    MemoryManager_Free(m.fillTriangles);
    MemoryManager_Free(m.lineVertices);
    MemoryManager_Free(m.lineTriangles);
    MemoryManager_Free(m.fillFringeEdges);
    MemoryManager_Free(m.fillFringeVectors);
    MemoryManager_Free(m.lineFringeEdges);
    MemoryManager_Free(m.lineFringeVectors);
}

void ReadMesh(BlockReader& in, uint32_t version, VectorMesh& m) {
    m.header = in.S32();
    m.fillStyle = in.S32();
    m.lineColour = in.S32();
    int32_t counts[9] = {};
    // Version 4 reads 5 counts, version 5 reads 7, version 6 and later 9. Counts that are not read
    // stay 0, so the fringe arrays of older blocks are null and the reads below pass over them.
    const int32_t n = version >= kLineFringeFromVersion ? 9 : version >= kFringeCountsFromVersion ? 7 : 5;
    // Each count is tested here on its own, at one word per element; the test of the combined
    // payload below is the one that covers them together.
    for (int32_t i = 0; i < n; ++i) counts[i] = in.Count(1);
    if (!in.ok) return;
    m.fillVertexCount = counts[0];
    m.edgeCount = counts[1];
    m.fillTriangleCount = counts[2];
    m.lineVertexCount = counts[3];
    m.lineTriangleCount = counts[4];
    m.fillFringeEdgeCount = counts[5];
    m.fillFringeVectorCount = counts[6];
    m.lineFringeEdgeCount = counts[7];
    m.lineFringeVectorCount = counts[8];
    // The whole payload must be there before anything is allocated for it.
    const uint64_t words = 2 * uint64_t(m.fillVertexCount) + 2 * uint64_t(m.edgeCount) +
                           3 * uint64_t(m.fillTriangleCount) + 2 * uint64_t(m.lineVertexCount) +
                           3 * uint64_t(m.lineTriangleCount) + 2 * uint64_t(m.fillFringeEdgeCount) +
                           2 * uint64_t(m.fillFringeVectorCount) + 2 * uint64_t(m.lineFringeEdgeCount) +
                           2 * uint64_t(m.lineFringeVectorCount);
    // Example: a mesh with only 4 fill vertices and 2 fill triangles needs 8 + 6 = 14 words, or 56
    // bytes.
    if (!in.Has(words * 4)) {
        in.ok = false;
        // The counts were already stored, but no arrays exist for them. Clearing the mesh keeps
        // counts and pointers in agreement.
        m = VectorMesh{};
        return;
    }
    m.fillVertices = AllocArray<VectorPoint>(m.fillVertexCount);
    m.edges = AllocArray<uint16_t>(2 * int64_t(m.edgeCount));
    m.fillTriangles = AllocArray<uint16_t>(3 * int64_t(m.fillTriangleCount));
    m.lineVertices = AllocArray<VectorPoint>(m.lineVertexCount);
    m.lineTriangles = AllocArray<uint16_t>(3 * int64_t(m.lineTriangleCount));
    m.fillFringeEdges = AllocArray<uint16_t>(2 * int64_t(m.fillFringeEdgeCount));
    m.fillFringeVectors = AllocArray<VectorPoint>(m.fillFringeVectorCount);
    m.lineFringeEdges = AllocArray<uint16_t>(2 * int64_t(m.lineFringeEdgeCount));
    m.lineFringeVectors = AllocArray<VectorPoint>(m.lineFringeVectorCount);
    // Fringe edges name an inner and an outer point: both must exist.
    const int32_t fillFringeLimit = std::min(m.fillVertexCount, m.fillFringeVectorCount);
    const int32_t lineFringeLimit = std::min(m.lineVertexCount, m.lineFringeVectorCount);
    // The arrays lie in the block in the order of their counts, and each call moves the shared
    // reader, so these calls cannot be reordered. If an index fails, the arrays stay in the mesh
    // and LoadVectorData releases them through FreeVectorData.
    ReadPoints(in, m.fillVertices, m.fillVertexCount);
    ReadIndices(in, m.edges, 2 * int64_t(m.edgeCount), m.fillVertexCount);
    ReadIndices(in, m.fillTriangles, 3 * int64_t(m.fillTriangleCount), m.fillVertexCount);
    ReadPoints(in, m.lineVertices, m.lineVertexCount);
    ReadIndices(in, m.lineTriangles, 3 * int64_t(m.lineTriangleCount), m.lineVertexCount);
    ReadIndices(in, m.fillFringeEdges, 2 * int64_t(m.fillFringeEdgeCount), fillFringeLimit);
    ReadPoints(in, m.fillFringeVectors, m.fillFringeVectorCount);
    ReadIndices(in, m.lineFringeEdges, 2 * int64_t(m.lineFringeEdgeCount), lineFringeLimit);
    ReadPoints(in, m.lineFringeVectors, m.lineFringeVectorCount);
}

}  // namespace

// The arguments come row by row, as the block stores them: a, c, tx go to elements 0, 4, 12 and b,
// d, ty to elements 1, 5, 13. Elements 10 and 15 are 1, so depth passes through unchanged.
Matrix4x4 VectorMatrix_From2D(float a, float c, float tx, float b, float d, float ty) {
    Matrix4x4 m = {};
    m.m[0] = a;
    m.m[1] = b;
    m.m[4] = c;
    m.m[5] = d;
    m.m[10] = 1.0f;
    m.m[12] = tx;
    m.m[13] = ty;
    m.m[15] = 1.0f;
    return m;
}

// Walks to the first entry whose ratio is not below the position and blends it with the entry
// before. The entries have to be in ascending ratio order for this to work; the loader does not
// sort them. Positions before the first entry or past the last take that entry's colour, and a
// style without entries gives 0.
uint32_t CSprite::GradientColour(const VectorFillStyle& style, int32_t position) {
    if (style.gradientCount <= 0 || !style.gradient) return 0;
    const uint32_t pos = uint32_t(std::clamp(position, 0, 255));
    const VectorGradientEntry* e = style.gradient;
    if (pos < e[0].ratio) return e[0].colour;
    int32_t i = 0;
    while (i < style.gradientCount && e[i].ratio < pos) ++i;
    if (i == style.gradientCount) return e[style.gradientCount - 1].colour;
    if (i == 0) return e[0].colour;
    const uint32_t p = e[i - 1].ratio, q = e[i].ratio;
    // `t` runs in 256ths and reaches 256 exactly at the upper entry, which then gives its own
    // colour unmixed. Example: ratios 0 and 255 at position 128 give t = 32768 / 255 = 128, so a
    // channel going from 0 to 255 becomes 127.
    const uint32_t t = p == q ? 0 : ((pos - p) * 256) / (q - p);
    uint32_t out = 0;
    for (int32_t shift = 0; shift < 32; shift += 8) {
        const uint32_t from = (e[i - 1].colour >> shift) & 0xFF, to = (e[i].colour >> shift) & 0xFF;
        const uint32_t c = ((from * (256 - t)) >> 8) + ((to * t) >> 8);
        out |= (c & 0xFF) << shift;
    }
    return out;
}

// Bakes the gradient into a small texture: a linear one gets one texel for each of the 256
// positions, a radial one a 64 by 64 disc. A style of another kind keeps the rampSlot of -1 set by
// the loader. The slot belongs to the style and is released by FreeVectorData.
void CSprite::MakeGradientTexture(VectorFillStyle& style) {
    int32_t w = 0, h = 0;
    if (style.kind == kVectorGradientLinear) {
        w = 256;
        h = 1;
    } else if (style.kind == kVectorGradientRadial) {
        w = 64;
        h = 64;
    } else {
        return;
    }
    uint32_t* pixels = AllocArray<uint32_t>(int64_t(w) * h);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            int32_t pos = x;
            if (style.kind == kVectorGradientRadial) {
                const float dx = float(x - 31), dy = float(y - 31);
                // The centre is texel (31, 31), so texel (62, 31) lies 31 away and gets position
                // 255. The corner (63, 63) comes out near 372, which GradientColour clamps to 255.
                pos = int32_t(std::sqrt(dx * dx + dy * dy) / 31.0f * 255.0f);
            }
            pixels[y * w + x] = GradientColour(style, pos);
        }
    }
    style.rampSlot = GR_Texture_CreateFromPixels(w, h, pixels, size_t(w) * size_t(h) * 4);
    MemoryManager_Free(pixels);
}

// Decodes one embedded picture to 32-bit pixels and makes a texture slot from them. A picture that
// cannot be decoded does not fail the block: the item just keeps its textureSlot of -1.
void CSprite::MakeBitmapFillTexture(VectorItem& item, int32_t bitmapKind, int32_t w, int32_t h, uint32_t dataLength,
                                    uint32_t alphaLength, uint32_t paletteLength, const uint8_t* data,
                                    const uint8_t* alpha, const uint8_t* palette, const uint8_t* tables,
                                    uint32_t tablesLength) {
    if (bitmapKind < 0 || bitmapKind > kMaxBitmapKind) return;
    int32_t pw = 0, ph = 0;
    uint32_t* pixels = nullptr;  // memory manager
    bool fromPngDecoder = false;
    switch (bitmapKind) {
    case 0: {
        // The JPEG tables may be stored once in the block's header and shared by all pictures of
        // this kind. The decoder needs one continuous stream, so the tables are put in front of
        // this picture's data in a temporary buffer.
        if (tablesLength > 0) {
            auto* joined = AllocArray<uint8_t>(int64_t(tablesLength) + dataLength);
            std::memcpy(joined, tables, tablesLength);
            if (dataLength) std::memcpy(joined + tablesLength, data, dataLength);
            pixels = JPEG_Decode(joined, size_t(tablesLength) + dataLength, &pw, &ph);
            MemoryManager_Free(joined);
        } else {
            pixels = JPEG_Decode(data, dataLength, &pw, &ph);
        }
        break;
    }
    case 1:
        pixels = JPEG_Decode(data, dataLength, &pw, &ph);
        break;
    case 2: {
        pixels = JPEG_Decode(data, dataLength, &pw, &ph);
        if (!pixels) break;
        const uLongf count = uLongf(pw) * uLongf(ph);
        auto* alphas = AllocArray<uint8_t>(int64_t(count));
        // In: the room in `alphas`; out: the bytes actually unpacked.
        uLongf got = count;
        // The alpha is a separate zlib stream with one byte per pixel. A complete stream that is
        // too short sets only the first `got` pixels, and one that is too long is cut at the
        // picture's size. Corrupt data leaves the alpha as JPEG_Decode gave it.
        if (alphas && uncompress(alphas, &got, alpha, alphaLength) != Z_DATA_ERROR) {
            for (uLongf i = 0; i < got; ++i) pixels[i] = (pixels[i] & 0x00FFFFFFu) | (uint32_t(alphas[i]) << 24);
        }
        MemoryManager_Free(alphas);
        break;
    }
    case 3: {
        uint32_t* png = PNG_LoadScaled(data, dataLength, &pw, &ph, false);
        if (png) {
            // This buffer is released through PNG_FreeDecoder, while the other branches hold
            // memory manager buffers; the flag picks the matching release at the end.
            fromPngDecoder = true;
            pixels = png;
        }
        break;
    }
    case 4:
        pixels = GIF_Decode(data, dataLength, &pw, &ph);
        break;
    case 5:
    case 8: {
        // Rows of palette indices are padded to 4 bytes: a width of 5 takes 8 bytes a row, so 3
        // rows need 24 bytes, the last row's padding included.
        const uint64_t rowBytes = (uint64_t(std::max(w, 0)) + 3) & ~uint64_t(3);
        if (w <= 0 || h <= 0 || rowBytes * uint64_t(h) > dataLength) break;
        pw = w;
        ph = h;
        pixels = AllocArray<uint32_t>(int64_t(w) * h);
        for (int32_t y = 0; y < h; ++y) {
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t index = data[uint64_t(y) * rowBytes + uint64_t(x)];
                uint32_t entry = 0;
                // An index past the end of the palette leaves `entry` at 0, a fully transparent
                // black, instead of reading outside the palette.
                if (uint64_t(index) * 4 + 4 <= paletteLength) std::memcpy(&entry, palette + index * 4, 4);
                pixels[y * w + x] = ArgbFromBytes(entry);
            }
        }
        break;
    }
    default: {  // 6, 7 and 9: raw pixels
        // Divides the byte count by 4 rather than multiplying the pixel count, so a trailing part
        // of a word does not count as a pixel.
        if (w <= 0 || h <= 0 || uint64_t(w) * uint64_t(h) > dataLength / 4) break;
        pw = w;
        ph = h;
        pixels = AllocArray<uint32_t>(int64_t(w) * h);
        for (int64_t i = 0; i < int64_t(w) * h; ++i) {
            uint32_t word;
            std::memcpy(&word, data + i * 4, 4);
            pixels[i] = ArgbFromBytes(word);
        }
        break;
    }
    }
    if (!pixels) return;
    item.textureSlot = GR_Texture_CreateFromPixels(pw, ph, pixels, size_t(pw) * size_t(ph) * 4);
    // For JPEG, PNG and GIF data these are the decoder's dimensions, not the width and height
    // stored in the block.
    item.width = pw;
    item.height = ph;
    if (fromPngDecoder) {
        PNG_FreeDecoder();
    } else {
        MemoryManager_Free(pixels);
    }
}

// Expands run-length masks into one byte per pixel. The caller must have set `precise` and the
// sprite's size first: old masks are dropped in any case, but new ones are made only for a precise
// sprite.
void CSprite::UnpackVectorMasks(const uint8_t* const* data, const uint32_t* lengths, int32_t count) {
    FreeMasks();
    if (!precise || count <= 0) return;
    AllocMasks(count);
    for (int32_t i = 0; i < count; ++i) {
        SpriteMask& mask = masks[i];
        int64_t at = 0;
        for (uint32_t k = 0; k < lengths[i] && at < mask.byteCount; ++k) {
            // The low 7 bits are the run length less one and the top bit is the value: 0x83 writes
            // four 1s, 0x03 four 0s. A run that passes the end of the mask is cut there.
            const uint8_t r = data[i][k];
            const int64_t run = std::min<int64_t>((r & 0x7F) + 1, mask.byteCount - at);
            std::memset(mask.bytes + at, r >= 128 ? 1 : 0, size_t(run));
            at += run;
        }
    }
    masksReady = true;
}

// Reads the block strictly in sequence: header, items, timeline with its frames, then masks. Every
// record is attached to the sprite as soon as it is made, so one call to FreeVectorData cleans up
// after a failure anywhere. The sprite's size, origin and frame count are not touched until the
// whole block has been accepted, but the previous vector data is gone even when the load fails.
bool CSprite::LoadVectorData(const uint8_t* block, size_t size, int32_t xOrigin_, int32_t yOrigin_) {
    if (!block) return false;
    FreeVectorData();
    BlockReader in{block, size};
    const uint32_t first = in.U32();
    uint32_t version = kDefaultVersion;
    // Example: a first word of 0x80000010 means that a version word follows and then 16 bytes of
    // tables; 0x00000010 means the default version and the same 16 bytes.
    if (first & kVersionWordFlag) version = in.U32();
    const uint32_t tablesLength = first & ~kVersionWordFlag;
    // The reader moves by the padded length, while the exact `tablesLength` is what goes to the
    // JPEG decoder.
    const uint8_t* tables = tablesLength ? in.Bytes(Pad4(tablesLength)) : nullptr;

    // Items. Every count is checked against the bytes left before its array is made.
    vectorItemCount = in.Count(2);
    vectorItems = AllocArray<VectorItem*>(vectorItemCount);
    for (int32_t i = 0; i < vectorItemCount && in.ok; ++i) {
        auto* item = AllocArray<VectorItem>(1);
        vectorItems[i] = item;
        // FreeVectorData releases any slot from 0 up, so the field must be -1 before anything can
        // fail; a leftover 0 would free a texture that this item does not own.
        item->textureSlot = -1;
        item->entryIndex = -1;
        const int32_t type = in.S32();
        const int32_t id = in.S32();
        // An item of a type not handled here takes only its two words; its type and id are not
        // recorded, but it keeps its position, because display objects and fills name items by
        // index.
        if (type == kVectorItemShape) {
            item->type = type;
            item->id = id;
            // Kept as stored, without the scaling to pixels that the timeline's bounds get.
            for (float& b : item->bounds) b = in.F32();
            item->subshapeCount = in.Count(3);
            item->subshapes = AllocArray<VectorSubshape>(item->subshapeCount);
            for (int32_t s = 0; s < item->subshapeCount && in.ok; ++s) {
                VectorSubshape& sub = item->subshapes[s];
                // A mesh takes at least 8 words: three leading fields and five counts. The counts
                // go into the subshape only after all three have passed, so they always match the
                // arrays made next.
                const int32_t fills = in.Count(1), lines = in.Count(1), meshes = in.Count(8);
                if (!in.ok) break;
                sub.fillStyleCount = fills;
                sub.lineStyleCount = lines;
                sub.meshCount = meshes;
                sub.fillStyles = AllocArray<VectorFillStyle*>(fills);
                sub.lineColours = AllocArray<uint32_t>(lines);
                sub.meshes = AllocArray<VectorMesh>(meshes);
                for (int32_t f = 0; f < fills && in.ok; ++f) {
                    auto* style = AllocArray<VectorFillStyle>(1);
                    sub.fillStyles[f] = style;
                    style->rampSlot = -1;
                    style->entryIndex = -1;
                    style->bitmapItem = -1;
                    style->matrix = kMatrixIdentity;
                    style->type = in.S32();
                    if (style->type == kVectorFillSolid) {
                        style->colour = ArgbFromBytes(in.U32());
                    } else if (style->type == kVectorFillGradient) {
                        style->kind = in.S32();
                        if (version >= kEntryIndexFromVersion) style->entryIndex = in.S32();
                        style->matrix = ReadMatrix(in);
                        // Three words after the matrix are not used, but must be passed over to
                        // reach the next field.
                        in.Skip(12);
                        style->gradientCount = in.Count(2);
                        style->gradient = AllocArray<VectorGradientEntry>(style->gradientCount);
                        // Needs no check inside: Count(2) has already made sure that two words for
                        // each entry are there.
                        for (int32_t g = 0; g < style->gradientCount; ++g) {
                            style->gradient[g].ratio = in.U32();
                            style->gradient[g].colour = ArgbFromBytes(in.U32());
                        }
                        if (in.ok) MakeGradientTexture(*style);
                    } else if (style->type == kVectorFillBitmap) {
                        style->kind = in.S32();
                        style->bitmapId = in.S32();
                        style->matrix = ReadMatrix(in);
                        in.Skip(12);
                        // Only earlier items are searched, and the first match wins, so a bitmap
                        // has to come before the shapes that use it. Without a match, bitmapItem
                        // stays -1.
                        for (int32_t k = 0; k < i; ++k) {
                            if (vectorItems[k] && vectorItems[k]->id == style->bitmapId) {
                                style->bitmapItem = k;
                                break;
                            }
                        }
                    } else {
                        style->type = 0;
                    }
                }
                for (int32_t l = 0; l < lines; ++l) sub.lineColours[l] = ArgbFromBytes(in.U32());
                for (int32_t m = 0; m < meshes && in.ok; ++m) ReadMesh(in, version, sub.meshes[m]);
            }
        } else if (type == kVectorItemBitmap) {
            item->type = type;
            item->id = id;
            const int32_t bitmapKind = in.S32();
            const int32_t w = in.S32(), h = in.S32();
            if (version >= kEntryIndexFromVersion) {
                item->entryIndex = in.S32();
            } else {
                const uint32_t d = in.U32(), a = in.U32(), p = in.U32();
                // Picture data, alpha and palette follow each other without gaps, with padding
                // only after the last. Lengths 10, 3 and 8 make 21 bytes, and the reader moves on
                // by 24. The sum is taken in 64 bits so that three large lengths cannot wrap.
                const uint64_t total = uint64_t(d) + a + p;
                const uint8_t* bytes = in.Bytes(Pad4(total));
                if (bytes) {
                    MakeBitmapFillTexture(*item, bitmapKind, w, h, d, a, p, bytes, bytes + d, bytes + d + a, tables,
                                          tablesLength);
                }
            }
        }
    }

    // Timeline.
    auto* timeline = AllocArray<VectorTimeline>(1);
    vectorTimeline = timeline;
    timeline->kept = in.S32();
    // A frame takes at least 5 words: its object count and four bounds.
    timeline->frameCount = in.Count(5);
    timeline->left = in.F32() * kVectorTwipsToPixels;
    timeline->right = in.F32() * kVectorTwipsToPixels;
    timeline->top = in.F32() * kVectorTwipsToPixels;
    timeline->bottom = in.F32() * kVectorTwipsToPixels;
    // The bounds become the sprite's size and box in whole pixels: one that no int holds breaks the block.
    CheckBounds(&in, timeline->left, timeline->right, timeline->top, timeline->bottom);
    // The mask count and size come before the frames, but the mask bytes after them, so these
    // values are held until the frames have been read.
    const int32_t maskCountRead = in.Count(1);
    const int32_t maskWidth = in.S32(), maskHeight = in.S32();
    // No frames array is wanted for a block that has already failed; a count of 0 keeps
    // FreeVectorData from walking one.
    if (!in.ok) timeline->frameCount = 0;
    timeline->frames = AllocArray<VectorFrame>(timeline->frameCount);
    for (int32_t f = 0; f < timeline->frameCount && in.ok; ++f) {
        VectorFrame& frame = timeline->frames[f];
        // A display object is exactly 25 words: 4 fields, 8 colour values, 4 bounds, 6 matrix
        // values and 3 unused words. Change this number together with the reads below.
        const int32_t objects = in.Count(25);
        frame.left = in.F32() * kVectorTwipsToPixels;
        frame.right = in.F32() * kVectorTwipsToPixels;
        frame.top = in.F32() * kVectorTwipsToPixels;
        frame.bottom = in.F32() * kVectorTwipsToPixels;
        CheckBounds(&in, frame.left, frame.right, frame.top, frame.bottom);
        if (!in.ok) break;
        frame.objectCount = objects;
        frame.objects = AllocArray<VectorDisplayObject>(objects);
        for (int32_t o = 0; o < objects; ++o) {
            VectorDisplayObject& d = frame.objects[o];
            d.drawFlag = in.S32();
            d.item = in.S32();
            d.depth = in.S32();
            d.clipDepth = in.S32();
            // The first four values multiply and the last four add; each group is read as red,
            // green, blue, alpha.
            int32_t rgba[8];
            for (int32_t& c : rgba) c = in.S32();
            // Held blue, green, red, alpha.
            d.multiply[0] = rgba[2], d.multiply[1] = rgba[1], d.multiply[2] = rgba[0], d.multiply[3] = rgba[3];
            d.add[0] = rgba[6], d.add[1] = rgba[5], d.add[2] = rgba[4], d.add[3] = rgba[7];
            std::memcpy(d.fringeAdd, d.add, sizeof d.add);
            d.left = in.F32() * kVectorTwipsToPixels;
            d.right = in.F32() * kVectorTwipsToPixels;
            d.top = in.F32() * kVectorTwipsToPixels;
            d.bottom = in.F32() * kVectorTwipsToPixels;
            d.matrix = ReadMatrix(in);
            in.Skip(12);
        }
    }

    // Masks: collected first, unpacked once the sprite's size is known.
    int32_t maskTotal = 0;
    // These point into the block itself, which therefore has to outlive the unpacking below.
    const uint8_t** maskData = nullptr;
    uint32_t* maskLengths = nullptr;
    if (in.ok && maskCountRead > 0) {
        if (maskWidth <= 0 || maskHeight <= 0 || maskWidth > kMaxMaskSide || maskHeight > kMaxMaskSide) {
            in.ok = false;
        } else {
            maskTotal = maskCountRead;
            maskData = AllocArray<const uint8_t*>(maskTotal);
            maskLengths = AllocArray<uint32_t>(maskTotal);
            for (int32_t k = 0; k < maskTotal && in.ok; ++k) {
                // The exact length is kept for unpacking, while the reader moves by the padded
                // one.
                maskLengths[k] = in.U32();
                maskData[k] = in.Bytes(Pad4(maskLengths[k]));
            }
        }
    }
    if (!in.ok) {
        MemoryManager_Free(maskData);
        MemoryManager_Free(maskLengths);
        FreeVectorData();
        return false;
    }

    // For a sprite from the chunk, `precise`, the box mode and the preload flag stay as they were
    // before this call; for a file they are decided here.
    const bool fromFile = !vectorFromChunk;
    if (maskTotal > 0) {
        width = maskWidth;
        height = maskHeight;
        // Has to come before the unpacking, which does nothing for a sprite that is not precise.
        if (fromFile) precise = true;
        UnpackVectorMasks(maskData, maskLengths, maskTotal);
    } else {
        // Without masks the size is the timeline's right and bottom edge cut to whole pixels, not
        // the distance between the edges: left 10 and right 100.6 give a width of 100.
        width = int32_t(timeline->right);
        height = int32_t(timeline->bottom);
        if (fromFile) precise = false;
    }
    MemoryManager_Free(maskData);
    MemoryManager_Free(maskLengths);

    const SpriteRect box = {int32_t(timeline->left), int32_t(timeline->top), int32_t(timeline->right),
                            int32_t(timeline->bottom)};
    // A file's sprite takes its box from the timeline and its origin from the arguments. A chunk
    // sprite does so only when precise; otherwise it keeps the box and origin it already has, and
    // the radius below is worked out from those.
    if (fromFile) {
        bboxMode = kBBoxModeAutomatic;
        preload = true;
        bbox = box;
        xOrigin = xOrigin_;
        yOrigin = yOrigin_;
    } else if (precise) {
        bbox = box;
        xOrigin = xOrigin_;
        yOrigin = yOrigin_;
    }
    frameCount = timeline->frameCount;
    transparent = true;

    // Distances from the origin to the box's corners.
    // The origin comes from the data as any int32: differences are taken in 64 bits, squares in doubles.
    const auto dist = [](int64_t a, int64_t b) {
        const float sa = float(double(a) * double(a)), sb = float(double(b) * double(b));
        return float(std::sqrt(double(sa) + double(sb)));
    };
    const int64_t ox = xOrigin, oy = yOrigin;
    // The farthest corner gives the radius: origin (0, 0) and a box from (0, 0) to (30, 40) give
    // 0, 30, 40 and 50, so 50.
    const float r = std::max({dist(ox - bbox.left, oy - bbox.top), dist(int64_t(bbox.right) - ox, oy - bbox.top),
                              dist(int64_t(bbox.bottom) - oy, ox - bbox.left),
                              dist(int64_t(bbox.bottom) - oy, int64_t(bbox.right) - ox)});
    // The largest int32 rounds up to 2^31 as a float, so `>=` catches every value that the
    // conversion to int could not hold.
    cullRadius = r >= float(std::numeric_limits<int32_t>::max()) ? std::numeric_limits<int32_t>::max() : int32_t(r);
    return true;
}

// Works from the innermost records outwards, since each array is reached through its parent. It
// also handles a block read only in part, skipping items and styles that were never made. Counts
// and pointers are cleared at the end, so a second call finds nothing to do. Masks are not
// released here.
void CSprite::FreeVectorData() {
    for (int32_t i = 0; i < vectorItemCount; ++i) {
        VectorItem* item = vectorItems[i];
        if (!item) continue;
        for (int32_t s = 0; s < item->subshapeCount; ++s) {
            VectorSubshape& sub = item->subshapes[s];
            for (int32_t m = 0; m < sub.meshCount; ++m) FreeMesh(sub.meshes[m]);
            MemoryManager_Free(sub.meshes);
            for (int32_t f = 0; f < sub.fillStyleCount; ++f) {
                VectorFillStyle* style = sub.fillStyles[f];
                if (!style) continue;
                MemoryManager_Free(style->gradient);
                if (style->rampSlot >= 0) GR_Texture_Free(style->rampSlot);
                MemoryManager_Free(style);
            }
            MemoryManager_Free(sub.fillStyles);
            MemoryManager_Free(sub.lineColours);
        }
        MemoryManager_Free(item->subshapes);
        if (item->textureSlot >= 0) GR_Texture_Free(item->textureSlot);
        MemoryManager_Free(item);
    }
    MemoryManager_Free(vectorItems);
    vectorItems = nullptr;
    vectorItemCount = 0;
    if (vectorTimeline) {
        for (int32_t f = 0; f < vectorTimeline->frameCount; ++f) MemoryManager_Free(vectorTimeline->frames[f].objects);
        MemoryManager_Free(vectorTimeline->frames);
        MemoryManager_Free(vectorTimeline);
        vectorTimeline = nullptr;
    }
}

// A file that cannot be read leaves the sprite as it was. Once the file is in memory the old
// contents are cleared, so a block that fails to load leaves an empty sprite which still has its
// name and index.
bool CSprite::LoadVectorFile(const char* path, int32_t xOrigin_, int32_t yOrigin_) {
    if (!path) return false;
    size_t size = 0;
    uint8_t* data =
        LoadSave_ReadSaveOrBundleFile(path, &size);
    if (!data) return false;
    // The table's name and slot survive the reset.
    const char* keptName = name;
    const int32_t keptIndex = index;
    Clear();
    name = keptName;
    index = keptIndex;
    kind = kSpriteKindVector;
    const bool ok = LoadVectorData(data, size, xOrigin_, yOrigin_);
    // Nothing read from the file points into this buffer any more: the arrays are copies, the
    // masks are unpacked and the pictures are decoded.
    MemoryManager_Free(data);
    if (!ok) {
        Clear();
        name = keptName;
        index = keptIndex;
    }
    return ok;
}
