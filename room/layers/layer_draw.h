// room/layers/layer_draw.h: drawing a room's layers and their elements: backgrounds, instances, sprites, tiles, legacy tile blocks and tile maps.
#pragma once

#include <cstdint>

#include "graphics/gr_d3d.h"

class CBackground;
class CLayer;
struct CLayerElement;
struct CLayerTilemapElement;
struct TexturePage;

// "layer_force_draw_depth": every layer drawn at one depth while on.
struct ForcedDrawDepthData {
    bool on = false;
    int32_t depth = 0;
};
extern ForcedDrawDepthData ForcedDrawDepth;

// How tiles are cut from a tile set's picture; page null when there is nothing to draw from.
struct TileSetDrawInfo {
    TexturePage* page = nullptr;
    float uTile = 0, vTile = 0, uFirst = 0, vFirst = 0, uStride = 0, vStride = 0;
    float sx = 1, sy = 1;
    bool direct = false;
};
TileSetDrawInfo TileSet_GetDrawInfo(const CBackground* tileSet);
// One tile word (ANDed with the global mask) at (x, y); frame wraps to 0 .. frames per tile - 1.
// Nothing for an empty word, an index outside the set, a zero tile or a set without columns.
void TileSet_DrawTile(const GrRect& view, const CBackground* tileSet, uint32_t tileData, int32_t frame, float x,
                      float y, float depth);

// The current room's layers, deepest first.
void Layers_Draw(const GrRect& view);
void Layer_DrawElement(const GrRect& view, CLayer* layer, CLayerElement* element);
// With a layer the element's position plus the layer offset and the current draw depth; without,
// (x, y) and depth.
void Layer_DrawTilemapElement(const GrRect& view, CLayer* layer, CLayerTilemapElement* element, float x, float y,
                              float depth);
// A layer script (-1 none) with the event globals set to (layer id, type, number).
void Layer_RunScript(int32_t layerId, int32_t script, int32_t type, int32_t number);
void Layer_ApplyShader(int32_t shader);
void Layer_ResetShader(int32_t shader);
