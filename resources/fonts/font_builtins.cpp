// resources/fonts/font_builtins.cpp: the font_* built-ins.
#include "resources/fonts/font_builtins.h"

#include "core/argument_fetch.h"
#include "core/error_report.h"
#include "core/rvalue.h"
#include "resources/fonts/font.h"
#include "resources/fonts/font_table.h"
#include "resources/sprites/sprite_table.h"

namespace {

// Connects script calls to the font table: arguments are read by position, passed on, and the
// answer is written to the result as a number or a string. The getters share one look-up and give
// a fixed answer when the index has no font. The functions that work from a sprite, and the one
// that deletes, write a failing result first and replace it once the work is done, so an early
// return needs no further care. Two settings are kept in FontTable itself and hold for the whole
// table rather than for one font.
const CFontLR* FontArgument(RValue* args) { return Font_Get(Argument_GetInt32(args, 0)); }

}  // namespace

void F_FontExists(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_AssignReal(result, Font_Exists(Argument_GetInt32(args, 0)) ? 1.0 : 0.0);
}

// Asks the table by index, where F_FontGetFontName reads the face name kept in the font object.
void F_FontGetName(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_SetString(result, Font_GetName(Argument_GetInt32(args, 0)));
}

void F_FontGetFontName(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const CFontLR* f = FontArgument(args);
    // The string is set from null both for a missing font and for one without a face name, such as
    // a sprite font.
    RValue_SetString(result, f ? f->GetFontName() : nullptr);
}

void F_FontGetSize(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const CFontLR* f = FontArgument(args);
    // A missing font has size 0.
    RValue_AssignReal(result, f ? f->GetSize() : 0.0);
}

void F_FontGetBold(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const CFontLR* f = FontArgument(args);
    // The && binds tighter than the ?:, so a null font gives 0 without GetBold being called.
    RValue_AssignReal(result, f && f->GetBold() ? 1.0 : 0.0);
}

void F_FontGetItalic(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const CFontLR* f = FontArgument(args);
    RValue_AssignReal(result, f && f->GetItalic() ? 1.0 : 0.0);
}

void F_FontGetFirst(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const CFontLR* f = FontArgument(args);
    // A missing font gives -1, because 0 is itself a possible character code.
    RValue_AssignReal(result, f ? f->GetFirst() : -1.0);
}

void F_FontGetLast(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const CFontLR* f = FontArgument(args);
    RValue_AssignReal(result, f ? f->GetLast() : -1.0);
}

void F_FontAddEnableAA(RValue*, CInstance*, CInstance*, int, RValue* args) {
    // Writes no result; F_FontAddGetEnableAA reads the flag back.
    FontTable.addAntialias = Argument_GetBool(args, 0);
}

void F_FontAddGetEnableAA(RValue* result, CInstance*, CInstance*, int, RValue*) {
    RValue_AssignReal(result, FontTable.addAntialias ? 1.0 : 0.0);
}

void F_FontAdd(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // Nothing is checked or reported here: the script gets whatever Font_Add returns.
    RValue_AssignReal(result, Font_Add(Argument_GetString(args, 0), Argument_GetInt32(args, 1),
                                       Argument_GetBool(args, 2), Argument_GetBool(args, 3),
                                       Argument_GetInt32(args, 4), Argument_GetInt32(args, 5)));
}

void F_FontAddSprite(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_AssignReal(result, -1.0);
    const int32_t sprite = Argument_GetInt32(args, 0);
    // The sprite constructor of CFontLR is silent about a missing sprite, so the script is told
    // here. The result is already -1 at this point.
    if (!Sprite_Exists(sprite)) {
        Error_BuildReport("Trying to create font from non-existing sprite.", 0);
        return;
    }
    RValue_AssignReal(result, Font_AddSprite(sprite, Argument_GetInt32(args, 1), Argument_GetBool(args, 2),
                                             Argument_GetInt32(args, 3)));
}

// Differs from F_FontAddSprite in argument 1, which is a text here and a number there.
void F_FontAddSpriteExt(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_AssignReal(result, -1.0);
    const int32_t sprite = Argument_GetInt32(args, 0);
    if (!Sprite_Exists(sprite)) {
        Error_BuildReport("Trying to create font from non-existing sprite.", 0);
        return;
    }
    RValue_AssignReal(result, Font_AddSpriteExt(sprite, Argument_GetString(args, 1), Argument_GetBool(args, 2),
                                                Argument_GetInt32(args, 3)));
}

// The font's absence is reported and the replacement still tried: an empty slot inside the table
// is filled.
namespace {

// Returns false only for a missing sprite, with the result already 0, so callers can return at
// once. When font and sprite are both missing, both are reported.
bool CheckReplace(RValue* result, int32_t font, int32_t sprite) {
    RValue_AssignReal(result, 0.0);
    if (!Font_Exists(font)) Error_BuildReport("Trying to replace non-existing font.", 0);
    if (!Sprite_Exists(sprite)) {
        Error_BuildReport("Trying to replace font from non-existing sprite.", 0);
        return false;
    }
    return true;
}

}  // namespace

void F_FontReplaceSprite(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // The check needs both indices, so they are read before it; the remaining arguments are read
    // only once it has passed.
    const int32_t font = Argument_GetInt32(args, 0), sprite = Argument_GetInt32(args, 1);
    if (!CheckReplace(result, font, sprite)) return;
    const bool ok = Font_ReplaceSprite(font, sprite, Argument_GetInt32(args, 2), Argument_GetBool(args, 3),
                                       Argument_GetInt32(args, 4));
    // Replaces the 0 written by CheckReplace, which stays when the replacement fails.
    RValue_AssignReal(result, ok ? 1.0 : 0.0);
}

void F_FontReplaceSpriteExt(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t font = Argument_GetInt32(args, 0), sprite = Argument_GetInt32(args, 1);
    if (!CheckReplace(result, font, sprite)) return;
    const bool ok = Font_ReplaceSpriteExt(font, sprite, Argument_GetString(args, 2), Argument_GetBool(args, 3),
                                          Argument_GetInt32(args, 4));
    RValue_AssignReal(result, ok ? 1.0 : 0.0);
}

void F_FontDelete(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // Stays the answer when the font does not exist; otherwise Font_Delete decides.
    RValue_AssignReal(result, 0.0);
    const int32_t index = Argument_GetInt32(args, 0);
    if (!Font_Exists(index)) {
        Error_BuildReport("Trying to delete non-existing font.", 0);
        return;
    }
    RValue_AssignReal(result, Font_Delete(index) ? 1.0 : 0.0);
}

void F_FontSetDynamicTextureSize(RValue*, CInstance*, CInstance*, int, RValue* args) {
    // The value is stored as given and no result is written.
    FontTable.dynamicTextureSize = Argument_GetInt32(args, 0);
}

void F_FontGetDynamicTextureSize(RValue* result, CInstance*, CInstance*, int, RValue*) {
    RValue_AssignReal(result, FontTable.dynamicTextureSize);
}
