// room/sound_resource_builtins.cpp: the resource family's sound rows.
#include "room/sound_resource_builtins.h"

#include "core/argument_fetch.h"
#include "core/error_report.h"
#include "core/rvalue.h"
#include "room/sound_hooks.h"

namespace {

// Fetches argument 0 without checking that such a sound exists; that is left to the hooks.
int32_t Sound(RValue* args) { return Argument_GetInt32(args, 0); }

}  // namespace

// Until the hooks are installed the default answers false, so every sound reads 0.
void F_SoundExists(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_AssignReal(result, Room_SoundHooks.exists(Sound(args)) ? 1.0 : 0.0);
}

void F_SoundGetName(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_SetString(result, Room_SoundHooks.name(Sound(args)));
}

void F_SoundGetKind(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    int32_t kind = -1;
    bool preload = false;
    // A failed lookup sets kind back to -1, whatever the hook may have written. The legacy table
    // is empty while the new engine is on, so every sound reads -1 then.
    if (!Room_SoundHooks.legacyRecord(Sound(args), &kind, &preload)) kind = -1;
    RValue_AssignReal(result, kind);
}

void F_SoundGetPreload(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    int32_t kind = -1;
    bool preload = false;
    const bool found = Room_SoundHooks.legacyRecord(Sound(args), &kind, &preload);
    // An unknown sound and a known one without the preload flag both read 0; only F_SoundExists or
    // F_SoundGetKind can tell them apart.
    RValue_AssignReal(result, found && preload ? 1.0 : 0.0);
}

// The members below act on the legacy table only; while the new engine is on they return at once,
// with no result.

void F_SoundDiscard(RValue*, CInstance*, CInstance*, int, RValue* args) {
    // Discard and restore are the same hook with opposite flags; neither writes a result.
    if (Room_SoundHooks.legacyMembersAct()) Room_SoundHooks.setLegacyLoaded(Sound(args), false);
}

void F_SoundRestore(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (Room_SoundHooks.legacyMembersAct()) Room_SoundHooks.setLegacyLoaded(Sound(args), true);
}

void F_SoundAdd(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    if (!Room_SoundHooks.legacyMembersAct()) return;
    const char* file = Argument_GetString(args, 0);
    // A missing file name gives -1, the same value as the default addLegacy hook. Arguments 1 and
    // 2 are fetched only when there is a name.
    RValue_AssignReal(result, file ? Room_SoundHooks.addLegacy(file, Argument_GetInt32(args, 1), Argument_GetBool(args, 2))
                                   : -1.0);
}

void F_SoundReplace(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    if (!Room_SoundHooks.legacyMembersAct()) return;
    const int32_t sound = Sound(args);
    const char* file = Argument_GetString(args, 1);
    int32_t kind;
    bool preload;
    // The && order matters: replaceLegacy runs only with a file name and an existing record. The
    // record's own kind and preload serve only as places for the hook to write; the new ones come
    // from arguments 2 and 3.
    const bool replaced = file && Room_SoundHooks.legacyRecord(sound, &kind, &preload) &&
                          Room_SoundHooks.replaceLegacy(sound, file, Argument_GetInt32(args, 2), Argument_GetBool(args, 3));
    RValue_AssignReal(result, replaced ? 1.0 : 0.0);
}

void F_SoundDelete(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    if (!Room_SoundHooks.legacyMembersAct()) return;
    // The result is set to 0 first so that the error return below also leaves a defined value.
    RValue_AssignReal(result, 0.0);
    const int32_t sound = Sound(args);
    int32_t kind;
    bool preload;
    // Only a missing sound is reported. When deleteLegacy itself fails, the script just gets 0.
    if (!Room_SoundHooks.legacyRecord(sound, &kind, &preload)) {
        Error_BuildReport("Trying to delete non-existing sound.", 0);
        return;
    }
    RValue_AssignReal(result, Room_SoundHooks.deleteLegacy(sound) ? 1.0 : 0.0);
}
