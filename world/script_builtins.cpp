// world/script_builtins.cpp: the script_* built-ins: scripts by index, and running one with arguments.
#include "world/script_builtins.h"

#include "core/argument_fetch.h"
#include "core/code.h"
#include "core/error_report.h"
#include "core/game_header.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "core/script.h"
#include "core/script_object_services.h"
#include "world/instance.h"

namespace {

// A script sees at most this many values: the callee's argument slots.
constexpr int kScriptExecuteArguments = 16;

}  // namespace

void F_ScriptExists(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_AssignReal(result, Script_IsValid(Argument_GetInt32(args, 0)) ? 1.0 : 0.0);
}

void F_ScriptGetName(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_SetString(result, Script_NameOf(Argument_GetInt32(args, 0)));
}

void F_ScriptGetText(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const CScript* script = Script_At(Argument_GetInt32(args, 0));
    char* text = script ? script->GetText() : nullptr;
    RValue_SetString(result, text);
    if (text) MemoryManager_Free(text);
}

void F_ScriptExecute(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Called with no arguments at all there is no script to name; nothing past the count is read.
    if (argc >= 1 && ScriptObjectsEnabled && args[0].Kind() == kKindObject && args[0].obj &&
        JS_IsFunctionObject(args[0].obj)) {
        JS_CallFunctionValue(self, result, &args[0], argc - 1, args + 1);
        return;
    }
    const int32_t index = argc >= 1 ? Argument_GetInt32(args, 0) : -1;
    if (!Script_IsValid(index)) {
        Error_BuildReport("Trying to execute non-existing script.", 0);
        return;
    }
    RValue local[kScriptExecuteArguments];
    for (RValue& v : local) RValue_SetUndefined(&v);
    RValue localResult;
    RValue_SetReal(&localResult, 0.0);
    int n = argc > kScriptExecuteArguments ? kScriptExecuteArguments : argc;
    if (n < 1) n = 1;
    for (int i = 1; i < n; ++i) local[i - 1].CopyFrom(args[i]);

    if (!Script_Run(index, self, other, n - 1, &localResult, local)) Error_BuildReport(Code_PendingErrorText(), 0);

    RValue_FreeIfNeeded(result);
    result->CopyFrom(localResult);
    RValue_FreeIfNeeded(&localResult);
    for (RValue& v : local) RValue_FreeIfNeeded(&v);
}
