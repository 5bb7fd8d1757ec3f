// resources/resource_texture_builtins.cpp: background_get_texture/_uvs and font_get_texture/_uvs.
#include "resources/resource_texture_builtins.h"

#include "core/argument_fetch.h"
#include "core/error_report.h"
#include "core/rvalue.h"
#include "core/shared_array.h"
#include "graphics/texture_builtins.h"
#include "resources/background.h"
#include "resources/background_table.h"
#include "resources/fonts/font.h"
#include "resources/fonts/font_table.h"

namespace {

// Looks up a background or font by the index in the first argument and returns either its texture
// handle or its texture coordinates. The four functions take the same path: the look-up, an error
// report when it gives null, then one helper that picks the handle and one step that writes the
// result. After an error report they return without writing the result themselves.
constexpr char kNoBackgroundTexture[] = "Trying to get texture from non-existing background.";
constexpr char kNoFontTexture[] = "trying to get texture from non-existing font";

// A texture page entry wins over a slot: its address becomes the handle. Without an entry the slot
// number itself is the handle, so slot 5 gives 5.
intptr_t Handle(const TextureRef& ref) {
    return ref.entry ? reinterpret_cast<intptr_t>(ref.entry) : intptr_t(ref.slot);
}

intptr_t FontHandle(const CFontLR& font) {
    return font.GetTexturePageEntry() ? reinterpret_cast<intptr_t>(font.GetTexturePageEntry())
                                      : intptr_t(font.GetCacheTexture());
}

// The coordinates are fetched before the old result is freed. The buffer holds eight numbers, so
// count, which says how many of them the result gets, must not exceed 8.
void SetUVs(RValue* result, intptr_t handle, int count) {
    double uvs[8];
    Texture_HandleUVs(handle, uvs);
    RValue_FreeIfNeeded(result);
    RValue_SetRealArray(result, count, uvs);
}

}  // namespace

void F_BackgroundGetTexture(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const CBackground* b = Background_Get(Argument_GetInt32(args, 0));
    if (!b) {
        Error_BuildReport(kNoBackgroundTexture, 0);
        return;
    }
    Texture_SetHandleResult(result, Handle(b->GetTexture()));
}

void F_BackgroundGetUvs(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const CBackground* b = Background_Get(Argument_GetInt32(args, 0));
    if (!b) {
        Error_BuildReport(kNoBackgroundTexture, 0);
        return;
    }
    SetUVs(result, Handle(b->GetTexture()), 8);
}

void F_FontGetTexture(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const CFontLR* font = Font_Get(Argument_GetInt32(args, 0));
    if (!font) {
        Error_BuildReport(kNoFontTexture, 0);
        return;
    }
    Texture_SetHandleResult(result, FontHandle(*font));
}

void F_FontGetUvs(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const CFontLR* font = Font_Get(Argument_GetInt32(args, 0));
    if (!font) {
        Error_BuildReport(kNoFontTexture, 0);
        return;
    }
    SetUVs(result, FontHandle(*font), 4);
}
