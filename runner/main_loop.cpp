// runner/main_loop.cpp: the main loop, Runner_DoFrame and the start of the loop.
#include "runner/main_loop.h"

#include "core/clock.h"
#include "core/console.h"
#include "core/frame_hooks.h"
#include "core/frame_timer.h"
#include "core/game_header.h"
#include "core/memory_manager.h"
#include "core/pending_room.h"
#include "core/profiler.h"
#include "graphics/gr_d3d.h"
#include "net/debugger/debug_link.h"
#include "graphics/gr_d3d_pending.h"
#include "host/system/system_signal.h"
#include "room/game_save.h"
#include "room/room.h"
#include "room/room_switch.h"
#include "runner/do_a_step.h"
#include "runner/input/gamepad.h"
#include "runner/input/io_state.h"
#include "runner/input/io_virtual_buttons.h"
#include "runner/shell_services.h"
#include "sound/sound_hardware.h"
#include "runner/startup.h"

MainLoopState MainLoop;

namespace {

constexpr uint32_t kColourTimingWait = 0xff804040;
constexpr int32_t kDefaultFrameRate = 60;
constexpr int64_t kMicrosecondsPerSecond = 1000000;

// The frame rate of this frame: the game clock's in layer mode, else the current room's speed (a
// speed of 0 or less is set to 1 in the room first).
int32_t FrameRate() {
    if (LayerMode) {
        GameClock.Tick();
        return GameClock.fixedRate > 0.0 ? FrameTimer_WholeFPS(GameClock) : kDefaultFrameRate;
    }
    if (!CurrentRoom) return kDefaultFrameRate;
    if (CurrentRoom->speed <= 0) CurrentRoom->speed = 1;
    return CurrentRoom->speed;
}

// `start` is when the frame counts as begun: its due time when the wait met it, so that each frame's
// wait is measured from where the schedule stands rather than from a late wake-up.
void CountFrame(int64_t start) {
    MainLoop.frameStart = start;
    if (MainLoop.frameStart < MainLoop.fpsWindowStart) MainLoop.fpsWindowStart = MainLoop.frameStart;
    if (MainLoop.frameStart / kMicrosecondsPerSecond > MainLoop.fpsWindowStart / kMicrosecondsPerSecond) {
        MainLoop.fps = MainLoop.framesCounted;
        MainLoop.framesCounted = 0;
        MainLoop.fpsWindowStart = MainLoop.frameStart;
    }
    ++MainLoop.framesCounted;
}

// A size change waits ten frames before the device is reset; "display_reset" waits one.
void ApplyDisplayResetCountdown() {
    if (GraphicsDevice.resetPending > 1) {
        GR_ApplyPendingWindowSize();
        --GraphicsDevice.resetPending;
    } else if (GraphicsDevice.resetPending == 1) {
        GR_D3D_ResetDevice();
        GraphicsDevice.resetPending = 0;
    }
}

// What the frame does with each negative room code after the present; false stops the loop. Any
// other value is a room index to switch to (one that names no room is refused by the switch).
struct PendingAction {
    int32_t code;
    bool (*act)();
};

bool KeepRunning() { return true; }
bool StopLoop() { return false; }
bool LoadGame() {
    Runner_ApplyPendingLoad();
    return true;
}
bool RestartGame() {
    Game_End();
    Gamepad_AnnounceConnected();
    Game_Restart();
    return true;
}

constexpr PendingAction kPendingActions[] = {
    {kPendingNone, KeepRunning},
    {kPendingEndGame, StopLoop},
    {kPendingQuitAfterError, StopLoop},
    {kPendingLoadGame, LoadGame},
    {kPendingRestart, RestartGame},
};

bool ActOnPendingRoom() {
    for (const PendingAction& row : kPendingActions) {
        if (row.code == PendingRoom) return row.act();
    }
    SwitchRoom(PendingRoom);
    return true;
}

// Begins the graphics frame, runs the step and presents; false when the loop is to stop at once.
bool StepAndPresent() {
    ApplyDisplayResetCountdown();
    Start_Frame();
    const bool profiling = ProfilerEnabled;
    if (profiling) Profiler_BeginStep();
    DoAStep();
    if (profiling) Profiler_EndStep();
    IO_DrawVirtualButtons();
    // A pending switch to a room index skips this frame's present.
    End_Frame(PendingRoom < 0 && DrawEventsEnabled);
    if (Runner_LaunchRequestWaiting()) PendingRoom = kPendingQuitAfterError;
    if (ActOnPendingRoom()) return true;
    MainLoop.running = false;
    return false;
}

}  // namespace

void Runner_MainLoop() {
    while (MainLoop.running) {
        IO_CopyPointers();
        Runner_DoFrame();
        // The next frame handles the window's messages once, after its wait. Virtual buttons read the
        // pointers as the copy above takes them, so while any is in use the messages that came during
        // this frame are handled before it, as the copy has always seen them.
        if (IO_AnyVirtualButtonInUse()) Platform_ProcessMessages();
        // A termination signal once the game runs ends the loop as a quit message does.
        if (System_TakeTerminationRequest()) {
            MainLoop.running = false;
            MainLoop.quitMessage = true;
        }
    }
}

void Runner_DoFrame() {
    Profiler_BeginFrame();
    MemoryManager_NextFrame();

    const int64_t now = MicrosecondClock();
    // A clock that went backwards restarts the frame from now.
    if (now < MainLoop.frameStart) MainLoop.frameStart = now;
    const int32_t rate = FrameRate();
    GraphicsFrame.targetFrameRate = rate;
    int64_t elapsed = now - MainLoop.frameStart;
    if (ProfilerEnabled) elapsed -= Profiler_PreviousOverhead();
    // Without a fixed game speed, layer mode runs as fast as the present lets it.
    MainLoop.frameWait = LayerMode && !(GameClock.fixedRate > 0.0) ? 0 : FrameTimer_FrameWait(rate, elapsed);

    int64_t start = 0;
    if (MainLoop.frameWaitOn) {
        if (GraphicsDevice.alternateSync) MainLoop.frameWait = 0;
        DebugOverlay_PushMarker(kColourTimingWait, "TimingWait");
        {
            ProfileMark mark(kMarkRoomSpeedSync);
            start = FrameWait_Until(now + MainLoop.frameWait);
        }
        DebugOverlay_PopMarker();
    } else {
        start = FrameWait_Until(now);  // no wait: the messages only
    }
    if (!MainLoop.running) {  // the frame's message pump met the quit message
        Profiler_EndFrame();
        return;
    }

    CountFrame(start);
    SoundTick();
    if (!Debugger.paused && !StepAndPresent()) return;  // no frame end, no debugger tick
    Profiler_EndFrame();
    Debug_Tick();
}

void Runner_StartGameLoop() {
    if (!MainLoop.running) {
        MainLoop.running = true;
        Game_Restart();
    }
    MainLoop.running = true;
    Runner_EnterMainLoop();
    if (GameHeader.debugOff == 0) Profiler_SetupFromCommandLine();
    if (Debug_WaitRequested()) {
        Debugger.paused = true;
        OutputConsole->Output("...Waiting for debugger to connect...\n");
    }
}

void Runner_EnterMainLoop() {
    const int64_t now = MicrosecondClock();
    MainLoop.frameStart = now;
    MainLoop.fpsWindowStart = now;
    MainLoop.fps = 0;
    MainLoop.framesCounted = 0;
    Platform_ProcessMessages();
    StartupConsole->Output("**********************************.\n");
    StartupConsole->Output("Entering main loop.\n");
    StartupConsole->Output("**********************************.\n");
    StepStartTime = MicrosecondClock();
}

std::string QueuedLoadName;

void Runner_ApplyPendingLoad() {
    PendingRoom = kPendingNone;
    IO_Clear();
    Game_Load(QueuedLoadName.empty() ? nullptr : QueuedLoadName.c_str());
}
