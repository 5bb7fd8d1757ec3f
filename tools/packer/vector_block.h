// tools/packer/vector_block.h: the vector block of a kind-1 sprite (and the whole of a ".vxs" file), written from plain records.
#pragma once

#include <cstdint>
#include <vector>

// Colours are given as words of the bytes red, green, blue, alpha (red in the low byte); matrices as
// a, c, tx, b, d, ty; coordinates in twips. Indices are written as given, so tests can store bad ones.
struct FormVectorMesh {
    int32_t fillStyle = -1, lineColour = -1;
    std::vector<float> fillVertices;  // x, y pairs
    std::vector<uint32_t> edges, fillTriangles;
    std::vector<float> lineVertices;
    std::vector<uint32_t> lineTriangles, fillFringeEdges;
    std::vector<float> fillFringeVectors;
    std::vector<uint32_t> lineFringeEdges;
    std::vector<float> lineFringeVectors;
};

struct FormVectorFill {
    int32_t type = 1;  // 1 solid, 2 gradient, 3 bitmap
    uint32_t colour = 0xFF0000FFu;
    int32_t kind = 0;
    int32_t entryIndex = -1;  // gradients, version 8 and above
    int32_t bitmapId = 0;
    float matrix[6] = {1, 0, 0, 0, 1, 0};
    std::vector<std::pair<uint32_t, uint32_t>> gradient;  // ratio, colour
};

struct FormVectorSubshape {
    std::vector<FormVectorFill> fills;
    std::vector<uint32_t> lineColours;
    std::vector<FormVectorMesh> meshes;
};

struct FormVectorItem {
    int32_t type = 1;  // 1 shape, 2 bitmap, anything else: no payload
    int32_t id = 0;
    float bounds[4] = {0, 0, 0, 0};
    std::vector<FormVectorSubshape> subshapes;
    // Bitmap: version 8 and above writes the entry index, below it the three data parts inline.
    int32_t bitmapKind = 6, width = 0, height = 0, entryIndex = -1;
    std::vector<uint8_t> data, alpha, palette;
};

struct FormVectorObject {
    int32_t drawFlag = 1, item = 0, depth = 1, clipDepth = 0;
    int32_t multiply[4] = {255, 255, 255, 255};  // red, green, blue, alpha
    int32_t add[4] = {0, 0, 0, 0};
    float bounds[4] = {0, 0, 0, 0};  // left, right, top, bottom
    float matrix[6] = {1, 0, 0, 0, 1, 0};
};

struct FormVectorFrame {
    float bounds[4] = {0, 0, 0, 0};  // left, right, top, bottom
    std::vector<FormVectorObject> objects;
};

struct FormVectorBlock {
    bool versionWord = true;  // false: the block is read as version 4
    uint32_t version = 8;
    std::vector<uint8_t> jpegTables;
    std::vector<FormVectorItem> items;
    uint32_t kept = 0;
    float bounds[4] = {0, 0, 0, 0};  // left, right, top, bottom
    std::vector<FormVectorFrame> frames;
    int32_t maskWidth = 0, maskHeight = 0;
    std::vector<std::vector<uint8_t>> masks;  // run bytes
};

std::vector<uint8_t> VectorBlock_Write(const FormVectorBlock& block);
