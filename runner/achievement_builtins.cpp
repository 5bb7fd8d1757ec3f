// runner/achievement_builtins.cpp: the achievement and cloud built-ins over the empty service back ends.
#include "runner/achievement_builtins.h"

#include <string>

#include "core/argument_fetch.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "library/async_requests.h"
#include "library/save_area.h"
#include "runner/achievement_cache.h"

namespace {

// The post built-ins' checks: two arguments, a text and a real. False after reporting.
bool CheckNameAndReal(int argc, const RValue* args) {
    // The count comes first because the kind test below reads args[0] and args[1].
    if (argc != 2) {
        Error_BuildReport("Illegal argument count", false);
        return false;
    }
    // The kinds are compared and nothing is converted, so a text such as "5" in second place is
    // reported.
    if (args[0].Kind() != kKindString || args[1].Kind() != kKindNumber) {
        Error_BuildReport("Illegal argument type", false);
        return false;
    }
    return true;
}

// The cloud saves' checks: two arguments, at least one of them a text.
bool CheckCloudArguments(int argc, const RValue* args) {
    if (argc != 2) {
        Error_BuildReport("Illegal argument count", false);
        return false;
    }
    // Reported only when neither argument is a text: ("a", 5) passes and (3, 4) does not. Code
    // after this check therefore can't rely on both being texts.
    if (args[0].Kind() != kKindString && args[1].Kind() != kKindString) {
        Error_BuildReport("Illegal argument type", false);
        return false;
    }
    return true;
}

}  // namespace

// The header declares the same parameters through a macro of its own. The two lists must change
// together, or a definition here becomes a separate overload and the declared function has no
// body.
#define BUILTIN(name) void name(RValue* result, CInstance*, CInstance*, int argc, RValue* args)

// Leaves `result` as the caller set it.
BUILTIN(F_AchievementNothing) { (void)result, (void)argc, (void)args; }

BUILTIN(F_AchievementPost) {
    RValue_SetReal(result, 0);
    // The arguments are checked before the service flag, so a wrong call is reported even while no
    // service is available.
    if (!CheckNameAndReal(argc, args) || !Achievements.serviceAvailable) return;
    (void)Argument_GetString(args, 0);
    (void)Argument_GetFloat(args, 1);
}

// Differs from F_AchievementPost in reading the second argument as a 32-bit integer instead of a
// float.
BUILTIN(F_AchievementPostScore) {
    RValue_SetReal(result, 0);
    if (!CheckNameAndReal(argc, args) || !Achievements.serviceAvailable) return;
    (void)Argument_GetString(args, 0);
    (void)Argument_GetInt32(args, 1);
}

BUILTIN(F_AchievementAvailable) {
    (void)argc, (void)args;
    // The flag is the one Achievements_SetAvailable changes, read afresh at each call.
    RValue_SetReal(result, Achievements.serviceAvailable ? 1 : 0);
}

BUILTIN(F_AchievementEvent) {
    (void)argc;
    OutputConsole->Output("Calling F_Vexo_AchievementEvent\n");
    (void)Argument_GetString(args, 0);
    RValue_SetReal(result, 0);
}

// Unlike the loading built-ins below, this one writes no result, so the script sees what the
// caller had put there.
BUILTIN(F_AchievementShow) {
    (void)result, (void)argc;
    (void)Argument_GetString(args, 0);
    (void)Argument_GetString(args, 1);
}

BUILTIN(F_AchievementLoadLeaderboard) {
    (void)argc;
    (void)Argument_GetString(args, 0);
    // Argument 0 is the text; 1, 2 and 3 are integers.
    for (int i = 1; i < 4; ++i) (void)Argument_GetInt32(args, i);
    RValue_SetReal(result, 0);
}

BUILTIN(F_AchievementGetPic) {
    (void)result, (void)argc;
    (void)Argument_GetString(args, 0);
}

BUILTIN(F_AchievementGetInfo) {
    (void)argc;
    (void)Argument_GetString(args, 0);
    RValue_SetReal(result, 0);
}

BUILTIN(F_AchievementLoadProgress) {
    (void)argc, (void)args;
    RValue_SetReal(result, 0);
}

BUILTIN(F_AchievementSendChallenge) {
    (void)argc;
    (void)Argument_GetString(args, 0);
    (void)Argument_GetString(args, 1);
    (void)Argument_GetInt32(args, 2);
    (void)Argument_GetInt32(args, 3);
    (void)Argument_GetString(args, 4);
    RValue_SetReal(result, 0);
}

BUILTIN(F_AchievementShowChallengeNotifications) {
    (void)result, (void)argc;
    for (int i = 0; i < 3; ++i) (void)Argument_GetInt32(args, i);
}

BUILTIN(F_CloudFileSave) {
    // Set before any check, so each early return below answers 0.
    RValue_SetReal(result, 0);
    if (!CheckCloudArguments(argc, args)) return;
    const char* name = Argument_GetString(args, 0);
    std::string path;
    // The save area wins over the bundle when both hold the name. If neither does, or the name is
    // null, `path` stays empty.
    if (name && LoadSave_SaveFileExists(name)) path = SaveAreaPath(name);
    else if (name && LoadSave_BundleFileExists(name)) path = BundlePath(name);
    size_t size = 0;
    // A file that was not found and one that could not be read both end as null and share the
    // message below, which shows the name in the first case and the path in the second.
    uint8_t* data = path.empty() ? nullptr : LoadSave_ReadWholeFile(path.c_str(), &size);
    if (!data) {
        DebugConsole->Output("ERROR!!! :: Failed to open file: %s\n", path.empty() ? (name ? name : "") : path.c_str());
        return;
    }
    MemoryManager_Free(data);  // the empty back end takes nothing
    // Reached only after the file was read, so a failed save answers 0 and takes no request id.
    RValue_SetReal(result, AsyncRequests_NextId());
    (void)Argument_GetString(args, 1);
}

BUILTIN(F_CloudStringSave) {
    RValue_SetReal(result, 0);
    if (!CheckCloudArguments(argc, args)) return;
    // Replaces the 0 only once the arguments have passed.
    RValue_SetReal(result, AsyncRequests_NextId());
    (void)Argument_GetString(args, 0);
    (void)Argument_GetString(args, 1);
}

BUILTIN(F_CloudSynchronise) {
    (void)argc, (void)args;
    RValue_SetReal(result, AsyncRequests_NextId());
}

#undef BUILTIN
