// room/room_tiles.cpp: a running room's legacy tiles: find, add, remove, show, move and sort them; background scrolling.
#include <algorithm>
#include <cstring>

#include "core/memory_manager.h"
#include "room/room.h"

namespace {

// The array grows by a fixed ten slots, so a room pushing its 11th tile reallocates from 10 to 20.
constexpr int32_t kTileGrowth = 10;

// The box spans from the position over the scaled size, whichever way the scale points.
bool TileHolds(const LiveTile& t, float x, float y) {
    // With width 32, x 100 and xScale -1, x2 is 68 and the box covers 68 up to but not including
    // 100. A scale of 0 gives an empty box that holds no point.
    const float x2 = t.x + float(t.width) * t.xScale;
    const float y2 = t.y + float(t.height) * t.yScale;
    return std::min(t.x, x2) <= x && x < std::max(t.x, x2) && std::min(t.y, y2) <= y && y < std::max(t.y, y2);
}

}  // namespace

// Resetting cachedTile along with the array makes the next FindTile go straight to its scan.
void CRoom::FreeTiles() {
    MemoryManager_Free(tiles.items);
    tiles = LiveTileArray{};
    cachedTile = -1;
}

// Stores a copy and returns its index. Growth may move the whole array, so pointers into
// tiles.items do not outlive this call, and the tile passed in must live outside the array.
int32_t CRoom::PushTile(const LiveTile& tile) {
    if (tiles.count == tiles.capacity) {
        tiles.capacity += kTileGrowth;
        tiles.items = static_cast<LiveTile*>(
            MemoryManager_Realloc(tiles.items, sizeof(LiveTile) * size_t(tiles.capacity), "Room_Class", __LINE__));
    }
    tiles.items[tiles.count] = tile;
    return tiles.count++;
}

// cachedTile is only a hint: it counts when it lies inside the array and the tile there still has
// the id. Deleting and sorting can therefore leave it stale, at the cost of one linear scan.
int32_t CRoom::FindTile(int32_t id) {
    if (cachedTile >= 0 && cachedTile < tiles.count && tiles.items[cachedTile].id == id) return cachedTile;
    for (int32_t i = 0; i < tiles.count; ++i) {
        if (tiles.items[i].id == id) return cachedTile = i;
    }
    return -1;
}

// The stored copy gets a fresh id and the caller's tile keeps its own. Caching the index lets a
// following FindTile for the new id hit at once.
int32_t CRoom::AppendTile(const LiveTile& tile) {
    const int32_t index = PushTile(tile);
    tiles.items[index].id = ++LastTileId;
    return cachedTile = index;
}

void CRoom::DeleteTile(int32_t index) {
    if (index < 0 || index >= tiles.count) return;
    // The ranges overlap, hence memmove. Deleting index 1 of 5 moves 5 - 1 - 1 = 3 tiles down;
    // deleting the last one moves none.
    std::memmove(tiles.items + index, tiles.items + index + 1, sizeof(LiveTile) * size_t(tiles.count - index - 1));
    if (--tiles.count == 0) FreeTiles();
}

// Depths are compared exactly, here and in the other depth methods, so a tile at 10.5 is not
// touched by a call for 10.
void CRoom::HideTilesAtDepth(float depth) {
    for (int32_t i = 0; i < tiles.count; ++i) {
        if (tiles.items[i].depth == depth) tiles.items[i].visible = false;
    }
}

void CRoom::ShowTilesAtDepth(float depth) {
    for (int32_t i = 0; i < tiles.count; ++i) {
        if (tiles.items[i].depth == depth) tiles.items[i].visible = true;
    }
}

void CRoom::ShiftTilesAtDepth(float depth, float dx, float dy) {
    for (int32_t i = 0; i < tiles.count; ++i) {
        if (tiles.items[i].depth != depth) continue;
        tiles.items[i].x += dx;
        tiles.items[i].y += dy;
    }
}

// Changes the depth only; the tiles keep their places in the array until SortTilesByDepth runs.
void CRoom::SetTilesDepth(float depth, float newDepth) {
    for (int32_t i = 0; i < tiles.count; ++i) {
        if (tiles.items[i].depth == depth) tiles.items[i].depth = newDepth;
    }
}

// Of the tiles at this depth whose box holds the point, picks the one with the nearest centre. It
// returns an index, not an id, and -1 when there is none.
int32_t CRoom::FindTileAt(float depth, float x, float y) const {
    int32_t best = -1;
    float bestDistance = 0.0f;
    for (int32_t i = 0; i < tiles.count; ++i) {
        const LiveTile& t = tiles.items[i];
        if (t.depth != depth || !TileHolds(t, x, y)) continue;
        // The signed scale carries over to the centre: x 100, width 32 and xScale -1 put it at 84.
        const float dx = t.x + float(t.width) * t.xScale * 0.5f - x;
        const float dy = t.y + float(t.height) * t.yScale * 0.5f - y;
        const float distance = dx * dx + dy * dy;
        // The strict comparison leaves a tie with the tile that comes first in the array.
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// Compacts in place and keeps the order of the survivors. kept never passes i, so no unread tile
// is overwritten.
void CRoom::DeleteTilesAtDepth(float depth) {
    int32_t kept = 0;
    for (int32_t i = 0; i < tiles.count; ++i) {
        if (tiles.items[i].depth != depth) tiles.items[kept++] = tiles.items[i];
    }
    tiles.count = kept;
    if (kept == 0) FreeTiles();
}

void CRoom::DeleteTilesAt(float depth, float x, float y) {
    int32_t kept = 0;
    for (int32_t i = 0; i < tiles.count; ++i) {
        const LiveTile& t = tiles.items[i];
        if (t.depth != depth || !TileHolds(t, x, y)) tiles.items[kept++] = t;
    }
    tiles.count = kept;
    if (kept == 0) FreeTiles();
}

void CRoom::SortTilesByDepth() {
    LiveTile* t = tiles.items;
    const int32_t n = tiles.count;
    bool sorted = true;
    // Deepest first is the wanted order; the scan stops at the first pair that breaks it, and a
    // sorted array costs no moves.
    for (int32_t i = 1; i < n && sorted; ++i) sorted = t[i - 1].depth >= t[i].depth;
    if (sorted) return;
    // Insertion sort moves a tile only past shallower ones, so equal depths keep their order.
    for (int32_t i = 1; i < n; ++i) {
        // The copy is needed because the shifting below overwrites t[i]. Depths 5, 10, 5 become
        // 10, 5, 5, with the two fives in their old order.
        const LiveTile tile = t[i];
        int32_t j = i;
        for (; j > 0 && t[j - 1].depth < tile.depth; --j) t[j] = t[j - 1];
        t[j] = tile;
    }
}

void CRoom::ScrollBackgrounds() {
    for (RoomBackground& b : backgrounds) {
        // The offset is not wrapped to the background's size here, so it keeps growing in the
        // direction of the speed.
        b.x = float(double(b.x) + double(b.speedX));
        b.y = float(double(b.y) + double(b.speedY));
    }
}
