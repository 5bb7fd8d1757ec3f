// runner/startup.h: the life of one run: initialisation, start-up, the clean-up after the loop, the relaunch.
#pragma once

#include <string>

// Process state the entry function and the relaunch share. Main thread only.
struct ProcessStateData {
    std::string commandLine;       // replaced by a relaunch; empty on the first run (argv is read)
    bool relaunch = false;         // set after the clean-up: run the whole start-up again
    bool restarted = true;         // cleared at the end of every run
    std::string launchGame;        // a launch request ("vxq_player_run"): the game to start ...
    std::string launchReturnGame;  // ... and the game to come back to ("" for none)
    std::string launchSaveFolder;  // ... its save folder, and the save area it was asked from
    std::string launchSaveRoot;
    bool launchRequested = false;
    std::string parentSaveFolder;  // the launching game's save area, while a launched game runs
    bool releaseMode = true;       // true: the checked routines of ds_grid_set, ds_grid_get and the vertex writers
};
extern ProcessStateData ProcessState;

// The modules' first state; always true.
bool Runner_Init();
// Every run starts from these values: the run-state globals, the loop's flags, the frame counter,
// drawing enabled.
void Runner_InitGlobals();
// Finds and reads the game data, registers the built-ins, opens the window, starts graphics and
// input and prepares the game, which starts its first room. False when the start-up failed after
// the game data was found (refused data, a failed Prepare step, graphics that cannot start): the
// main loop is then not entered and the process is to end with a failure status.
bool Runner_StartUp();
// Registers every family of built-in functions in their fixed order (ids follow the order).
void InitQuillFunctions();
// After the loop: input, sound, the profiler's last dump.
void Runner_StopAfterLoop();
// Frees every subsystem, the graphics device and the main window, in dependency order.
void Runner_Shutdown();
// A game launch of "vxq_player_run" is waiting; the loop then stops with room code -400.
bool Runner_LaunchRequestWaiting();
// Sets the relaunch flag and the next command line when a launch or an "-exit" game waits.
void Runner_PrepareRelaunch();
void Runner_FreeGlobals();
// The "Windows" section of the options file: texture creation, vertex buffers, sync, sleep margin.
class CIniFile;
void Runner_ReadIniOptions(const CIniFile* ini);
// The game file's folder with its final "/"; "/" alone for a name without one.
const char* Platform_GetGameDirectory();
// "quill_release_mode" below 0.5 passes true: the checked routines; false: the fast ones.
void Runner_SetReleaseMode(bool checked);

// The entry function: runs the game (again, while a relaunch is asked for) and returns the exit
// status: 0, or 1 when a start-up failed.
int Runner_Main(int argc, char** argv);
