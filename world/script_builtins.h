// world/script_builtins.h: the script_* built-ins, registered with the resource family.
#pragma once

// Declares four built-ins with one shared signature: three look a script up by its index, the
// fourth runs a script or function object with the remaining arguments.
struct RValue;
class CInstance;

void F_ScriptExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ScriptGetName(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ScriptGetText(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ScriptExecute(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
