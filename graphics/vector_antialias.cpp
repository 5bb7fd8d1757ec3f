// graphics/vector_antialias.cpp: the vector-sprite anti-aliasing switch and level.
#include "graphics/vector_antialias.h"

#include <algorithm>

#include "core/argument_fetch.h"
#include "core/rvalue.h"

// Script built-ins that write and read one shared settings record; the setter limits the level, so
// the getter returns it as stored.
SwfAAData GR_SwfAA;

void F_DrawEnableSwfAa(RValue*, CInstance*, CInstance*, int, RValue* args) {
    GR_SwfAA.enabled = Argument_GetBool(args, 0);
}

void F_DrawSetSwfAaLevel(RValue*, CInstance*, CInstance*, int, RValue* args) {
    // A level of 2.5 is stored as 1, and -1 as 0.
    GR_SwfAA.level = std::clamp(Argument_GetReal(args, 0), 0.0, 1.0);
}

void F_DrawGetSwfAaLevel(RValue* result, CInstance*, CInstance*, int, RValue*) {
    RValue_AssignReal(result, GR_SwfAA.level);
}
