// host/dll/dll.h: native libraries: load by path, find an entry point by name, call it, unload.
#pragma once

#include <cstdint>
#include <string>

// An open native library; the back end that opened it owns it.
struct HostLibrary;

// Picks the back end by name ("dlopen", "null"), or the first that opens when null. False, with
// the reason, when the named one is unknown.
bool HostDll_Open(const char* backEnd, std::string* whyNot);
const char* HostDll_BackEnd();

// Null, with the loader's reason, when the library does not load. The path is used as given: the
// caller resolves it.
HostLibrary* HostDll_Load(const char* path, std::string* whyNot);
// The address the library exports under that exact name, or null.
void* HostDll_Symbol(HostLibrary* library, const char* name);
void HostDll_Unload(HostLibrary* library);

// What the null back end was asked to load, in order (tests read it); emptied by HostDll_Open.
const std::string* HostDll_NullRequests(int* count);

// A native call's result: a real, or a text pointer owned by the library.
struct HostNativeResult {
    double real;
    const char* text;
};

// The most arguments a call may take, and the most of them that may be texts (the first four).
constexpr int kHostDllMaxArguments = 16;
constexpr int kHostDllMaxMixedArguments = 4;

// Calls the entry point with `count` arguments. Bit i of `textMask` makes argument i the text
// pointer words[i]; otherwise it is the double reals[i]. Text arguments are allowed only among the
// first four of at most four; false (nothing called) for any other shape. This platform has one
// calling convention, so how an entry point was declared does not change how it is called.
bool HostDll_Call(void* entry, int count, uint32_t textMask, bool textResult, const double* reals,
                  void* const* words, HostNativeResult* out);
// Calls an entry point that takes four addresses and returns nothing.
void HostDll_CallWithAddresses(void* entry, void* a, void* b, void* c, void* d);
