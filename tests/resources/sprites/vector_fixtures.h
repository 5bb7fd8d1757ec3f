// tests/resources/sprites/vector_fixtures.h: small vector blocks of our own: squares with their fringe, in twips.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/packer/vector_block.h"

constexpr uint32_t kVectorRed = 0xFF0000FFu;    // bytes red, green, blue, alpha
constexpr uint32_t kVectorGreen = 0xFF00FF00u;
constexpr uint32_t kVectorBlue = 0xFFFF0000u;

// A solid square item from (x0, y0) to (x1, y1) twips: two triangles, four fringe edges and a unit
// fringe vector pointing out of each corner along its diagonal.
inline FormVectorItem VectorFixture_Square(int32_t id, float x0, float y0, float x1, float y1, uint32_t colour) {
    FormVectorMesh mesh;
    mesh.fillStyle = 0;
    mesh.fillVertices = {x0, y0, x1, y0, x1, y1, x0, y1};
    mesh.edges = {0, 1, 1, 2, 2, 3, 3, 0};
    mesh.fillTriangles = {0, 1, 2, 0, 2, 3};
    mesh.fillFringeEdges = {0, 1, 1, 2, 2, 3, 3, 0};
    mesh.fillFringeVectors = {-0.7071f, -0.7071f, 0.7071f, -0.7071f, 0.7071f, 0.7071f, -0.7071f, 0.7071f};
    FormVectorFill fill;
    fill.colour = colour;
    FormVectorSubshape sub;
    sub.fills = {fill};
    sub.meshes = {mesh};
    FormVectorItem item;
    item.id = id;
    item.bounds[0] = x0, item.bounds[1] = x1, item.bounds[2] = y0, item.bounds[3] = y1;
    item.subshapes = {sub};
    return item;
}

// One frame placing each item once at depths 1, 2, ...; bounds 0 .. size twips.
inline FormVectorBlock VectorFixture_Block(std::vector<FormVectorItem> items, float size) {
    FormVectorBlock block;
    block.bounds[1] = size;
    block.bounds[3] = size;
    FormVectorFrame frame;
    frame.bounds[1] = size;
    frame.bounds[3] = size;
    for (size_t i = 0; i < items.size(); ++i) {
        FormVectorObject o;
        o.item = int32_t(i);
        o.depth = int32_t(i) + 1;
        frame.objects.push_back(o);
    }
    block.items = std::move(items);
    block.frames = {frame};
    return block;
}
