// resources/sprites/vector_data.h: the records a vector sprite keeps: items (shapes, bitmaps), fill styles, meshes and the timeline.
#pragma once

#include <cstdint>

#include "graphics/matrix.h"

constexpr int32_t kVectorItemNone = 0;
constexpr int32_t kVectorItemShape = 1;
constexpr int32_t kVectorItemBitmap = 2;

constexpr int32_t kVectorFillSolid = 1;
constexpr int32_t kVectorFillGradient = 2;
constexpr int32_t kVectorFillBitmap = 3;

constexpr int32_t kVectorGradientLinear = 0;
constexpr int32_t kVectorGradientRadial = 1;

// Twenty twips to the pixel.
constexpr float kVectorTwipsToPixels = 0.05f;
// Meshes keep 16-bit indices; the drawing buffers hold this many points.
constexpr int32_t kVectorMaxPoints = 65536;

struct VectorPoint {
    float x, y;
};

// Every array is from the memory manager and null for a count of 0. Indices are checked against
// the vertices they name when the block is read.
struct VectorMesh {
    int32_t header;
    int32_t fillStyle;   // -1 none
    int32_t lineColour;  // -1 none
    int32_t fillVertexCount, edgeCount, fillTriangleCount, lineVertexCount, lineTriangleCount;
    int32_t fillFringeEdgeCount, fillFringeVectorCount, lineFringeEdgeCount, lineFringeVectorCount;
    VectorPoint* fillVertices;
    uint16_t* edges;          // pairs
    uint16_t* fillTriangles;  // triples
    VectorPoint* lineVertices;
    uint16_t* lineTriangles;  // triples
    uint16_t* fillFringeEdges;  // pairs
    VectorPoint* fillFringeVectors;
    uint16_t* lineFringeEdges;  // pairs
    VectorPoint* lineFringeVectors;
};

struct VectorGradientEntry {
    uint32_t ratio;   // 0 .. 255
    uint32_t colour;  // ARGB
};

// One record for the three fill kinds; `type` says which fields mean something.
struct VectorFillStyle {
    int32_t type;
    uint32_t colour;     // solid
    int32_t kind;        // gradient kind, or bitmap kind (0 and 2 repeat)
    int32_t entryIndex;  // gradient: texture-page entry index, -1 below version 8
    Matrix4x4 matrix;
    int32_t gradientCount;
    VectorGradientEntry* gradient;
    int32_t rampSlot;  // -1 none
    int32_t bitmapId;
    int32_t bitmapItem;  // position in the item list, -1 none
};

struct VectorSubshape {
    int32_t meshCount, fillStyleCount, lineStyleCount;
    VectorMesh* meshes;
    VectorFillStyle** fillStyles;
    uint32_t* lineColours;  // ARGB
};

struct VectorItem {
    int32_t type;
    int32_t id;
    // Shape.
    float bounds[4];
    int32_t subshapeCount;
    VectorSubshape* subshapes;
    // Bitmap.
    int32_t textureSlot;  // -1 until made
    int32_t entryIndex;   // -1 below version 8
    int32_t width, height;
};

struct VectorDisplayObject {
    int32_t drawFlag;
    int32_t item;
    int32_t depth;
    int32_t clipDepth;
    int32_t multiply[4];  // blue, green, red, alpha
    int32_t add[4];
    int32_t fringeAdd[4];
    float left, right, top, bottom;  // pixels
    Matrix4x4 matrix;
};

struct VectorFrame {
    int32_t objectCount;
    VectorDisplayObject* objects;
    float left, right, top, bottom;  // pixels
};

struct VectorTimeline {
    int32_t kept;
    int32_t frameCount;
    float left, right, top, bottom;  // pixels
    VectorFrame* frames;
};

// The 4 x 4 form of a 2D matrix x' = a x + c y + tx, y' = b x + d y + ty.
Matrix4x4 VectorMatrix_From2D(float a, float c, float tx, float b, float d, float ty);
