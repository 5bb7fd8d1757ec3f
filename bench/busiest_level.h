// bench/busiest_level.h: starts the game in this process and takes it to its busiest frame: level 14 with
// its eighteen food items, the chop counter, the level text and the longest rule message shown over it.
#pragma once

#include <cstdlib>
#include <vector>

#include "core/compiled_code.h"
#include "core/pending_room.h"
#include "game/asset_ids.h"
#include "game/unit_support.h"
#include "game/units.h"
#include "room/room.h"
#include "runner/command_line.h"
#include "runner/game_loader.h"
#include "runner/input/io_state.h"
#include "runner/main_loop.h"
#include "runner/main_window.h"
#include "runner/runner_hooks.h"
#include "runner/startup.h"
#include "world/instance.h"

// The main loop's turn: pointers, step, draw, present.
inline void Bench_OneFrame() {
    IO_CopyPointers();
    Runner_DoFrame();
    Platform_ProcessMessages();
}

inline std::vector<CInstance*> Bench_InstancesOf(int32_t object) {
    std::vector<CInstance*> found;
    for (CInstance* i = CurrentRoom ? CurrentRoom->active.head : nullptr; i; i = i->next)
        if (i->object_index == object && !i->markedDestroyed) found.push_back(i);
    return found;
}

// False when the game did not reach the level with its food and both texts. Frames run unpaced.
inline bool Bench_StartBusiestLevel(const char* program) {
    using namespace mincery;
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    CompiledCodeInitRoutine = CompiledCode_InitDescriptor;
    Runner_InstallHooks();
    Window_RecordMainThread();
    Runner_ParseArguments({program});
    Runner_Init();
    if (!Runner_StartUp()) return false;
    MainLoop.frameWaitOn = false;
    Bench_OneFrame();
    PendingRoom = rm_lev14;
    for (int i = 0; i < 5; ++i) Bench_OneFrame();
    const std::vector<CInstance*> zero = Bench_InstancesOf(obj_zero);
    if (zero.empty()) return false;
    Text message("In a dish with chicken, there must be at least 2 carrots for each tomato.");
    Real speed(3), x(450), y(300);
    RValue* args[] = {message, speed, x, y};
    RValue result;
    RValue_SetUndefined(&result);
    quill_Script_scr_text(zero[0], zero[0], &result, 4, args);
    for (int i = 0; i < 120; ++i) Bench_OneFrame();  // both texts finish typing
    return Bench_InstancesOf(obj_carrot).size() == 7 && Bench_InstancesOf(obj_text).size() == 2;
}
