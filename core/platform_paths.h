// core/platform_paths.h: the program's path and folder, the save area, and where a file name resolves to.
#pragma once

#include <string>

// The program's full path, from /proc/self/exe (cached); "" when it cannot be read.
const char* Platform_GetExecutablePath();
// The program's folder with its final "/"; "" when the program's path is unknown.
std::string PlatformPaths_ProgramFolder();

// The save area: $XDG_DATA_HOME/<game name>/ (by default ~/.local/share/<game name>/), with its final "/".
// The game name is the one set below, or the program's file name until one is set.
std::string Platform_GetSaveDirectory();
// A folder that stands for the save area whatever the game's name (a game launched by another
// uses the folder the launcher chose); "" goes back to working it out from the name.
void PlatformPaths_PresetSaveDirectory(const std::string& folder);
// Forgets the game's name: the save area is named after the program again until one is set.
void PlatformPaths_ClearGameName();
// Names the save area's folder (the header's project name). A name that is empty, "." or "..", or
// holds a "/" or "\" would lead out of the data folder: it is refused (false) and the name stays.
bool PlatformPaths_SetGameName(const char* name);

// A name in the program folder and in the save area; an absolute name stays as it is. "" for an
// empty name.
std::string PlatformPaths_InProgramFolder(const std::string& name);
std::string PlatformPaths_InSaveArea(const std::string& name);

// True for an existing plain file.
bool PlatformPaths_FileExists(const std::string& path);
