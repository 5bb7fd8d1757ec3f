// library/dll_functions.cpp: defining native functions, converting script values to native arguments and back.
#include "library/dll_functions.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "core/argument_fetch.h"
#include "core/console.h"
#include "core/rvalue.h"
#include "host/dll/dll.h"
#include "library/dll_callbacks.h"
#include "library/path_form.h"
#include "library/save_area.h"

// Keeps the table of native functions and carries calls across to them. DLL_Define resolves the
// path inside the bundle, reuses or loads the library, finds the entry point and appends a record
// whose position is the script's index. DLL_Call checks the index, count and library against that
// record before it converts any argument. DLL_Free unloads a library but keeps its records with a
// null library, so later indices stay valid and calls through the freed ones give 0.
bool Extension_CallsDisabled = false;

namespace {

// The system error code the load failure is logged with: the module was not found or not loaded.
constexpr int kLoadFailedCode = 126;

// Records made from one path share a single library handle, so unloading it must clear the handle
// in each of them.
struct DllFunction {
    std::string path;              // as resolved at definition
    HostLibrary* library;          // null after DLL_Free
    std::string name;
    void* entry;
    bool stdcall;                  // found under the decorated name; recorded, the call is the same
    int32_t argumentCount;
    bool textFlags[kDllMaxArguments];
    bool resultIsText;
};

// Indices are what "external_define" hands to scripts: records are never removed.
std::vector<DllFunction> Functions;

// Searches newest first because a path can have old records whose library was freed and newer ones
// from a reload. If the newest match was freed this gives null, and DLL_Define loads the library
// again.
HostLibrary* LoadedLibrary(const std::string& path) {
    for (auto it = Functions.rbegin(); it != Functions.rend(); ++it) {
        if (it->path == path) return it->library;
    }
    return nullptr;
}

bool HasFolderPart(const char* name) { return std::strchr(name, '/') || std::strchr(name, '\\'); }

}  // namespace

std::string DLL_ResolvePath(const char* name) {
    if (!name || !*name) return "";
    const std::string bundle = SaveArea_Hooks.bundleFolder();
    const std::string full = Path_Full(name);
    // A name whose full form already lies in the bundle is used as it is; any other name goes
    // through BundlePath and must still pass the checks below.
    const std::string path = Path_IsWithin(full, bundle, nullptr) ? full : BundlePath(name);
    // A file picked by the user passes BundlePath from anywhere; native code must lie in the bundle.
    if (path.empty() || !Path_IsWithin(path, bundle, nullptr) || !Path_StaysInside(path, bundle)) return "";
    return LoadSave_CanOpen(path.c_str()) ? path : "";
}

int32_t DLL_Define(const char* path, const char* name, int32_t /*convention*/, int32_t argumentCount,
                   const bool* textFlags, bool resultIsText) {
    if (!path || !name) return -1;
    if (argumentCount > kDllMaxArguments) {
        DebugConsole->Output("ERROR :: DLL_Define :: function %s has too many parameters (limit 16) - has %d\n", name,
                             argumentCount);
        return -1;
    }
    if (argumentCount < 0) argumentCount = 0;
    bool anyText = false;
    for (int i = 0; i < argumentCount; ++i) anyText = anyText || textFlags[i];
    if (argumentCount > kDllMaxTextArguments && anyText) {
        DebugConsole->Output("ERROR :: DLL_Define :: function %s has more than 4 parameters and they are not all numbers\n",
                             name);
        return -1;
    }

    const std::string resolved = DLL_ResolvePath(path);
    HostLibrary* library = resolved.empty() ? nullptr : LoadedLibrary(resolved);
    if (!library) {
        // With no resolved path the load is not tried, so the reason has to be set here for the
        // message.
        std::string why = HasFolderPart(path) || resolved.empty() ? "not in the program folder" : "";
        if (!resolved.empty()) library = HostDll_Load(resolved.c_str(), &why);
        if (!library) {
            DebugConsole->Output("LoadLibraryA failed with error code %d\n", kLoadFailedCode);
            DebugConsole->Output("%s: %s\n", path, why.c_str());
            return -1;
        }
    }

    // The values are matched to the fields by position, so a change to the field order of
    // DllFunction must be repeated here.
    DllFunction function{resolved, library, name, HostDll_Symbol(library, name), false, argumentCount, {}, resultIsText};
    if (!function.entry) {
        int bytes = 0;
        // A text counts 4 bytes and a real 8: "Add" with one text and two reals is looked up as
        // "_Add@20".
        for (int i = 0; i < argumentCount; ++i) bytes += textFlags[i] ? 4 : 8;
        char decorated[320];
        std::snprintf(decorated, sizeof decorated, "_%s@%d", name, bytes);
        function.entry = HostDll_Symbol(library, decorated);
        function.stdcall = true;
    }
    // The library stays loaded: another function may still come from it.
    if (!function.entry) return -1;
    for (int i = 0; i < argumentCount; ++i) function.textFlags[i] = textFlags[i];
    Functions.push_back(std::move(function));
    const DllFunction& added = Functions.back();
    // Any function whose name contains "RegisterCallbacks" is run at once, during its definition,
    // with the callback addresses.
    if (added.name.find("RegisterCallbacks") != std::string::npos) DllCallbacks_Register(added.entry);
    return int32_t(Functions.size() - 1);
}

void DLL_Call(int32_t index, int32_t count, const RValue* arguments, RValue* result) {
    // Written first, so each early return, and a failed host call, leaves real 0.
    RValue_SetReal(result, 0.0);
    if (index < 0 || size_t(index) >= Functions.size()) return;
    const DllFunction& function = Functions[size_t(index)];
    if (count != function.argumentCount || !function.library || Extension_CallsDisabled) return;

    // Both arrays are indexed by argument position, and a slot that gets no value stays 0 or null.
    double reals[kDllMaxArguments + 1] = {};
    void* words[kDllMaxArguments + 1] = {};
    uint32_t textMask = 0;
    for (int i = 0; i < count; ++i) {
        const RValue& value = arguments[i];
        switch (value.Kind()) {
            case kKindNumber:
            case kKindString:
            case kKindObject:
            case kKindInt32:
            case kKindInt64:
            case kKindBool: reals[i] = Argument_GetReal(arguments, i); break;
            default: break;
        }
        if (value.Kind() == kKindPtr) words[i] = value.ptr;
        if (value.Kind() == kKindString) words[i] = const_cast<char*>(RValue_StringText(&value));
        // The mask follows the definition, not the value passed. Texts declared at positions 0 and
        // 2 give mask 5.
        if (function.textFlags[i]) textMask |= 1u << i;
    }

    HostNativeResult native;
    if (!HostDll_Call(function.entry, count, textMask, function.resultIsText, reals, words, &native)) return;
    if (!function.resultIsText) {
        RValue_SetReal(result, native.real);
    } else {
        // A null text leaves a string value without text.
        RValue_InitString(result, native.text);
    }
}

void DLL_Free(const char* path) {
    if (!path) return;
    const std::string resolved = DLL_ResolvePath(path);
    bool released = false;
    for (DllFunction& function : Functions) {
        // The path as given is compared too, so records still match when the file can no longer be
        // opened and resolves to "".
        if (!function.library || (function.path != path && function.path != resolved)) continue;
        // The handle is shared, so it is unloaded at the first match only, while every matching
        // record is cleared.
        if (!released) HostDll_Unload(function.library);
        released = true;
        function.library = nullptr;
    }
}

void DLL_FreeTable() { Functions.clear(); }

int32_t DLL_Count() { return int32_t(Functions.size()); }
