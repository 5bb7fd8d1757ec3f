// runner/runner_main.cpp: the entry function: one run after another while a relaunch is asked for.
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/platform_paths.h"
#include "core/runner_settings.h"
#include "host/system/system_signal.h"
#include "library/file_builtins.h"
#include "room/room_switch.h"
#include "runner/command_line.h"
#include "runner/crash_filter.h"
#include "runner/engine_global_rows.h"
#include "runner/game_loader.h"
#include "runner/main_loop.h"
#include "runner/main_window.h"
#include "runner/runner_hooks.h"
#include "runner/startup.h"
#include "runner/unflatten_files.h"

namespace {

constexpr const char* kDataFileName = "data.win";

// A relative name is taken from the working directory, as the command line meant it.
std::string FullPath(const std::string& path) {
    if (path.empty() || path.front() == '/') return path;
    if (char* resolved = realpath(path.c_str(), nullptr)) {
        std::string full = resolved;
        std::free(resolved);
        return full;
    }
    // A file that does not exist keeps its name under the working directory, for the message.
    std::vector<char> folder(4096);
    if (getcwd(folder.data(), folder.size())) return std::string(folder.data()) + "/" + path;
    return path;
}

// The game file when the program has one beside it.
std::string DataFileBesideProgram() {
    const std::string path = PlatformPaths_ProgramFolder() + kDataFileName;
    return PlatformPaths_FileExists(path) ? path : std::string();
}

}  // namespace

int Runner_Main(int argc, char** argv) {
    Runner_BindEngineGlobals();
    System_InstallTerminationHandler();
    Runner_InstallHooks();
    Window_RecordMainThread();
    Platform_UnflattenFiles();
    const std::vector<std::string> arguments(argv, argv + (argc > 0 ? argc : 0));
    FileParameters = arguments;

    int status = 0;
    bool firstRun = true;
    do {
        ProcessState.relaunch = false;
        GameFilePath = DataFileBesideProgram();
        if (firstRun) Runner_ParseArguments(arguments);
        else Runner_ParseCommandLine(ProcessState.commandLine);
        firstRun = false;
        if (RunnerHeadless) Platform_InstallCrashFilter();
        GameFilePath = FullPath(GameFilePath);
        GameData_SetFileName(GameFilePath.c_str());

        Runner_Init();
        // The start-up reported success whatever happened; a failed start now ends with status 1.
        const bool started = Runner_StartUp();
        status = started ? 0 : 1;
        if (started) Runner_MainLoop();
        System_DeferTermination(false);

        Game_End();
        Runner_StopAfterLoop();
        Platform_PostQuit();
        Runner_Shutdown();
        Runner_PrepareRelaunch();
        Runner_FreeGlobals();
        ProcessState.restarted = false;
    } while (ProcessState.relaunch);
    return status;
}
