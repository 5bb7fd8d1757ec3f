// runner/runner_hooks.cpp: the hook tables of the lower layers, filled with the higher layers' routines.
#include "host/skeleton/skeleton.h"
#include "host/system/system.h"
#include "runner/dialogs.h"
#include "runner/runner_hooks.h"
#include "runner/startup.h"
#include "host/system/system_signal.h"

#include "core/builtin_registry.h"
#include "core/clock.h"
#include "core/console.h"
#include "core/debug_tag_hooks.h"
#include "core/error_hooks.h"
#include "core/error_report.h"
#include "core/frame_timer.h"
#include "core/runner_globals.h"
#include "core/shell_hooks.h"
#include "graphics/buffer_transfers.h"
#include "graphics/camera_hooks.h"
#include "graphics/gr_d3d_pending.h"
#include "graphics/gr_services.h"
#include "graphics/screen_hooks.h"
#include "graphics/surface.h"
#include "library/archive_hooks.h"
#include "library/ds/ds_async_maps.h"
#include "library/ds/ds_id_access.h"
#include "library/ds/ds_map.h"
#include "library/save_area.h"
#include "net/debugger/debug_link.h"
#include "physics/physics_world.h"
#include "platform/extension.h"
#include "resources/sprites/skeleton_sprite.h"
#include "resources/sprites/sprite_table.h"
#include "room/archive_unzip.h"
#include "room/camera_manager.h"
#include "room/default_camera.h"
#include "room/particles/effects.h"
#include "room/extension_hooks.h"
#include "room/game_save.h"
#include "room/room.h"
#include "room/room_draw.h"
#include "room/room_switch.h"
#include "room/room_table.h"
#include "room/sound_hooks.h"
#include "room/views.h"
#include "runner/debug_overlay_clicks.h"
#include "runner/game_loader.h"
#include "runner/input/input_passes.h"
#include "runner/input/io_state.h"
#include "runner/input/io_virtual_buttons.h"
#include "runner/main_loop.h"
#include "runner/main_window.h"
#include "runner/shell_services.h"
#include "runner/startup.h"
#include "host/system/system_signal.h"
#include "runner/window_mapping.h"
#include "runner/window_ops.h"
#include "scriptobjects/global_object.h"
#include "sound/audio_flags.h"
#include "sound/audio_voice.h"
#include "sound/cd_builtins.h"
#include "sound/legacy_samples.h"
#include "sound/legacy_sound_table.h"
#include "world/collision_tree.h"
#include "world/event.h"
#include "world/event_dispatch.h"
#include "world/event_names.h"
#include "world/instance.h"
#include "world/object_names.h"
#include "world/room_instances.h"
#include "world/timeline_table.h"
#include "vm/vm_interpreter.h"

namespace {

// Other events of skeleton sprites: after each new pose, and for each animation event met.
constexpr int32_t kOtherAnimationUpdate = 58;
constexpr int32_t kOtherAnimationEvent = 59;


// Installed as the console's debugger output; while no debugger is connected the text is dropped
// here.
void ForwardToDebugger(const char* text) {
    if (Debug_IsConnected()) Debug_AppendConsole(text);
}

// Without a current room the outputs stay untouched, so a caller must test the result before
// reading them.
bool MouseInRoom(float* x, float* y) {
    if (!CurrentRoom) return false;
    *x = float(Input_MouseRoomX);
    *y = float(Input_MouseRoomY);
    return true;
}

void InstallDebuggerHooks() {
    Debug_InstallHooks();
    // The text is passed as an argument of "%s", so a percent sign in it is not taken as a format.
    // The kind is narrowed to 16 bits: 65537 would arrive as 1.
    DebugTag_Hooks.add = [](int32_t kind, const char* text) { Debug_AddEventTag(uint16_t(kind), "%s", text); };
    DebugShell_Hooks.processMessages = Platform_ProcessMessages;
    DebugShell_Hooks.bringToFront = Window_BringToFront;
    DebugShell_Hooks.setFrameWait = [](bool on) { MainLoop.frameWaitOn = on; };
    // Measured from the start of the current frame to the moment of the call, in microseconds, so
    // the value grows as the frame goes on.
    DebugShell_Hooks.lastFrameTime = [] { return float(MicrosecondClock() - MainLoop.frameStart); };
    DebugShell_Hooks.framesLastSecond = [] { return MainLoop.fps; };
    DebugShell_Hooks.mouseInRoom = MouseInRoom;
    DebugShell_Hooks.leftButtonDown = [] { return IO_MouseButtonDown(1, 0); };
    DebugShell_Hooks.startFirstRoom = [] { Room_Start(Room_First(), true); };
}

// Without a current room both sizes are 0, so the surface code can ask at any time.
void CurrentRoomSize(int32_t* width, int32_t* height) {
    *width = CurrentRoom ? CurrentRoom->width : 0;
    *height = CurrentRoom ? CurrentRoom->height : 0;
}

// The camera manager is asked only in layer mode. Without layers, or with no active camera, the
// answer is false, the same as for a flat 2D camera.
bool ActiveCameraIsTilted() {
    const CCamera* camera = LayerMode ? CameraManager.GetActiveCamera() : nullptr;
    return camera && !camera->Is2D();
}

// Active instances first, then the deactivated ones.
void MarkSpriteInstancesDirty(int32_t sprite) {
    RoomInstances* room = CurrentRoomInstances;
    if (!room) return;
    for (InstanceList* list : {&room->active, &room->deactivated}) {
        for (CInstance* instance = list->head; instance; instance = instance->next) {
            if (instance->sprite_index != sprite) continue;
            // The two steps belong together: the flag marks the instance's bounding box as stale,
            // and the collision tree is told that the instance may no longer lie where it was
            // filed. Doing one without the other would leave box and tree out of step.
            instance->bboxDirty = true;
            CollisionTree_MarkMoved(instance);
        }
    }
}

// Without the new engine the sound actions go to the legacy player; "-noaudio" keeps such a run quiet
// instead of reporting every missing sound.
CSound* ActionLegacySound(int32_t sound, const char* missing) {
    // With audio disabled the table is not even searched, and the second test keeps the resulting
    // null from being reported as a missing sound. Callers treat null as nothing to do, so after a
    // report the action is simply skipped.
    CSound* record = AudioDisabled ? nullptr : Sound_Get(sound);
    if (!record && !AudioDisabled) Error_BuildReport(missing, 0);
    return record;
}

// The engine is chosen at the time of the call. The new engine takes the sound's number directly,
// while the legacy player needs the file name and sound id from the record.
void PlayActionSound(int32_t sound, bool loop) {
    if (NewAudioEngine) {
        Audio_PlaySimpleSound(sound, 1.0f, loop ? 1 : 0);
    } else if (CSound* record = ActionLegacySound(sound, "Trying to play non-existing sound.")) {
        Sound_Play(record->fileName.c_str(), record->GetSoundId(), loop);
    }
}

void StopActionSound(int32_t sound) {
    if (NewAudioEngine) {
        Audio_StopSound(sound);
    } else if (CSound* record = ActionLegacySound(sound, "Trying to stop non-existing sound.")) {
        Sound_Stop(record->fileName.c_str(), record->GetSoundId());
    }
}

// Unlike playing and stopping, the question reports no error: under the legacy player a missing
// sound just counts as not playing.
bool ActionSoundPlaying(int32_t sound) {
    if (NewAudioEngine) return Audio_IsPlaying(sound);
    CSound* record = Sound_Get(sound);
    return record && Sound_IsPlaying(record->fileName.c_str(), record->GetSoundId());
}

// The outputs are written only when the record exists; on false they keep what the caller put
// there.
bool LegacyRecord(int32_t sound, int32_t* kind, bool* preload) {
    const CSound* record = Sound_Get(sound);
    if (!record) return false;
    *kind = record->kind;
    *preload = record->preload;
    return true;
}

// A number without a record is ignored, whichever way the flag points.
void SetLegacyLoaded(int32_t sound, bool loaded) {
    CSound* record = Sound_Get(sound);
    if (record && loaded) record->Load();
    else if (record) record->Unload();
}

}  // namespace

// Fills the function tables through which lower layers reach the window, input, sound and room
// code without including their headers. It has to run before a lower layer first calls one of
// these hooks. Many entries are small lambdas that read globals such as NewAudioEngine,
// CurrentRoom or ViewCurrent when called, not when installed, so a later change of room, view or
// sound engine takes effect without installing again.
void Runner_InstallHooks() {
    VM_InstallHooks();
    DebugOverlay_InstallHooks();
    Physics_InstallHooks();
    ScriptObjects_InstallHooks();
    Error_Hooks.objectName = Object_GetName;
    Error_Hooks.timeLineName = TimeLine_GetName;
    Error_Hooks.eventName = Event_GetName;
    Error_Hooks.showDialog = ErrorDialog_Show;
    // Leaves in a fixed order: the loop is told to stop, then the runner shuts down, and the
    // globals are freed last because the shutdown before them may still use them.
    Error_Hooks.beforeExit = [] {
        // A fatal error inside the shutdown itself must not start it again.
        static bool leaving = false;
        if (leaving) return;
        // Set before the calls below, since a second error would arrive from inside them; it is
        // not reset, so this clean-up runs at most once per process.
        leaving = true;
        System_DeferTermination(false);
        Runner_StopAfterLoop();
        Runner_Shutdown();
        Runner_FreeGlobals();
    };

    Shell_Hooks.showMessageBox = Platform_ShowMessageBox;
    Shell_Hooks.askQuestion = Dialog_Question;
    // Message boxes go to the dialog layer; where none can be shown, to standard error.
    System_SetMessageBoxHandler([](const char* caption, const char* text) {
        if (!Dialog_Message(caption, text)) System_WriteMessageToStandardError(caption, text);
    });
    SavedGame_Hooks.saveInput = IO_SaveState;
    SavedGame_Hooks.loadInput = IO_LoadState;
    Room_SoundHooks.stopAllSounds = [] { Audio_StopAll(true); };
    Room_SoundHooks.playSound = PlayActionSound;
    Room_SoundHooks.stopSound = StopActionSound;
    Room_SoundHooks.isPlaying = ActionSoundPlaying;
    // A sound number is looked up in the table of the engine in use; the same choice is made for
    // the name below, so both answers speak of the same sound.
    Room_SoundHooks.exists = [](int32_t sound) { return NewAudioEngine ? Audio_Exists(sound) : Sound_Exists(sound); };
    Room_SoundHooks.name = [](int32_t sound) { return NewAudioEngine ? Audio_GetName(sound) : Sound_GetName(sound); };
    Room_SoundHooks.legacyRecord = LegacyRecord;
    // Asked anew at each call, so the legacy sound members act exactly while the new engine is
    // off.
    Room_SoundHooks.legacyMembersAct = [] { return !NewAudioEngine; };
    Room_SoundHooks.setLegacyLoaded = SetLegacyLoaded;
    Room_SoundHooks.addLegacy = Sound_Add;
    Room_SoundHooks.replaceLegacy = Sound_Replace;
    Room_SoundHooks.deleteLegacy = Sound_Delete;
    Room_SoundHooks.cdPlay = CD_Play;
    Room_SoundHooks.cdStop = CD_Stop;
    Room_SoundHooks.cdPause = CD_Pause;
    Room_SoundHooks.cdResume = CD_Resume;
    Room_SoundHooks.cdPresent = CD_Present;
    Room_SoundHooks.cdPlaying = CD_Playing;
    DsMap_InstallAsyncHooks();
    Shell_Hooks.processMessages = Platform_ProcessMessages;
    Shell_Hooks.checkDisplayAdapter = Display_CheckAdapter;
    Shell_Hooks.showWindowAndReset = GR_D3D_ShowWindowAndReset;
    Shell_Hooks.clearInput = IO_Clear;
    Shell_Hooks.resetVirtualButtons = IO_ResetVirtualButtons;
    Shell_Hooks.postQuit = Platform_PostQuit;
    Shell_Hooks.mouseButtonDown = IO_MouseButtonDown;
    Shell_Hooks.mouseButtonReleased = IO_MouseButtonReleased;
    Shell_Hooks.setCursor = Window_SetCursor;
    // Gives the position stored in the frame's input state instead of asking the system again, so
    // callers within one frame work from the stored values.
    Shell_Hooks.mouseWindowPosition = [](int32_t* x, int32_t* y) {
        *x = IO_FrameState.mouseWindowX;
        *y = IO_FrameState.mouseWindowY;
    };
    Shell_Hooks.setFullscreen = Window_SetFullscreen;
    Shell_Hooks.getFullscreen = Window_GetFullscreen;

    Console_Hooks.toDebugger = ForwardToDebugger;
    InstallDebuggerHooks();
    // With these two the built-in registry can find and call extension functions without knowing
    // the extension layer.
    Builtin_Hooks.findExtensionFunction = Extension_FindFunction;
    Builtin_Hooks.callExtensionFunction = Extension_CallFunction;
    Room_ExtensionHooks.runInitFunctions = Extension_RunInitFunctions;
    Room_ExtensionHooks.runFinalFunctions = Extension_RunFinalFunctions;
    Camera_Hooks.activeIsTilted = ActiveCameraIsTilted;
    Layers_InstallHooks();
    Effect_Hooks.measuredFps = [] { return MainLoop.fps; };
    Screen_Hooks.clientWidth = Window_GetClientWidth;
    Screen_Hooks.clientHeight = Window_GetClientHeight;
    // The current view is read at the time of the call, so the same room point can map to
    // different window points while different views are being handled.
    Screen_Hooks.roomToWindow = [](float x, float y, int32_t* windowX, int32_t* windowY) {
        Window_RoomToWindow(ViewCurrent, x, y, windowX, windowY);
    };
    Surface_Hooks.guiSetupProjection = Gui_SetupProjection;
    Surface_Hooks.roomSize = CurrentRoomSize;
    Surface_Hooks.setDefaultView = Camera_SetDefaultView;
    Sprite_Hooks.markInstancesDirty = MarkSpriteInstancesDirty;
    // Skeleton code learns here which instance is being drawn; the hooks below then take that kind
    // of instance pointer to reach its skeleton state and to raise its events.
    Skeleton_Hooks.currentInstance = [] { return DrawnInstance; };
    Skeleton_Hooks.stateOf = [](CInstance* instance) { return instance->GetSkeletonInstance(); };
    // The instance is passed as both self and other, as no second instance takes part in the
    // event.
    Skeleton_Hooks.animationUpdate = [](CInstance* instance) {
        Event_Perform(instance, instance, kEventOther, kOtherAnimationUpdate);
    };
    Skeleton_Hooks.animationEvent = [](CInstance* instance, int32_t map) {
        // The map's number is visible to the event's code through this global only for the length
        // of the event. It goes back to -1 afterwards, so later code does not find a map that may
        // be gone. The map itself is neither created nor destroyed here.
        RunnerGlobals.eventDataMap = map;
        Event_Perform(instance, instance, kEventOther, kOtherAnimationEvent);
        RunnerGlobals.eventDataMap = -1;
    };
    Skeleton_Hooks.frameRate = [] {
        // A fixed clock rate wins over the room's speed: a rate of 60 in a room with speed 30
        // gives 60, while a rate of 0 gives the room's 30. With no room either, 30 is used, so the
        // caller still gets a usable rate.
        if (GameClock.fixedRate > 0) return GameClock.fixedRate;
        return CurrentRoom ? double(CurrentRoom->speed) : 30.0;
    };
    // Skeleton code handles maps and lists through these functions and so needs no access to the
    // data structure tables themselves.
    Skeleton_Hooks.mapCreate = DsMap_CreateEmpty;
    Skeleton_Hooks.mapDestroy = DsMap_DestroyByIndex;
    Skeleton_Hooks.mapExists = DsMap_IdExists;
    Skeleton_Hooks.mapClear = DsMap_ClearById;
    Skeleton_Hooks.mapSetReal = DsMap_SetReal;
    Skeleton_Hooks.mapSetString = DsMap_SetString;
    Skeleton_Hooks.mapGetReal = DsMap_GetReal;
    Skeleton_Hooks.listExists = DsList_IdExists;
    Skeleton_Hooks.listAddReal = DsList_AddReal;
    Skeleton_Hooks.listAddString = DsList_AddString;
    // The folders are asked for at each call and returned as strings of their own, so the save
    // area holds no pointer into the platform's or loader's text.
    SaveArea_Hooks.bundleFolder = [] { return std::string(Platform_GetGameDirectory()); };
    SaveArea_Hooks.gameFolder = [] { return std::string(GameData_WorkingDirectory()); };
    SaveArea_Hooks.parentSaveFolder = [] { return ProcessState.parentSaveFolder; };
    SkReportError = Spine_ReportError;
    BufferTransfers_InstallHooks();
    // The hook takes only the archive and the folder; the remaining arguments of Archive_Unzip are
    // fixed here to null and zeros.
    Archive_Hooks.unzip = [](const char* archive, const char* folder) {
        return Archive_Unzip(archive, folder, nullptr, 0, 0);
    };
}
