// core/debug_tag_hooks.cpp: the debugger tag hook, empty until the runner fills it, and the gated form
// the game-flow and graphics modules record through.
#include "core/debug_tag_hooks.h"

#include <cstdarg>
#include <cstdio>

#include "core/game_header.h"

DebugTagHooks DebugTag_Hooks;

void DebugTag_Record(int32_t kind, const char* format, ...) {
    if (!LayerMode || GameHeader.debugOff != 0) return;
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    DebugTag_Hooks.add(kind, text);
}
