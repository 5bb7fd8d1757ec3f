// library/ds/ds_grid.h: CDS_Grid, the two-dimensional array of script values behind ds_grid, with its region operations.
#pragma once

#include <cstdint>
#include <string>

#include "core/rvalue.h"

// Cell operations of the set, add and multiply families.
enum DsGridOp : int32_t { kGridSet = 1, kGridAdd = 2, kGridMultiply = 3 };

// Largest cell count a grid may have: sizes whose product exceeds it are refused like negative ones.
constexpr int64_t kGridMaxCells = int64_t(INT32_MAX) / int64_t(sizeof(RValue));

// While set (the default), the extremes warn about mixed strings and numbers; the release-mode
// switch clears it.
extern bool DsGrid_RuntimeChecks;

// Cell (x, y) is cells[x + y * width]. Regions are visited x outer, y inner, both ascending.
class CDS_Grid {
public:
    CDS_Grid(int32_t w, int32_t h);
    ~CDS_Grid() { FreeCells(); }
    CDS_Grid(const CDS_Grid&) = delete;
    CDS_Grid& operator=(const CDS_Grid&) = delete;

    // True for sizes a grid may take (non-negative, product within kGridMaxCells).
    static bool SizeAllowed(int64_t w, int64_t h) { return w >= 0 && h >= 0 && w * h <= kGridMaxCells; }

    // Every cell released, then width x height reals 0. Refused sizes change nothing.
    void SetSize(int32_t w, int32_t h);
    void FreeCells() { SetSize(0, 0); }
    // Keeps the overlapping cells. Refused sizes change nothing.
    void Resize(int32_t w, int32_t h);
    bool InRange(int32_t x, int32_t y) const { return x >= 0 && x < width && y >= 0 && y < height; }
    RValue* Cell(int32_t x, int32_t y) const { return &cells[x + int64_t(y) * width]; }
    void SetCell(int32_t x, int32_t y, const RValue* value);
    void Fill(const RValue* value);
    void Copy(const CDS_Grid* source);

    void CellOperation(int32_t id, int32_t op, int32_t x, int32_t y, const RValue* value);
    void RegionOperation(int32_t op, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value);
    void DiskOperation(int32_t op, double xm, double ym, double r, const RValue* value);
    void GridRegionOperation(int32_t op, const CDS_Grid* source, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                             int32_t xpos, int32_t ypos);

    double GetSum(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    double GetMean(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
    double GetDiskSum(double xm, double ym, double r) const;
    double GetDiskMean(double xm, double ym, double r) const;
    // out is left untouched for an empty region.
    void GetMax(int32_t x1, int32_t y1, int32_t x2, int32_t y2, RValue* out) const;
    void GetMin(int32_t x1, int32_t y1, int32_t x2, int32_t y2, RValue* out) const;
    void GetDiskMax(double xm, double ym, double r, RValue* out) const;
    void GetDiskMin(double xm, double ym, double r, RValue* out) const;
    // The first equal cell: its coordinates through x and y; false when none.
    bool FindValue(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const RValue* value, int32_t* x, int32_t* y) const;
    bool FindValueDisk(double xm, double ym, double r, const RValue* value, int32_t* x, int32_t* y) const;

    // Rows reordered by the column's cells; direction +1 ascending, -1 descending. A column outside
    // the grid changes nothing.
    void Sort(int32_t column, int32_t direction);
    void Shuffle();

    std::string WriteToString() const;
    bool ReadFromString(const char* text, bool legacy);

    RValue* cells = nullptr;  // owned memory-manager block; null when either size is 0
    int32_t width = 0;
    int32_t height = 0;
};

// One set, add or multiply on a cell.
void DsGrid_ApplyOp(int32_t op, RValue* cell, const RValue* value);
