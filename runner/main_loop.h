// runner/main_loop.h: the main loop and one frame of it: pacing at the room speed, the fps count, the step, the present and the pending room change.
#pragma once

#include <cstdint>
#include <string>

// Main thread only. Times are MicrosecondClock microseconds.
struct MainLoopState {
    bool running = false;         // the loop turns while set
    bool quitMessage = false;     // the message pump met the quit message (it clears `running` too)
    bool frameWaitOn = true;      // the debugger may switch the frame wait off
    int64_t frameStart = 0;       // when the current frame's work began, stamped after the wait
    int64_t frameWait = 0;        // the wait computed for the current frame
    int64_t fpsWindowStart = 0;   // start of the current counting second
    int32_t framesCounted = 0;    // frames begun since fpsWindowStart
    int32_t fps = 0;              // frames of the previous whole second ("fps")
};
extern MainLoopState MainLoop;

// While the running flag is set: the frame's pointer copies and one frame.
void Runner_MainLoop();
// One turn of the loop: wait until the frame is due, handle the window's messages once, count the
// frame, tick sound, then (unless the debugger holds the game) begin the graphics frame, run one
// step, present, and act on PendingRoom.
void Runner_DoFrame();
// The last step of preparing the game: starts the first room unless the loop already runs, then
// enters the loop's clock.
void Runner_StartGameLoop();
// Frame clock and fps count start from now.
void Runner_EnterMainLoop();
// Room code -300: loads the saved game named by QueuedLoadName. The saved state may carry -300,
// but nothing names a file here, so that load says it has no name.
void Runner_ApplyPendingLoad();
extern std::string QueuedLoadName;
