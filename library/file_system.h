// library/file_system.h: the operating-system side of the file built-ins: folders, names, attributes, searches, programs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// "/" and "\" both separate path components here. Failures are results (false, 0, -1 or ""); no
// routine writes to the console.

// Attribute bits as the scripts' fa_* constants give them; results are masked with kFileAttributeMask.
constexpr int32_t kFileReadOnly = 0x01;   // no write permission for the owner
constexpr int32_t kFileHidden = 0x02;     // a name that begins with "."
constexpr int32_t kFileSystem = 0x04;     // never set here
constexpr int32_t kFileDirectory = 0x10;
constexpr int32_t kFileArchive = 0x20;    // never set here
constexpr int32_t kFileAttributeMask = 0x37;

// Start-up: computes the temporary folder. Shutdown has nothing to release.
void FileM_Init();
void FileM_Shutdown();
// $TMPDIR, or "/tmp" when it is unset or empty; kept for the run and returned.
std::string File_InitTempDirectory();
std::string File_GetTempDirectory();
std::string File_GetWorkingDirectory();

// Opens a document or address with the desktop's handler (xdg-open); with parameters, the file is
// first tried as a program taking them. folder (may be null or empty) is the working folder.
bool File_ShellOpen(const char* file, const char* parameters, const char* folder);
// Starts the program with the arguments (split into words as a command line is: blanks separate,
// double quotes group, \" is a quote) in the folder; never through a shell. With wait, returns once
// the program has ended, pumping window messages every 50 ms meanwhile. False when it did not start.
bool File_Execute(const char* program, const char* arguments, const char* folder, bool wait);
// The words of a command-line text, by the rules above.
std::vector<std::string> File_SplitArguments(const char* text);

// A plain file: exists and is neither a folder nor a device.
bool File_Exists(const char* path);
bool File_DirectoryExists(const char* path);

// Text before the last separator; "" when there is none or it is the first byte.
std::string File_GetDirectoryPart(const char* path);
// Text after the last separator, or the whole path.
std::string File_GetNamePart(const char* path);
// From the last "." anywhere in the path to the end, dot included, or "".
std::string File_GetExtension(const char* path);
// "C:" for a path that starts with a drive letter and a colon, else "".
std::string File_GetDrivePart(const char* path);
// Removes one final separator when the text has at least two bytes.
void File_StripTrailingBackslash(std::string* path);

bool File_CreateDirectory(const char* path);
// Creates the folder and its missing parents, top down. True when the folder exists afterwards; a
// relative name without any separator cannot be created.
bool File_CreateDirectoryTree(std::string path);
// Removes the folder with everything in it. Links inside are removed, never followed; a path that is
// itself a link, and the save area's own folder, are left alone. False when anything stayed.
bool File_DeleteDirectoryTree(const char* path);
bool File_IsDotName(const char* name);

// Adds to the list the names (no folder) that match the save-area mask and then the bundle mask
// ("*" and "?" in the last component; "*.*" matches every name), each name once, never "." or "..".
// Folders are listed when the requested bits have kFileDirectory; other entries when the bits ask
// for nothing but folders, or share a bit with the entry's. -1 when the bundle search found nothing.
int32_t File_FindMatching(std::vector<std::string>* list, const char* saveMask, const char* bundleMask,
                          double attributes);
// The attribute bits of the path, masked; 0 when it does not exist.
int32_t File_GetAttributes(const char* path, bool inSaveArea);
