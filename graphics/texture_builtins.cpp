// graphics/texture_builtins.cpp: texture handles and their coordinates, slot queries, sampling settings
// and the texture scale divisor, as scripts see them.
#include "graphics/texture_builtins.h"

#include <unordered_set>

#include "core/argument_fetch.h"
#include "core/error_report.h"
#include "core/rvalue.h"
#include "core/shared_array.h"
#include "graphics/draw_colour.h"
#include "graphics/render_state.h"
#include "graphics/texture_page_entry.h"
#include "graphics/texture_scale.h"
#include "graphics/texture_slots.h"

namespace {

// Exposes textures to scripts through handles that are either a small slot number or the address
// of a page entry. An entry's address is recorded when it is handed out and dropped when the entry
// is about to be freed; Texture_HandleUVs reads through an address just while it is on record. The
// other built-ins pass their arguments on to the texture and render-state layers, apart from the
// global scale, which is checked here first.
constexpr char kBadGlobalScale[] =
    "texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)";

// Scripts can pass any number as a handle; only entries handed to them are read through one.
std::unordered_set<const TexturePageEntry*> HandedOutEntries;

// The page's reciprocal sizes of the entry's slot; 1 when the slot has none.
void PageInverse(const TexturePageEntry* entry, double* inverseWidth, double* inverseHeight) {
    *inverseWidth = *inverseHeight = 1.0;
    // An entry can name a slot outside the table, for example a negative one. It then keeps the
    // factor 1, and the coordinates come out in texels instead of fractions of the page.
    const int32_t slot = entry->texture;
    if (slot < 0 || slot >= TextureSlots.length) return;
    *inverseWidth = TextureSlots.slots[slot].inverseWidth;
    *inverseHeight = TextureSlots.slots[slot].inverseHeight;
}

}  // namespace

// The comparison is signed, so every negative number counts as a slot, not just -1. With a slot
// count of 10, the number 10 is still a slot and 11 is taken for an address.
bool Texture_HandleIsSlot(intptr_t handle) { return handle == -1 || handle <= intptr_t(TextureSlots.length); }

void Texture_HandleUVs(intptr_t handle, double out[8]) {
    const TexturePageEntry* e = reinterpret_cast<const TexturePageEntry*>(handle);
    // The cast above reads nothing; the address is just looked up in the set. The entry behind it
    // is touched after both tests, so an arbitrary number from a script gets the whole-texture
    // answer.
    if (Texture_HandleIsSlot(handle) || !HandedOutEntries.count(e)) {
        const double whole[8] = {0, 0, 1, 1, 0, 0, 1, 1};
        for (int i = 0; i < 8; ++i) out[i] = whole[i];
        return;
    }
    double iw = 1.0, ih = 1.0;
    PageInverse(e, &iw, &ih);
    // Texels times the page's reciprocal size give fractions: x 256 and crop width 64 on a page
    // 1024 wide make left 0.25 and right 0.3125.
    out[0] = e->x * iw;
    out[1] = e->y * ih;
    out[2] = (e->x + e->cropWidth) * iw;
    out[3] = (e->y + e->cropHeight) * ih;
    out[4] = e->xOffset;
    out[5] = e->yOffset;
    // The share of the full image that the stored part covers: a width of 32 out of an image width
    // of 64 gives 0.5.
    out[6] = double(e->width) / double(e->imageWidth);
    out[7] = double(e->height) / double(e->imageHeight);
}

void Texture_SetHandleResult(RValue* result, intptr_t handle) {
    // Entries have to be recorded here, or Texture_HandleUVs would later treat the script's handle
    // as unknown. Slot ids need no record, and adding an entry again changes nothing.
    if (!Texture_HandleIsSlot(handle)) HandedOutEntries.insert(reinterpret_cast<const TexturePageEntry*>(handle));
    RValue_FreeIfNeeded(result);
    result->ptr = reinterpret_cast<void*>(handle);
    result->flags = 0;
    result->kind = kKindPtr;
}

// Has to run before the entry's memory goes, otherwise a handle still held by a script would pass
// the lookup and lead to freed memory. An entry that was never handed out is ignored.
void Texture_ForgetEntryHandle(const TexturePageEntry* entry) { HandedOutEntries.erase(entry); }

void F_TextureGetUvs(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    double uvs[8];
    // The eight numbers are gathered in a local array first, so the result is released and rebuilt
    // as a script array in one go.
    Texture_HandleUVs(Argument_GetPointer(args, 0), uvs);
    RValue_FreeIfNeeded(result);
    RValue_SetRealArray(result, 8, uvs);
}

void F_TextureExists(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_AssignReal(result, GR_Texture_Exists(Argument_GetInt32(args, 0)) ? 1.0 : 0.0);
}

void F_TextureGetWidth(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_AssignReal(result, GR_Texture_GetUVWidth(Argument_GetInt32(args, 0)));
}

void F_TextureGetHeight(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_AssignReal(result, GR_Texture_GetUVHeight(Argument_GetInt32(args, 0)));
}

void F_TexturePreload(RValue*, CInstance*, CInstance*, int, RValue* args) {
    GR_Texture_Preload(Argument_GetInt32(args, 0));
}

void F_TextureSetPriority(RValue*, CInstance*, CInstance*, int, RValue* args) {
    GR_Texture_SetPriority(Argument_GetInt32(args, 0), Argument_GetInt32(args, 1));
}

void F_TextureSetInterpolation(RValue*, CInstance*, CInstance*, int, RValue* args) {
    GR_SetInterpolation(Argument_GetBool(args, 0));
}

void F_TextureSetInterpolationExt(RValue*, CInstance*, CInstance*, int, RValue* args) {
    GR_SetInterpolationExt(Argument_GetInt32(args, 0), Argument_GetBool(args, 1));
}

void F_TextureSetRepeat(RValue*, CInstance*, CInstance*, int, RValue* args) {
    GR_SetTextureRepeat(Argument_GetBool(args, 0));
}

void F_TextureSetRepeatExt(RValue*, CInstance*, CInstance*, int, RValue* args) {
    GR_SetTextureRepeatExt(Argument_GetInt32(args, 0), Argument_GetBool(args, 1));
}

void F_TextureSetBlending(RValue*, CInstance*, CInstance*, int, RValue* args) {
    GR_SetTextureBlending(Argument_GetBool(args, 0));
}

// A refused divisor is not kept even when the report returns: page sizes are divided by it.
void F_TextureGlobalScale(RValue*, CInstance*, CInstance*, int, RValue* args) {
    const int32_t n = Argument_GetInt32(args, 0);
    // A power of two has a single bit set, so n & (n - 1) is 0: 8 & 7 gives 0, while 6 & 5 gives 4
    // and is refused. Zero and negatives are caught by the first test.
    if (n <= 0 || (n & (n - 1)) != 0) {
        Error_BuildReport(kBadGlobalScale, 1);
        return;
    }
    // The divisor lives in two places, and both must change together; page creation in the texture
    // page code reads the second one. Pages that exist already are not resized here.
    TextureScaleDivisor = n;
    TexturePages.scaleDivisor = n;
}

void F_ShaderEnableCornerId(RValue*, CInstance*, CInstance*, int, RValue* args) {
    DrawColour.cornerIds = Argument_GetBool(args, 0);
}
