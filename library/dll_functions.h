// library/dll_functions.h: the table of native functions that scripts and extension packages call.
#pragma once

#include <cstdint>
#include <string>

struct RValue;

// "-ext": every call of a native function yields real 0 at once, without reaching native code.
extern bool Extension_CallsDisabled;

constexpr int kDllMaxArguments = 16;
constexpr int kDllMaxTextArguments = 4;  // more arguments than this must all be reals

// Where a library of that name loads from: its path in the bundle, or "" when it is not there.
// Native code never comes from the save area, where a downloaded file would run.
std::string DLL_ResolvePath(const char* name);

// Loads the library once per resolved path and binds the entry point by its name, else by its
// decorated name "_name@bytes". `textFlags` holds `argumentCount` flags (argument i is a text).
// The convention (0 cdecl, 1 stdcall) is accepted and not consulted: this platform has one.
// The new function's index, or -1 with the reason on the console.
int32_t DLL_Define(const char* path, const char* name, int32_t convention, int32_t argumentCount,
                   const bool* textFlags, bool resultIsText);
// Calls function `index` with `count` arguments into `result` (overwritten without a release).
// A bad index, a count other than the defined one or a freed library gives real 0 and calls nothing.
void DLL_Call(int32_t index, int32_t count, const RValue* arguments, RValue* result);
// Releases the library of every function defined from that path (as given or as resolved).
void DLL_Free(const char* path);
// Forgets every defined function without releasing the libraries (exit, tests).
void DLL_FreeTable();
int32_t DLL_Count();
