// bench/level_frame_bench.cpp: a whole frame of the puzzle at its busiest, on the OpenGL back end (SDL
// offscreen): the real game data and code, level 14 with its eighteen food items, the chop counter, the
// level text and a rule message shown over it. Frames run back to back (no wait for the room speed);
// the frame is the main loop's turn: pointers, step, draw, present.
//
// Counters per frame: main_cpu_us (this thread), process_cpu_us (every thread, the rasteriser's
// included) and wall_us.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench/frame_cost.h"
#include "core/compiled_code.h"
#include "core/pending_room.h"
#include "game/asset_ids.h"
#include "game/unit_support.h"
#include "game/units.h"
#include "room/room.h"
#include "runner/command_line.h"
#include "runner/game_loader.h"
#include "runner/io_state.h"
#include "runner/main_loop.h"
#include "runner/main_window.h"
#include "runner/runner_hooks.h"
#include "runner/startup.h"
#include "world/event.h"
#include "world/event_dispatch.h"
#include "world/instance.h"

namespace {

using namespace mincery;

void OneFrame() {
    IO_CopyPointers();
    Runner_DoFrame();
    Platform_ProcessMessages();
}

std::vector<CInstance*> InstancesOf(int32_t object) {
    std::vector<CInstance*> found;
    for (CInstance* i = CurrentRoom ? CurrentRoom->active.head : nullptr; i; i = i->next)
        if (i->object_index == object && !i->markedDestroyed) found.push_back(i);
    return found;
}

bool StartBusiestLevel() {
    static const bool started = [] {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        CompiledCodeInitRoutine = CompiledCode_InitDescriptor;
        Runner_InstallHooks();
        Window_RecordMainThread();
        Runner_ParseArguments({"level_frame_bench"});
        Runner_Init();
        if (!Runner_StartUp()) return false;
        MainLoop.frameWaitOn = false;
        OneFrame();
        PendingRoom = rm_lev14;
        for (int i = 0; i < 5; ++i) OneFrame();
        // The longest rule message over the full level, as the rule check would show it.
        const std::vector<CInstance*> zero = InstancesOf(obj_zero);
        if (zero.empty()) return false;
        Text message("In a dish with chicken, there must be at least 2 carrots for each tomato.");
        Real speed(3), x(450), y(300);
        RValue* args[] = {message, speed, x, y};
        RValue result;
        RValue_SetUndefined(&result);
        quill_Script_scr_text(zero[0], zero[0], &result, 4, args);
        for (int i = 0; i < 120; ++i) OneFrame();  // both texts finish typing
        return InstancesOf(obj_carrot).size() == 7 && InstancesOf(obj_text).size() == 2;
    }();
    return started;
}

void BM_BusiestLevelFrame(benchmark::State& state) {
    if (!StartBusiestLevel()) {
        state.SkipWithError("the game did not reach level 14 with its food and two texts");
        return;
    }
    Bench_MeasureFrames(state, OneFrame);
}
BENCHMARK(BM_BusiestLevelFrame)->UseManualTime()->Unit(benchmark::kMicrosecond)->MinTime(2.0);

}  // namespace
