// resources/texture_prefetch_builtins.cpp: the prefetch and flush built-ins of sprites and backgrounds:
// texture pages made ahead of drawing, or released.
#include <cstdint>

#include "core/argument_fetch.h"
#include "core/console.h"
#include "core/rvalue.h"
#include "graphics/texture_page.h"
#include "graphics/texture_page_entry.h"
#include "graphics/texture_slots.h"
#include "graphics/vertex_batch.h"
#include "resources/background.h"
#include "resources/background_table.h"
#include "resources/sprites/sprite.h"
#include "resources/texture_prefetch_builtins.h"
#include "resources/sprites/sprite_table.h"

namespace {

// Eight built-ins come down to two shared routines, Single for one id and Multi for an array of
// ids, each steered by an Action and a Family record with the message names, a check and an apply
// function. The check has to run before apply, because the apply functions use the table lookup
// without testing it for null. Apply passes the textures of the resource to ApplyToTexture, which
// finds the page and has it prefetched or flushed. The numeric value of an Action also picks the
// name from each pair in Family, so the order Prefetch, Flush must match those arrays.
enum class Action { Prefetch, Flush };

// Does nothing for a texture that is none or whose slot has no page, so callers need not filter
// their frames.
void ApplyToTexture(TextureRef texture, Action action) {
    if (texture.IsNone()) return;
    // A page entry is asked for its texture field at the time of the call: TXTR_Load has replaced
    // the TXTR index there with a slot. Before that pass the field would name the wrong thing.
    const int32_t slot = texture.entry ? texture.entry->texture : texture.slot;
    TexturePage* page = GR_Texture_GetPage(slot);
    if (!page) return;
    if (action == Action::Prefetch) Textures_Prefetch(page);
    else Textures_FlushTexture(page);
}

// What differs between the sprite and the background forms.
struct Family {
    // Indexed by int(Action): 0 is the prefetch name, 1 the flush name.
    const char* single[2];  // the routine's name for prefetch and for flush
    const char* multi[2];
    // Used directly as a format string, so its conversions must stay in this order: routine name,
    // then id.
    const char* notFound;   // "%s: <Kind> id %d not found\n"
    // 1 usable, 0 missing, -1 refused (not a bitmap sprite).
    int (*check)(int32_t index);
    // Call only after check has returned 1 for the same index.
    void (*apply)(int32_t index, Action action);
};

int CheckSprite(int32_t index) {
    const CSprite* s = Sprite_Get(index);
    if (!s) return 0;
    return s->kind == kSpriteKindBitmap ? 1 : -1;
}

// Goes frame by frame, so frames that share a page pass that page on repeatedly. A sprite with no
// frames is left alone.
void ApplyToSprite(int32_t index, Action action) {
    const CSprite* s = Sprite_Get(index);
    for (int32_t f = 0; f < s->frameCount; ++f) ApplyToTexture(s->GetTexture(f), action);
}

// Never yields -1: the refusal of vector images concerns sprites alone.
int CheckBackground(int32_t index) { return Background_Get(index) ? 1 : 0; }

void ApplyToBackground(int32_t index, Action action) { ApplyToTexture(Background_Get(index)->GetTexture(), action); }

constexpr Family kSprites = {{"sprite_prefetch", "sprite_flush"},
                             {"sprite_prefetch_multi", "sprite_flush_multi"},
                             "%s: Sprite id %d not found\n",
                             CheckSprite,
                             ApplyToSprite};
constexpr Family kBackgrounds = {{"background_prefetch", "background_flush"},
                                 {"background_prefetch_multi", "background_flush_multi"},
                                 "%s: Background id %d not found\n",
                                 CheckBackground,
                                 ApplyToBackground};

// A missing id is reported but still answers 0; the -1 set at the start survives only for a vector
// sprite.
void Single(const Family& family, Action action, RValue* result, RValue* args) {
    RValue_AssignReal(result, -1.0);
    const char* routine = family.single[int(action)];
    const int32_t index = Argument_GetInt32(args, 0);
    switch (family.check(index)) {
        case 0:
            DebugConsole->Output(family.notFound, routine, index);
            RValue_AssignReal(result, 0.0);
            break;
        case -1:
            DebugConsole->Output("%s: not supported for vector sprites (sprite id %d)\n", routine, index);
            break;
        default:
            // Batched drawing may still use the page, so it goes out before the page is released.
            // Prefetch releases nothing and skips this.
            if (action == Action::Flush) GraphicsFlush();
            family.apply(index, action);
            RValue_AssignReal(result, 0.0);
    }
}

void Multi(const Family& family, Action action, RValue* result, RValue* args) {
    RValue_AssignReal(result, -1.0);
    const char* routine = family.multi[int(action)];
    if (args[0].Kind() != kKindArray) {
        DebugConsole->Output("%s: parameter should be array of sprite indices\n", routine);
        return;
    }
    const SharedArray* array = args[0].arr;
    // Only a one-row array is taken; two or more rows are refused before any texture is touched.
    if (!array || !array->rows || array->rowCount != 1) {
        DebugConsole->Output("%s: array parameter invalid\n", routine);
        return;
    }
    // Once ahead of the loop is enough, as nothing is drawn between the elements.
    if (action == Action::Flush) GraphicsFlush();
    const SharedArrayRow& row = array->rows[0];
    for (int32_t i = 0; i < row.length; ++i) {
        const RValue& element = row.elements[i];
        if (element.kind != kKindNumber) {
            DebugConsole->Output("%s: array entry %d has wrong type\n", routine, i);
            // An entry of another kind costs a message only; the rest are handled and the result
            // is still 0.
            continue;
        }
        const int32_t index = Argument_GetInt32(row.elements, i);
        const int outcome = family.check(index);
        if (outcome == 0) {
            DebugConsole->Output(family.notFound, routine, index);
        } else if (outcome < 0) {
            DebugConsole->Output("%s: not supported for vector sprites (sprite id %d)\n", routine, index);
            // Stops with -1, but earlier entries stay applied: for bitmap, vector, bitmap the
            // first is done and the third is never reached.
            return;
        } else {
            family.apply(index, action);
        }
    }
    // Also reached by an empty row and by a row whose ids were all missing.
    RValue_AssignReal(result, 0.0);
}

}  // namespace

void F_SpritePrefetch(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    Single(kSprites, Action::Prefetch, result, args);
}
void F_SpriteFlush(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    Single(kSprites, Action::Flush, result, args);
}
void F_SpritePrefetchMulti(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    Multi(kSprites, Action::Prefetch, result, args);
}
void F_SpriteFlushMulti(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    Multi(kSprites, Action::Flush, result, args);
}
void F_BackgroundPrefetch(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    Single(kBackgrounds, Action::Prefetch, result, args);
}
void F_BackgroundFlush(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    Single(kBackgrounds, Action::Flush, result, args);
}
void F_BackgroundPrefetchMulti(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    Multi(kBackgrounds, Action::Prefetch, result, args);
}
void F_BackgroundFlushMulti(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    Multi(kBackgrounds, Action::Flush, result, args);
}
