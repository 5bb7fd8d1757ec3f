// room/layers/tile_builtins.cpp: the legacy tile_* built-ins. They work on the running room's live tiles by
// id and by depth; without a running room there are no tiles.
#include "room/layers/tile_builtins.h"

#include <vector>

#include "core/argument_fetch.h"
#include "core/error_report.h"
#include "core/rvalue.h"
#include "core/shared_array.h"
#include "resources/background_table.h"
#include "room/room.h"

namespace {

// The tile of argument 0's id; reported when there is none.
LiveTile* TileArgument(RValue* args) {
    // Without a running room the index is -1, so that case and an unknown id share one path: the
    // error is reported and the caller gets null.
    const int32_t index = CurrentRoom ? CurrentRoom->FindTile(Argument_GetInt32(args, 0)) : -1;
    if (index < 0) {
        Error_BuildReport(kTileMissing, 0);
        return nullptr;
    }
    // The pointer leads straight into the room's tile list, so writing through it changes the live
    // tile. Use it at once and do not keep it across a call that adds, removes or sorts tiles.
    return &CurrentRoom->tiles.items[index];
}

// Getters answer 0 for a missing tile.
template <typename Read>
void Get(RValue* result, RValue* args, Read read) {
    // Does the work for all the tile getters: each passes a small function that picks one field
    // and turns it into a double. It runs only for a tile that was found.
    const LiveTile* t = TileArgument(args);
    RValue_AssignReal(result, t ? read(*t) : 0.0);
}

// Positions, depths and scales are held as floats, so large whole numbers lose precision: 16777217
// comes out as 16777216.
float F(RValue* args, int i) { return Argument_GetFloat(args, i); }
int32_t I(RValue* args, int i) { return Argument_GetInt32(args, i); }

// A count of 0 covers both an empty room and no running room, so one comparison with it also
// protects later uses of CurrentRoom.
int32_t TileCount() { return CurrentRoom ? CurrentRoom->tiles.count : 0; }

// The ids of the tiles `keep` accepts, in list order. The array starts as the one value 0 and grows
// only when something is kept.
template <typename Keep>
void SetIdArray(RValue* result, Keep keep) {
    // CurrentRoom is used without a check, so callers must have ruled out a missing room first;
    // both do so through TileCount. The ids are collected as doubles because the array is made of
    // reals.
    std::vector<double> ids;
    for (int32_t i = 0; i < CurrentRoom->tiles.count; ++i) {
        if (keep(CurrentRoom->tiles.items[i])) ids.push_back(CurrentRoom->tiles.items[i].id);
    }
    if (ids.empty()) ids.push_back(0.0);
    // The old value is released before the array is put in its place, as the result may already
    // hold something that needs freeing.
    RValue_FreeIfNeeded(result);
    RValue_SetRealArray(result, int(ids.size()), ids.data());
}

}  // namespace

void F_TileGetX(RValue* r, CInstance*, CInstance*, int, RValue* a) {
    Get(r, a, [](const LiveTile& t) { return double(t.x); });
}

void F_TileGetY(RValue* r, CInstance*, CInstance*, int, RValue* a) {
    Get(r, a, [](const LiveTile& t) { return double(t.y); });
}

void F_TileGetLeft(RValue* r, CInstance*, CInstance*, int, RValue* a) {
    Get(r, a, [](const LiveTile& t) { return double(t.left); });
}

void F_TileGetTop(RValue* r, CInstance*, CInstance*, int, RValue* a) {
    Get(r, a, [](const LiveTile& t) { return double(t.top); });
}

void F_TileGetWidth(RValue* r, CInstance*, CInstance*, int, RValue* a) {
    Get(r, a, [](const LiveTile& t) { return double(t.width); });
}

void F_TileGetHeight(RValue* r, CInstance*, CInstance*, int, RValue* a) {
    Get(r, a, [](const LiveTile& t) { return double(t.height); });
}

void F_TileGetDepth(RValue* r, CInstance*, CInstance*, int, RValue* a) {
    Get(r, a, [](const LiveTile& t) { return double(t.depth); });
}

void F_TileGetVisible(RValue* r, CInstance*, CInstance*, int, RValue* a) {
    Get(r, a, [](const LiveTile& t) { return t.visible ? 1.0 : 0.0; });
}

void F_TileGetXscale(RValue* r, CInstance*, CInstance*, int, RValue* a) {
    Get(r, a, [](const LiveTile& t) { return double(t.xScale); });
}

void F_TileGetYscale(RValue* r, CInstance*, CInstance*, int, RValue* a) {
    Get(r, a, [](const LiveTile& t) { return double(t.yScale); });
}

void F_TileGetBlend(RValue* r, CInstance*, CInstance*, int, RValue* a) {
    // The colour goes through int32_t, so a value with the top bit set comes back negative, the
    // same number a script passed in: -1 is stored as 0xFFFFFFFF and read as -1.
    Get(r, a, [](const LiveTile& t) { return double(int32_t(t.blend)); });
}

void F_TileGetAlpha(RValue* r, CInstance*, CInstance*, int, RValue* a) {
    Get(r, a, [](const LiveTile& t) { return double(t.alpha); });
}

void F_TileGetBackground(RValue* r, CInstance*, CInstance*, int, RValue* a) {
    Get(r, a, [](const LiveTile& t) { return double(t.background); });
}

void F_TileSetVisible(RValue*, CInstance*, CInstance*, int, RValue* args) {
    // The second argument is read only once the tile is found; with a missing tile the call
    // reports the error and changes nothing.
    if (LiveTile* t = TileArgument(args)) t->visible = Argument_GetBool(args, 1);
}

void F_TileSetBackground(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (LiveTile* t = TileArgument(args)) t->background = I(args, 1);
}

void F_TileSetRegion(RValue*, CInstance*, CInstance*, int, RValue* args) {
    LiveTile* t = TileArgument(args);
    if (!t) return;
    // The region is the part of the background the tile shows: left, top, width, height. The four
    // values are stored as given, with no check against the background's size.
    t->left = I(args, 1);
    t->top = I(args, 2);
    t->width = I(args, 3);
    t->height = I(args, 4);
}

void F_TileSetPosition(RValue*, CInstance*, CInstance*, int, RValue* args) {
    LiveTile* t = TileArgument(args);
    if (!t) return;
    t->x = F(args, 1);
    t->y = F(args, 2);
}

// The draw pass re-sorts the list by depth.
void F_TileSetDepth(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (LiveTile* t = TileArgument(args)) t->depth = F(args, 1);
}

void F_TileSetScale(RValue*, CInstance*, CInstance*, int, RValue* args) {
    LiveTile* t = TileArgument(args);
    if (!t) return;
    t->xScale = F(args, 1);
    t->yScale = F(args, 2);
}

// Stored as given, in the script's colour order.
void F_TileSetBlend(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (LiveTile* t = TileArgument(args)) t->blend = uint32_t(I(args, 1));
}

void F_TileSetAlpha(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (LiveTile* t = TileArgument(args)) t->alpha = F(args, 1);
}

void F_TileGetCount(RValue* result, CInstance*, CInstance*, int, RValue*) {
    RValue_AssignReal(result, TileCount());
}

void F_TileGetId(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = I(args, 0);
    // The argument is a place in the list, counted from 0, not an id. The range test comes first,
    // so without a room the count of 0 gives -1 and CurrentRoom is not touched. A place may name
    // another tile after the list is sorted or changed.
    RValue_AssignReal(result, index >= 0 && index < TileCount() ? CurrentRoom->tiles.items[index].id : -1.0);
}

// Without tiles the result is left as the call started it.
void F_TileGetIds(RValue* result, CInstance*, CInstance*, int argc, RValue*) {
    // This test stands before the argument check, so a wrong argument count is reported only when
    // there are tiles.
    if (TileCount() == 0) return;
    if (argc != 0) {
        Error_BuildReport("Incorrect argument count", 0);
        return;
    }
    SetIdArray(result, [](const LiveTile&) { return true; });
}

void F_TileGetIdsAtDepth(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    if (TileCount() == 0) return;
    const float depth = F(args, 0);
    // The comparison is exact. It works for fractions such as 0.1 because the argument is narrowed
    // to float in the same way as the depth stored by F_TileAdd and F_TileSetDepth.
    SetIdArray(result, [depth](const LiveTile& t) { return t.depth == depth; });
}

void F_TileAdd(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // The result is -1 from the start, so both early returns below leave the script with "no tile"
    // instead of an id.
    RValue_AssignReal(result, -1.0);
    const int32_t background = I(args, 0);
    // The background is checked before the room, so an unknown one is reported even when no room
    // is running. A missing room just returns -1 without an error.
    if (!Background_Exists(background)) {
        Error_BuildReport(kTileBackgroundMissing, 0);
        return;
    }
    if (!CurrentRoom) return;
    LiveTile tile{};
    // The arguments are not in field order: background, left, top, width, height, then x, y and
    // depth at 5 to 7.
    tile.x = F(args, 5);
    tile.y = F(args, 6);
    tile.background = background;
    tile.left = I(args, 1);
    tile.top = I(args, 2);
    tile.width = I(args, 3);
    tile.height = I(args, 4);
    tile.depth = F(args, 7);
    // The call takes no scale, colour or opacity, so a new tile starts at normal size, white,
    // opaque and visible. The setters change these later.
    tile.xScale = tile.yScale = 1.0f;
    tile.blend = 0xFFFFFF;
    tile.alpha = 1.0f;
    tile.visible = true;
    const int32_t index = CurrentRoom->AppendTile(tile);
    // The id is read from the list entry, since the local tile was filled in without one.
    RValue_AssignReal(result, CurrentRoom->tiles.items[index].id);
}

void F_TileExists(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // Looks the id up itself instead of through TileArgument, because asking about a missing tile
    // is a normal question here and must not raise an error.
    RValue_AssignReal(result, CurrentRoom && CurrentRoom->FindTile(I(args, 0)) >= 0 ? 1.0 : 0.0);
}

void F_TileDelete(RValue*, CInstance*, CInstance*, int, RValue* args) {
    // Deleting needs the place in the list, not a pointer to the tile, so the lookup and its error
    // are repeated here.
    const int32_t index = CurrentRoom ? CurrentRoom->FindTile(I(args, 0)) : -1;
    if (index < 0) {
        Error_BuildReport(kTileMissing, 0);
        return;
    }
    CurrentRoom->DeleteTile(index);
}

void F_TileLayerHide(RValue*, CInstance*, CInstance*, int, RValue* args) {
    // This and the other depth calls below act on a whole group of tiles through the room. With no
    // running room they do nothing and report nothing.
    if (CurrentRoom) CurrentRoom->HideTilesAtDepth(F(args, 0));
}

void F_TileLayerShow(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (CurrentRoom) CurrentRoom->ShowTilesAtDepth(F(args, 0));
}

void F_TileLayerDelete(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (CurrentRoom) CurrentRoom->DeleteTilesAtDepth(F(args, 0));
}

void F_TileLayerShift(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (CurrentRoom) CurrentRoom->ShiftTilesAtDepth(F(args, 0), F(args, 1), F(args, 2));
}

void F_TileLayerFind(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_AssignReal(result, -1.0);
    if (!CurrentRoom) return;
    // A negative index means no tile was found, and the -1 set above stays as the answer.
    // Otherwise the script gets the tile's id, not its index, so it can pass it to the other
    // calls.
    const int32_t index = CurrentRoom->FindTileAt(F(args, 0), F(args, 1), F(args, 2));
    if (index >= 0) RValue_AssignReal(result, CurrentRoom->tiles.items[index].id);
}

void F_TileLayerDeleteAt(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (CurrentRoom) CurrentRoom->DeleteTilesAt(F(args, 0), F(args, 1), F(args, 2));
}

void F_TileLayerDepth(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (CurrentRoom) CurrentRoom->SetTilesDepth(F(args, 0), F(args, 1));
}
