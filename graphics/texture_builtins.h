// graphics/texture_builtins.h: the texture_* built-ins, the corner-id switch, and the texture handles
// scripts hold (a page entry's address or a texture slot id) with their texture coordinates.
#pragma once

#include <cstdint>

#include "core/builtin_registry.h"

struct TexturePageEntry;

// A handle is a slot id when it is -1 or not above the slot count; otherwise an entry's address.
bool Texture_HandleIsSlot(intptr_t handle);
// Left, top, right, bottom, x offset, y offset, x scale, y scale; a slot id, and a number that is no
// entry handed out, gives 0, 0, 1, 1, 0, 0, 1, 1.
void Texture_HandleUVs(intptr_t handle, double out[8]);
// A pointer-kind result holding the handle; an entry's is remembered as one scripts may hand back.
void Texture_SetHandleResult(RValue* result, intptr_t handle);
// An owned entry about to be freed: its handle no longer names it.
void Texture_ForgetEntryHandle(const TexturePageEntry* entry);

void F_TextureGetUvs(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureGetWidth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureGetHeight(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TexturePreload(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureSetPriority(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureSetInterpolation(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureSetInterpolationExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureSetRepeat(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureSetRepeatExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureSetBlending(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TextureGlobalScale(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ShaderEnableCornerId(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
