// library/file_system_builtins.cpp: the file-system, file-name and process built-ins, and load_csv, over the save area and the bundle.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/argument_fetch.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "library/archive_hooks.h"
#include "library/csv.h"
#include "library/file_builtins.h"
#include "library/file_system.h"
#include "library/save_area.h"

namespace {

// The one search shared by F_FileFindFirst, F_FileFindNext and F_FileFindClose. The list of names
// is taken in full when the search starts, so the later calls only walk it. A second search
// replaces the first, which means two searches can't be interleaved.
struct FileFindList {
    std::vector<std::string> names;
    // Position of the name last handed out. It equals names.size() once the search has run out.
    size_t index = 0;
    // True only when the search found at least one name.
    bool searching = false;
} Found;

const char* Name(const RValue* args, int index) { return Argument_GetString(args, index); }

// The save path when the name is in the save area, else the bundle path when it is there, else "".
std::string ExistingPath(const char* name) {
    // The save area is asked first, so a saved file hides a bundled file of the same name.
    if (LoadSave_SaveFileExists(name)) return SaveAreaPath(name);
    if (LoadSave_BundleFileExists(name)) return BundlePath(name);
    return std::string();
}

// The text passes as a C string, so it ends at its first NUL.
void SetText(RValue* result, const std::string& text) { RValue_SetString(result, text.c_str()); }

// The folder part, from the name resolved when the name has none.
std::string FolderOf(const char* path) {
    std::string folder = File_GetDirectoryPart(path);
    // A name without a folder takes the folder of the file it resolves to. When it is found in
    // neither place, the result stays empty.
    if (folder.empty()) {
        const std::string resolved = ExistingPath(path);
        if (!resolved.empty()) folder = File_GetDirectoryPart(resolved.c_str());
    }
    return folder;
}

}  // namespace

void F_FileExists(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const char* name = Name(args, 0);
    RValue_SetReal(result, name && (LoadSave_BundleFileExists(name) || LoadSave_SaveFileExists(name)) ? 1 : 0);
}

void F_FileDelete(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const char* name = Name(args, 0);
    // Deletion looks at the save area only, so a bundled file is left alone. In this case the
    // result keeps whatever the caller put there.
    if (!name || !LoadSave_SaveFileExists(name)) return;
    RValue_SetReal(result, LoadSave_DeleteSaveFile(name) ? 1 : 0);
}

void F_FileRename(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const char* from = Name(args, 0);
    const char* to = Name(args, 1);
    // The source must exist in the save area; a bundled file can't be renamed.
    if (!from || !to || !LoadSave_SaveFileExists(from)) return;
    const std::string source = SaveAreaPath(from), destination = SaveAreaPath(to);
    // An empty path means the save area gave no location for the name, and it must not reach
    // std::rename. std::rename returns 0 on success, which becomes 1 for the script.
    const bool renamed =
        !source.empty() && !destination.empty() && std::rename(source.c_str(), destination.c_str()) == 0;
    RValue_SetReal(result, renamed ? 1 : 0);
}

void F_FileCopy(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // Failure is the default, so every early return below reports -1. Success is 0 here, unlike
    // F_FileDelete and F_FileRename, where it is 1.
    RValue_SetReal(result, -1);
    const char* from = Name(args, 0);
    const char* to = Name(args, 1);
    if (!from || !to) return;
    const std::string source = ExistingPath(from);
    const std::string destination = SaveAreaPath(to);
    size_t size = 0;
    uint8_t* bytes = source.empty() ? nullptr : LoadSave_ReadWholeFile(source.c_str(), &size);
    // Second attempt by name through the bundle reader, both when no path was found and when
    // reading the found path failed.
    if (!bytes) bytes = LoadSave_ReadBundleFile(from, &size);
    if (!bytes) {
        OutputConsole->Output("Unable to open source file %s\n", from);
        return;
    }
    const bool written = !destination.empty() && LoadSave_WriteFile(destination.c_str(), bytes, size);
    // Freed before the outcome is tested, so the failed write and the successful one both release
    // the bytes.
    MemoryManager_Free(bytes);
    if (!written) {
        OutputConsole->Output("Unable to open destination file %s\n", to);
        return;
    }
    RValue_SetReal(result, 0);
}

void F_DirectoryExists(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const char* name = Name(args, 0);
    bool exists = false;
    if (name) {
        const std::string save = SaveAreaPath(name);
        const std::string bundle = BundlePath(name);
        // Either root is enough. Each path is tested for being empty before the directory check
        // sees it.
        exists = (!save.empty() && File_DirectoryExists(save.c_str())) ||
                 (!bundle.empty() && File_DirectoryExists(bundle.c_str()));
    }
    RValue_SetReal(result, exists ? 1 : 0);
}

void F_DirectoryCreate(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const char* name = Name(args, 0);
    // A null name becomes an empty path, which gives the same 0 as a name the save area refuses.
    const std::string path = name ? SaveAreaPath(name) : std::string();
    RValue_SetReal(result, !path.empty() && File_CreateDirectoryTree(path) ? 1 : 0);
}

void F_DirectoryDestroy(RValue*, CInstance*, CInstance*, int, RValue* args) {
    const char* name = Name(args, 0);
    const std::string path = name ? SaveAreaPath(name) : std::string();
    // The deletion takes a whole tree, so an empty path must never get this far. Only the save
    // area's path is used, so the bundle isn't touched.
    if (!path.empty()) File_DeleteDirectoryTree(path.c_str());
}

void F_FileFindFirst(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // Reset before the mask is read, so even a null mask ends the previous search.
    Found = FileFindList{};
    const char* mask = Name(args, 0);
    if (mask) {
        const std::string save = SaveAreaPath(mask), bundle = BundlePath(mask);
        File_FindMatching(&Found.names, save.c_str(), bundle.c_str(), Argument_GetReal(args, 1));
    }
    Found.searching = !Found.names.empty();
    // The first name is returned with index still 0; F_FileFindNext steps forward before it reads.
    SetText(result, Found.searching ? Found.names[0] : std::string());
}

void F_FileFindNext(RValue* result, CInstance*, CInstance*, int, RValue*) {
    std::string next;
    // With two names, the first call moves index from 0 to 1 and returns the second name. The next
    // call finds 1 + 1 < 2 false, sets index to 2 and returns "", as do all calls after it.
    if (Found.searching && Found.index + 1 < Found.names.size()) next = Found.names[++Found.index];
    else if (Found.searching) Found.index = Found.names.size();
    SetText(result, next);
}

// The emptied state makes a later F_FileFindNext return "".
void F_FileFindClose(RValue*, CInstance*, CInstance*, int, RValue*) { Found = FileFindList{}; }

void F_FileAttributes(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const char* name = Name(args, 0);
    int32_t bits = 0;
    // The save area wins when both places hold the file. The flag passed along is true for a save
    // path and false for a bundle path. A name found in neither leaves 0.
    if (name && LoadSave_SaveFileExists(name)) bits = File_GetAttributes(SaveAreaPath(name).c_str(), true);
    else if (name && LoadSave_BundleFileExists(name)) bits = File_GetAttributes(BundlePath(name).c_str(), false);
    RValue_SetReal(result, bits);
}

void F_FilenameName(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const char* path = Name(args, 0);
    SetText(result, path ? File_GetNamePart(path) : std::string());
}

void F_FilenamePath(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const char* path = Name(args, 0);
    if (!path) return Error_BuildReport("null string passed to filename_path", 1);
    const std::string folder = FolderOf(path);
    // An empty folder stays empty, since a backslash alone would read as a root folder.
    SetText(result, folder.empty() ? folder : folder + "\\");
}

void F_FilenameDir(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const char* path = Name(args, 0);
    if (!path) return Error_BuildReport("null string passed to filename_dir", 1);
    std::string folder = FolderOf(path);
    // One trailing separator is dropped. The size test keeps a folder that is only "\" or "/",
    // which would otherwise become empty.
    if (folder.size() > 1 && (folder.back() == '\\' || folder.back() == '/')) folder.pop_back();
    SetText(result, folder);
}

void F_FilenameDrive(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const char* path = Name(args, 0);
    SetText(result, path ? File_GetDrivePart(path) : std::string());
}

void F_FilenameExt(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const char* path = Name(args, 0);
    SetText(result, path ? File_GetExtension(path) : std::string());
}

void F_FilenameChangeExt(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const char* path = Name(args, 0);
    const char* given = Name(args, 1);
    const std::string extension = given ? given : "";
    if (!path) return SetText(result, std::string());
    const std::string p = path;
    const size_t dot = p.rfind('.');
    // Everything from the last dot on is replaced, the dot included: "a.tar.gz" with ".zip" gives
    // "a.tar.zip". An empty or null extension strips it, so "a.txt" becomes "a".
    if (dot != std::string::npos) return SetText(result, p.substr(0, dot) + extension);
    // Without a dot in the path, one is supplied when needed: "save" with "dat" and "save" with
    // ".dat" both give "save.dat".
    if (!extension.empty() && extension[0] != '.') return SetText(result, p + "." + extension);
    SetText(result, p + extension);
}

void F_ExecuteProgram(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const char* program = Name(args, 0);
    // A null program is never passed on and counts as not started. The third argument is a script
    // number, read as true above 0.5.
    const bool started = program && File_Execute(program, Name(args, 1), nullptr, Argument_GetReal(args, 2) > 0.5);
    if (!started) OutputConsole->Output("Cannot execute %s\n", program ? program : "");
    RValue_SetReal(result, started ? 0 : -1);
}

void F_ExecuteShell(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // Success is the default, so a null program returns 0 without a message, where
    // F_ExecuteProgram gives -1.
    RValue_SetReal(result, 0);
    const char* program = Name(args, 0);
    if (!program) return;
    if (File_ShellOpen(program, Name(args, 1), nullptr)) return;
    OutputConsole->Output("Cannot execute %s\n", program);
    RValue_SetReal(result, -1);
}

void F_ParameterCount(RValue* result, CInstance*, CInstance*, int, RValue*) {
    RValue_SetReal(result, double(FileParameters.size()));
}

void F_ParameterString(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t n = Argument_GetInt32(args, 0);
    // The index counts from 0: with three parameters, 0 to 2 return text, while 3 or -1 return "".
    SetText(result, n >= 0 && size_t(n) < FileParameters.size() ? FileParameters[size_t(n)] : std::string());
}

void F_EnvironmentGetVariable(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const char* name = Name(args, 0);
    // std::getenv must not be given null. An unset variable gives "", the same as one set to an
    // empty text.
    const char* value = name ? std::getenv(name) : nullptr;
    SetText(result, value ? value : "");
}

// F_ZipUnzip calls the unzip member without testing it, so it must be callable before a script can
// unzip.
ArchiveHooks Archive_Hooks;

void F_ZipUnzip(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_SetReal(result, 0);
    const char* archive = Name(args, 0);
    const char* folder = Name(args, 1);
    if (!archive || !folder) return;
    std::string source = ExistingPath(archive);
    // An archive found in neither place still gets a save path, so the result then comes from the
    // unzip hook instead of the 0 set above.
    if (source.empty()) source = SaveAreaPath(archive);
    // A refused folder would put every entry under the file-system root.
    const std::string target = SaveAreaPath(folder);
    if (source.empty() || target.empty()) return;
    RValue_SetReal(result, Archive_Hooks.unzip(source.c_str(), target.c_str()));
}

void F_LoadCsv(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // The kind is tested before the text is fetched. Any other kind is reported and gives -1, and
    // CSV_Load is not called.
    if (args[0].Kind() != kKindString) {
        Error_BuildReport("load_csv - parameter should be a filename", 0);
        RValue_SetReal(result, -1);
        return;
    }
    RValue_SetReal(result, CSV_Load(Name(args, 0)));
}
