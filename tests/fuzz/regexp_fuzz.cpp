// tests/fuzz/regexp_fuzz.cpp: RegExp construction and matching on arbitrary patterns, flags and subjects.
// Input: one flags byte (bit 0 g, bit 1 i, bit 2 m, bit 3 an unknown letter), the pattern up to the first
// newline, then the subject.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/error_report.h"
#include "core/frame_hooks.h"
#include "core/game_header.h"
#include "core/object_base.h"
#include "core/pending_room.h"
#include "core/runner_settings.h"
#include "core/variable_names.h"
#include "scriptobjects/exceptions.h"
#include "scriptobjects/global_object.h"
#include "scriptobjects/regexp_objects.h"
#include "scriptobjects/object_model.h"

namespace {

// The runtime as the unit tests start it; a script error ends only the game.
void Start() {
    static bool started = false;
    if (started) return;
    started = true;
    RunnerHeadless = true;
    LaunchedGameMode = true;
    ObjectTable_Create();
    Variable_InitNameTables(1, 2);
    Variable_DefineName("[[Slot0]]", kVariableScopeInstance, 0);
    Variable_DefineName("[[Slot1]]", kVariableScopeInstance, 1);
    ScriptObjectsEnabled = true;
    ScriptObjects_InstallHooks();
    GlobalScriptObject = VxObjectBase_Alloc(2, kKindUnset, false);
    JS_InitPrototypes();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    Start();
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t newline = rest.find('\n');
    const std::string pattern = rest.substr(0, newline);
    const std::string subject = newline == std::string::npos ? std::string() : rest.substr(newline + 1);
    std::string flags;
    if (data[0] & 1) flags += 'g';
    if (data[0] & 2) flags += 'i';
    if (data[0] & 4) flags += 'm';
    if (data[0] & 8) flags += 'q';

    RValue args[2], regexp;
    RValue_InitString(&args[0], pattern.c_str());
    RValue_InitString(&args[1], flags.c_str());
    JS_SetUnset(&regexp);
    if (JS_RegExpConstruct(&regexp, 2, args) == 0) {
        // exec the whole subject as a global match would, then one step per match as replace does.
        RValue text, match;
        JS_SetStringBytes(&text, subject.data(), subject.size());
        for (int i = 0; i < 8; ++i) {
            RValue_SetUndefined(&match);
            JS_RegExpExec(&match, regexp.obj, &text);
            const bool found = JS_IsObjectValue(&match);
            RValue_FreeIfNeeded(&match);
            if (!found) break;
        }
        int ovector[kRegExpLongVector], count = 0;
        for (int start = 0, steps = 0; steps < 64; ++steps) {
            const int end = JS_RegExpMatchStep(regexp.obj, text.str->text, text.str->length, ovector, kRegExpLongVector, &count, start);
            if (end < 0) break;
            start = end == start ? end + 1 : end;
        }
        RValue_FreeIfNeeded(&text);
    }
    RValue_FreeIfNeeded(&args[0]);
    RValue_FreeIfNeeded(&args[1]);
    JS_ClearException();
    GC_Collect();
    Error_ResetState();
    PendingRoom = kPendingNone;
    return 0;
}
