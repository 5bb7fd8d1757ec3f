// world/motion_grid.cpp: the planning grid's cells, its breadth-first path search and the table of grids.
#include "world/motion_grid.h"

#include <algorithm>
#include <climits>
#include <new>
#include <vector>

#include "core/error_report.h"
#include "graphics/draw_primitives.h"
#include "library/ds/ds_grid.h"
#include "library/ds/ds_tables.h"
#include "resources/path.h"
#include "world/instance.h"

namespace {

constexpr uint32_t kForbiddenColour = 0x0000FF;  // red, 0xBBGGRR
constexpr uint32_t kFreeColour = 0x008000;
constexpr float kPointSpeed = 100.0f;
// Grids of more cells than this are made empty: their cells would not fit in an int's index.
constexpr int64_t kMaxGridCells = int64_t(1) << 28;

// A grid's id is its index here. A null entry is a destroyed grid's slot, waiting to be used
// again.
std::vector<CGrid*> Grids;

// Shared by every search; emptied at each start. Each cell is queued once per search, so the
// array also lists every labelled cell for the reset.
std::vector<int32_t> GridQueue;

// The first and last cell of a span, in 64 bits so that no room position or cell size overflows.
int32_t LowCell(int64_t offset, int32_t size) { return int32_t(std::clamp<int64_t>(offset / size, 0, INT32_MAX)); }
// With LowCell this cuts a span to the grid: 100 / 16 = 6 is held at 4 in a grid of 5 cells. A
// span ending well to the left gives -1, below any low cell, so a loop over it does not run.
int32_t HighCell(int64_t offset, int32_t size, int32_t count) {
    return int32_t(std::clamp<int64_t>(offset / size, -1, int64_t(count) - 1));
}

}  // namespace

// Cell sizes are raised to at least 1, because every conversion from room to cell divides by them;
// negative counts become 0.
CGrid::CGrid(int32_t l, int32_t t, int32_t h, int32_t v, int32_t cw, int32_t ch)
    : left(l), top(t), cellWidth(std::max(cw, 1)), cellHeight(std::max(ch, 1)), hCount(std::max(h, 0)),
      vCount(std::max(v, 0)), cells(nullptr), cellCount(0) {
    // The product is taken in 64 bits before it is trusted to an int; past the limit both counts
    // drop to 0 together.
    if (int64_t(hCount) * vCount > kMaxGridCells) hCount = vCount = 0;
    cellCount = hCount * vCount;
    // The extra element gives even an empty grid an array, and the brackets set all of it to 0.
    // When memory runs out the counts go to 0 instead, so no cell lies inside the grid.
    cells = new (std::nothrow) int32_t[size_t(cellCount) + 1]();
    if (!cells) hCount = vCount = cellCount = 0;
}

CGrid::~CGrid() { delete[] cells; }

void CGrid::ClearAll() { std::fill(cells, cells + cellCount, kGridFree); }

void CGrid::ClearCell(int32_t h, int32_t v) {
    // A cell outside the grid is ignored, as in AddCell.
    if (Inside(h, v)) At(h, v) = kGridFree;
}

void CGrid::AddCell(int32_t h, int32_t v) {
    if (Inside(h, v)) At(h, v) = kGridForbidden;
}

int32_t CGrid::GetCell(int32_t h, int32_t v) const { return Inside(h, v) ? At(h, v) : -1; }

void CGrid::FillRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t value) {
    // The corners may come in any order. The cell holding the far corner is filled too, so a
    // rectangle filling only part of a cell still marks all of it.
    const int32_t h0 = LowCell(int64_t(std::min(x1, x2)) - left, cellWidth);
    const int32_t h1 = HighCell(int64_t(std::max(x1, x2)) - left, cellWidth, hCount);
    const int32_t v0 = LowCell(int64_t(std::min(y1, y2)) - top, cellHeight);
    const int32_t v1 = HighCell(int64_t(std::max(y1, y2)) - top, cellHeight, vCount);
    for (int32_t h = h0; h <= h1; ++h) {
        for (int32_t v = v0; v <= v1; ++v) At(h, v) = value;
    }
}

void CGrid::ClearRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { FillRectangle(x1, y1, x2, y2, kGridFree); }

void CGrid::AddRectangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    FillRectangle(x1, y1, x2, y2, kGridForbidden);
}

void CGrid::AddInstance(CInstance* instance, bool precise) {
    // Both ways below read the box's edges, so it is brought up to date first.
    if (instance->bboxDirty) instance->Compute_BoundingBox(true);
    if (!precise) {
        FillRectangle(instance->bbox_left, instance->bbox_top, instance->bbox_right, instance->bbox_bottom,
                      kGridForbidden);
        return;
    }
    const int32_t h0 = LowCell(int64_t(instance->bbox_left) - left, cellWidth);
    const int32_t h1 = HighCell(int64_t(instance->bbox_right) - left, cellWidth, hCount);
    const int32_t v0 = LowCell(int64_t(instance->bbox_top) - top, cellHeight);
    const int32_t v1 = HighCell(int64_t(instance->bbox_bottom) - top, cellHeight, vCount);
    for (int32_t h = h0; h <= h1; ++h) {
        for (int32_t v = v0; v <= v1; ++v) {
            // A cell already forbidden can only stay so, which saves the mask test.
            if (At(h, v) == kGridForbidden) continue;
            const float cl = float(left + int64_t(h) * cellWidth), ct = float(top + int64_t(v) * cellHeight);
            // The rectangle ends one pixel before the next cell: a cell 16 wide at 0 is tested
            // from 0 to 15, so that an instance touching only its neighbour does not mark it.
            if (instance->CollisionRectangle(cl, ct, cl + float(cellWidth) - 1, ct + float(cellHeight) - 1, true))
                At(h, v) = kGridForbidden;
        }
    }
}

// Spreads out from the start cell, labelling each cell one higher than the cell it was reached
// from, until the goal comes up; then follows falling labels back to build the path. The labels
// are written into the grid's own cells, so they have to be taken out before the return.
bool CGrid::FindPath(CPath* path, int32_t xs, int32_t ys, int32_t xg, int32_t yg, bool diagonal) {
    if (!path) return false;
    GridQueue.clear();
    auto outside = [this](int32_t x, int32_t y) {
        return x < left || int64_t(x) >= int64_t(left) + int64_t(cellWidth) * hCount || y < top ||
               int64_t(y) >= int64_t(top) + int64_t(cellHeight) * vCount;
    };
    // Also turns away an empty grid, in which every point is outside, so the divisions by vCount
    // below never meet 0.
    if (outside(xs, ys) || outside(xg, yg)) return false;
    const int32_t hs = int32_t((int64_t(xs) - left) / cellWidth), vs = int32_t((int64_t(ys) - top) / cellHeight);
    const int32_t hg = int32_t((int64_t(xg) - left) / cellWidth), vg = int32_t((int64_t(yg) - top) / cellHeight);
    if (At(hs, vs) == kGridForbidden || At(hg, vg) == kGridForbidden) return false;

    // A labelled cell is no longer free, so this also keeps a cell from being queued twice.
    auto open = [this](int32_t h, int32_t v) { return Inside(h, v) && At(h, v) == kGridFree; };
    At(hs, vs) = 1;
    // Cells are stored column by column. With 10 rows, column 3 and row 4 make 34, which the loop
    // below takes apart again with / and %.
    GridQueue.push_back(vs + hs * vCount);
    bool found = false;
    // Goes by index because the queue grows inside the loop, and growing may move its storage.
    for (size_t head = 0; head < GridQueue.size(); ++head) {
        const int32_t cell = GridQueue[head];
        const int32_t h = cell / vCount, v = cell % vCount;
        if (h == hg && v == vg) {
            found = true;
            break;
        }
        const int32_t next = cells[cell] + 1;
        const bool l = open(h - 1, v), r = open(h + 1, v), u = open(h, v - 1), d = open(h, v + 1);
        // A diagonal step needs both side cells open as well, so it is not taken past a forbidden
        // corner. All eight answers are read before any label is written: a labelled side cell
        // would count as closed.
        const bool ld = diagonal && l && d && open(h - 1, v + 1);
        const bool lu = diagonal && l && u && open(h - 1, v - 1);
        const bool rd = diagonal && r && d && open(h + 1, v + 1);
        const bool ru = diagonal && r && u && open(h + 1, v - 1);
        auto label = [&](bool yes, int32_t nh, int32_t nv) {
            if (!yes) return;
            At(nh, nv) = next;
            GridQueue.push_back(nv + nh * vCount);
        };
        label(l, h - 1, v);
        label(r, h + 1, v);
        label(u, h, v - 1);
        label(d, h, v + 1);
        label(ld, h - 1, v + 1);
        label(lu, h - 1, v - 1);
        label(rd, h + 1, v + 1);
        label(ru, h + 1, v - 1);
    }
    if (found) {
        // The path is touched only on success; a failed search leaves its points as they were.
        path->Clear();
        path->SetKind(0);
        path->SetClosed(false);
        // Built from the goal to the start, because the labels lead that way, and turned round at
        // the end. The two ends are the exact points given, not cell centres.
        path->AddPoint(float(xg), float(yg), kPointSpeed);
        int32_t h = hg, v = vg;
        static constexpr int32_t kBack[8][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, 1}, {1, 1}, {-1, -1}, {1, -1}};
        const int32_t ways = diagonal ? 8 : 4;
        while (h != hs || v != vs) {
            // The previous cell is a neighbour with a label one lower; when several have it, the
            // first in kBack's order is taken, straight ones before diagonals.
            const int32_t want = At(h, v) - 1;
            int32_t k = 0;
            while (k < ways && !(Inside(h + kBack[k][0], v + kBack[k][1]) && At(h + kBack[k][0], v + kBack[k][1]) == want))
                ++k;
            if (k == ways) break;  // cannot happen: every label above 1 has a parent
            h += kBack[k][0];
            v += kBack[k][1];
            // Cells between go in by their centre: column 3 of cells 16 wide, from left 0, gives x
            // = 56. The start cell is left out since its exact point follows.
            if (h != hs || v != vs) {
                path->AddPoint(float(left + int64_t(h) * cellWidth + cellWidth / 2),
                               float(top + int64_t(v) * cellHeight + cellHeight / 2), kPointSpeed);
            }
        }
        path->AddPoint(float(xs), float(ys), kPointSpeed);
        path->Reverse();
    }
    // Done whether or not the goal was found: a label left behind would look like a closed cell to
    // the next search. Forbidden cells are never queued, so they keep their mark.
    for (int32_t cell : GridQueue) cells[cell] = kGridFree;
    return found;
}

void CGrid::Draw() const {
    for (int32_t h = 0; h < hCount; ++h) {
        for (int32_t v = 0; v < vCount; ++v) {
            const uint32_t c = At(h, v) == kGridForbidden ? kForbiddenColour : kFreeColour;
            const float x = float(left + int64_t(h) * cellWidth), y = float(top + int64_t(v) * cellHeight);
            GR_Draw_RectangleColour(x, y, x + float(cellWidth), y + float(cellHeight), c, c, c, c, false);
        }
    }
}

int32_t MPGrid_Create(int32_t left, int32_t top, int32_t hCount, int32_t vCount, int32_t cellWidth, int32_t cellHeight) {
    auto* grid = new CGrid(left, top, hCount, vCount, cellWidth, cellHeight);
    for (size_t i = 0; i < Grids.size(); ++i) {
        // The lowest empty slot is used first, so the id of a destroyed grid comes back for a new
        // one.
        if (!Grids[i]) {
            Grids[i] = grid;
            return int32_t(i);
        }
    }
    Grids.push_back(grid);
    return int32_t(Grids.size() - 1);
}

CGrid* MPGrid_Get(int32_t id) { return id >= 0 && size_t(id) < Grids.size() ? Grids[size_t(id)] : nullptr; }

void MPGrid_Destroy(int32_t id) {
    if (CGrid* grid = MPGrid_Get(id)) {
        delete grid;
        // The slot is emptied, not erased, so the ids of the other grids stay as they are.
        Grids[size_t(id)] = nullptr;
    }
}

void MPGrid_FreeAll() {
    for (CGrid* grid : Grids) delete grid;
    // Every id ends here, and new grids count from 0 again.
    Grids.clear();
    Grids.shrink_to_fit();
    GridQueue.clear();
    GridQueue.shrink_to_fit();
}

void MPGrid_ToDsGrid(int32_t gridId, int32_t dsGrid) {
    const CGrid* grid = MPGrid_Get(gridId);
    CDS_Grid* target = DsGrids.Get(dsGrid);
    if (!grid || !target) {
        Error_BuildReport("Invalid source or destination grid", 0);
        return;
    }
    // Equal sizes are required before copying, so the loop below stays within both grids.
    if (target->width != grid->hCount || target->height != grid->vCount) {
        Error_BuildReport("Error, grid sizes do not match (mp_grid_to_ds_grid) ", 0);
        return;
    }
    for (int32_t h = 0; h < grid->hCount; ++h) {
        for (int32_t v = 0; v < grid->vCount; ++v) {
            RValue value;
            RValue_SetReal(&value, double(grid->GetCell(h, v)));
            target->SetCell(h, v, &value);
        }
    }
}
