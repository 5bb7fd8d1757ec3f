// core/debug_tag_hooks.h: the remote debugger's event tags, recorded from the layers below the link; the runner fills the hook at start-up.
#pragma once

#include <cstdint>

// Tag kinds: 1 messages and dialogs, 2 game flow, 4 graphics.
struct DebugTagHooks {
    // Records a tag for the debugger's next status reply; nothing while no link is open.
    void (*add)(int32_t kind, const char* text) = [](int32_t, const char*) {};
};
extern DebugTagHooks DebugTag_Hooks;

// Records a tag (printf-style, 512 bytes at most) in layer mode while the game data's debug byte is 0,
// as the surface, texture-flush and saved-game code do.
void DebugTag_Record(int32_t kind, const char* format, ...) __attribute__((format(printf, 2, 3)));
