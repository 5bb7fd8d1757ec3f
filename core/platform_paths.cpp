// core/platform_paths.cpp: program and save-area paths on Linux: /proc/self/exe and the XDG data folder.
#include "core/platform_paths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Both strings are read afresh on each Platform_GetSaveDirectory call, so setting or clearing one
// moves the save area from the next call on.
std::string GameName;  // empty: the program's file name
std::string PresetSaveFolder;  // with its final "/"; empty: none

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    // getpwuid_r also returns 0 when the user has no entry, leaving `found` null, so both are
    // tested. pw_dir points into `buffer`, so it must be copied into the returned string before
    // `buffer` goes.
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir) {
        return found->pw_dir;
    }
    return "";
}

// An empty folder stays empty: a slash added to it would turn "unknown" into the root folder.
std::string WithSlash(std::string folder) {
    if (!folder.empty() && folder.back() != '/') folder.push_back('/');
    return folder;
}

std::string ProgramFileName() {
    const std::string path = Platform_GetExecutablePath();
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

const char* Platform_GetExecutablePath() {
    // Worked out once, failure included; the static string keeps the returned pointer valid
    // between calls.
    static const std::string path = [] {
        std::vector<char> buffer(4096);
        for (;;) {
            const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
            if (n < 0) return std::string();
            // readlink cuts a long path without an error, so a count equal to the buffer size may
            // be a cut path: 4096 bytes read into 4096 lead to another try with 8192.
            if (size_t(n) < buffer.size()) return std::string(buffer.data(), size_t(n));
            buffer.resize(buffer.size() * 2);
        }
    }();
    return path.c_str();
}

std::string PlatformPaths_ProgramFolder() {
    const std::string path = Platform_GetExecutablePath();
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string Platform_GetSaveDirectory() {
    if (!PresetSaveFolder.empty()) return PresetSaveFolder;
    std::string data;
    // The XDG rules ignore a relative data folder.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && xdg[0] == '/') {
        data = xdg;
    } else {
        data = WithSlash(HomeFolder()) + ".local/share";
    }
    const std::string name = GameName.empty() ? ProgramFileName() : GameName;
    // With XDG_DATA_HOME "/data" and the name "demo" this gives "/data/demo/".
    return WithSlash(WithSlash(data) + name);
}

void PlatformPaths_PresetSaveDirectory(const std::string& folder) {
    PresetSaveFolder = folder.empty() ? std::string() : WithSlash(folder);
}

void PlatformPaths_ClearGameName() { GameName.clear(); }

bool PlatformPaths_SetGameName(const char* name) {
    // Null is refused first, before strchr could read it.
    if (!name || !*name || std::strchr(name, '/') || std::strchr(name, '\\') || std::strcmp(name, ".") == 0 ||
        std::strcmp(name, "..") == 0) {
        return false;
    }
    GameName = name;
    return true;
}

std::string PlatformPaths_InProgramFolder(const std::string& name) {
    if (name.empty() || name.front() == '/') return name;
    // When the program's folder is unknown, the name comes back unchanged and so is relative to
    // the working directory.
    return PlatformPaths_ProgramFolder() + name;
}

std::string PlatformPaths_InSaveArea(const std::string& name) {
    if (name.empty() || name.front() == '/') return name;
    return Platform_GetSaveDirectory() + name;
}

bool PlatformPaths_FileExists(const std::string& path) {
    struct stat info {};
    // stat follows symbolic links, so a link to a plain file counts, while a folder or a dangling
    // link does not.
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}
