// room/sprite_texture_builtins.cpp: sprite_get_texture and sprite_get_uvs, a frame's texture handle and
// its coordinates.
#include <cmath>

#include "core/argument_fetch.h"
#include "core/error_report.h"
#include "core/rvalue.h"
#include "core/shared_array.h"
#include "graphics/texture_builtins.h"
#include "resources/sprites/sprite.h"
#include "resources/sprites/sprite_table.h"
#include "room/sprite_draw_builtins.h"
#include "world/instance.h"

namespace {

constexpr char kNoSpriteTexture[] = "Trying to get texture from non-existing sprite.";

// Argument 0's sprite (reported when missing) and argument 1's frame, negative meaning the caller's.
CSprite* SpriteAndFrame(CInstance* self, RValue* args, int32_t* frame) {
    // The frame stays untouched when the sprite is missing, so callers must return on null before
    // they use it.
    CSprite* sprite = Sprite_Get(Argument_GetInt32(args, 0));
    if (!sprite) {
        Error_BuildReport(kNoSpriteTexture, 0);
        return nullptr;
    }
    *frame = Argument_GetInt32(args, 1);
    // The same rule as the draw built-ins: image_index 3.9 means frame 3, so a script that passes
    // -1 gets the texture of the frame it would draw.
    if (*frame < 0 && self) *frame = int32_t(std::floor(self->image_index));
    return sprite;
}

// Folds both forms of a texture reference into one integer: the entry's address when there is an
// entry, else the slot number. Both built-ins below go through it.
intptr_t Handle(const TextureRef& ref) {
    return ref.entry ? reinterpret_cast<intptr_t>(ref.entry) : intptr_t(ref.slot);
}

}  // namespace

// A missing sprite is reported and leaves the result untouched, while a refused kind gives -1.
void F_SpriteGetTexture(RValue* result, CInstance* self, CInstance*, int, RValue* args) {
    int32_t frame = 0;
    const CSprite* sprite = SpriteAndFrame(self, args, &frame);
    if (!sprite) return;
    if (sprite->kind == kSpriteKindVector || sprite->kind == kSpriteKindSkeleton) {
        RValue_AssignReal(result, -1.0);
        Error_BuildReport(sprite->kind == kSpriteKindVector
                              ? "sprite_get_texture: not supported for vector sprites"
                              : "sprite_get_texture: not supported for skeleton based sprites",
                          0);
        return;
    }
    Texture_SetHandleResult(result, Handle(sprite->GetTexture(frame)));
}

void F_SpriteGetUvs(RValue* result, CInstance* self, CInstance*, int, RValue* args) {
    int32_t frame = 0;
    const CSprite* sprite = SpriteAndFrame(self, args, &frame);
    if (!sprite) return;
    // Stricter than F_SpriteGetTexture: only bitmap sprites pass, and any other kind is reported
    // and leaves the result untouched.
    if (sprite->kind != kSpriteKindBitmap) {
        Error_BuildReport("sprite_get_uvs: not supported for vector sprites", 0);
        return;
    }
    // The size has to match the 8 passed to RValue_SetRealArray below.
    double uvs[8];
    Texture_HandleUVs(Handle(sprite->GetTexture(frame)), uvs);
    // Releases whatever the result held before the new array takes its place.
    RValue_FreeIfNeeded(result);
    RValue_SetRealArray(result, 8, uvs);
}
