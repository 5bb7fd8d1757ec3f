// library/save_area.cpp: the save-area and bundle resolvers and the whole-file routines built on them.
#include "library/save_area.h"

#include <unistd.h>

#include "core/console.h"
#include "core/memory_manager.h"
#include "core/platform_paths.h"
#include "host/system/system_file.h"
#include "library/file_system.h"
#include "library/path_form.h"
#include "library/path_list.h"

namespace {

// Decides where a file name may lead and reads, writes or deletes whole files there. SaveAreaPath
// and BundlePath first make the name a full path, then move names under the working or game folder
// into the save or bundle folder; an empty string means the name was not accepted. The named save
// and bundle routines resolve through these two on each call, so nothing is cached between an
// existence test and the read after it. The folder hooks are called without a check and must be
// set before the first name is resolved.
std::string Join(const std::string& folder, const std::string& rest) {
    if (folder.empty() || folder.back() == '/') return folder + rest;
    return rest.empty() ? folder : folder + "/" + rest;
}

std::string Refuse(const std::string& full) {
    OutputConsole->Output("Error! not allowing save with filename '%s'.", full.c_str());
    return "";
}

}  // namespace

SaveAreaHooks SaveArea_Hooks;

std::string SaveAreaPath(const char* name) {
    if (!name) return "";
    const std::string full = Path_Full(name);
    if (full.empty()) return Refuse(name);
    // Looked up early but decisive only in the last accepting branch; in the others it just adds a
    // warning that the path was redirected.
    const bool whitelisted = PathList_Matches(PrefixWhitelist, full.c_str());
    const std::string save = Platform_GetSaveDirectory();
    const std::string working = File_GetWorkingDirectory();
    const std::string game = SaveArea_Hooks.gameFolder();
    const std::string parent = SaveArea_Hooks.parentSaveFolder();

    std::string rest, result;
    if (!working.empty() && Path_IsWithin(full, working, &rest)) {
        // With working folder "/app" and save folder "/home/s", "a/b.txt" becomes "/app/a/b.txt",
        // leaves "a/b.txt" as the rest and ends as "/home/s/a/b.txt".
        result = Join(save, rest);
    } else if (!game.empty() && Path_IsWithin(full, game, &rest)) {
        result = Join(save, rest);
    } else if (Path_IsWithin(full, save, nullptr)) {
        result = full;
    } else if (!parent.empty() && Path_IsWithin(full, parent, nullptr)) {
        if (!Path_StaysInside(full, parent)) return Refuse(full);
        if (whitelisted)
            OutputConsole->Output("Warning! Save location - redirected to  parent app working dir: '%s'\n", save.c_str());
        return full;
    } else if (whitelisted) {
        return full;
    } else {
        return Refuse(full);
    }
    // The tests above compare text only, so a link inside the save folder could still point
    // elsewhere; this one follows links. The file itself need not exist yet.
    if (!Path_StaysInside(result, save)) return Refuse(full);
    if (whitelisted) OutputConsole->Output("Warning! Save location - redirected to: '%s'\n", result.c_str());
    return result;
}

std::string BundlePath(const char* name) {
    if (!name) return "";
    const std::string full = Path_Full(name);
    if (full.empty()) return "";
    const std::string bundle = SaveArea_Hooks.bundleFolder();
    const std::string working = File_GetWorkingDirectory();
    const std::string game = SaveArea_Hooks.gameFolder();
    std::string rest;
    if (!working.empty() && Path_IsWithin(full, working, &rest)) {
        // A path already in the bundle is kept, or the bundle folder would be added twice: with
        // "/app" and "/app/assets", "/app/assets/x" would become "/app/assets/assets/x".
        return Path_IsWithin(full, bundle, nullptr) ? full : Join(bundle, rest);
    }
    if (!game.empty() && Path_IsWithin(full, game, &rest)) return Join(bundle, rest);
    // Outside those folders only a listed file is accepted, and a miss is silent, unlike a refused
    // save name.
    return PathList_Matches(PickedFileList, full.c_str()) ? full : "";
}

// Asked of the file system without opening the file: opening a pipe would block the game thread.
bool LoadSave_CanOpen(const char* path) { return System_IsReadableFile(path); }

bool LoadSave_SaveFileExists(const char* name) { return LoadSave_CanOpen(SaveAreaPath(name).c_str()); }

bool LoadSave_BundleFileExists(const char* name) { return LoadSave_CanOpen(BundlePath(name).c_str()); }

// Returns a memory-manager block that the caller frees, or null on failure. *size is written only
// on success, so it must not be relied on after a null.
uint8_t* LoadSave_ReadWholeFile(const char* path, size_t* size) {
    uint64_t length = 0;
    const int fd = System_OpenRegularFile(path, &length);
    if (fd < 0) return nullptr;
    uint8_t* block = nullptr;
    if (length <= kSystemFileMaxBytes) {
        // An empty file still gets one byte, so that its block is not null and cannot be mistaken
        // for a failed read.
        block = static_cast<uint8_t*>(MemoryManager_Alloc(length ? size_t(length) : 1, __FILE__, __LINE__, true));
        if (block && System_ReadAt(fd, block, size_t(length), 0)) {
            *size = size_t(length);
        } else {
            MemoryManager_Free(block);
            block = nullptr;
        }
    }
    close(fd);
    return block;
}

uint8_t* LoadSave_ReadSaveFile(const char* name, size_t* size) {
    return LoadSave_ReadWholeFile(SaveAreaPath(name).c_str(), size);
}

uint8_t* LoadSave_ReadBundleFile(const char* name, size_t* size) {
    return LoadSave_ReadWholeFile(BundlePath(name).c_str(), size);
}

uint8_t* LoadSave_ReadSaveOrBundleFile(const char* name, size_t* size) {
    // The choice rests on existence alone; a save file that exists but fails to read gives null
    // without trying the bundle.
    return LoadSave_SaveFileExists(name) ? LoadSave_ReadSaveFile(name, size) : LoadSave_ReadBundleFile(name, size);
}

bool LoadSave_WriteFile(const char* name, const void* data, size_t size) {
    const std::string path = SaveAreaPath(name);
    if (path.empty()) return false;
    // Opening with "wb" creates the file but not its folders, so they have to come first.
    File_CreateDirectoryForFile(path.c_str());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    // Size 0 counts as written without touching data, which may then be null; the result is an
    // empty file.
    const bool written = size == 0 || (data && std::fwrite(data, 1, size, file) == size);
    // A full disk may only show when the last bytes are flushed.
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

bool LoadSave_DeleteSaveFile(const char* name) {
    const std::string path = SaveAreaPath(name);
    return !path.empty() && unlink(path.c_str()) == 0;
}

std::FILE* LoadSave_OpenFile(const char* name, const char* mode) {
    // The name goes to fopen as given, without passing through either resolver. The caller closes
    // the file.
    return name && mode ? std::fopen(name, mode) : nullptr;
}

void File_CreateDirectoryForFile(const char* path) {
    if (!path) return;
    const std::string text = path;
    size_t cut = text.find_last_of('\\');
    if (cut == std::string::npos) cut = text.find_last_of('/');
    if (cut == std::string::npos) return;
    // For a file directly under the root the cut is 0 and the substring would be empty, so "/" is
    // passed instead.
    File_CreateDirectoryTree(cut == 0 ? "/" : text.substr(0, cut));
}

void LoadSave_OnOptionsLoaded() {}
