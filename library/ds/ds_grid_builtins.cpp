// library/ds/ds_grid_builtins.cpp: the ds_priority and ds_grid built-ins, and the switch between checked and unchecked cell access.
#include <iterator>

#include "core/argument_fetch.h"
#include "core/console.h"
#include "library/ds/ds_builtins.h"
#include "library/ds/ds_grid.h"
#include "library/ds/ds_priority.h"
#include "library/ds/ds_tables.h"

namespace {

using Args = RValue*;

// Filled with the grid id, x, y, width and height in that order, all int32 to match the five %d.
// For grid 7 of size 4 by 3, cell (4,0) prints [4,0] and then [4,3].
constexpr const char* kOutOfBounds = "Grid %d, index out of bounds writing [%d,%d] - size is [%d,%d]\n";

// ---- priority queues ------------------------------------------------------------------------------

CDS_Priority* Priority(Args args) { return DsPriority_Checked(Argument_GetInt32(args, 0)); }

// The script gets the id as a real, while the queue itself sits in the DsPriorities slot that
// Alloc handed out.
void F_DsPriorityCreate(RValue* result, CInstance*, CInstance*, int, Args) {
    const int32_t id = DsPriorities.Alloc();
    DsPriorities.slots[size_t(id)] = new CDS_Priority();
    RValue_AssignReal(result, id);
}

void F_DsPriorityDestroy(RValue*, CInstance*, CInstance*, int, Args args) {
    const int32_t id = Argument_GetInt32(args, 0);
    // The pointer is fetched before Release gives the id up, because the delete that follows can
    // no longer rely on the slot. Releasing first also means the table is done with the queue
    // before its memory goes.
    if (CDS_Priority* p = DsPriority_Checked(id)) {
        DsPriorities.Release(id);
        delete p;
    }
}

void F_DsPriorityClear(RValue*, CInstance*, CInstance*, int, Args args) {
    if (CDS_Priority* p = Priority(args)) p->Clear();
}

// A bad target ends the call before the source argument is read or looked up.
void F_DsPriorityCopy(RValue*, CInstance*, CInstance*, int, Args args) {
    CDS_Priority* p = Priority(args);
    if (!p) return;
    if (CDS_Priority* source = DsPriority_Checked(Argument_GetInt32(args, 1))) p->Copy(source);
}

// When the id check fails, result stays as the caller set it; no 0 is stored first, unlike in
// ds_grid_width.
void F_DsPrioritySize(RValue* result, CInstance*, CInstance*, int, Args args) {
    if (CDS_Priority* p = Priority(args)) RValue_AssignReal(result, p->Size());
}

void F_DsPriorityEmpty(RValue* result, CInstance*, CInstance*, int, Args args) {
    if (CDS_Priority* p = Priority(args)) RValue_AssignReal(result, p->Empty());
}

// Both operands are handed over as script values without conversion, so strings and numbers reach
// the queue in their own kinds.
void F_DsPriorityAdd(RValue*, CInstance*, CInstance*, int, Args args) {
    if (CDS_Priority* p = Priority(args)) p->Add(&args[1], &args[2]);
}

void F_DsPriorityChangePriority(RValue*, CInstance*, CInstance*, int, Args args) {
    if (CDS_Priority* p = Priority(args)) p->ChangePriority(&args[1], &args[2]);
}

void F_DsPriorityFindPriority(RValue* result, CInstance*, CInstance*, int, Args args) {
    if (CDS_Priority* p = Priority(args)) Ds_CopyOutOrUndefined(result, p->FindPriority(&args[1]));
}

void F_DsPriorityDeleteValue(RValue*, CInstance*, CInstance*, int, Args args) {
    if (CDS_Priority* p = Priority(args)) p->DeleteValue(&args[1]);
}

// The delete forms are given result to fill themselves, since the entry leaves the queue during
// the call. The find forms return what they found, and it is copied out here.
void F_DsPriorityDeleteMin(RValue* result, CInstance*, CInstance*, int, Args args) {
    if (CDS_Priority* p = Priority(args)) p->DeleteMin(result);
}

void F_DsPriorityFindMin(RValue* result, CInstance*, CInstance*, int, Args args) {
    if (CDS_Priority* p = Priority(args)) Ds_CopyOutOrUndefined(result, p->FindMin());
}

void F_DsPriorityDeleteMax(RValue* result, CInstance*, CInstance*, int, Args args) {
    if (CDS_Priority* p = Priority(args)) p->DeleteMax(result);
}

void F_DsPriorityFindMax(RValue* result, CInstance*, CInstance*, int, Args args) {
    if (CDS_Priority* p = Priority(args)) Ds_CopyOutOrUndefined(result, p->FindMax());
}

void F_DsPriorityWrite(RValue* result, CInstance*, CInstance*, int, Args args) {
    if (CDS_Priority* p = Priority(args)) RValue_SetString(result, p->WriteToString().c_str());
}

// The optional third argument is touched only when argc is exactly 3, so a two-argument call never
// reads past its arguments. The text is fetched before the id check, but it is parsed only if the
// argument really is a string; a number there leaves the queue as it was.
void F_DsPriorityRead(RValue*, CInstance*, CInstance*, int argc, Args args) {
    const int32_t id = Argument_GetInt32(args, 0);
    const char* text = Argument_GetString(args, 1);
    const bool legacy = argc == 3 && Argument_GetBool(args, 2);
    CDS_Priority* p = DsPriority_Checked(id);
    if (p && args[1].Kind() == kKindString) p->ReadFromString(text, legacy);
}

// Apart from ds_priority_read, the handlers index args without looking at argc, so the count after
// each routine must cover the highest index it uses: 3 for ds_priority_add, which reaches args[2].
// ds_priority_read is listed with 2 and tests for its third itself.
constexpr BuiltinRow kPriorityRows[] = {
    {"ds_priority_create", F_DsPriorityCreate, 0, 1, When::Always},
    {"ds_priority_destroy", F_DsPriorityDestroy, 1, 1, When::Always},
    {"ds_priority_clear", F_DsPriorityClear, 1, 1, When::Always},
    {"ds_priority_copy", F_DsPriorityCopy, 2, 1, When::Always},
    {"ds_priority_size", F_DsPrioritySize, 1, 1, When::Always},
    {"ds_priority_empty", F_DsPriorityEmpty, 1, 1, When::Always},
    {"ds_priority_add", F_DsPriorityAdd, 3, 1, When::Always},
    {"ds_priority_change_priority", F_DsPriorityChangePriority, 3, 1, When::Always},
    {"ds_priority_find_priority", F_DsPriorityFindPriority, 2, 1, When::Always},
    {"ds_priority_delete_value", F_DsPriorityDeleteValue, 2, 1, When::Always},
    {"ds_priority_delete_min", F_DsPriorityDeleteMin, 1, 1, When::Always},
    {"ds_priority_find_min", F_DsPriorityFindMin, 1, 1, When::Always},
    {"ds_priority_delete_max", F_DsPriorityDeleteMax, 1, 1, When::Always},
    {"ds_priority_find_max", F_DsPriorityFindMax, 1, 1, When::Always},
    {"ds_priority_write", F_DsPriorityWrite, 1, 1, When::Always},
    {"ds_priority_read", F_DsPriorityRead, 2, 1, When::Always},
};

// ---- grids ----------------------------------------------------------------------------------------

// Numeric arguments are read before the id is checked.
int32_t I(Args args, int i) { return Argument_GetInt32(args, i); }
double R(Args args, int i) { return Argument_GetReal(args, i); }

// The size is not tested here; whatever id DsGrid_Create returns goes straight to the script.
void F_DsGridCreate(RValue* result, CInstance*, CInstance*, int, Args args) {
    const int32_t w = I(args, 0), h = I(args, 1);
    RValue_AssignReal(result, DsGrid_Create(w, h));
}

void F_DsGridDestroy(RValue*, CInstance*, CInstance*, int, Args args) {
    const int32_t id = I(args, 0);
    if (CDS_Grid* g = DsGrid_Checked(id)) {
        // The cells go while the id still names the grid, so the slot holds an empty 0 by 0 grid
        // until Release. The destructor calls FreeCells again and then finds nothing left to free.
        g->FreeCells();
        DsGrids.Release(id);
        delete g;
    }
}

void F_DsGridCopy(RValue*, CInstance*, CInstance*, int, Args args) {
    CDS_Grid* g = DsGrid_Checked(I(args, 0));
    if (!g) return;
    if (CDS_Grid* source = DsGrid_Checked(I(args, 1))) g->Copy(source);
}

// The new size needs no test here, since Resize leaves the grid alone when a size is negative or
// the product is too large.
void F_DsGridResize(RValue*, CInstance*, CInstance*, int, Args args) {
    const int32_t id = I(args, 0), w = I(args, 1), h = I(args, 2);
    if (CDS_Grid* g = DsGrid_Checked(id)) g->Resize(w, h);
}

void F_DsGridWidth(RValue* result, CInstance*, CInstance*, int, Args args) {
    // The 0 is stored first so that a failed id check still gives the script a number; a live grid
    // then overwrites it with its width.
    RValue_AssignReal(result, 0.0);
    if (CDS_Grid* g = DsGrid_Checked(I(args, 0))) RValue_AssignReal(result, g->width);
}

void F_DsGridHeight(RValue* result, CInstance*, CInstance*, int, Args args) {
    RValue_AssignReal(result, 0.0);
    if (CDS_Grid* g = DsGrid_Checked(I(args, 0))) RValue_AssignReal(result, g->height);
}

void F_DsGridClear(RValue*, CInstance*, CInstance*, int, Args args) {
    if (CDS_Grid* g = DsGrid_Checked(I(args, 0))) g->Fill(&args[1]);
}

// The checked set: out of range writes the out-of-bounds line and changes nothing. The previous
// value goes to `previous` when given.
bool SetChecked(Args args, RValue* previous) {
    // All three numbers are converted before the lookup. The return value tells the callers
    // whether the cell was written, which is what ds_grid_set_pre needs to know before it gives a
    // result.
    const int32_t id = I(args, 0), x = I(args, 1), y = I(args, 2);
    CDS_Grid* g = DsGrid_Checked(id);
    if (!g) return false;
    // Cell computes an address without any test, so this must come before both uses of it below.
    // Valid x runs from 0 to width - 1: with width 4, x = 3 passes and x = 4 is reported.
    if (!g->InRange(x, y)) {
        DebugConsole->Output(kOutOfBounds, id, x, y, g->width, g->height);
        return false;
    }
    // The old value has to be copied out before SetCell, which overwrites the cell it is read
    // from.
    if (previous) Ds_CopyOut(previous, g->Cell(x, y));
    g->SetCell(x, y, &args[3]);
    return true;
}

void F_DsGridSetChecked(RValue*, CInstance*, CInstance*, int, Args args) { SetChecked(args, nullptr); }

// Takes the place of the checked set when Ds_SetGridChecks is called with false. It looks the id
// up with DsGrids.Get instead of DsGrid_Checked.
void F_DsGridSetUnchecked(RValue*, CInstance*, CInstance*, int, Args args) {
    const int32_t id = I(args, 0), x = I(args, 1), y = I(args, 2);
    // The cheap guard: a bad id or cell is skipped without a word.
    CDS_Grid* g = DsGrids.Get(id);
    // The range test stays even here because a wrong x can still land inside the block: in a grid
    // 4 wide, (4,0) is index 4, which is really cell (0,1), and larger values run past the end.
    if (g && g->InRange(x, y)) g->SetCell(x, y, &args[3]);
}

// Gives the value just written, as a prefix increment would. If the id or the cell is refused,
// result is left untouched.
void F_DsGridSetPre(RValue* result, CInstance*, CInstance*, int, Args args) {
    if (SetChecked(args, nullptr)) Ds_CopyOut(result, &args[3]);
}

// Gives the value the cell held before the write, as a postfix increment would, by letting
// SetChecked copy it into result.
void F_DsGridSetPost(RValue* result, CInstance*, CInstance*, int, Args args) { SetChecked(args, result); }

// The coordinates are passed on without an InRange test, so any range handling belongs to
// CellOperation. The id goes along because a CDS_Grid does not store its own.
void CellOp(Args args, int32_t op) {
    const int32_t id = I(args, 0), x = I(args, 1), y = I(args, 2);
    if (CDS_Grid* g = DsGrid_Checked(id)) g->CellOperation(id, op, x, y, &args[3]);
}
void F_DsGridAdd(RValue*, CInstance*, CInstance*, int, Args args) { CellOp(args, kGridAdd); }
void F_DsGridMultiply(RValue*, CInstance*, CInstance*, int, Args args) { CellOp(args, kGridMultiply); }

// The operand comes after the id and four corners, hence args[5]. The corners go on exactly as the
// script gave them, neither swapped nor clipped here.
void RegionOp(Args args, int32_t op) {
    const int32_t id = I(args, 0), x1 = I(args, 1), y1 = I(args, 2), x2 = I(args, 3), y2 = I(args, 4);
    if (CDS_Grid* g = DsGrid_Checked(id)) g->RegionOperation(op, x1, y1, x2, y2, &args[5]);
}
void F_DsGridSetRegion(RValue*, CInstance*, CInstance*, int, Args args) { RegionOp(args, kGridSet); }
void F_DsGridAddRegion(RValue*, CInstance*, CInstance*, int, Args args) { RegionOp(args, kGridAdd); }
void F_DsGridMultiplyRegion(RValue*, CInstance*, CInstance*, int, Args args) { RegionOp(args, kGridMultiply); }

// A disk takes three numbers where a rectangle takes four, so the operand moves down to args[4].
// Centre and radius stay doubles, so a centre of 2.5 is not rounded to a cell.
void DiskOp(Args args, int32_t op) {
    const int32_t id = I(args, 0);
    const double xm = R(args, 1), ym = R(args, 2), r = R(args, 3);
    if (CDS_Grid* g = DsGrid_Checked(id)) g->DiskOperation(op, xm, ym, r, &args[4]);
}
void F_DsGridSetDisk(RValue*, CInstance*, CInstance*, int, Args args) { DiskOp(args, kGridSet); }
void F_DsGridAddDisk(RValue*, CInstance*, CInstance*, int, Args args) { DiskOp(args, kGridAdd); }
void F_DsGridMultiplyDisk(RValue*, CInstance*, CInstance*, int, Args args) { DiskOp(args, kGridMultiply); }

// All eight numbers are read before either id is checked, and the source is looked up only once
// the target is known to exist. Both ids may name the same grid, in which case GridRegionOperation
// runs with its source equal to itself.
void GridRegionOp(Args args, int32_t op) {
    const int32_t id = I(args, 0), source = I(args, 1), x1 = I(args, 2), y1 = I(args, 3), x2 = I(args, 4),
                  y2 = I(args, 5), xpos = I(args, 6), ypos = I(args, 7);
    CDS_Grid* g = DsGrid_Checked(id);
    if (!g) return;
    if (CDS_Grid* s = DsGrid_Checked(source)) g->GridRegionOperation(op, s, x1, y1, x2, y2, xpos, ypos);
}
void F_DsGridSetGridRegion(RValue*, CInstance*, CInstance*, int, Args args) { GridRegionOp(args, kGridSet); }
void F_DsGridAddGridRegion(RValue*, CInstance*, CInstance*, int, Args args) { GridRegionOp(args, kGridAdd); }
void F_DsGridMultiplyGridRegion(RValue*, CInstance*, CInstance*, int, Args args) {
    GridRegionOp(args, kGridMultiply);
}

// The two failures differ: a bad id returns with result as it was, while a bad cell is reported
// and sets result to undefined.
void F_DsGridGetChecked(RValue* result, CInstance*, CInstance*, int, Args args) {
    const int32_t id = I(args, 0), x = I(args, 1), y = I(args, 2);
    CDS_Grid* g = DsGrid_Checked(id);
    if (!g) return;
    if (!g->InRange(x, y)) {
        DebugConsole->Output(kOutOfBounds, id, x, y, g->width, g->height);
        RValue_AssignUndefined(result);
        return;
    }
    Ds_CopyOut(result, g->Cell(x, y));
}

// The quick forms of ds_grid_get and ds_grid_set: numbers naming a live grid and a cell inside it,
// whose value they copy out or in as the routines do; a report is the routine's.
CDS_Grid* QuickCell(Args args, int32_t* x, int32_t* y) {
    // The kinds are tested before any conversion, so an argument that is not a number is left for
    // the full routine to convert or report. Nothing has been changed when null is returned, and
    // that routine can start from scratch.
    if (args[0].Kind() != kKindNumber || args[1].Kind() != kKindNumber || args[2].Kind() != kKindNumber) return nullptr;
    CDS_Grid* g = DsGrids.GetNamed(&args[0]);
    *x = I(args, 1);
    *y = I(args, 2);
    // By now x and y have been written even if null is returned, so callers may use them only with
    // a grid in hand.
    return g && g->InRange(*x, *y) ? g : nullptr;
}
// False means result has not been touched and the call still has to be done by the full routine.
bool QuickGet(RValue* result, Args args) {
    int32_t x, y;
    CDS_Grid* g = QuickCell(args, &x, &y);
    if (!g) return false;
    Ds_CopyOut(result, g->Cell(x, y));
    return true;
}
// Only the id and coordinates must be numbers; args[3] may be of any kind, as in the checked set.
bool QuickSet(RValue*, Args args) {
    int32_t x, y;
    CDS_Grid* g = QuickCell(args, &x, &y);
    if (!g) return false;
    g->SetCell(x, y, &args[3]);
    return true;
}

// A bad id or cell leaves result alone here, where the checked get would store undefined for a bad
// cell.
void F_DsGridGetUnchecked(RValue* result, CInstance*, CInstance*, int, Args args) {
    const int32_t id = I(args, 0), x = I(args, 1), y = I(args, 2);
    CDS_Grid* g = DsGrids.Get(id);
    if (g && g->InRange(x, y)) Ds_CopyOut(result, g->Cell(x, y));
}

// The rectangle readers: id, x1, y1, x2, y2.
struct RectArgs {
    // Members are initialised in the order they are declared, not the order of the initialiser
    // list, so this order is what makes the arguments convert from first to last. Keep the two in
    // step when adding one.
    int32_t id, x1, y1, x2, y2;
    explicit RectArgs(Args args) : id(I(args, 0)), x1(I(args, 1)), y1(I(args, 2)), x2(I(args, 3)), y2(I(args, 4)) {}
};
struct DiskArgs {
    int32_t id;
    double xm, ym, r;
    // Reads the id as an integer and the other three as reals; any value to search for follows at
    // args[4].
    explicit DiskArgs(Args args) : id(I(args, 0)), xm(R(args, 1)), ym(R(args, 2)), r(R(args, 3)) {}
};

// Sums and means come back as a double that is stored here, while the extremes below write result
// themselves because a cell may hold a string as well as a number.
void F_DsGridGetSum(RValue* result, CInstance*, CInstance*, int, Args args) {
    const RectArgs a(args);
    if (CDS_Grid* g = DsGrid_Checked(a.id)) RValue_AssignReal(result, g->GetSum(a.x1, a.y1, a.x2, a.y2));
}
// For an empty region GetMax does not touch result, so the script sees whatever the caller had put
// there. The same holds for the minimum.
void F_DsGridGetMax(RValue* result, CInstance*, CInstance*, int, Args args) {
    const RectArgs a(args);
    if (CDS_Grid* g = DsGrid_Checked(a.id)) g->GetMax(a.x1, a.y1, a.x2, a.y2, result);
}
void F_DsGridGetMin(RValue* result, CInstance*, CInstance*, int, Args args) {
    const RectArgs a(args);
    if (CDS_Grid* g = DsGrid_Checked(a.id)) g->GetMin(a.x1, a.y1, a.x2, a.y2, result);
}
void F_DsGridGetMean(RValue* result, CInstance*, CInstance*, int, Args args) {
    const RectArgs a(args);
    if (CDS_Grid* g = DsGrid_Checked(a.id)) RValue_AssignReal(result, g->GetMean(a.x1, a.y1, a.x2, a.y2));
}
// The disk readers follow the rectangle ones, with DiskArgs in place of RectArgs.
void F_DsGridGetDiskSum(RValue* result, CInstance*, CInstance*, int, Args args) {
    const DiskArgs a(args);
    if (CDS_Grid* g = DsGrid_Checked(a.id)) RValue_AssignReal(result, g->GetDiskSum(a.xm, a.ym, a.r));
}
// As with the rectangle, a disk that covers no cell leaves result untouched.
void F_DsGridGetDiskMax(RValue* result, CInstance*, CInstance*, int, Args args) {
    const DiskArgs a(args);
    if (CDS_Grid* g = DsGrid_Checked(a.id)) g->GetDiskMax(a.xm, a.ym, a.r, result);
}
void F_DsGridGetDiskMin(RValue* result, CInstance*, CInstance*, int, Args args) {
    const DiskArgs a(args);
    if (CDS_Grid* g = DsGrid_Checked(a.id)) g->GetDiskMin(a.xm, a.ym, a.r, result);
}
void F_DsGridGetDiskMean(RValue* result, CInstance*, CInstance*, int, Args args) {
    const DiskArgs a(args);
    if (CDS_Grid* g = DsGrid_Checked(a.id)) RValue_AssignReal(result, g->GetDiskMean(a.xm, a.ym, a.r));
}

// 0 exists, 1 x, 2 y.
void ValueRect(RValue* result, Args args, int what) {
    // One search serves all three built-ins, and what picks the part of the answer that is
    // returned. The value looked for follows the four corners, at args[5].
    const RectArgs a(args);
    CDS_Grid* g = DsGrid_Checked(a.id);
    if (!g) return;
    // The -1 start values are the answer of the x and y forms when the search sets no coordinates;
    // 0 would be mistaken for a hit in the first column or row.
    int32_t x = -1, y = -1;
    const bool found = g->FindValue(a.x1, a.y1, a.x2, a.y2, &args[5], &x, &y);
    // For a first match at (2,5), what = 0 gives 1, what = 1 gives 2 and what = 2 gives 5.
    RValue_AssignReal(result, what == 0 ? (found ? 1.0 : 0.0) : (what == 1 ? x : y));
}
// Same selection as ValueRect, but over a disk, so the value looked for is at args[4].
void ValueDisk(RValue* result, Args args, int what) {
    const DiskArgs a(args);
    CDS_Grid* g = DsGrid_Checked(a.id);
    if (!g) return;
    int32_t x = -1, y = -1;
    const bool found = g->FindValueDisk(a.xm, a.ym, a.r, &args[4], &x, &y);
    RValue_AssignReal(result, what == 0 ? (found ? 1.0 : 0.0) : (what == 1 ? x : y));
}
void F_DsGridValueExists(RValue* result, CInstance*, CInstance*, int, Args args) { ValueRect(result, args, 0); }
void F_DsGridValueX(RValue* result, CInstance*, CInstance*, int, Args args) { ValueRect(result, args, 1); }
void F_DsGridValueY(RValue* result, CInstance*, CInstance*, int, Args args) { ValueRect(result, args, 2); }
void F_DsGridValueDiskExists(RValue* result, CInstance*, CInstance*, int, Args args) { ValueDisk(result, args, 0); }
void F_DsGridValueDiskX(RValue* result, CInstance*, CInstance*, int, Args args) { ValueDisk(result, args, 1); }
void F_DsGridValueDiskY(RValue* result, CInstance*, CInstance*, int, Args args) { ValueDisk(result, args, 2); }

void F_DsGridShuffle(RValue*, CInstance*, CInstance*, int, Args args) {
    if (CDS_Grid* g = DsGrid_Checked(I(args, 0))) g->Shuffle();
}

// WriteToString returns a temporary string that lives until the end of this statement, so
// RValue_SetString must have taken its own copy of the characters by then.
void F_DsGridWrite(RValue* result, CInstance*, CInstance*, int, Args args) {
    if (CDS_Grid* g = DsGrid_Checked(I(args, 0))) RValue_SetString(result, g->WriteToString().c_str());
}

void F_DsGridRead(RValue*, CInstance*, CInstance*, int argc, Args args) {
    const int32_t id = I(args, 0);
    const char* text = Argument_GetString(args, 1);
    // The flag is read as a number above 0, not as a bool as in ds_priority_read, so -1 does not
    // select the legacy format here.
    const bool legacy = argc == 3 && Argument_GetInt32(args, 2) > 0;
    CDS_Grid* g = DsGrid_Checked(id);
    if (g && args[1].Kind() == kKindString) g->ReadFromString(text, legacy);
}

// The script's bool becomes the +1 or -1 that Sort expects. The column is not tested here because
// Sort ignores one outside the grid.
void F_DsGridSort(RValue*, CInstance*, CInstance*, int, Args args) {
    const int32_t id = I(args, 0), column = I(args, 1);
    const bool ascending = Argument_GetBool(args, 2);
    if (CDS_Grid* g = DsGrid_Checked(id)) g->Sort(column, ascending ? 1 : -1);
}

// Counts again cover the highest argument index used, such as 8 for the grid-to-grid operations,
// with ds_grid_read testing for its optional third. Only ds_grid_set and ds_grid_get carry a quick
// form as a last entry, and Ds_SetGridChecks finds these two by name, so the spellings must agree.
constexpr BuiltinRow kGridRows[] = {
    {"ds_grid_create", F_DsGridCreate, 2, 1, When::Always},
    {"ds_grid_destroy", F_DsGridDestroy, 1, 1, When::Always},
    {"ds_grid_copy", F_DsGridCopy, 2, 1, When::Always},
    {"ds_grid_resize", F_DsGridResize, 3, 1, When::Always},
    {"ds_grid_width", F_DsGridWidth, 1, 1, When::Always},
    {"ds_grid_height", F_DsGridHeight, 1, 1, When::Always},
    {"ds_grid_clear", F_DsGridClear, 2, 1, When::Always},
    {"ds_grid_set", F_DsGridSetChecked, 4, 1, When::Always, QuickSet},
    {"ds_grid_set_pre", F_DsGridSetPre, 4, 1, When::Always},
    {"ds_grid_set_post", F_DsGridSetPost, 4, 1, When::Always},
    {"ds_grid_add", F_DsGridAdd, 4, 1, When::Always},
    {"ds_grid_multiply", F_DsGridMultiply, 4, 1, When::Always},
    {"ds_grid_set_region", F_DsGridSetRegion, 6, 1, When::Always},
    {"ds_grid_add_region", F_DsGridAddRegion, 6, 1, When::Always},
    {"ds_grid_multiply_region", F_DsGridMultiplyRegion, 6, 1, When::Always},
    {"ds_grid_set_disk", F_DsGridSetDisk, 5, 1, When::Always},
    {"ds_grid_add_disk", F_DsGridAddDisk, 5, 1, When::Always},
    {"ds_grid_multiply_disk", F_DsGridMultiplyDisk, 5, 1, When::Always},
    {"ds_grid_set_grid_region", F_DsGridSetGridRegion, 8, 1, When::Always},
    {"ds_grid_add_grid_region", F_DsGridAddGridRegion, 8, 1, When::Always},
    {"ds_grid_multiply_grid_region", F_DsGridMultiplyGridRegion, 8, 1, When::Always},
    {"ds_grid_get", F_DsGridGetChecked, 3, 1, When::Always, QuickGet},
    {"ds_grid_get_sum", F_DsGridGetSum, 5, 1, When::Always},
    {"ds_grid_get_max", F_DsGridGetMax, 5, 1, When::Always},
    {"ds_grid_get_min", F_DsGridGetMin, 5, 1, When::Always},
    {"ds_grid_get_mean", F_DsGridGetMean, 5, 1, When::Always},
    {"ds_grid_get_disk_sum", F_DsGridGetDiskSum, 4, 1, When::Always},
    {"ds_grid_get_disk_max", F_DsGridGetDiskMax, 4, 1, When::Always},
    {"ds_grid_get_disk_min", F_DsGridGetDiskMin, 4, 1, When::Always},
    {"ds_grid_get_disk_mean", F_DsGridGetDiskMean, 4, 1, When::Always},
    {"ds_grid_value_exists", F_DsGridValueExists, 6, 1, When::Always},
    {"ds_grid_value_x", F_DsGridValueX, 6, 1, When::Always},
    {"ds_grid_value_y", F_DsGridValueY, 6, 1, When::Always},
    {"ds_grid_value_disk_exists", F_DsGridValueDiskExists, 5, 1, When::Always},
    {"ds_grid_value_disk_x", F_DsGridValueDiskX, 5, 1, When::Always},
    {"ds_grid_value_disk_y", F_DsGridValueDiskY, 5, 1, When::Always},
    {"ds_grid_shuffle", F_DsGridShuffle, 1, 1, When::Always},
    {"ds_grid_write", F_DsGridWrite, 1, 1, When::Always},
    {"ds_grid_read", F_DsGridRead, 2, 1, When::Always},
    {"ds_grid_sort", F_DsGridSort, 3, 1, When::Always},
};

}  // namespace

// The rows are returned by pointer and count; the tables have static lifetime, so the pointer
// stays valid after the call.
DsFamilyRows DsPriority_Rows() { return {kPriorityRows, std::size(kPriorityRows)}; }
DsFamilyRows DsGrid_Rows() { return {kGridRows, std::size(kGridRows)}; }

// The two routines and the mixed-type warnings switch together, in either direction. The table
// above is constant and keeps naming the checked routines; ds_grid_set_pre and ds_grid_set_post
// are not swapped and always check.
void Ds_SetGridChecks(bool checked) {
    Builtin_ReplaceRoutine("ds_grid_set", checked ? F_DsGridSetChecked : F_DsGridSetUnchecked);
    Builtin_ReplaceRoutine("ds_grid_get", checked ? F_DsGridGetChecked : F_DsGridGetUnchecked);
    DsGrid_RuntimeChecks = checked;
}
