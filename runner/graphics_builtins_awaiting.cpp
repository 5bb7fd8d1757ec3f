// runner/graphics_builtins_awaiting.cpp: the do-nothing stand-ins of runner/graphics_builtins_awaiting.h.
#include "runner/graphics_builtins_awaiting.h"

// Gives each routine name the list macro passes in an empty body; a call leaves its result
// untouched.
#define GRAPHICS_BUILTIN_AWAITING_DEFINE(routine) \
    void routine(RValue*, CInstance*, CInstance*, int, RValue*) {}
GRAPHICS_BUILTINS_AWAITING(GRAPHICS_BUILTIN_AWAITING_DEFINE)
#undef GRAPHICS_BUILTIN_AWAITING_DEFINE
