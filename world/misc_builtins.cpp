// world/misc_builtins.cpp: alarms of self, the game speed, debug messages and debug commands for scripts.
#include <cstring>
#include <string_view>

#include "core/argument_fetch.h"
#include "core/console.h"
#include "core/debug_tag_hooks.h"
#include "core/error_report.h"
#include "core/frame_timer.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "core/value_text.h"
#include "core/vm_switches.h"
#include "world/instance.h"
#include "world/misc_functions.h"

// A call with fewer arguments than registered does nothing and leaves the result as it was.

void F_AlarmSet(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    // The count is tested before the arguments are read, and self before it is used: a call made
    // outside an instance, with a null self, sets nothing.
    if (argc < 2 || !self) return;
    self->SetAlarm(Argument_GetInt32(args, 0), Argument_GetInt32(args, 1));
}

void F_AlarmGet(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 1 || !self) return;
    // The result is written only past the guard, so a call without a self leaves it as it was.
    RValue_SetReal(result, self->GetAlarm(Argument_GetInt32(args, 0)));
}

void GameSpeed_Set(double value, int32_t type) {
    // Tested before the zero and type cases, so a negative speed is refused for every type and the
    // clock keeps the rate it had.
    if (value < 0) {
        Error_BuildReport("game_set_speed() - game time can't run backwards", 0);
        return;
    }
    // Zero is taken before the type is looked at, since type 1 would divide by it; a 0 therefore
    // reaches the clock whatever the type.
    if (value == 0) {
        GameClock.SetRate(0);
    } else if (type == 0) {
        GameClock.SetRate(value);
    } else if (type == 1) {
        // Turns microseconds per frame into frames per second: 20000 gives 50.
        GameClock.SetRate(1000000.0 / value);
    }
}

double GameSpeed_Get(int32_t type) {
    if (GameClock.fixedRate <= 0) return 0;
    const double fps = GameClock.GetFPS();
    // Any type but 0 reads as microseconds per frame: at 50 frames per second type 0 gives 50, the
    // others 20000.
    return type == 0 ? fps : 1000000.0 / fps;
}

void F_GameSetSpeed(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 2) return;
    GameSpeed_Set(Argument_GetReal(args, 0), Argument_GetInt32(args, 1));
}

void F_GameGetSpeed(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    RValue_SetReal(result, GameSpeed_Get(Argument_GetInt32(args, 0)));
}

void Debug_WriteMessage(const char* text) {
    // The console writes at most 1024 characters a call: longer texts go in 1023-character pieces.
    const size_t length = std::strlen(text);
    if (length <= 1024) {
        DebugConsole->Output("%s\n", text);
        DebugTag_Hooks.add(1, text);
        return;
    }
    // Counts the full pieces before the last one; taking 1 off the length keeps the last from
    // being empty. 2046 characters give 1 piece and a rest of 1023, 2047 give 2 pieces and a rest
    // of 1.
    const size_t pieces = (length - 1) / 1023;
    // The precision cuts each piece, and no line break is written, so the pieces join into one
    // line that the last output ends.
    for (size_t i = 0; i < pieces; ++i) DebugConsole->Output("%.1023s", text + i * 1023);
    DebugConsole->Output("%s\n", text + pieces * 1023);
    // The tag gets the whole text once, not its pieces.
    DebugTag_Hooks.add(1, text);
}

void F_ShowDebugMessage(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    // A string is read in place; every other kind is turned into a new text that has to be freed
    // below.
    if (args[0].Kind() == kKindString) {
        const char* text = Argument_GetString(args, 0);
        Debug_WriteMessage(text ? text : "");
        return;
    }
    char* text = nullptr;
    RValue_ToNewStringEx(&args[0], 256, &text);
    Debug_WriteMessage(text ? text : "");
    MemoryManager_Free(text);
}

void F_ShowDebugOverlay(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    if (Argument_GetBool(args, 0)) {
        // Only the timing bars' bit is set or cleared; the other overlay flags stay.
        DebugOverlay_Flags |= kOverlayTimingBars;
    } else {
        DebugOverlay_Flags &= ~kOverlayTimingBars;
    }
}

void Debug_Command(const char* text) {
    // The text goes in as an argument, not as the format, so a percent sign in it is plain text.
    MemoryManager_LogEvent("%s", text);
    // Each command is known by its first few characters; the first match wins.
    if (std::strncmp(text, "DumpMemory", 6) == 0) {
        // Six characters decide, so any text beginning with "DumpMe" lands here, and the switches
        // do not see it.
        MemoryManager_PrintTotal();
    } else {
        VMSwitches_Command(text);  // "SaveGif" and every other text do nothing
    }
    DebugTag_Hooks.add(1, text);
}

void F_DebugEvent(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    const char* text = Argument_GetString(args, 0);
    // The comparison in Debug_Command needs a real string, so a missing text becomes an empty one.
    Debug_Command(text ? text : "");
}
