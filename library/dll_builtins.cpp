// library/dll_builtins.cpp: "external_define", "external_call" and their fixed-count forms, and "external_free".
#include "library/dll_builtins.h"

#include "core/argument_fetch.h"
#include "core/error_report.h"
#include "core/rvalue.h"
#include "library/dll_functions.h"

namespace {

// Turns script arguments into calls on the native function table. A define handler reads the
// library path and name, reduces type codes to text flags, and returns the table index as a real;
// a call handler takes that index as its first argument and passes the rest on, so a definition
// must come before its calls. The general forms take their count from the script, while the
// numbered forms fix it at compile time through templates.
constexpr int kTextType = 1;  // ty_string

// Only code 1 means text; any other code is treated as a real.
bool IsText(const RValue* args, int index) { return Argument_GetInt32(args, index) == kTextType; }

// Shared by the numbered forms, which have no calling-convention argument and so pass 0.
void Define(RValue* result, const RValue* args, int32_t count, const bool* textFlags, bool resultIsText) {
    const int32_t index = DLL_Define(Argument_GetString(args, 0), Argument_GetString(args, 1), 0, count, textFlags,
                                     resultIsText);
    // The report does not end the handler: the script still receives the negative index.
    if (index < 0) Error_BuildReport("Error defining an external function.", 0);
    RValue_AssignReal(result, double(index));
}

// dll, name, argtype × Count, restype.
template <int Count>
void DefineTyped(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    bool textFlags[kDllMaxArguments] = {};
    // For Count 2 the argument types are read from args 2 and 3, and the result type from args 4.
    for (int i = 0; i < Count; ++i) textFlags[i] = IsText(args, 2 + i);
    Define(result, args, Count, textFlags, IsText(args, 2 + Count));
}

// dll, name, restype; every argument a real.
template <int Count>
void DefineReals(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const bool textFlags[kDllMaxArguments] = {};
    Define(result, args, Count, textFlags, IsText(args, 2));
}

template <int Count>
void CallFixed(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // DLL_Call overwrites the result without releasing it, so the old value must be released here
    // first.
    RValue_FreeIfNeeded(result);
    DLL_Call(Argument_GetInt32(args, 0), Count, args + 1, result);
}

}  // namespace

// dll, name, calltype, restype, argnumb, argtype × argnumb.
void F_ExternalDefine(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    // Set first, so that the early returns below leave -1 in the result.
    RValue_AssignReal(result, -1.0);
    // The size test comes first because args 4 may only be read when five arguments exist. A
    // function of two arguments needs argc 7.
    if (argc < 5 || argc != Argument_GetInt32(args, 4) + 5) {
        Error_BuildReport("Wrong number of arguments to external_define()", 0);
        return;
    }
    const int32_t count = argc - 5;
    if (count > kDllMaxArguments) {
        Error_BuildReport("DLL functions can have at most 16 arguments", 0);
        return;
    }
    bool textFlags[kDllMaxArguments] = {};
    for (int i = 0; i < count; ++i) {
        // Past four arguments any nonzero type code is refused, not only the text code, so this is
        // stricter than the flag test in DLL_Define.
        if (count > kDllMaxTextArguments && Argument_GetInt32(args, 5 + i) != 0) {
            Error_BuildReport("DLL functions with more than 4 arguments cannot have string arguments", 0);
            return;
        }
        textFlags[i] = IsText(args, 5 + i);
    }
    const int32_t index = DLL_Define(Argument_GetString(args, 0), Argument_GetString(args, 1),
                                     Argument_GetInt32(args, 2), count, textFlags, IsText(args, 3));
    if (index < 0) Error_BuildReport("Error defining an external function.", 0);
    RValue_AssignReal(result, double(index));
}

// index, arguments...
void F_ExternalCall(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    const int32_t index = argc > 0 ? Argument_GetInt32(args, 0) : -1;
    if (index < 0) {
        RValue_AssignReal(result, -1.0);
        return;
    }
    // The call writes to a local value, so the old result is released only after the arguments
    // have been used.
    RValue fresh;
    DLL_Call(index, argc - 1, args + 1, &fresh);
    RValue_FreeIfNeeded(result);
    *result = fresh;
}

void F_ExternalFree(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (const char* path = Argument_GetString(args, 0)) DLL_Free(path);
}

void F_ExternalDefine0(RValue* r, CInstance* s, CInstance* o, int n, RValue* a) { DefineTyped<0>(r, s, o, n, a); }
void F_ExternalDefine1(RValue* r, CInstance* s, CInstance* o, int n, RValue* a) { DefineTyped<1>(r, s, o, n, a); }
void F_ExternalDefine2(RValue* r, CInstance* s, CInstance* o, int n, RValue* a) { DefineTyped<2>(r, s, o, n, a); }
void F_ExternalDefine3(RValue* r, CInstance* s, CInstance* o, int n, RValue* a) { DefineTyped<3>(r, s, o, n, a); }
void F_ExternalDefine4(RValue* r, CInstance* s, CInstance* o, int n, RValue* a) { DefineTyped<4>(r, s, o, n, a); }
// From five arguments on, text arguments are not allowed, so these forms take no argument types
// and read the result type straight after the name.
void F_ExternalDefine5(RValue* r, CInstance* s, CInstance* o, int n, RValue* a) { DefineReals<5>(r, s, o, n, a); }
void F_ExternalDefine6(RValue* r, CInstance* s, CInstance* o, int n, RValue* a) { DefineReals<6>(r, s, o, n, a); }
void F_ExternalDefine7(RValue* r, CInstance* s, CInstance* o, int n, RValue* a) { DefineReals<7>(r, s, o, n, a); }
void F_ExternalDefine8(RValue* r, CInstance* s, CInstance* o, int n, RValue* a) { DefineReals<8>(r, s, o, n, a); }
// The script's own count is ignored here. DLL_Call compares the fixed count with the defined one,
// so the three-argument form used on a two-argument function gives 0.
void F_ExternalCall0(RValue* r, CInstance* s, CInstance* o, int n, RValue* a) { CallFixed<0>(r, s, o, n, a); }
void F_ExternalCall1(RValue* r, CInstance* s, CInstance* o, int n, RValue* a) { CallFixed<1>(r, s, o, n, a); }
void F_ExternalCall2(RValue* r, CInstance* s, CInstance* o, int n, RValue* a) { CallFixed<2>(r, s, o, n, a); }
void F_ExternalCall3(RValue* r, CInstance* s, CInstance* o, int n, RValue* a) { CallFixed<3>(r, s, o, n, a); }
void F_ExternalCall4(RValue* r, CInstance* s, CInstance* o, int n, RValue* a) { CallFixed<4>(r, s, o, n, a); }
void F_ExternalCall5(RValue* r, CInstance* s, CInstance* o, int n, RValue* a) { CallFixed<5>(r, s, o, n, a); }
void F_ExternalCall6(RValue* r, CInstance* s, CInstance* o, int n, RValue* a) { CallFixed<6>(r, s, o, n, a); }
void F_ExternalCall7(RValue* r, CInstance* s, CInstance* o, int n, RValue* a) { CallFixed<7>(r, s, o, n, a); }
void F_ExternalCall8(RValue* r, CInstance* s, CInstance* o, int n, RValue* a) { CallFixed<8>(r, s, o, n, a); }
