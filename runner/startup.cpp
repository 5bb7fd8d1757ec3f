// runner/startup.cpp: initialisation, start-up, the clean-up after the main loop and the relaunch.
#include "runner/startup.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/builtin_registry.h"
#include "core/clock.h"
#include "core/code.h"
#include "core/console.h"
#include "core/constant.h"
#include "core/game_header.h"
#include "core/memory_manager.h"
#include "core/object_base.h"
#include "core/platform_paths.h"
#include "core/runner_globals.h"
#include "core/runner_settings.h"
#include "core/script.h"
#include "core/variable_names.h"
#include "graphics/builtin_images.h"
#include "graphics/debug_overlay.h"
#include "graphics/draw_primitives.h"
#include "graphics/gr_d3d.h"
#include "graphics/surface.h"
#include "graphics/texture_page.h"
#include "graphics/texture_slots.h"
#include "graphics/vertex_batch.h"
#include "graphics/vertex_buffer.h"
#include "graphics/vertex_format.h"
#include "host/dialogs/dialogs.h"
#include "host/system/system_signal.h"
#include "library/buffers/buffer_table.h"
#include "library/dll_functions.h"
#include "library/ds/ds_builtins.h"
#include "library/ds/ds_tables.h"
#include "library/file_builtins.h"
#include "library/file_system.h"
#include "library/ini_file.h"
#include "net/debugger/debug_breakpoints.h"
#include "net/debugger/debug_link.h"
#include "net/reliable_udp.h"
#include "net/socket_table.h"
#include "platform/extension.h"
#include "platform/steam/steam.h"
#include "resources/background_table.h"
#include "resources/fonts/font_table.h"
#include "resources/game_options.h"
#include "resources/languages.h"
#include "resources/path_table.h"
#include "resources/sprites/sprite_table.h"
#include "resources/fonts/text.h"
#include "room/camera_manager.h"
#include "room/highscore.h"
#include "room/particles/particles.h"
#include "room/room_switch.h"
#include "room/room_table.h"
#include "runner/command_line.h"
#include "runner/debug_overlay_clicks.h"
#include "runner/game_loader.h"
#include "runner/input/gesture.h"
#include "runner/input/io_state.h"
#include "runner/main_loop.h"
#include "runner/main_window.h"
#include "runner/platform_services.h"
#include "runner/profiler_report.h"
#include "runner/splash.h"
#include "runner/variable_catalogue.h"
#include "scriptobjects/collector.h"
#include "sound/legacy_sound_table.h"
#include "sound/sound_hardware.h"
#include "world/instance_array.h"
#include "world/instance_id_map.h"
#include "world/motion_grid.h"
#include "world/object_table.h"

ProcessStateData ProcessState;

namespace {

constexpr int kVersionMajor = 1, kVersionMinor = 0, kVersionBuild = 999, kVersionRevision = 32908;

std::string GameDirectory;  // cache of Platform_GetGameDirectory

// A switch of the relaunch command line with its file in double quotes.
std::string QuotedGameArgument(const char* switchName, const std::string& file) {
    return std::string(switchName) + " \"" + file + "\"";
}

}  // namespace

bool Runner_Init() {
    Textures_SetBuiltinImages(BuiltinImages_Table());
    MicrosecondClock_Init();
    FileM_Init();
    // A relaunch must not start with the last run's touches and held mouse.
    std::memset(IO_LiveState.pointers, 0, sizeof IO_LiveState.pointers);
    GR_Draw_Init();
    RegisterBuiltinConstants();
    Window_InitState();
    Particle_ClearAll();
    Runner_InitGlobals();
    BuiltinVariable_RegisterAll();
    Path_InitTable();
    Highscore_Reset();
    HostDialogs_Select(RunnerHeadless ? "null" : "sdl");
    PendingLists_Reset();
    RegisterCameraFunctions();
    Platform_ProcessMessages();
    return true;
}

bool Runner_StartUp() {
    StartupConsole->Output("Create Error Form\n");
    // Pools follow the build's choice (sanitizer builds keep them off so every block is checked).
    MemoryManager_Init();
    StartupConsole->Output(
        "\n***************************************\n*     Vexo Games Runner v%d.%d(%d)[r%d]    *\n"
        "***************************************\t \n",
        kVersionMajor, kVersionMinor, kVersionBuild, kVersionRevision);

    RunnerLoadGame();
    // Only a launched game whose file is missing comes back without data: it has already asked
    // for its end, and the game that launched it runs again.
    if (!GameData.base) return true;
    DebugOverlay_ApplyStartFlags();

    StartupConsole->Output("Get Resolution\n");
    LoadGameHeader(GameData.base, GameData.size);
    StartupConsole->Output("Create Window\n");
    // A game nobody can see is not started: the report is printed and the run ends with status 1.
    if (!CreateMainWindow(GameHeader.windowWidth, GameHeader.windowHeight)) return false;
    StartupConsole->Output("Init Graphics\n");
    if (!SetupDisplayAndTextures()) {
        DebugConsole->Output("Graphics could not start\n");
        return false;
    }
    StartupConsole->Output("IO Init\n");
    IO_Init();
    StartupConsole->Output("Process Messages\n");
    Platform_ProcessMessages();
    StartupConsole->Output("Splash!\n");
    Runner_ShowSplash();
    StartupConsole->Output("Start Frame\n");
    Start_Frame();
    StartupConsole->Output("Part Create Textures\n");
    Particle_CreateTextures();
    StartupConsole->Output("Debug Init Remote Interface\n");
    // The link opens only when asked for, and on loopback unless told otherwise.
    if (RunOptions.debuggerLink) Debug_Open(RunOptions.debuggerAddress.c_str(), RunOptions.debuggerPort, false);
    StartupConsole->Output("VM Init\n");
    Debug_InitBreakpoints();
    StartupConsole->Output("Create Score Form\n");
    StartupConsole->Output("Create Load Form\n");
    StartupConsole->Output("Do The Work\n");
    if (!PrepareGame()) return false;
    // From here a termination signal ends the game in order (Runner_MainLoop), not the process.
    System_DeferTermination(true);
    StartupConsole->Output("Run_Start\n");
    Runner_StartGameLoop();
    // Game data whose room order gives no room has said so while starting, and failed.
    return Room_Exists(Room_First());
}

void Runner_StopAfterLoop() {
    IO_End();
    Sound_Quit();
    Profiler_FinalDump();
}

void Runner_Shutdown() {
    Gesture_Shutdown();
    Vexo_ServicesShutdown();
    Steam_Shutdown();
    Highscore_SaveIfChanged();
    FileM_Shutdown();
    FileModule_Shutdown();
    Constant_FreeAll();
    Builtin_FreeAll();
    Code_Finish();
    Variable_Finish();
    MPGrid_FreeAll();
    Room_ForgetLiveRooms();
    Room_Free();
    Instance_FreeAll();
    PersistentCarry_FreeAll();
    VertexFormat_ReleaseAll();
    Ds_FreeAll();
    GC_DestroyAllObjects();
    Particle_Shutdown();
    DebugOverlay_PrintStats();
    DebugOverlay_Shutdown();
    GR_Text_Shutdown();
    Font_Free();
    Background_Free();
    Object_Free();
    Sprite_Free();
    GR_Texture_FreeAll();
    Textures_FreeAllPages();
    Script_Shutdown();
    BuiltinVariable_FreeAll();
    Language_Free();
    Option_FreeConstants();
    FreeGameData();
    Sound_Free();
    Debug_Close();
    Network_CloseAll();
    Rely_Reset();
    Profiler_Shutdown();
    GR_Shutdown();
    Window_Destroy();
    Buffer_FreeAll();
    Extension_FreeAll();
    DLL_FreeTable();
}

bool Runner_LaunchRequestWaiting() { return ProcessState.launchRequested; }

void Runner_PrepareRelaunch() {
    ProcessStateData& p = ProcessState;
    if (p.launchRequested) {
        p.commandLine = QuotedGameArgument("-game", p.launchGame);
        if (!p.launchReturnGame.empty()) {
            p.commandLine += ' ';
            p.commandLine += QuotedGameArgument("-exit", p.launchReturnGame);
        }
        std::printf("%s\n", p.commandLine.c_str());
        LaunchedGameMode = true;
        p.relaunch = true;
        p.launchRequested = false;
        p.launchGame.clear();
        p.launchReturnGame.clear();
        // The launched game saves in the folder the launcher chose and may still read the launcher's.
        PlatformPaths_PresetSaveDirectory(p.launchSaveFolder);
        p.parentSaveFolder = p.launchSaveRoot;
        p.launchSaveFolder.clear();
        p.launchSaveRoot.clear();
    } else if (!RunOptions.exitGame.empty()) {
        p.commandLine = QuotedGameArgument("-game", RunOptions.exitGame);
        LaunchedGameMode = false;
        p.relaunch = true;
        RunOptions.exitGame.clear();
        // The game to come back to works out its own save area again.
        PlatformPaths_PresetSaveDirectory("");
        PlatformPaths_ClearGameName();
        p.parentSaveFolder.clear();
    }
}

void Runner_FreeGlobals() {
    RunnerGlobals = RunnerGlobalsData{};
    GameFilePath.clear();
    GameDirectory.clear();
    if (GlobalScriptObject) {
        VxObjectBase_Free(GlobalScriptObject);
        GlobalScriptObject = nullptr;
    }
    GameHeader_Reset();
    QueuedLoadName.clear();
    ApplicationSurface = ApplicationSurfaceData{};
}

void Runner_ReadIniOptions(const CIniFile* ini) {
    constexpr const char* kSection = "Windows";
    if (!ini) return;
    if (ini->ReadInt(kSection, "CreateTexturesOnDemand", 0) != 0) TexturePages.onDemand = true;
    if (!RunOptions.vertexBufferMethodSet) {
        // An absent key reads as -1, which like any other unknown method changes nothing.
        const int method = ini->ReadInt(kSection, "VertexBufferMethod", -1);
        if (method == kBatchModeRing || method == kBatchModePool || method == kBatchModeMemory) VertexBatch.mode = method;
    }
    if (!GraphicsDevice.alternateSync && ini->ReadInt(kSection, "AlternateSyncMethod", 0) != 0) {
        GraphicsDevice.alternateSync = true;
    }
    if (!RunOptions.sleepMarginSet && ini->FindKey(kSection, "SleepMargin")) {
        RunnerSettings.sleepMargin = std::max(ini->ReadInt(kSection, "SleepMargin", 0), 0);
    }
}

const char* Platform_GetGameDirectory() {
    if (GameDirectory.empty()) {
        const std::string path = GameData_FileName();
        size_t separator = path.find_last_of('/');
        if (separator == std::string::npos) separator = path.find_last_of('\\');
        GameDirectory = separator == std::string::npos ? "/" : path.substr(0, separator) + "/";
    }
    return GameDirectory.c_str();
}

void Runner_SetReleaseMode(bool checked) {
    ProcessState.releaseMode = checked;
    Ds_SetGridChecks(checked);
    RegisterVertexFastFunctions(checked);
}
