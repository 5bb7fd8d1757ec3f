// library/save_area.h: where script file names land: the save area for writes, the bundle for shipped files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/platform_paths.h"

// The roots that the layers above know; the runner fills them at start-up (Runner_InstallHooks).
struct SaveAreaHooks {
    // The bundle: the game data's folder with its final "/" (the program's folder until set).
    std::string (*bundleFolder)() = [] { return PlatformPaths_ProgramFolder(); };
    // The game file's folder recorded at the first load, with its final "/"; "" when none.
    std::string (*gameFolder)() = [] { return std::string(); };
    // The save folder of the game that launched this one; "" when no game did.
    std::string (*parentSaveFolder)() = [] { return std::string(); };
};
extern SaveAreaHooks SaveArea_Hooks;

// The save-area path of a name, or "" when the name is refused. Names under the working folder or
// the game's folder are re-rooted into the save area; a path already in the save area (or in the
// launching game's) stays; a whitelisted location is accepted as it is. The checks compare whole
// path components, and a save-area result that a symbolic link would carry out of its root is
// refused. A refusal prints "Error! not allowing save with filename '%s'." with the full name.
std::string SaveAreaPath(const char* name);
// The bundle path of a name, or "" when refused: a name under the working folder or the game's
// folder is looked for in the bundle; anything else only when the user picked that file.
std::string BundlePath(const char* name);

bool LoadSave_SaveFileExists(const char* name);
bool LoadSave_BundleFileExists(const char* name);
// The whole file in a new cleared memory-manager block (1 byte for an empty file; the caller frees
// it) and its size; null when the name is refused or the file is no regular file, is larger than
// kSystemFileMaxBytes or cannot be read.
uint8_t* LoadSave_ReadSaveFile(const char* name, size_t* size);
uint8_t* LoadSave_ReadBundleFile(const char* name, size_t* size);
uint8_t* LoadSave_ReadWholeFile(const char* path, size_t* size);
// The name from the save area when it is there, else from the bundle: how scripts' files are read.
uint8_t* LoadSave_ReadSaveOrBundleFile(const char* name, size_t* size);
// Writes the bytes to the save-area path of the name, creating missing folders. False when the name
// is refused, the file does not open, or not every byte reached it.
bool LoadSave_WriteFile(const char* name, const void* data, size_t size);
bool LoadSave_DeleteSaveFile(const char* name);
// True for a regular file this process may read; a pipe, a device or a folder is none.
bool LoadSave_CanOpen(const char* path);
// Opens the name as given, without resolving it.
std::FILE* LoadSave_OpenFile(const char* name, const char* mode);
// Creates the folder of a file path (cut at its last "\", else its last "/") and its missing parents.
void File_CreateDirectoryForFile(const char* path);
// Called once after "options.ini" has been read; nothing to do here.
void LoadSave_OnOptionsLoaded();
