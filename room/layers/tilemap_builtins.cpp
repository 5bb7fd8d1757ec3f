// room/layers/tilemap_builtins.cpp: the tile-map, tile-word and tile-element built-ins of the layers.
#include "room/layers/tilemap_builtins.h"

#include <cmath>

#include "core/console.h"
#include "core/shared_array.h"
#include "graphics/gr_d3d.h"
#include "resources/background.h"
#include "resources/background_table.h"
#include "room/layers/layer_builtin_args.h"
#include "room/layers/layer_draw.h"
#include "room/room.h"
#include "world/instance.h"

namespace {

using TM = CLayerTilemapElement;
using TE = CLayerTileElement;

// Answers script calls in three groups: arithmetic on single tile words, access to tile maps and
// their cells, and access to single tile elements. Map and Tile resolve argument 0 to an element
// and may return null, so callers test the pointer first. The MapSet, MapGet, TileSet and TileGet
// helpers check the argument count, find the element and run a small function for the part that
// differs. Calls by room position go through CellAtPixel and then, to reach a cell, ClampedCell.
// Cells lie row by row, and GlobalTileMask is shared by all maps.
TM* Map(const RValue* args, CLayer** outLayer = nullptr) {
    return static_cast<TM*>(LayerArgs_Element(args, 0, kLayerElementTilemap, outLayer));
}

// The static_cast does no checking of its own and relies on the element type passed beside it, so
// the constant and the cast must change together.
TE* Tile(const RValue* args) { return static_cast<TE*>(LayerArgs_Element(args, 0, kLayerElementTile)); }

// Goes to the debug console, while Report goes through Error_Display. The newline is added here,
// so the text passed in must not end with one.
void Line(const char* name, const char* what) { DebugConsole->Output("%s() - %s\n", name, what); }

// snprintf cuts a message that does not fit the buffer and still terminates it, so a long name
// shortens the text instead of overrunning it.
void Report(const char* name, const char* what) {
    char text[160];
    std::snprintf(text, sizeof text, "%s() - %s", name, what);
    Error_Display(text, false);
}

// The kind is written last so that it replaces whatever kind RValue_AssignReal leaves. The value
// itself stays 1.0 or 0.0.
void SetBool(RValue* r, bool value) {
    RValue_AssignReal(r, value ? 1.0 : 0.0);
    r->kind = kKindBool;
}

// An index bit counts only if the map's own mask and the global mask both keep it. With a map mask
// of 0xFF, and the other two masks keeping the low byte, index 300 (0x12C) is seen as 0x2C, which
// is 44.
uint32_t MaskedIndex(const TM* map, uint32_t word) { return word & map->mask & GlobalTileMask & kTileIndexMask; }

// The tile set's count when it exists; writes are then held to it.
bool FitsTileSet(const TM* map, uint32_t word, const CBackground* set) {
    // With no tile set there is no limit and every word passes. A negative count is raised to 0
    // before the cast, because as an unsigned number it would become a huge limit. A count of 64
    // accepts 0 to 63, and a count of 0 accepts nothing.
    return !set || MaskedIndex(map, word) < uint32_t(set->tileCount > 0 ? set->tileCount : 0);
}

// The setter receives the whole argument array, so the new value is at index 1, not 0. A map that
// is not found is skipped without a message. The parameter is a plain function pointer, so the
// lambdas passed in cannot capture anything.
void MapSet(RValue* r, int argc, const RValue* args, const char* name, void (*set)(TM*, const RValue*)) {
    if (LayerArgs_WrongCount(r, argc, 2, name)) return;
    if (TM* map = Map(args)) set(map, args);
}

// When the map is not found, nothing is assigned and the result stays as it was after the count
// check. TileGet differs: it writes a stated fallback first.
void MapGet(RValue* r, int argc, const RValue* args, const char* name, double (*get)(const TM*)) {
    if (LayerArgs_WrongCount(r, argc, 1, name)) return;
    if (const TM* map = Map(args)) RValue_AssignReal(r, get(map));
}

// Tile elements' wrong-count texts put the name in double quotes.
bool TileWrongCount(RValue* r, int argc, int wanted, const char* name) {
    char quoted[96];
    std::snprintf(quoted, sizeof quoted, "\"%s\"", name);
    return LayerArgs_WrongCount(r, argc, wanted, quoted);
}

void TileSet(RValue* r, int argc, const RValue* args, const char* name, void (*set)(TE*, const RValue*)) {
    if (TileWrongCount(r, argc, 2, name)) return;
    if (TE* t = Tile(args)) set(t, args);
}

// The fallback is stored after the count check and before the lookup, so a missing tile gives a
// usable value, such as 1 for a scale or -1 for a sprite. A call with the wrong count returns
// before the fallback is written.
void TileGet(RValue* r, int argc, const RValue* args, const char* name, double notFound, double (*get)(const TE*)) {
    if (TileWrongCount(r, argc, 1, name)) return;
    RValue_AssignReal(r, notFound);
    if (const TE* t = Tile(args)) RValue_AssignReal(r, get(t));
}

// Exchanges the lowest and third bytes and keeps the other two: 0xFF112233 becomes 0xFF332211.
// Applying it twice restores the input, which is why the blend setter and getter can share it.
uint32_t SwapRedBlue(uint32_t c) { return (c & 0xFF00FF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu); }

// A tile word's bit set or cleared by a flag argument.
void WordFlag(RValue* r, int argc, const RValue* args, const char* name, uint32_t bit) {
    if (LayerArgs_WrongCount(r, argc, 2, name)) return;
    const uint32_t word = Argument_GetUInt32(args, 0);
    // Setting or clearing leaves every other bit alone, and repeating the call changes nothing
    // more. A double holds each 32-bit value exactly, so the word survives the trip through a
    // script number.
    RValue_AssignReal(r, double(Argument_GetBool(args, 1) ? word | bit : word & ~bit));
}

// Works on the number alone and looks up no map or tile set, so it accepts a word from any source,
// including one that was never stored in a cell.
void WordGet(RValue* r, int argc, const RValue* args, const char* name, uint32_t (*get)(uint32_t)) {
    if (LayerArgs_WrongCount(r, argc, 1, name)) return;
    RValue_AssignReal(r, double(get(Argument_GetUInt32(args, 0))));
}

// The cell under a room position. False (silently) when the point is outside the map; the checks
// before it report as their built-in says.
struct PixelCell {
    // Callers declare this struct without initialising it, and CellAtPixel fills it only when it
    // returns Found. After any other answer its members must not be read.
    TM* map;
    const CBackground* set;
    // Column and row as floored from the position, not yet forced into the map. Use ClampedCell to
    // turn them into an index.
    int32_t cx, cy;
};

// Reported means a message has already gone out, Outside means a silent miss, and Found means the
// cell was filled in. Callers go on only with Found, so a new failure value would need no change
// in them.
enum class PixelLookup { Reported, Outside, Found };

// Expects the map, x and y at indices 0, 1 and 2, with the count already checked by the caller.
// The lineBreak flag adds a newline to the two Error_Display texts only, since Line always
// supplies its own.
PixelLookup CellAtPixel(const RValue* args, const char* name, bool lineBreak, PixelCell* out) {
    CLayer* layer = nullptr;
    TM* map = Map(args, &layer);
    if (!map || !layer) {
        Line(name, "couldn't find specified tilemap");
        return PixelLookup::Reported;
    }
    char text[160];
    if (!map->cells) {
        std::snprintf(text, sizeof text, "%s() - tilemap element corrupted%s", name, lineBreak ? "\n" : "");
        Error_Display(text, false);
        return PixelLookup::Reported;
    }
    const CBackground* set = Background_Get(map->tileSet);
    // Rejecting sizes of zero or less here is what allows the divisions by tile width and height
    // further down.
    if (!set || set->tileWidth <= 0 || set->tileHeight <= 0) {
        std::snprintf(text, sizeof text, "%s() - could not find tileset for this map%s", name, lineBreak ? "\n" : "");
        Error_Display(text, false);
        return PixelLookup::Reported;
    }
    // The map's position is relative to its layer, so both offsets come off. For x = 100, a map at
    // 32 and a layer offset of 10, px is 58, which with 16-pixel tiles is 3.625 and so column 3.
    const float px = Argument_GetFloat(args, 1) - (map->x + layer->xOffset);
    const float py = Argument_GetFloat(args, 2) - (map->y + layer->yOffset);
    // The right and bottom edges are exclusive: 20 columns of 16 pixels accept 319.9 but not 320.
    // The extents are multiplied as floats, so a large map cannot overflow an integer here. A map
    // with no columns or rows always ends up Outside.
    if (px < 0.0f || py < 0.0f || px >= float(set->tileWidth) * float(map->width) ||
        py >= float(set->tileHeight) * float(map->height))
        return PixelLookup::Outside;
    // Multiplying by a rounded reciprocal can land exactly on the column count for a point just
    // inside the far edge. That is why ClampedCell exists despite the bounds test above.
    const float rx = 1.0f / float(set->tileWidth), ry = 1.0f / float(set->tileHeight);
    const float fx = px * rx, fy = py * ry;
    *out = {map, set, int32_t(std::floor(fx)), int32_t(std::floor(fy))};
    return PixelLookup::Found;
}

// Needs a width and height of at least 1, which a Found answer guarantees. In a map 20 wide,
// column 20 of row 2 is pulled back to 19 and gives 19 + 2 * 20 = 59.
size_t ClampedCell(const PixelCell& c) {
    const int32_t cx = c.cx < 0 ? 0 : (c.cx >= c.map->width ? c.map->width - 1 : c.cx);
    const int32_t cy = c.cy < 0 ? 0 : (c.cy >= c.map->height ? c.map->height - 1 : c.cy);
    return size_t(cx) + size_t(cy) * size_t(c.map->width);
}

// Negative cells must be refused before the index is worked out, because the cast to size_t would
// turn them into enormous offsets.
bool InMap(const TM* map, int32_t cx, int32_t cy) { return cx >= 0 && cy >= 0 && cx < map->width && cy < map->height; }

}  // namespace

// ---- Tile words and the global mask -----------------------------------------------------------

void F_TileSetEmpty(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    if (LayerArgs_WrongCount(r, n, 1, "tile_set_empty")) return;
    // Only the index bits go to zero. Flip, mirror, rotate and any other bits outside the index
    // mask stay, so the returned word can still be non-zero.
    RValue_AssignReal(r, double(Argument_GetUInt32(a, 0) & ~kTileIndexMask));
}
void F_TileSetIndex(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    if (LayerArgs_WrongCount(r, n, 2, "tile_set_index")) return;
    // The old index has to be cleared before the new one is merged with OR. Otherwise the two
    // would mix: old 5 and new 2 would give 7.
    const uint32_t word = Argument_GetUInt32(a, 0) & ~kTileIndexMask;
    RValue_AssignReal(r, double(word | Argument_GetUInt32(a, 1)));
}
void F_TileSetFlip(RValue* r, CInstance*, CInstance*, int n, RValue* a) { WordFlag(r, n, a, "tile_set_flip", kTileFlip); }
void F_TileSetMirror(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    WordFlag(r, n, a, "tile_set_mirror", kTileMirror);
}
void F_TileSetRotate(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    WordFlag(r, n, a, "tile_set_rotate", kTileRotate);
}
void F_TileGetEmpty(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    // A word counts as empty when its index is 0, even if flip or rotate bits are set. The answer
    // is a plain real 1 or 0, without the boolean kind that SetBool gives.
    WordGet(r, n, a, "tilemap_tile_get_empty", [](uint32_t w) { return (w & kTileIndexMask) == 0 ? 1u : 0u; });
}
void F_TileGetIndex(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    WordGet(r, n, a, "tilemap_tile_get_index", [](uint32_t w) { return w & kTileIndexMask; });
}
void F_TileGetFlip(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    WordGet(r, n, a, "tilemap_tile_get_flip", [](uint32_t w) { return (w & kTileFlip) ? 1u : 0u; });
}
void F_TileGetMirror(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    WordGet(r, n, a, "tilemap_tile_get_mirror", [](uint32_t w) { return (w & kTileMirror) ? 1u : 0u; });
}
void F_TileGetRotate(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    WordGet(r, n, a, "tilemap_tile_get_rotate", [](uint32_t w) { return (w & kTileRotate) ? 1u : 0u; });
}
void F_TilemapSetGlobalMask(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    if (LayerArgs_WrongCount(r, n, 1, "tilemap_set_global_mask")) return;
    // Takes effect at once for every map, because MaskedIndex reads it on each check. Words
    // already stored in cells are not rewritten.
    GlobalTileMask = Argument_GetUInt32(a, 0);
}
// Takes no count check, so extra arguments are simply ignored.
void F_TilemapGetGlobalMask(RValue* r, CInstance*, CInstance*, int, RValue*) { RValue_AssignReal(r, GlobalTileMask); }

// ---- Tile maps --------------------------------------------------------------------------------

void F_LayerTilemapGetId(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    if (LayerArgs_WrongCount(r, n, 1, "layer_tilemap_get_id")) return;
    CLayer* layer = LayerArgs_Layer(Layer_GetTargetRoom(), a, 0);
    if (!layer) {
        Line("layer_tilemap_get_id", "specified tilemap not found");
        return;
    }
    // Searches by the layer's own name, so a tile map is found only if it is named like the layer
    // that holds it. An element of that name but of another type leaves the result unassigned
    // here.
    const CLayerElement* e = Layer_FindElementByName(layer, layer->name);
    if (e && e->type == kLayerElementTilemap) RValue_AssignReal(r, e->id);
}

void F_LayerTilemapExists(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    // The routine itself writes only the 1.0 for a match. The answer for no match rests on the 0.0
    // handed to the count check, so that argument must stay.
    if (LayerArgs_WrongCount(r, n, 2, "layer_tilemap_exists", 0.0)) return;
    CLayer* layer = LayerArgs_Layer(Layer_GetTargetRoom(), a, 0);
    if (!layer) {
        Line("layer_tilemap_exists", "specified tilemap not found");
        return;
    }
    // The search covers the given layer alone, so the id of a tile map on another layer does not
    // count as existing.
    const CLayerElement* e = Layer_FindElementById(layer, Argument_GetInt32(a, 1));
    if (e && e->type == kLayerElementTilemap) RValue_AssignReal(r, 1.0);
}

void F_TilemapTileset(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    // The number is stored without looking the tile set up. Code that needs the set resolves it
    // later with Background_Get and deals with null at that point.
    MapSet(r, n, a, "tilemap_tileset", [](TM* m, const RValue* v) { m->tileSet = Argument_GetInt32(v, 1); });
}
void F_TilemapX(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    MapSet(r, n, a, "tilemap_x", [](TM* m, const RValue* v) { m->x = Argument_GetFloat(v, 1); });
}
void F_TilemapY(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    MapSet(r, n, a, "tilemap_y", [](TM* m, const RValue* v) { m->y = Argument_GetFloat(v, 1); });
}
void F_TilemapGetTileset(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    MapGet(r, n, a, "tilemap_get_tileset", [](const TM* m) { return double(m->tileSet); });
}
void F_TilemapGetX(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    MapGet(r, n, a, "tilemap_get_x", [](const TM* m) { return double(m->x); });
}
void F_TilemapGetY(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    MapGet(r, n, a, "tilemap_get_y", [](const TM* m) { return double(m->y); });
}
void F_TilemapGetWidth(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    MapGet(r, n, a, "tilemap_get_width", [](const TM* m) { return double(m->width); });
}
void F_TilemapGetHeight(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    MapGet(r, n, a, "tilemap_get_height", [](const TM* m) { return double(m->height); });
}
void F_TilemapSetWidth(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    // Width is also the row stride of the cell array, so it must change through Tilemap_Resize.
    // Writing the field alone would make every row after the first start at the wrong cell. The
    // current height is passed back to keep it as it is.
    MapSet(r, n, a, "tilemap_set_width",
           [](TM* m, const RValue* v) { Tilemap_Resize(m, Argument_GetInt32(v, 1), m->height); });
}
void F_TilemapSetHeight(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    // Resizes for the same reason as the width does: height bounds the rows that InMap lets
    // through, so it has to agree with the cell array.
    MapSet(r, n, a, "tilemap_set_height",
           [](TM* m, const RValue* v) { Tilemap_Resize(m, m->width, Argument_GetInt32(v, 1)); });
}

namespace {
// A missing map ends silently, while a map whose tile set cannot be found is reported. Neither
// case assigns a size. The width flag picks which side of the tile is returned.
void TileSize(RValue* r, int argc, const RValue* args, const char* name, bool width) {
    if (LayerArgs_WrongCount(r, argc, 1, name)) return;
    const TM* map = Map(args);
    if (!map) return;
    const CBackground* set = Background_Get(map->tileSet);
    if (!set) {
        Report(name, "could not find tileset for this map");
        return;
    }
    RValue_AssignReal(r, width ? set->tileWidth : set->tileHeight);
}
}  // namespace

void F_TilemapGetTileWidth(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    TileSize(r, n, a, "tilemap_get_tile_width", true);
}
void F_TilemapGetTileHeight(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    TileSize(r, n, a, "tilemap_get_tile_height", false);
}

void F_TilemapGetFrame(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    if (LayerArgs_WrongCount(r, n, 1, "tilemap_get_frame")) return;
    if (const TM* map = Map(a)) {
        RValue_AssignReal(r, map->frame);
    } else {
        Line("tilemap_get_frame", "couldn't find specified tilemap");
    }
}
void F_TilemapSetMask(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    if (LayerArgs_WrongCount(r, n, 2, "tilemap_set_mask")) return;
    if (TM* map = Map(a)) {
        // Replaces the map's mask instead of combining with the old one. It feeds the index check
        // in MaskedIndex, and the words in the cells keep all their bits.
        map->mask = Argument_GetUInt32(a, 1);
    } else {
        Line("tilemap_set_mask", "couldn't find specified tilemap");
    }
}
void F_TilemapGetMask(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    if (LayerArgs_WrongCount(r, n, 1, "tilemap_get_mask")) return;
    if (const TM* map = Map(a)) {
        RValue_AssignReal(r, map->mask);
    } else {
        Line("tilemap_get_mask", "couldn't find specified tilemap");
    }
}

void F_TilemapGet(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    if (LayerArgs_WrongCount(r, n, 3, "tilemap_get")) return;
    const TM* map = Map(a);
    if (!map) {
        Line("tilemap_get", "couldn't find specified tilemap");
        return;
    }
    // A map can be found and still have no cell array, so this test must come before any indexing.
    if (!map->cells) {
        Report("tilemap_get", "tilemap element corrupted");
        return;
    }
    const int32_t cx = Argument_GetInt32(a, 1), cy = Argument_GetInt32(a, 2);
    // Returns the stored word whole, flags included and no mask applied. In a map 20 wide, cell
    // (3, 2) is at 3 + 2 * 20 = 43. A cell outside the map assigns nothing.
    if (InMap(map, cx, cy)) RValue_AssignReal(r, map->cells[size_t(cx) + size_t(cy) * size_t(map->width)]);
}

void F_TilemapSet(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    // Set first so that each early return below answers false without having to say so. Only the
    // very last step turns it into true.
    SetBool(r, false);
    if (n != 4) {
        Error_Display("tilemap_set() - wrong number of arguments\n", false);
        return;
    }
    TM* map = Map(a);
    if (!map) {
        Line("tilemap_set", "couldn't find specified tilemap");
        return;
    }
    if (!map->cells) {
        Line("tilemap_set", "tilemap is 0 by 0, not setting anything");
        return;
    }
    const uint32_t word = Argument_GetUInt32(a, 1);
    // The word sits between the map and the cell here, so the cell is in arguments 2 and 3, unlike
    // tilemap_get, which has it in 1 and 2.
    const int32_t cx = Argument_GetInt32(a, 2), cy = Argument_GetInt32(a, 3);
    // A cell outside the map answers false without a message, whereas an index too large for the
    // tile set is also logged.
    if (!InMap(map, cx, cy)) return;
    if (!FitsTileSet(map, word, Background_Get(map->tileSet))) {
        Line("tilemap_set", "tile index outside tile set size");
        return;
    }
    // The word is stored as given. The masks serve only to judge its index and do not trim what is
    // kept.
    map->cells[size_t(cx) + size_t(cy) * size_t(map->width)] = word;
    SetBool(r, true);
}

void F_TilemapGetAtPixel(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    if (LayerArgs_WrongCount(r, n, 3, "tilemap_get_at_pixel")) return;
    PixelCell c;
    if (CellAtPixel(a, "tilemap_get_at_pixel", false, &c) == PixelLookup::Found)
        RValue_AssignReal(r, c.map->cells[ClampedCell(c)]);
}

void F_TilemapSetAtPixel(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    SetBool(r, false);
    if (n != 4) {
        Error_Display("tilemap_set_at_pixel() - wrong number of arguments", false);
        return;
    }
    // The word comes second: the position is read from the two after it.
    RValue position[3] = {a[0], a[2], a[3]};
    PixelCell c;
    // Reported and Outside are treated alike: both leave with the false set at the start.
    if (CellAtPixel(position, "tilemap_set_at_pixel", true, &c) != PixelLookup::Found) return;
    const uint32_t word = Argument_GetUInt32(a, 1);
    // After Found the tile set is known to exist, so the count limit always applies here. In
    // tilemap_set a missing tile set lets any word through.
    if (!FitsTileSet(c.map, word, c.set)) {
        Line("tilemap_set_at_pixel", "tile index outside tile set count");
        return;
    }
    c.map->cells[ClampedCell(c)] = word;
    SetBool(r, true);
}

void F_TilemapGetCellXAtPixel(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    if (LayerArgs_WrongCount(r, n, 3, "tilemap_get_cell_x_at_pixel")) return;
    PixelCell c;
    // Returns a column counted from the map's left edge, so moving the map or its layer changes
    // the answer for the same room position. Nothing is assigned for a point outside.
    if (CellAtPixel(a, "tilemap_get_cell_x_at_pixel", false, &c) == PixelLookup::Found) RValue_AssignReal(r, c.cx);
}

void F_TilemapGetCellYAtPixel(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    if (LayerArgs_WrongCount(r, n, 3, "tilemap_get_cell_y_at_pixel")) return;
    PixelCell c;
    if (CellAtPixel(a, "tilemap_get_cell_y_at_pixel", false, &c) == PixelLookup::Found) RValue_AssignReal(r, c.cy);
}

void F_TilemapClear(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    if (LayerArgs_WrongCount(r, n, 2, "tilemap_clear")) return;
    CLayer* layer = nullptr;
    TM* map = Map(a, &layer);
    if (!map || !layer) return;
    if (!map->cells) {
        Report("tilemap_clear", "tilemap element corrupted");
        return;
    }
    const uint32_t word = Argument_GetUInt32(a, 1);
    // Each side is widened before the multiplication, so the product is not worked out in 32-bit
    // int. If either side is 0 the loop below does not run.
    const size_t cells = size_t(map->width) * size_t(map->height);
    for (size_t i = 0; i < cells; ++i) map->cells[i] = word;
}

void F_DrawTilemap(RValue* r, CInstance* self, CInstance*, int n, RValue* a) {
    if (LayerArgs_WrongCount(r, n, 3, "draw_tilemap")) return;
    TM* map = Map(a);
    if (!map) {
        Line("draw_tilemap", "couldn't find specified tilemap");
        return;
    }
    if (!map->cells) {
        Report("draw_tilemap", "tilemap element corrupted");
        return;
    }
    // Position comes from the arguments and depth from the calling instance. The caller may be
    // null, in which case depth 0 is used.
    Layer_DrawTilemapElement(GraphicsView.region, nullptr, map, Argument_GetFloat(a, 1), Argument_GetFloat(a, 2),
                             self ? self->depth : 0.0f);
}

// ---- Tile elements ----------------------------------------------------------------------------

void F_LayerTileExists(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    if (!LayerArgs_Start(r, n == 1 || n == 2, "layer_tile_exists() - takes one or two parameters", 0.0)) return;
    CRoom* room = Layer_GetTargetRoom();
    if (n == 1) {
        // With one argument, an element of any type with that id counts. The two-argument form
        // below is narrower, asking for a tile element on the given layer.
        if (Layer_GetElement(room, Argument_GetInt32(a, 0), nullptr)) RValue_AssignReal(r, 1.0);
        return;
    }
    const CLayerElement* e = Layer_FindElementById(LayerArgs_Layer(room, a, 0), Argument_GetInt32(a, 1));
    if (e && e->type == kLayerElementTile) RValue_AssignReal(r, 1.0);
}

void F_LayerTileChange(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    TileSet(r, n, a, "layer_tile_change", [](TE* t, const RValue* v) { t->sprite = Argument_GetInt32(v, 1); });
}
void F_LayerTileXscale(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    TileSet(r, n, a, "layer_tile_xscale", [](TE* t, const RValue* v) { t->xScale = Argument_GetFloat(v, 1); });
}
void F_LayerTileYscale(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    TileSet(r, n, a, "layer_tile_yscale", [](TE* t, const RValue* v) { t->yScale = Argument_GetFloat(v, 1); });
}
void F_LayerTileBlend(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    TileSet(r, n, a, "layer_tile_blend", [](TE* t, const RValue* v) {
        // Low 32 bits through a 64-bit integer, so colours above 0x7FFFFFFF keep theirs.
        const double colour = std::trunc(double(Argument_GetFloat(v, 1)));
        // Converting a double beyond the 64-bit range is undefined in C++, so anything from 9.2e18
        // up, just under 2^63, becomes 0. NaN fails the comparison and also gives 0. A value of -1
        // passes and its low 32 bits are 0xFFFFFFFF.
        const int64_t whole = std::fabs(colour) < 9.2e18 ? int64_t(colour) : 0;
        // Stored with red and blue exchanged from the script's order: 0x0000FF is kept as
        // 0xFF0000. F_LayerTileGetBlend must swap back, so the two change together.
        t->blend = SwapRedBlue(uint32_t(uint64_t(whole)));
    });
}
void F_LayerTileAlpha(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    TileSet(r, n, a, "layer_tile_alpha", [](TE* t, const RValue* v) { t->alpha = Argument_GetFloat(v, 1); });
}
void F_LayerTileX(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    TileSet(r, n, a, "layer_tile_x", [](TE* t, const RValue* v) { t->x = Argument_GetFloat(v, 1); });
}
void F_LayerTileY(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    TileSet(r, n, a, "layer_tile_y", [](TE* t, const RValue* v) { t->y = Argument_GetFloat(v, 1); });
}
void F_LayerTileVisible(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    // Compares the real with zero, so any non-zero number makes the tile visible, 0.2 and -1
    // included.
    TileSet(r, n, a, "layer_tile_visible", [](TE* t, const RValue* v) { t->visible = Argument_GetReal(v, 1) != 0.0; });
}

void F_LayerTileRegion(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    if (LayerArgs_WrongCount(r, n, 5, "layer_tile_region")) return;
    TE* t = Tile(a);
    if (!t) return;
    // All four fields are written only once the tile is known to exist, so a failed call never
    // leaves a region half changed.
    t->left = Argument_GetInt32(a, 1);
    t->top = Argument_GetInt32(a, 2);
    t->width = Argument_GetInt32(a, 3);
    t->height = Argument_GetInt32(a, 4);
}

void F_LayerTileGetSprite(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    TileGet(r, n, a, "layer_tile_get_sprite", -1.0, [](const TE* t) { return double(t->sprite); });
}
void F_LayerTileGetXscale(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    TileGet(r, n, a, "layer_tile_get_xscale", 1.0, [](const TE* t) { return double(t->xScale); });
}
void F_LayerTileGetYscale(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    TileGet(r, n, a, "layer_tile_get_yscale", 1.0, [](const TE* t) { return double(t->yScale); });
}
void F_LayerTileGetBlend(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    // Undoes the swap made on storing, so a script reads colours in the order it wrote them.
    TileGet(r, n, a, "layer_tile_get_blend", 0.0, [](const TE* t) { return double(SwapRedBlue(t->blend)); });
}
void F_LayerTileGetAlpha(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    TileGet(r, n, a, "layer_tile_get_alpha", 0.0, [](const TE* t) { return double(t->alpha); });
}
void F_LayerTileGetX(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    TileGet(r, n, a, "layer_tile_get_x", 0.0, [](const TE* t) { return double(t->x); });
}
void F_LayerTileGetY(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    TileGet(r, n, a, "layer_tile_get_y", 0.0, [](const TE* t) { return double(t->y); });
}
void F_LayerTileGetVisible(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    TileGet(r, n, a, "layer_tile_get_visible", 0.0, [](const TE* t) { return t->visible ? 1.0 : 0.0; });
}

void F_LayerTileGetRegion(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    if (LayerArgs_WrongCount(r, n, 1, "layer_tile_get_region")) return;
    const TE* t = Tile(a);
    if (!t) return;
    // Same order as arguments 1 to 4 of layer_tile_region, so a script can pass the entries
    // straight back.
    const double region[4] = {double(t->left), double(t->top), double(t->width), double(t->height)};
    // Whatever the result already holds is released before the array replaces it, otherwise that
    // content could be lost without being freed.
    RValue_FreeIfNeeded(r);
    RValue_SetRealArray(r, 4, region);
}
