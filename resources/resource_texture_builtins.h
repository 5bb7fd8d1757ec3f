// resources/resource_texture_builtins.h: the texture handles and coordinates of backgrounds and fonts.
#pragma once

#include "core/builtin_registry.h"

void F_BackgroundGetTexture(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_BackgroundGetUvs(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FontGetTexture(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FontGetUvs(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
