// library/ds/ds_grid.cpp: CDS_Grid: sizes, cell operations over rectangles, disks and grid regions, statistics, searches, sort and shuffle.
#include "library/ds/ds_grid.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "core/argument_fetch.h"
#include "core/console.h"
#include "core/memory_manager.h"
#include "library/random.h"
#include "library/value_compare.h"

// Implements a two-dimensional grid of script values stored row by row in one block, so cell (x,
// y) sits at x + y × width. Rectangle and disk methods share two walkers that clip the area to the
// grid and call a visitor for each cell, and the visitor returns true to stop. Writes go through
// DsGrid_ApplyOp, which releases the old value and copies the new one, while Sort and Shuffle move
// cells without copying their contents. Because an array records the cell that owns it, code that
// moves a cell must also update that owner.
bool DsGrid_RuntimeChecks = true;

namespace {

// The values must be passed in the order id, x, y, width, height.
constexpr const char* kOutOfBounds = "Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n";

// Takes a 64-bit count so that width × height can be formed without overflow. A count of zero
// gives null, not an empty block.
RValue* NewCells(int64_t n) {
    if (n <= 0) return nullptr;
    auto* block = static_cast<RValue*>(
        MemoryManager_Alloc(sizeof(RValue) * size_t(n), "Support_Data_Structures", __LINE__, true));
    // Cleared memory reads as the real 0: kind 0, payload 0.
    return block;
}

struct Rect {
    int32_t x0, x1, y0, y1;  // inclusive; empty when x0 > x1 or y0 > y1
};

// The corners may come in any order. On a grid 10 wide, x from 12 to 15 gives x0 = 12 and x1 = 9,
// which is empty, so loops over it do not run.
Rect Clamp(const CDS_Grid& g, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return Rect{std::max(0, std::min(x1, x2)), std::min(g.width - 1, std::max(x1, x2)), std::max(0, std::min(y1, y2)),
                std::min(g.height - 1, std::max(y1, y2))};
}

// Calls visit(x, y) for every cell of the disk, x outer; a visit returning true stops the walk.
template <typename Visit>
void ForDisk(const CDS_Grid& g, double xm, double ym, double r, Visit visit) {
    // Written as a negation so that a NaN radius is rejected along with a negative one.
    if (!(r >= 0)) return;
    // The bounds are clamped while still doubles, because converting a double outside the int32
    // range to an integer is undefined.
    const double xs = std::max(0.0, std::floor(xm - r)), xe = std::min(double(g.width - 1), std::ceil(xm + r));
    const double ys = std::max(0.0, std::floor(ym - r)), ye = std::min(double(g.height - 1), std::ceil(ym + r));
    if (!(xs <= xe) || !(ys <= ye)) return;
    const double r2 = r * r;
    for (int32_t x = int32_t(xs); x <= int32_t(xe); ++x) {
        for (int32_t y = int32_t(ys); y <= int32_t(ye); ++y) {
            const double dx = x - xm, dy = y - ym;
            // The edge belongs to the disk: with centre (5,5) and radius 2, cell (7,5) has
            // distance squared 4 and is visited, while (7,6) has 5 and is not.
            if (dx * dx + dy * dy <= r2 && visit(x, y)) return;
        }
    }
}

template <typename Visit>
void ForRect(const CDS_Grid& g, int32_t x1, int32_t y1, int32_t x2, int32_t y2, Visit visit) {
    const Rect r = Clamp(g, x1, y1, x2, y2);
    for (int32_t x = r.x0; x <= r.x1; ++x)
        for (int32_t y = r.y0; y <= r.y1; ++y)
            if (visit(x, y)) return;
}

// Sums and counts the cells whose kind word is exactly a real; Add returns false to keep walking.
struct PlainSum {
    double total = 0;
    int64_t count = 0;
    bool Add(const RValue* c) {
        if (c->kind == kKindNumber) {
            total += c->real;
            ++count;
        }
        return false;
    }
    // An area without plain reals has mean 0 and avoids a division by zero.
    double Mean() const { return count ? total / double(count) : 0.0; }
};

double AsReal(const RValue* v) {
    if (v->kind == kKindNumber) return v->real;
    // The conversion works on a copy because it takes a pointer it could write through, and the
    // caller's value is const.
    RValue copy = *v;
    return RValue_ToReal(&copy);
}

// The extreme of a region; sign 1 for the maximum, -1 for the minimum.
template <typename Walk>
void Extreme(Walk walk, int sign, const char* name, RValue* out) {
    // Points into the grid during the walk, and stays null when the area has no cells.
    const RValue* best = nullptr;
    bool mixed = false;
    walk([&](const RValue* c) {
        if (!best) {
            best = c;
            return;
        }
        if (DsGrid_RuntimeChecks && ((best->kind == kKindString) != (c->kind == kKindString))) mixed = true;
        // Multiplying by the sign turns the same test from "best is smaller" into "best is
        // larger". On a tie the cell visited first stays.
        if (RValue_Compare(best, c, DsPrecision) * sign < 0) best = c;
    });
    // For an empty area the output is left untouched.
    if (!best) return;
    if (mixed)
        DebugConsole->Output("Warning:: %s called on grid with mix of strings and numerical values\n", name);
    RValue copy;
    // The value is copied before the old output is released, then moved in. The note passes both
    // addresses, since the copy moves from the local variable to the output.
    copy.CopyFrom(*best);
    RValue_FreeIfNeeded(out);
    *out = copy;
    RValue_NoteMovedOne(out, &copy);
}

}  // namespace

// Adding two texts joins them, and adding a text to a number or a number to a text replaces the
// cell: 3 plus "a" leaves "a". Multiplying does nothing if either side is a text, and an unknown
// operation changes nothing.
void DsGrid_ApplyOp(int32_t op, RValue* cell, const RValue* value) {
    const bool cellText = cell->kind == kKindString, valueText = value->kind == kKindString;
    switch (op) {
        case kGridSet:
            break;
        case kGridAdd:
            if (cellText && valueText) {
                // No length limit on the joined text.
                std::string joined = RValue_StringText(cell) ? RValue_StringText(cell) : "";
                if (const char* t = RValue_StringText(value)) joined += t;
                RValue_SetString(cell, joined.c_str());
                return;
            }
            if (cellText || valueText) break;
            RValue_AssignReal(cell, AsReal(cell) + AsReal(value));
            return;
        case kGridMultiply:
            if (cellText || valueText) return;
            RValue_AssignReal(cell, AsReal(cell) * AsReal(value));
            return;
        default:
            return;
    }
    RValue copy;
    // Copied before the cell is released, so the value may be the cell itself.
    copy.CopyFrom(*value);
    RValue_FreeIfNeeded(cell);
    *cell = copy;
    RValue_NoteMovedOne(cell, &copy);
}

// SetSize reads the old width, height and cells, so these must already describe an empty grid when
// the constructor body runs.
CDS_Grid::CDS_Grid(int32_t w, int32_t h) { SetSize(w, h); }

// Discards the contents. Each cell is released before the block is freed, because freeing the
// block does not release what the cells hold; a refused size leaves the grid as it was.
void CDS_Grid::SetSize(int32_t w, int32_t h) {
    if (!SizeAllowed(w, h)) return;
    const int64_t n = int64_t(width) * height;
    for (int64_t i = 0; i < n; ++i) RValue_FreeIfNeeded(&cells[i]);
    MemoryManager_Free(cells);
    cells = w && h ? NewCells(int64_t(w) * h) : nullptr;
    width = w;
    height = h;
}

// Keeps the cells that lie inside both the old and the new size; added cells read as real 0.
void CDS_Grid::Resize(int32_t w, int32_t h) {
    if (!SizeAllowed(w, h)) return;
    RValue* fresh = w && h ? NewCells(int64_t(w) * h) : nullptr;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            RValue& old = *Cell(x, y);
            // The index uses the new width. When the width grows from 4 to 6, cell (1,2) moves
            // from position 9 to position 13.
            if (x < w && y < h) fresh[x + int64_t(y) * w].CopyFrom(old);
            RValue_FreeIfNeeded(&old);
        }
    }
    MemoryManager_Free(cells);
    cells = fresh;
    width = w;
    height = h;
}

void CDS_Grid::SetCell(int32_t x, int32_t y, const RValue* value) { DsGrid_ApplyOp(kGridSet, Cell(x, y), value); }

void CDS_Grid::Fill(const RValue* value) {
    const int64_t n = int64_t(width) * height;
    for (int64_t i = 0; i < n; ++i) DsGrid_ApplyOp(kGridSet, &cells[i], value);
}

void CDS_Grid::Copy(const CDS_Grid* source) {
    // Without this test SetSize would release the very cells about to be copied.
    if (source == this) return;
    SetSize(source->width, source->height);
    const int64_t n = int64_t(width) * height;
    for (int64_t i = 0; i < n; ++i) cells[i].CopyFrom(source->cells[i]);
}

// The id serves only the message; the grid itself does not use it.
void CDS_Grid::CellOperation(int32_t id, int32_t op, int32_t x, int32_t y, const RValue* value) {
    if (!InRange(x, y)) {
        DebugConsole->Output(kOutOfBounds, id, x, y, width, height);
        return;
    }
    DsGrid_ApplyOp(op, Cell(x, y), value);
}

void CDS_Grid::RegionOperation(int32_t op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value) {
    ForRect(*this, x1, y1, x2, y2, [&](int32_t x, int32_t y) {
        DsGrid_ApplyOp(op, Cell(x, y), value);
        return false;
    });
}

void CDS_Grid::DiskOperation(int32_t op, double xm, double ym, double r, const RValue* value) {
    ForDisk(*this, xm, ym, r, [&](int32_t x, int32_t y) {
        DsGrid_ApplyOp(op, Cell(x, y), value);
        return false;
    });
}

void CDS_Grid::GridRegionOperation(int32_t op, const CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2,
                                   int32_t y2, int32_t xpos, int32_t ypos) {
    // 64-bit throughout: script coordinates may be anywhere in int32.
    int64_t xs = std::max(0, std::min(x1, x2)), xe = std::min(source->width - 1, std::max(x1, x2));
    int64_t ys = std::max(0, std::min(y1, y2)), ye = std::min(source->height - 1, std::max(y1, y2));
    int64_t px = xpos, py = ypos;
    if (px < 0) {
        // A negative target skips the same number of source columns: xpos -2 with the source
        // starting at 0 copies column 2 to target column 0.
        xs -= px;
        px = 0;
    }
    if (py < 0) {
        ys -= py;
        py = 0;
    }
    // Cuts the part that would pass the right edge. With width 10, target 8 and source columns 0
    // to 4, xe becomes 1, so two columns land on 8 and 9.
    if (xe + px - xs > width - 1) xe = width + xs - px - 1;
    if (ye + py - ys > height - 1) ye = height + ys - py - 1;
    if (xs > xe || ys > ye) return;
    // Walk so that a copy within one grid reads every source cell before overwriting it.
    const int64_t xStep = xs < px ? -1 : 1, yStep = ys < py ? -1 : 1;
    for (int64_t xi = 0; xi <= xe - xs; ++xi) {
        const int64_t x = xStep > 0 ? xs + xi : xe - xi;
        for (int64_t yi = 0; yi <= ye - ys; ++yi) {
            const int64_t y = yStep > 0 ? ys + yi : ye - yi;
            const int64_t dx = px + x - xs, dy = py + y - ys;
            if (dx < 0 || dx >= width || dy < 0 || dy >= height) continue;
            if (x < 0 || x >= source->width || y < 0 || y >= source->height) continue;
            RValue* from = source->Cell(int32_t(x), int32_t(y));
            RValue* to = Cell(int32_t(dx), int32_t(dy));
            // A region placed exactly on itself stays unchanged, even for add and multiply.
            if (from != to) DsGrid_ApplyOp(op, to, from);
        }
    }
}

double CDS_Grid::GetSum(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
    double sum = 0;
    ForRect(*this, x1, y1, x2, y2, [&](int32_t x, int32_t y) {
        const RValue* c = Cell(x, y);
        // Infinite and NaN reals count as 0, and other kinds are converted. The mean and the disk
        // sums use PlainSum instead, which skips other kinds and does not filter reals.
        sum += c->kind == kKindNumber ? (std::isfinite(c->real) ? c->real : 0.0) : Argument_GetReal(c, 0);
        return false;
    });
    return sum;
}

double CDS_Grid::GetMean(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
    // Only plain reals enter the divisor, so cells 2, "a" and 4 have mean 3.
    PlainSum sum;
    ForRect(*this, x1, y1, x2, y2, [&](int32_t x, int32_t y) { return sum.Add(Cell(x, y)); });
    return sum.Mean();
}

double CDS_Grid::GetDiskSum(double xm, double ym, double r) const {
    PlainSum sum;
    ForDisk(*this, xm, ym, r, [&](int32_t x, int32_t y) { return sum.Add(Cell(x, y)); });
    return sum.total;
}

double CDS_Grid::GetDiskMean(double xm, double ym, double r) const {
    PlainSum sum;
    ForDisk(*this, xm, ym, r, [&](int32_t x, int32_t y) { return sum.Add(Cell(x, y)); });
    return sum.Mean();
}

void CDS_Grid::GetMax(int32_t x1, int32_t y1, int32_t x2, int32_t y2, RValue* out) const {
    // The comma expression calls f and then yields false, so the walk covers the whole area.
    Extreme([&](auto f) { ForRect(*this, x1, y1, x2, y2, [&](int32_t x, int32_t y) { return f(Cell(x, y)), false; }); },
            1, "ds_grid_get_max", out);
}

void CDS_Grid::GetMin(int32_t x1, int32_t y1, int32_t x2, int32_t y2, RValue* out) const {
    Extreme([&](auto f) { ForRect(*this, x1, y1, x2, y2, [&](int32_t x, int32_t y) { return f(Cell(x, y)), false; }); },
            -1, "ds_grid_get_min", out);
}

void CDS_Grid::GetDiskMax(double xm, double ym, double r, RValue* out) const {
    Extreme([&](auto f) { ForDisk(*this, xm, ym, r, [&](int32_t x, int32_t y) { return f(Cell(x, y)), false; }); },
            1, "ds_grid_get_disk_max", out);
}

void CDS_Grid::GetDiskMin(double xm, double ym, double r, RValue* out) const {
    Extreme([&](auto f) { ForDisk(*this, xm, ym, r, [&](int32_t x, int32_t y) { return f(Cell(x, y)), false; }); },
            -1, "ds_grid_get_disk_min", out);
}

// Gives the match with the lowest x, and the lowest y within that column. The outputs are written
// only when something is found.
bool CDS_Grid::FindValue(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value, int32_t* fx,
                         int32_t* fy) const {
    bool found = false;
    ForRect(*this, x1, y1, x2, y2, [&](int32_t x, int32_t y) {
        if (RValue_Compare(Cell(x, y), value, DsPrecision) != 0) return false;
        *fx = x;
        *fy = y;
        // The assignment also yields true, which ends the walk at the first match.
        return found = true;
    });
    return found;
}

bool CDS_Grid::FindValueDisk(double xm, double ym, double r, const RValue* value, int32_t* fx, int32_t* fy) const {
    bool found = false;
    ForDisk(*this, xm, ym, r, [&](int32_t x, int32_t y) {
        if (RValue_Compare(Cell(x, y), value, DsPrecision) != 0) return false;
        *fx = x;
        *fy = y;
        return found = true;
    });
    return found;
}

// Reorders whole rows by the values in one column. A positive direction puts smaller values first,
// a negative one larger values first, and 0 keeps the order.
void CDS_Grid::Sort(int32_t column, int32_t direction) {
    if (column < 0 || column >= width || height < 2) return;
    // The sort permutes row numbers, not cells: order[i] becomes the old row that belongs at row
    // i.
    std::vector<int32_t> order(static_cast<size_t>(height)), scratch(static_cast<size_t>(height));
    for (int32_t i = 0; i < height; ++i) order[size_t(i)] = i;
    // A merge sort: it stays in bounds even though the comparison (with its tolerance and its
    // mixed-kind rule) is not a strict order.
    auto before = [&](int32_t a, int32_t b) {
        return RValue_Compare(Cell(column, a), Cell(column, b), DsPrecision) * direction < 0;
    };
    // Merges runs of 1, 2, 4 and so on. With 5 rows the last pass merges rows 0 to 3 with row 4,
    // and a run without a partner is copied as it is.
    for (size_t runLength = 1; runLength < order.size(); runLength *= 2) {
        for (size_t lo = 0; lo < order.size(); lo += 2 * runLength) {
            const size_t mid = std::min(lo + runLength, order.size()), hi = std::min(lo + 2 * runLength, order.size());
            // The right-hand row is taken only when it compares strictly before the left one, so
            // rows that compare equal keep their order.
            size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) scratch[k++] = before(order[j], order[i]) ? order[j++] : order[i++];
            while (i < mid) scratch[k++] = order[i++];
            while (j < hi) scratch[k++] = order[j++];
        }
        order.swap(scratch);
    }
    // Rows move as bytes: the permutation changes no reference counts. The arrays that a moved cell
    // owned are found before any cell is written, then named by their new cells.
    std::vector<RValue> copy(cells, cells + int64_t(width) * height);
    std::vector<std::pair<SharedArray*, RValue*>> owned;
    for (int32_t i = 0; i < height; ++i) {
        const int32_t k = order[size_t(i)];
        if (k == i) continue;
        for (int32_t x = 0; x < width; ++x) {
            const RValue& v = copy[size_t(x + int64_t(k) * width)];
            // Only arrays owned by the cell being moved are listed; an array owned elsewhere keeps
            // its owner.
            if (v.Kind() == kKindArray && v.arr && v.arr->owner == Cell(x, k)) owned.emplace_back(v.arr, Cell(x, i));
        }
    }
    for (int32_t i = 0; i < height; ++i) {
        const int32_t k = order[size_t(i)];
        // Rows are read from the copy, because an earlier step of this loop may already have
        // overwritten the original row.
        if (k != i) std::copy_n(&copy[size_t(int64_t(k) * width)], width, Cell(0, i));
    }
    // Done after the rows are in place, using the owners collected before the move.
    for (const auto& [array, place] : owned) array->owner = place;
}

void CDS_Grid::Shuffle() {
    // Eight swap attempts per cell: a 3 by 4 grid makes 96. An empty grid makes none, so no random
    // number is drawn with a range of 0.
    const int64_t steps = int64_t(width) * height * 8;
    for (int64_t s = 0; s < steps; ++s) {
        // Four numbers are drawn per attempt, in the order xa, xb, ya, yb, even when no swap
        // follows; changing this changes the result for a given random sequence.
        const int32_t xa = Random_Int(width), xb = Random_Int(width);
        const int32_t ya = Random_Int(height), yb = Random_Int(height);
        if (xa != xb || ya != yb) {
            std::swap(*Cell(xa, ya), *Cell(xb, yb));
            // The swap exchanges raw values, so the note must follow it to keep array owners
            // matched to their cells.
            RValue_NoteSwapped(Cell(xa, ya), Cell(xb, yb));
        }
    }
}
