// room/motion_planning_builtins.cpp: the script built-ins of linear and potential-field planning and of the planning grids.
#include "core/argument_fetch.h"
#include "core/error_report.h"
#include "core/rvalue.h"
#include "resources/path_table.h"
#include "room/game_functions.h"
#include "world/instance.h"
#include "world/instance_lookup.h"
#include "world/motion_grid.h"
#include "world/motion_planning.h"

// A call with fewer arguments than registered does nothing and leaves the result as it was.

namespace {

// Turns script calls for linear planning, potential-field planning and planning grids into calls
// of the MP_ and MPGrid_ functions, converting each argument on the way. The step and path calls
// act on the calling instance and return early without one, and those that fill a path resolve it
// through PathArgument first. Calls that work on a CGrid look it up again by the index in argument
// 0. When that lookup fails they do nothing, except that reading a cell gives -1 and searching a
// path gives 0.
float F(RValue* args, int i) { return Argument_GetFloat(args, i); }
int32_t I(RValue* args, int i) { return Argument_GetInt32(args, i); }
bool B(RValue* args, int i) { return Argument_GetBool(args, i); }
void Answer(RValue* result, bool yes) { RValue_SetReal(result, yes ? 1 : 0); }

// The path of argument 0, or null after the report.
CPath* PathArgument(RValue* args) {
    const int32_t index = I(args, 0);
    // The index is tested before Path_Get, so a bad one ends in the report and a null that callers
    // must check.
    if (!Path_Exists(index)) {
        Error_BuildReport("Trying to assign to a non-existing path.", 0);
        return nullptr;
    }
    return Path_Get(index);
}

}  // namespace

void F_MpLinearStep(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 4 || !self) return;
    // The -3 stands where the object variant passes argument 3. Here argument 3 is the final flag,
    // which the object variant fixes at true.
    Answer(result, MP_LinearStep(self, F(args, 0), F(args, 1), F(args, 2), -3, B(args, 3)));
}

void F_MpLinearStepObject(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 4 || !self) return;
    Answer(result, MP_LinearStep(self, F(args, 0), F(args, 1), F(args, 2), I(args, 3), true));
}

void F_MpLinearPath(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 5 || !self) return;
    CPath* path = PathArgument(args);
    // With a null path nothing is written, so a missing path is not answered with 0.
    if (path) Answer(result, MP_LinearPath(self, path, F(args, 1), F(args, 2), F(args, 3), -3, B(args, 4)));
}

void F_MpLinearPathObject(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 5 || !self) return;
    CPath* path = PathArgument(args);
    if (path) Answer(result, MP_LinearPath(self, path, F(args, 1), F(args, 2), F(args, 3), I(args, 4), true));
}

void F_MpPotentialSettings(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    // These four values are not passed along by the potential step and path calls below, so they
    // are set ahead of them. No calling instance is needed.
    if (argc >= 4) MP_SetPotentialSettings(F(args, 0), F(args, 1), F(args, 2), B(args, 3));
}

void F_MpPotentialStep(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 4 || !self) return;
    Answer(result, MP_PotentialStep(self, F(args, 0), F(args, 1), F(args, 2), -3, B(args, 3)));
}

void F_MpPotentialStepObject(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 4 || !self) return;
    Answer(result, MP_PotentialStep(self, F(args, 0), F(args, 1), F(args, 2), I(args, 3), true));
}

void F_MpPotentialPath(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 6 || !self) return;
    CPath* path = PathArgument(args);
    if (path) {
        // One more float than the linear path takes, argument 4, which moves the flag from
        // position 4 to position 5.
        Answer(result, MP_PotentialPath(self, path, F(args, 1), F(args, 2), F(args, 3), F(args, 4), -3, B(args, 5)));
    }
}

void F_MpPotentialPathObject(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 6 || !self) return;
    CPath* path = PathArgument(args);
    if (path) {
        Answer(result,
               MP_PotentialPath(self, path, F(args, 1), F(args, 2), F(args, 3), F(args, 4), I(args, 5), true));
    }
}

void F_MpGridCreate(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 6) return;
    // The value returned here is what scripts hand back as argument 0 of the other grid calls.
    RValue_SetReal(result, MPGrid_Create(I(args, 0), I(args, 1), I(args, 2), I(args, 3), I(args, 4), I(args, 5)));
}

void F_MpGridDestroy(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc >= 1) MPGrid_Destroy(I(args, 0));
}

void F_MpGridClearAll(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    // A short call yields null before any argument is read, so one test covers both too few
    // arguments and an unknown grid. The calls below use the same form.
    if (CGrid* grid = argc >= 1 ? MPGrid_Get(I(args, 0)) : nullptr) grid->ClearAll();
}

void F_MpGridClearCell(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (CGrid* grid = argc >= 3 ? MPGrid_Get(I(args, 0)) : nullptr) grid->ClearCell(I(args, 1), I(args, 2));
}

void F_MpGridClearRectangle(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (CGrid* grid = argc >= 5 ? MPGrid_Get(I(args, 0)) : nullptr)
        grid->ClearRectangle(I(args, 1), I(args, 2), I(args, 3), I(args, 4));
}

void F_MpGridAddCell(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (CGrid* grid = argc >= 3 ? MPGrid_Get(I(args, 0)) : nullptr) grid->AddCell(I(args, 1), I(args, 2));
}

void F_MpGridGetCell(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 3) return;
    const CGrid* grid = MPGrid_Get(I(args, 0));
    // An unknown grid writes -1, whereas a short call writes nothing.
    RValue_SetReal(result, grid ? grid->GetCell(I(args, 1), I(args, 2)) : -1);
}

void F_MpGridAddRectangle(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (CGrid* grid = argc >= 5 ? MPGrid_Get(I(args, 0)) : nullptr)
        grid->AddRectangle(I(args, 1), I(args, 2), I(args, 3), I(args, 4));
}

void F_MpGridAddInstances(RValue*, CInstance* self, CInstance* other, int argc, RValue* args) {
    CGrid* grid = argc >= 3 ? MPGrid_Get(I(args, 0)) : nullptr;
    if (!grid) return;
    const bool precise = B(args, 2);
    InstanceIterator it;
    it.Begin(I(args, 1), self, other);
    // Next runs before Current is read again, and null ends the loop, so a target that matches no
    // instance adds nothing.
    for (CInstance* i = it.Current(); i; it.Next(), i = it.Current()) {
        // Keeps instances marked destroyed or deactivated from blocking cells, whatever the
        // iterator yields.
        if (!i->markedDestroyed && !i->deactivated) grid->AddInstance(i, precise);
    }
}

void F_MpGridPath(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 7) return;
    CGrid* grid = MPGrid_Get(I(args, 0));
    const int32_t path = I(args, 1);
    // The order of the tests matters: Path_Get and FindPath run only once both the grid and the
    // path are known to exist. Unlike the path calls above, a missing path answers 0 here without
    // a report.
    Answer(result, grid && Path_Exists(path) &&
                       grid->FindPath(Path_Get(path), I(args, 2), I(args, 3), I(args, 4), I(args, 5), B(args, 6)));
}

void F_MpGridDraw(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (const CGrid* grid = argc >= 1 ? MPGrid_Get(I(args, 0)) : nullptr) grid->Draw();
}

void F_MpGridToDsGrid(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    // The grid index itself is passed on here, not a CGrid looked up first.
    if (argc >= 2) MPGrid_ToDsGrid(I(args, 0), I(args, 1));
}
