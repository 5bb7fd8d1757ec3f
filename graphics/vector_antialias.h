// graphics/vector_antialias.h: the vector-sprite anti-aliasing settings and their three built-ins.
#pragma once

#include "core/builtin_registry.h"

struct SwfAAData {
    bool enabled = false;
    double level = 1.0;  // kept within 0 .. 1
};
extern SwfAAData GR_SwfAA;

void F_DrawEnableSwfAa(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawSetSwfAaLevel(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawGetSwfAaLevel(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
