// world/motion_grid.h: CGrid, a grid of free and forbidden cells over the room, with breadth-first paths; the table of grids by id.
#pragma once

#include <cstdint>

class CInstance;
class CPath;

constexpr int32_t kGridFree = 0, kGridForbidden = -1;

// Cell (h, v) is cells[v + h * vCount]: 0 free, -1 forbidden; a search's positive labels are back to
// 0 when it returns. Counts below 0 are held at 0 and cell sizes below 1 at 1, so every room position
// maps to a cell without dividing by zero.
class CGrid {
public:
    CGrid(int32_t left, int32_t top, int32_t hCount, int32_t vCount, int32_t cellWidth, int32_t cellHeight);
    virtual ~CGrid();
    CGrid(const CGrid&) = delete;
    CGrid& operator=(const CGrid&) = delete;

    void ClearAll();
    void ClearCell(int32_t h, int32_t v);
    void AddCell(int32_t h, int32_t v);
    // -1 outside the grid.
    int32_t GetCell(int32_t h, int32_t v) const;
    // Every cell from the one holding (min x, min y) to the one holding (max x, max y), clipped.
    void ClearRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void AddRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    // The cells under the instance's box; with precise only those its mask meets.
    void AddInstance(CInstance* instance, bool precise);
    // Breadth-first from the start's cell to the goal's; the path gets the start, the cell centres
    // between and the goal. False, the path unchanged, when either end is outside or forbidden or
    // no way exists. Diagonal steps never cut a corner.
    bool FindPath(CPath* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg, bool diagonal);
    // Red forbidden cells, green free ones, with the draw alpha.
    void Draw() const;

    int32_t left, top;
    int32_t cellWidth, cellHeight;
    int32_t hCount, vCount;
    int32_t* cells;
    int32_t cellCount;

private:
    bool Inside(int32_t h, int32_t v) const { return h >= 0 && h < hCount && v >= 0 && v < vCount; }
    int32_t& At(int32_t h, int32_t v) const { return cells[v + h * vCount]; }
    void FillRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value);
};

// The lowest empty slot, else a new one; the new grid's id.
int32_t MPGrid_Create(int32_t left, int32_t top, int32_t hCount, int32_t vCount, int32_t cellWidth, int32_t cellHeight);
void MPGrid_Destroy(int32_t id);
// Null for an id out of range or an empty slot.
CGrid* MPGrid_Get(int32_t id);
// Every grid deleted and the table freed (shutdown).
void MPGrid_FreeAll();
// Each ds_grid cell takes the grid's cell; reports when either id is bad or the sizes differ.
void MPGrid_ToDsGrid(int32_t grid, int32_t dsGrid);
