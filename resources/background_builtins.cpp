// resources/background_builtins.cpp: the background_* built-ins.
#include "resources/background_builtins.h"

#include "core/argument_fetch.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/game_header.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "graphics/images/bitmap.h"
#include "graphics/images/bitmap32.h"
#include "graphics/gr_d3d_pending.h"
#include "graphics/pixel_readback.h"
#include "graphics/images/png_writer.h"
#include "graphics/surface.h"
#include "resources/background.h"
#include "resources/background_table.h"

namespace {

// Lets scripts query, create, change and save backgrounds by table index. The functions fetch
// arguments from args, act on the background table or on one CBackground in it, and, where they
// give a value, write it to result. For a missing index the size and flag queries give -1, while
// replace, delete, duplicate, assign and save raise an error report. The creating functions that
// grab or paint a picture add an empty slot first and then fill it. OlderFormat chooses how the
// screen and surface grabs read their preload argument.
bool OlderFormat() { return GameFormatNumber < kGameFormatNumber; }

// Plain number arguments count as true above 0; the "boolean" ones use the bool fetcher.
bool Flag(RValue* args, int i) { return Argument_GetReal(args, i) > 0; }

// An optional preload argument at position i; true when not given.
bool PreloadAt(int argc, RValue* args, int i) { return argc > i ? Argument_GetBool(args, i) : true; }

// Null for a negative, too large or deleted index, so callers test the pointer before using it.
CBackground* BackgroundArgument(RValue* args) { return Background_Get(Argument_GetInt32(args, 0)); }

// The grabbed picture fills a slot made first, so the index is the result even when nothing was grabbed.
void FillFromGrab(RValue* result, IBitmap* picture, bool transparent, bool smooth, bool preload, bool keepAlpha,
                  int32_t index) {
    // Takes over the picture. The result is set before the null test, so a failed grab still hands
    // the script a valid index to an empty background.
    RValue_AssignReal(result, index);
    if (!picture) return;
    // The index must come fresh from Background_AddEmpty, as the looked-up pointer is used
    // untested. CreateFromTBitmap leaves the picture with its caller, hence the delete that
    // follows.
    Background_Get(index)->CreateFromTBitmap(picture, transparent, smooth, preload, keepAlpha);
    delete picture;
}

// Reads no arguments and raises no error report: the script gets -1 and the console a line.
void Unsupported(RValue* result) {
    RValue_AssignReal(result, -1.0);
    DebugConsole->Output("unsupported function");
}

}  // namespace

void F_BackgroundExists(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_AssignReal(result, Background_Exists(Argument_GetInt32(args, 0)) ? 1.0 : 0.0);
}

void F_BackgroundGetName(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // A missing index gives the text "<undefined>", not an empty string or -1.
    RValue_SetString(result, Background_GetName(Argument_GetInt32(args, 0)));
}

void F_BackgroundGetWidth(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const CBackground* b = BackgroundArgument(args);
    RValue_AssignReal(result, b ? b->GetWidth() : -1.0);
}

void F_BackgroundGetHeight(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const CBackground* b = BackgroundArgument(args);
    RValue_AssignReal(result, b ? b->GetHeight() : -1.0);
}

void F_BackgroundGetTransparent(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const CBackground* b = BackgroundArgument(args);
    // Three results are possible: 1, 0, or -1 for a missing background. A script that tests for
    // non-zero would take a missing one for transparent.
    RValue_AssignReal(result, b ? (b->GetTransparent() ? 1.0 : 0.0) : -1.0);
}

void F_BackgroundGetSmooth(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const CBackground* b = BackgroundArgument(args);
    RValue_AssignReal(result, b ? (b->GetSmooth() ? 1.0 : 0.0) : -1.0);
}

void F_BackgroundGetPreload(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const CBackground* b = BackgroundArgument(args);
    RValue_AssignReal(result, b ? (b->GetPreload() ? 1.0 : 0.0) : -1.0);
}

void F_BackgroundSetAlphaFromBackground(RValue*, CInstance*, CInstance*, int, RValue* args) {
    CBackground* b = BackgroundArgument(args);
    const CBackground* source = Background_Get(Argument_GetInt32(args, 1));
    // Does nothing, without a report, unless both indices exist; result is left unwritten.
    if (b && source) b->SetAlphaFrom(*source);
}

void F_BackgroundCreateFromScreen(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // The slot is added before the grab, so the table grows by one even when the grab returns
    // null.
    const int32_t index = Background_AddEmpty();
    IBitmap* picture = GR_GrabScreen(Argument_GetInt32(args, 0), Argument_GetInt32(args, 1),
                                     Argument_GetInt32(args, 2), Argument_GetInt32(args, 3));
    const bool transparent = Flag(args, 4), smooth = Flag(args, 5);
    // Older data reads preload from argument 6 and keeps no alpha. Otherwise that argument is not
    // read, preload is off, and alpha is kept just when transparent is off: transparent 1 gives
    // keepAlpha false, 0 gives true.
    if (OlderFormat()) FillFromGrab(result, picture, transparent, smooth, Flag(args, 6), false, index);
    else FillFromGrab(result, picture, transparent, smooth, false, !transparent, index);
}

void F_BackgroundCreateFromSurface(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = Background_AddEmpty();
    IBitmap* picture = Surface_GrabRect(Argument_GetInt32(args, 0), Argument_GetInt32(args, 1),
                                        Argument_GetInt32(args, 2), Argument_GetInt32(args, 3),
                                        Argument_GetInt32(args, 4));
    // Five arguments go to the grab, one more than for the screen, so the flags start at 5. They
    // use the bool fetcher here, not the above-zero test of Flag.
    const bool transparent = Argument_GetBool(args, 5), smooth = Argument_GetBool(args, 6);
    // Argument 7 is read for older data only; otherwise preload is on, unlike the screen grab,
    // where it is off.
    const bool preload = OlderFormat() ? Argument_GetBool(args, 7) : true;
    FillFromGrab(result, picture, transparent, smooth, preload, !transparent, index);
}

void F_BackgroundCreateColour(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    const int32_t index = Background_AddEmpty();
    // Preload is the fourth argument: with argc 3 it defaults to true, with argc 4 args[3]
    // decides.
    Background_Get(index)->CreateColour(Argument_GetInt32(args, 0), Argument_GetInt32(args, 1),
                                        Argument_GetUInt32(args, 2), PreloadAt(argc, args, 3));
    RValue_AssignReal(result, index);
}

void F_BackgroundCreateGradient(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    const int32_t index = Background_AddEmpty();
    // The kind sits at position 4 and preload at 5, so a call with five arguments preloads.
    Background_Get(index)->CreateGradient(Argument_GetInt32(args, 0), Argument_GetInt32(args, 1),
                                          Argument_GetUInt32(args, 2), Argument_GetUInt32(args, 3),
                                          Argument_GetInt32(args, 4), PreloadAt(argc, args, 5));
    RValue_AssignReal(result, index);
}

void F_BackgroundAdd(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    // The result is the new index, or -1 when the file is missing or cannot be loaded. For a URL
    // the index comes back without waiting on the outcome of the download.
    RValue_AssignReal(result, Background_Add(Argument_GetString(args, 0), Argument_GetBool(args, 1),
                                             Argument_GetBool(args, 2), PreloadAt(argc, args, 3)));
}

void F_BackgroundAddAlpha(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // Argument 1 is preload and is read without an argc test, so it has no default here.
    RValue_AssignReal(result, Background_AddAlpha(Argument_GetString(args, 0), Argument_GetBool(args, 1)));
}

void F_BackgroundAddBackground(RValue* result, CInstance*, CInstance*, int, RValue*) { Unsupported(result); }

void F_BackgroundReplaceBackground(RValue* result, CInstance*, CInstance*, int, RValue*) { Unsupported(result); }

void F_BackgroundReplace(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_AssignReal(result, 0.0);
    const int32_t index = Argument_GetInt32(args, 0);
    // Stricter than Background_Replace, which would refill a deleted slot: here the background
    // must still exist.
    if (!Background_Get(index)) {
        Error_BuildReport("Trying to replace non-existing background.", 0);
        return;
    }
    // A URL gives 0 even though its download has been started, because Background_Replace returns
    // false for it.
    const bool ok = Background_Replace(index, Argument_GetString(args, 1), Argument_GetBool(args, 2),
                                       Argument_GetBool(args, 3), PreloadAt(argc, args, 4));
    RValue_AssignReal(result, ok ? 1.0 : 0.0);
}

void F_BackgroundReplaceAlpha(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_AssignReal(result, 0.0);
    const int32_t index = Argument_GetInt32(args, 0);
    if (!Background_Get(index)) {
        Error_BuildReport("Trying to replace non-existing background.", 0);
        return;
    }
    const bool ok = Background_ReplaceAlpha(index, Argument_GetString(args, 1), Argument_GetBool(args, 2));
    RValue_AssignReal(result, ok ? 1.0 : 0.0);
}

void F_BackgroundDelete(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_AssignReal(result, 0.0);
    const int32_t index = Argument_GetInt32(args, 0);
    if (!Background_Exists(index)) {
        Error_BuildReport("Trying to delete non-existing background.", 0);
        return;
    }
    RValue_AssignReal(result, Background_Delete(index) ? 1.0 : 0.0);
}

void F_BackgroundDuplicate(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // The failure value is -1 because 0 is a valid index; replace and delete use 0 since they
    // answer yes or no.
    RValue_AssignReal(result, -1.0);
    const int32_t index = Argument_GetInt32(args, 0);
    if (!Background_Exists(index)) {
        Error_BuildReport("Trying to duplicate non-existing background.", 0);
        return;
    }
    RValue_AssignReal(result, Background_Duplicate(index));
}

void F_BackgroundAssign(RValue*, CInstance*, CInstance*, int, RValue* args) {
    // Fails for a missing source or a destination outside the table. A deleted destination is
    // accepted and filled again.
    if (!Background_Assign(Argument_GetInt32(args, 0), Argument_GetInt32(args, 1)))
        Error_BuildReport("Error assigning a background.", 0);
}

void F_BackgroundSave(RValue*, CInstance*, CInstance*, int, RValue* args) {
    const CBackground* b = BackgroundArgument(args);
    const char* name = Argument_GetString(args, 1);
    // One message covers both a missing background and a null file name.
    if (!b || !name) {
        Error_BuildReport("Trying to save non-existing background bitmap.", 0);
        return;
    }
    // Only a picture held in memory can be saved. A game-data background has none until it is read
    // back, so it ends at the console message below, without an error report.
    IBitmap* picture = b->picture ? b->picture->ToTBitmap() : nullptr;
    if (!picture) {
        DebugConsole->Output("background_save() failed - no bitmap data available\n");
        return;
    }
    int32_t pitch = 0;
    // The pixels are used only between Lock and Unlock, and the bitmap from ToTBitmap is deleted
    // once written; the background keeps its own picture.
    uint8_t* pixels = picture->Lock(0, nullptr, &pitch);
    write_png_file(name, pixels, picture->GetWidth(), picture->GetHeight());
    picture->Unlock(pixels);
    delete picture;
}
