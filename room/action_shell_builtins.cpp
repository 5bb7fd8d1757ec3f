// room/action_shell_builtins.cpp: the actions that reach past the room: mouse tests, script calls,
// message boxes, video, resource replacement, the cursor, web pages and full screen.
#include <string>

#include "core/argument_fetch.h"
#include "core/code.h"
#include "core/error_report.h"
#include "core/runner_globals.h"
#include "core/runner_settings.h"
#include "core/rvalue.h"
#include "core/script.h"
#include "core/shell_hooks.h"
#include "library/file_system.h"
#include "library/save_area.h"
#include "resources/background.h"
#include "resources/background_table.h"
#include "resources/sprites/sprite.h"
#include "resources/sprites/sprite_table.h"
#include "room/action_builtins.h"
#include "room/sound_hooks.h"

namespace {

constexpr const char* kNoResource = "Trying to replace non-existing resource.";
constexpr const char* kNoFile = "File does not exist.";

// Recorded for the video action; this runner has no video player to read it.
bool VideoWindowed = false;

// The file of argument 1 when the resource exists and the file is where the resources' own loaders
// look; null, after the report, otherwise.
const char* ReplacementFile(const void* resource, RValue* args) {
    if (!resource) {
        Error_BuildReport(kNoResource, 0);
        return nullptr;
    }
    const char* name = Argument_GetString(args, 1);
    if (!name || !(LoadSave_SaveFileExists(name) || LoadSave_BundleFileExists(name))) {
        Error_BuildReport(kNoFile, 0);
        return nullptr;
    }
    return name;
}

}  // namespace

void F_ActionIfMouse(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    const int32_t button = Argument_GetInt32(args, 0);
    bool yes;
    if (button >= 1 && button <= 3) {
        yes = Shell_Hooks.mouseButtonDown(button, 0) || Shell_Hooks.mouseButtonReleased(button, 0);
    } else {
        yes = true;
        for (int32_t b = 1; b <= 3; ++b) yes = yes && !Shell_Hooks.mouseButtonDown(b, 0);
    }
    RValue_SetReal(result, yes ? 1 : 0);
}

void F_ActionExecuteScript(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc < 6) return;
    const int32_t script = Argument_GetInt32(args, 0);
    if (!Script_IsValid(script)) return;
    // The run consumes its arguments; the caller's stay as they were.
    RValue values[5];
    for (int i = 0; i < 5; ++i) values[i].CopyFrom(args[i + 1]);
    // A text left by an earlier failure is not this call's error.
    Code_SetPendingErrorText(nullptr);
    RValue_FreeIfNeeded(result);
    RValue_SetUndefined(result);
    Script_Run(script, self, other, 5, result, values);
    for (RValue& value : values) RValue_FreeIfNeeded(&value);
    if (*Code_PendingErrorText()) {
        Error_BuildReport(Code_PendingErrorText(), 0);
        Code_SetPendingErrorText(nullptr);
    }
}

void F_ActionMessage(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    const std::string text = Action_FormatText(&args[0]);
    Shell_Hooks.showMessageBox(text.c_str());
    Shell_Hooks.clearInput();
}

void F_ActionShowInfo(RValue*, CInstance*, CInstance*, int, RValue*) { Shell_Hooks.clearInput(); }

void F_ActionShowVideo(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 3) return;
    VideoWindowed = Argument_GetBool(args, 1);
    Shell_Hooks.clearInput();
}

void F_ActionReplaceSprite(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 3) return;
    const int32_t index = Argument_GetInt32(args, 0);
    const CSprite* sprite = Sprite_Get(index);
    const char* file = ReplacementFile(sprite, args);
    if (!file) return;
    Sprite_Replace(index, file, Argument_GetInt32(args, 2), sprite->precise, sprite->transparent, sprite->smooth,
                   sprite->preload, sprite->xOrigin, sprite->yOrigin);
}

// The legacy table's sound; with the new engine on the table is empty, so the sound does not exist.
void F_ActionReplaceSound(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 2) return;
    const int32_t index = Argument_GetInt32(args, 0);
    int32_t kind = -1;
    bool preload = false;
    const bool found = Room_SoundHooks.legacyRecord(index, &kind, &preload);
    const char* file = ReplacementFile(found ? &kind : nullptr, args);
    if (!file) return;
    Room_SoundHooks.replaceLegacy(index, file, kind, preload);
}

void F_ActionReplaceBackground(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 2) return;
    const int32_t index = Argument_GetInt32(args, 0);
    const CBackground* background = Background_Get(index);
    const char* file = ReplacementFile(background, args);
    if (!file) return;
    Background_Replace(index, file, background->transparent, background->smooth, background->preload);
}

void F_ActionSetCursor(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 2) return;
    RunnerGlobals.cursorSprite = Argument_GetInt32(args, 0);
    RunnerSettings.showCursor = Argument_GetReal(args, 1) > 0;
    Shell_Hooks.setCursor(RunnerSettings.showCursor ? 0 : -1);
}

void F_ActionWebpage(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    const char* address = Argument_GetString(args, 0);
    const std::string folder = File_GetWorkingDirectory();
    if (!address || !File_ShellOpen(address, "", folder.c_str())) Error_BuildReport("Failed to open the webpage.", 0);
}

void F_ActionFullscreen(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    const int32_t mode = Argument_GetInt32(args, 0);
    Shell_Hooks.setFullscreen(mode == 1 ? false : mode == 2 ? true : !Shell_Hooks.getFullscreen());
}
