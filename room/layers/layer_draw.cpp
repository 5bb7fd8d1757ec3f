// room/layers/layer_draw.cpp: the layered room content: each layer with its shader and scripts, and its elements, tiles and tile maps.
#include "room/layers/layer_draw.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "core/builtin_registry.h"
#include "core/event_context.h"
#include "core/game_header.h"
#include "core/object_base.h"
#include "core/rvalue.h"
#include "core/script.h"
#include "graphics/draw_colour.h"
#include "graphics/draw_primitives.h"
#include "graphics/projection.h"
#include "graphics/texture_page_entry.h"
#include "graphics/texture_slots.h"
#include "graphics/vertex_batch.h"
#include "resources/background.h"
#include "resources/background_table.h"
#include "resources/sprites/sprite.h"
#include "resources/sprites/sprite_table.h"
#include "room/layers/layers.h"
#include "room/particles/particles.h"
#include "room/room.h"
#include "room/room_draw.h"
#include "world/event.h"
#include "world/instance.h"

// Draws the current room's layers, from the last in the list to the first. For a visible layer,
// Layers_Draw sets the depth, applies the shader, runs the begin script, hands the elements to
// Layer_DrawElement, which chooses a routine by type, then runs the end script and resets the
// shader. Tiles take one of two routes chosen by TileSet_GetDrawInfo: EmitTile writes vertices
// straight into the batch, while DrawTileGeneral goes through the tile set's own drawing.
// ForcedDrawDepth, when on, replaces the layers' own depths.
ForcedDrawDepthData ForcedDrawDepth;

namespace {

constexpr int kTriangleList = 4;
constexpr uint32_t kWhite = 0xFFFFFFFF;

// Negative scales give a negative width or height, so the edges are put in order first: x 100 with
// width -32 covers 68 to 100. Touching edges count as overlapping.
bool Overlaps(const GrRect& view, float x, float y, float w, float h) {
    float left = x, right = x + w, top = y, bottom = y + h;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    return float(view.right) >= left && float(view.bottom) >= top && right >= float(view.left) &&
           bottom >= float(view.top);
}

// The tile number of (index, frame) in the set's frame table; 0 for none or out of the table.
uint32_t FrameTile(const CBackground* set, uint32_t index, int32_t frame) {
    // A negative tile count is raised to 0 before the unsigned comparison, which then rejects any
    // index. Callers treat the 0 returned here as nothing to draw.
    if (!set->tileTable || index >= uint32_t(std::max(set->tileCount, 0)) || set->framesPerTile <= 0 || frame < 0 ||
        frame >= set->framesPerTile)
        return 0;
    uint32_t n;
    // The table holds a run of framesPerTile four-byte entries for each tile. With 4 frames, index
    // 3 and frame 2 give entry 3 * 4 + 2 = 14, at byte 56. Copying the bytes avoids any demand on
    // the table's alignment.
    std::memcpy(&n, set->tileTable + 4 * (size_t(index) * size_t(set->framesPerTile) + size_t(frame)), 4);
    return n;
}

// Six corners of one tile into `v`, its picture turned by the word's three flags.
void EmitTile(Vertex24* v, const TileSetDrawInfo& info, const CBackground* set, uint32_t word, uint32_t n, float x,
              float y, float z) {
    // Callers must have checked that tilesPerRow is above zero, as both divisions below depend on
    // it. Tile 13 with 8 per row lies in column 5 of row 1.
    const uint32_t columns = uint32_t(set->tilesPerRow);
    const float uA = info.uFirst + float(n % columns) * info.uStride;
    const float vA = info.vFirst + float(n / columns) * info.vStride;
    const float uB = uA + info.uTile, vB = vA + info.vTile;
    struct UV { float u, v; };
    UV tl{uA, vA}, tr{uB, vA}, bl{uA, vB}, br{uB, vB};
    // Mirror and flip swap texture coordinates between corners and leave the positions alone. They
    // must come before the rotation, which turns the already mirrored picture.
    if (word & kTileMirror) {
        std::swap(tl.u, tr.u);
        std::swap(bl.u, br.u);
    }
    if (word & kTileFlip) {
        std::swap(tl.v, bl.v);
        std::swap(tr.v, br.v);
    }
    // A quarter turn clockwise: the corner that was at the bottom left now shows at the top left,
    // and the old top left shows at the top right. The first corner is kept because it is
    // overwritten before its last use.
    if (word & kTileRotate) {
        const UV keep = tl;
        tl = bl;
        bl = br;
        br = tr;
        tr = keep;
    }
    const float w = float(set->tileWidth), h = float(set->tileHeight);
    // Two triangles, top left, top right, bottom left and then bottom left, top right, bottom
    // right, with the shared corners written twice because the list has no index.
    v[0] = {x, y, z, kWhite, tl.u, tl.v};
    v[1] = {x + w, y, z, kWhite, tr.u, tr.v};
    v[2] = {x, y + h, z, kWhite, bl.u, bl.v};
    v[3] = {x, y + h, z, kWhite, bl.u, bl.v};
    v[4] = {x + w, y, z, kWhite, tr.u, tr.v};
    v[5] = {x + w, y + h, z, kWhite, br.u, br.v};
}

// The slow path for tiles that cannot be cut straight from the page.
void DrawTileGeneral(CBackground* set, const TileSetDrawInfo& info, uint32_t word, uint32_t n, float x, float y) {
    const uint32_t columns = uint32_t(set->tilesPerRow);
    // Sizes are converted from the picture's own pixels to those stored on the page: at a scale of
    // 0.5 a 32 pixel tile occupies 16.
    const float tw = float(set->tileWidth) * info.sx, th = float(set->tileHeight) * info.sy;
    const float bx = float(set->tileBorderX) * info.sx, by = float(set->tileBorderY) * info.sy;
    // Tiles have a border on both sides, so neighbours lie one tile plus two borders apart. With
    // 16 pixel tiles, border 2 and scale 1, column 3 starts at 2 + 3 * 20 = 62.
    const float left = bx + float(n % columns) * (tw + 2 * bx), top = by + float(n / columns) * (th + 2 * by);
    const float xs = (word & kTileMirror) ? -1.0f : 1.0f, ys = (word & kTileFlip) ? -1.0f : 1.0f;
    const bool rotated = (word & kTileRotate) != 0;
    const float hw = float(set->tileWidth) / 2, hh = float(set->tileHeight) / 2;
    // Mirroring and turning happen around the drawing point, so the point is moved to keep the
    // tile in its cell. For a 32 by 32 tile at (100, 50): plain stays at (100, 50), mirrored
    // starts at (132, 50), rotated at (132, 50), rotated and mirrored at (132, 82).
    const float dx = rotated ? x + hh + hh * ys : x + hw - hw * xs;
    const float dy = rotated ? y + hw - hw * xs : y + hh - hh * ys;
    // Dividing by the page scale undoes the reduction above, so the tile comes out at its full
    // size.
    set->DrawGeneral(left, top, tw, th, dx, dy, xs / info.sx, ys / info.sy, rotated ? -90.0f : 0.0f, kWhite, kWhite,
                     kWhite, kWhite, 1.0f);
}

void DrawBackgroundElement(const GrRect& view, CLayer* layer, const LayerBackground& b) {
    if (!b.visible) return;
    if (CSprite* sprite = Sprite_Get(b.sprite)) {
        float xs = b.xScale, ys = b.yScale;
        // Stretching replaces the background's own scales: a 320 pixel wide sprite in a 1280 pixel
        // wide room gets 4. The size test guards the divisions.
        if (b.stretch && CurrentRoom && sprite->width > 0 && sprite->height > 0) {
            xs = float(CurrentRoom->width) / float(sprite->width);
            ys = float(CurrentRoom->height) / float(sprite->height);
        }
        // The sprite is a shared resource. Its origin is set to zero so the tiling starts exactly
        // at the layer's offset, and must be put back before anything else draws the sprite.
        const int32_t ox = sprite->xOrigin, oy = sprite->yOrigin;
        sprite->xOrigin = sprite->yOrigin = 0;
        sprite->DrawTiled(int32_t(b.imageIndex), layer->xOffset, layer->yOffset, xs, ys, b.tileHorizontal,
                          b.tileVertical, float(view.left), float(view.top), float(view.right - view.left),
                          float(view.bottom - view.top), b.blend, b.alpha);
        sprite->xOrigin = ox;
        sprite->yOrigin = oy;
        return;
    }
    // No sprite: the view is filled with the colour.
    const float keptAlpha = GR_Draw_GetAlpha();
    // Alpha is a global drawing setting, so the previous value is kept above and restored after
    // the rectangle.
    GR_Draw_SetAlpha(b.alpha);
    // Just the low 24 bits serve as the colour; opacity comes from the alpha set above.
    const uint32_t c = b.blend & 0xFFFFFF;
    GR_Draw_RectangleColour(float(view.left), float(view.top), float(view.right), float(view.bottom), c, c, c, c,
                            false);
    GR_Draw_SetAlpha(keptAlpha);
}

void DrawTileElement(const GrRect& view, const CLayer* layer, const CLayerTileElement& t) {
    if (!t.visible) return;
    CSprite* sprite = Sprite_Get(t.sprite);
    if (!sprite) return;
    const float x = t.x + layer->xOffset, y = t.y + layer->yOffset;
    // Tiles outside the view are dropped before any drawing. The scaled size may be negative,
    // which Overlaps allows for.
    if (!Overlaps(view, x, y, float(t.width) * t.xScale, float(t.height) * t.yScale)) return;
    sprite->DrawPart(0, float(t.left), float(t.top), float(t.width), float(t.height), x, y, t.xScale, t.yScale,
                     t.blend, t.alpha);
}

void DrawOldTilemap(const GrRect& view, const CLayer* layer, const CLayerOldTilemapElement& o) {
    for (const OldTileChunk* c = o.firstChunk; c; c = c->next) {
        // Just the first `used` slots of a chunk are read. A hidden slot or one without a sprite
        // is skipped and does not end the walk.
        for (int32_t i = 0; i < c->used; ++i) {
            const OldTileSlot& s = c->slots[i];
            if (!s.visible) continue;
            CSprite* sprite = Sprite_Get(s.sprite);
            if (!sprite) continue;
            const float x = s.x + layer->xOffset, y = s.y + layer->yOffset;
            if (!Overlaps(view, x, y, float(s.width) * s.xScale, float(s.height) * s.yScale)) continue;
            sprite->DrawPart(0, float(s.left), float(s.top), float(s.width), float(s.height), x, y, s.xScale,
                             s.yScale, s.blend, s.alpha);
        }
    }
}

// Calls a shader built-in by name when it is registered.
void CallShaderBuiltin(const char* name, int32_t shader) {
    int id = -1;
    // An unregistered name makes the call do nothing, so layers still draw, without their shader.
    if (!Builtin_ResolveName(name, &id)) return;
    RValue result, argument;
    RValue_SetUndefined(&result);
    RValue_SetReal(&argument, shader);
    RValue* argv[] = {&argument};
    Builtin_CallByIndex(nullptr, nullptr, &result, 1, id, argv);
    RValue_FreeIfNeeded(&result);
}

}  // namespace

// The answer has three forms: no page means nothing can be drawn; a page without `direct` means
// the caller must use DrawTileGeneral; `direct` means the coordinates are filled in for EmitTile.
TileSetDrawInfo TileSet_GetDrawInfo(const CBackground* set) {
    TileSetDrawInfo info;
    if (!set) return info;
    // A set without a page entry has a texture to itself, so coordinates are plain fractions of
    // the set's size. With width 256, tiles of 16 and border 2, a tile is 16/256 wide, the first
    // starts at 2/256 and the next 20/256 further on.
    if (!set->entry && GR_Texture_Exists(set->textureSlot)) {
        const TextureSlot& slot = TextureSlots.slots[set->textureSlot];
        const float W = float(set->width), H = float(set->height);
        if (!slot.page || W <= 0 || H <= 0) return info;
        info.page = slot.page;
        info.uTile = float(set->tileWidth) / W;
        info.vTile = float(set->tileHeight) / H;
        info.uFirst = float(set->tileBorderX) / W;
        info.vFirst = float(set->tileBorderY) / H;
        info.uStride = 2 * info.uFirst + info.uTile;
        info.vStride = 2 * info.vFirst + info.vTile;
        info.direct = true;
        return info;
    }
    const TexturePageEntry* e = set->entry;
    if (!e || !GR_Texture_Exists(e->texture) || e->imageWidth == 0 || e->imageHeight == 0) return info;
    const TextureSlot& slot = TextureSlots.slots[e->texture];
    if (!slot.page) return info;
    info.page = slot.page;
    // The scales are filled in before the trim test because DrawTileGeneral needs them for a
    // trimmed picture as well.
    info.sx = float(e->width) / float(e->imageWidth);
    info.sy = float(e->height) / float(e->imageHeight);
    // When the page holds a cropped or shifted picture, a tile's place can no longer be found by a
    // fixed stride from the picture's corner, so such sets are left to the general route.
    const bool untrimmed =
        e->xOffset == 0 && e->yOffset == 0 && e->cropWidth == e->imageWidth && e->cropHeight == e->imageHeight;
    if (!untrimmed) return info;
    const float iw = slot.inverseWidth, ih = slot.inverseHeight;
    info.uTile = float(set->tileWidth) * info.sx * iw;
    info.vTile = float(set->tileHeight) * info.sy * ih;
    // The start is the picture's place on the page plus one border; multiplying by the inverse
    // texture size turns pixels into texture coordinates.
    info.uFirst = float(e->x) * iw + float(set->tileBorderX) * info.sx * iw;
    info.vFirst = float(e->y) * ih + float(set->tileBorderY) * info.sy * ih;
    info.uStride = info.uTile + 2 * float(set->tileBorderX) * info.sx * iw;
    info.vStride = info.vTile + 2 * float(set->tileBorderY) * info.sy * ih;
    info.direct = true;
    return info;
}

void TileSet_DrawTile(const GrRect&, const CBackground* tileSet, uint32_t tileData, int32_t frame, float x, float y,
                      float depth) {
    // Zero in either field would lead to a division by zero, in the frame remainder below or in
    // the row and column of the tile.
    if (!tileSet || tileSet->tilesPerRow <= 0 || tileSet->framesPerTile <= 0) return;
    const TileSetDrawInfo info = TileSet_GetDrawInfo(tileSet);
    if (!info.page) return;
    const uint32_t word = tileData & GlobalTileMask;
    const uint32_t index = word & kTileIndexMask;
    if (index == 0) return;
    // The remainder keeps the sign of the frame, hence the correction after it: with 4 frames, 5
    // becomes 1 and -1 becomes 3.
    int32_t f = frame % tileSet->framesPerTile;
    if (f < 0) f += tileSet->framesPerTile;
    const uint32_t n = FrameTile(tileSet, index, f);
    if (n == 0) return;
    if (info.direct) {
        auto* v = static_cast<Vertex24*>(GR_Batch_AllocVertices(kTriangleList, info.page, kVertexTypeColourUv, 6));
        if (v) EmitTile(v, info, tileSet, word, n, x, y, depth);
    } else {
        // The depth is not handed on by this route; it is used by the direct one alone.
        DrawTileGeneral(const_cast<CBackground*>(tileSet), info, word, n, x, y);
    }
}

// Serves two kinds of caller. With a layer, the position comes from the element plus the layer's
// offsets and the depth from the current draw depth, so x, y and depth are ignored; without one,
// those three are used instead.
void Layer_DrawTilemapElement(const GrRect& view, CLayer* layer, CLayerTilemapElement* t, float x, float y,
                              float depth) {
    if (!t || !t->cells) return;
    CBackground* set = Background_Get(t->tileSet);
    if (!set || set->tilesPerRow <= 0 || set->tileWidth <= 0 || set->tileHeight <= 0) return;
    const TileSetDrawInfo info = TileSet_GetDrawInfo(set);
    if (!info.page) return;
    const float px = layer ? t->x + layer->xOffset : x, py = layer ? t->y + layer->yOffset : y;
    const float z = layer ? GraphicsDrawDepth : depth;
    // A bit must be set in both the map's own mask and the global one to survive, so clearing a
    // flag bit in either switches that turn off.
    const uint32_t mask = t->mask & GlobalTileMask;
    // The frame is not wrapped here, unlike in TileSet_DrawTile; outside the set's range FrameTile
    // returns 0 and the cell stays empty.
    const int32_t frame = int32_t(t->frame);
    const int32_t tw = set->tileWidth, th = set->tileHeight;
    if (!info.direct) {
        for (int32_t r = 0; r < t->height; ++r) {
            for (int32_t c = 0; c < t->width; ++c) {
                const uint32_t word = t->cells[size_t(r) * size_t(t->width) + size_t(c)] & mask;
                const uint32_t n = FrameTile(set, word & kTileIndexMask, frame);
                if ((word & kTileIndexMask) == 0 || n == 0) continue;
                DrawTileGeneral(set, info, word, n, px + float(c * tw), py + float(r * th));
            }
        }
        return;
    }
    const int32_t ix = int32_t(px), iy = int32_t(py);
    // Limits the walk to the cells the view touches, with the end exclusive. For a map at 0 with
    // 32 pixel tiles and a view from 100 to 420, columns run from 3 up to but not including 452 /
    // 32 = 14. The clamps keep the range inside the map.
    const int32_t c0 = std::max((view.left - ix) / tw, 0), c1 = std::min((view.right - ix + tw) / tw, t->width);
    const int32_t r0 = std::max((view.top - iy) / th, 0), r1 = std::min((view.bottom - iy + th) / th, t->height);
    if (c0 >= c1 || r0 >= r1) return;
    // Cells still to be visited, the current one included. It falls in the loop header, so skipped
    // cells count too, and it is therefore an upper bound on the tiles still to be drawn.
    int64_t toVisit = int64_t(c1 - c0) * int64_t(r1 - r0);
    const int64_t runMax = GR_Batch_GetMaxVertices() / 6;
    Vertex24* v = nullptr;
    int64_t left = 0;
    for (int32_t r = r0; r < r1; ++r) {
        const uint32_t* row = t->cells + size_t(r) * size_t(t->width);
        for (int32_t c = c0; c < c1; ++c, --toVisit) {
            const uint32_t word = row[c] & mask;
            const uint32_t index = word & kTileIndexMask;
            if (index == 0) continue;
            const uint32_t n = FrameTile(set, index, frame);
            if (n == 0) continue;
            if (left == 0) {
                // Room is reserved for a whole run of tiles at once, as many as could still follow
                // or as fit in one batch. It happens at the first tile that needs it, so an empty
                // area reserves nothing.
                left = std::min(toVisit, runMax);
                v = static_cast<Vertex24*>(
                    GR_Batch_AllocVertices(kTriangleList, info.page, kVertexTypeColourUv, int(left * 6)));
                if (!v) return;
            }
            EmitTile(v, info, set, word, n, px + float(c * tw), py + float(r * th), z);
            v += 6;
            --left;
        }
    }
    // Empty cells leave part of the last run unwritten, and that tail must go back or stale
    // vertices would be drawn. If 100 cells are in view, the first is filled and 40 are in total,
    // 600 vertices were reserved and 360 are returned.
    if (left > 0) GR_Batch_ReturnVertices(int(left * 6));
}

void Layer_DrawElement(const GrRect& view, CLayer* layer, CLayerElement* e) {
    switch (e->type) {
        case kLayerElementBackground:
            if (const LayerBackground* b = static_cast<CLayerBackgroundElement*>(e)->background)
                DrawBackgroundElement(view, layer, *b);
            break;
        case kLayerElementInstance:
            if (CInstance* i = static_cast<CLayerInstanceElement*>(e)->instance) Room_DrawInstance(i);
            break;
        case kLayerElementSprite: {
            const auto* s = static_cast<CLayerSpriteElement*>(e);
            if (CSprite* sprite = Sprite_Get(s->sprite))
                sprite->Draw(int32_t(s->imageIndex), s->x + layer->xOffset, s->y + layer->yOffset, s->xScale,
                             s->yScale, s->angle, s->blend, s->alpha);
            break;
        }
        case kLayerElementTilemap:
            // The zeros have no effect, since a layer is given.
            Layer_DrawTilemapElement(view, layer, static_cast<CLayerTilemapElement*>(e), 0, 0, 0);
            break;
        case kLayerElementTile: DrawTileElement(view, layer, *static_cast<CLayerTileElement*>(e)); break;
        case kLayerElementOldTilemap: DrawOldTilemap(view, layer, *static_cast<CLayerOldTilemapElement*>(e)); break;
        case kLayerElementParticleSystem:
            ParticleSystem_DrawElement(static_cast<CLayerParticleSystemElement*>(e)->system);
            break;
        default: break;
    }
}

void Layers_Draw(const GrRect& view) {
    CRoom* room = CurrentRoom;
    if (!room) return;
    for (CLayer* layer = room->layers.last; layer; layer = layer->previous) {
        if (!layer->visible) continue;
        // Depth and shader are set before the begin script, so whatever the script draws shares
        // them with the elements.
        GR_SetDrawDepth(float(ForcedDrawDepth.on ? ForcedDrawDepth.depth : layer->depth));
        Layer_ApplyShader(layer->shader);
        Layer_RunScript(layer->id, layer->beginScript, kEventDraw, kDrawEventDraw);
        for (CLayerElement* e = layer->first; e; e = e->next) {
            if (e->type == kLayerElementInstance) {
                const CInstance* i = static_cast<CLayerInstanceElement*>(e)->instance;
                if (i && i->deactivated) break;
            }
            Layer_DrawElement(view, layer, e);
        }
        // The end script runs while the layer's shader is still applied; the reset has to follow
        // it so that the next layer starts without this one's shader.
        Layer_RunScript(layer->id, layer->endScript, kEventDraw, kDrawEventDraw);
        Layer_ResetShader(layer->shader);
    }
    GraphicsFlush();
}

void Layer_RunScript(int32_t layerId, int32_t script, int32_t type, int32_t number) {
    if (script == -1) return;
    CInstance* self = ScriptObjectsEnabled ? reinterpret_cast<CInstance*>(GlobalScriptObject) : LayerScriptInstance;
    if (!self) return;
    const EventContextData kept = EventContext;
    // During the script the event's object index carries the layer id, which is how the script can
    // tell which layer it runs for.
    EventContext.objectIndex = layerId;
    EventContext.type = type;
    EventContext.number = number;
    RValue result;
    RValue_SetUndefined(&result);
    Script_Run(script, self, self, 0, &result, nullptr);
    RValue_FreeIfNeeded(&result);
    // Just the three fields set above are put back, so a surrounding event continues with its own
    // values while other changes the script made to the context remain.
    EventContext.objectIndex = kept.objectIndex;
    EventContext.type = kept.type;
    EventContext.number = kept.number;
}

void Layer_ApplyShader(int32_t shader) {
    if (shader != -1) CallShaderBuiltin("shader_set", shader);
}

// Must get the same value as Layer_ApplyShader so that the two pair up. It makes its own call
// because shader_reset takes no argument, while CallShaderBuiltin passes one.
void Layer_ResetShader(int32_t shader) {
    if (shader == -1) return;
    int id = -1;
    if (!Builtin_ResolveName("shader_reset", &id)) return;
    RValue result;
    RValue_SetUndefined(&result);
    Builtin_CallByIndex(nullptr, nullptr, &result, 0, id, nullptr);
    RValue_FreeIfNeeded(&result);
}
