// library/file_system.cpp: folders, path parts, attributes, searches and program starts on POSIX.
#include "library/file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/clock.h"
#include "core/platform_paths.h"
#include "core/shell_hooks.h"
#include "core/value_convert.h"
#include "host/system/system_process.h"
#include "library/path_form.h"

namespace {

// Empty until File_InitTempDirectory has run, which FileM_Init does at start-up;
// File_GetTempDirectory only hands out this stored value.
std::string TempDirectory;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

size_t LastSeparator(const std::string& path) { return path.find_last_of("/\\"); }

// The attribute bits of an entry of this platform.
int32_t AttributesOf(const struct stat& info, const char* name) {
    int32_t bits = 0;
    if (S_ISDIR(info.st_mode)) bits |= kFileDirectory;
    if ((info.st_mode & S_IWUSR) == 0) bits |= kFileReadOnly;
    // The name must be the last path component alone, since only its first byte is tested. A
    // writable folder named ".cache" gives 0x12: folder and hidden.
    if (name[0] == '.' && !File_IsDotName(name)) bits |= kFileHidden;
    return bits & kFileAttributeMask;
}

// With 0 requested, every non-folder is listed and no folder; 0x10 adds the folders. With 0x02
// only hidden files pass, because a plain file's bits share nothing with the request. A folder's
// own hidden or read-only bit plays no part.
bool Listed(int32_t entryBits, int32_t requested) {
    if (entryBits & kFileDirectory) return (requested & kFileDirectory) != 0;
    return (requested & ~kFileDirectory) == 0 || (requested & entryBits) != 0;
}

// Lists one mask's matches; false when nothing matched.
bool SearchMask(const char* mask, int32_t requested, std::vector<std::string>* list) {
    if (!mask) return false;
    const std::string text = mask;
    const size_t separator = LastSeparator(text);
    std::string folder = separator == std::string::npos ? "." : text.substr(0, separator);
    if (folder.empty()) folder.assign(1, '/');
    std::string pattern = separator == std::string::npos ? text : text.substr(separator + 1);
    // The desktop system's search lets "*.*" match names without a dot too.
    if (pattern == "*.*") pattern = "*";
    DIR* dir = opendir(folder.c_str());
    if (!dir) return false;
    bool found = false;
    while (const dirent* entry = readdir(dir)) {
        if (fnmatch(pattern.c_str(), entry->d_name, 0) != 0) continue;
        // Success is decided by the name alone, before the attribute filter. With the pattern "*"
        // even "." counts, so an existing folder reports a match although nothing may be listed.
        found = true;
        if (File_IsDotName(entry->d_name)) continue;
        const std::string full = folder + "/" + entry->d_name;
        struct stat info {};
        // stat follows a link to describe its target; lstat steps in for a link whose target is
        // gone, so that such an entry can still be listed.
        if (stat(full.c_str(), &info) != 0 && lstat(full.c_str(), &info) != 0) continue;
        if (!Listed(AttributesOf(info, entry->d_name), requested)) continue;
        // The list is shared by both searches of File_FindMatching, so this check also drops a
        // bundle name already found in the save area.
        if (std::find(list->begin(), list->end(), entry->d_name) == list->end()) list->push_back(entry->d_name);
    }
    closedir(dir);
    return found;
}

// Removes the folder `name` inside the open folder `parent`, never following a link.
bool RemoveTree(int parent, const char* name) {
    // Working from open folder descriptors instead of path texts keeps each step tied to the
    // folder that was opened, even if a path is renamed meanwhile. O_NOFOLLOW makes the open fail
    // when the name is a link. Each level of nesting holds one descriptor open until its contents
    // are gone.
    const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    // From here the descriptor belongs to dir, and closedir closes it; only the failure branch
    // closes it by hand.
    DIR* dir = fdopendir(fd);
    if (!dir) {
        close(fd);
        return false;
    }
    bool ok = true;
    while (const dirent* entry = readdir(dir)) {
        if (File_IsDotName(entry->d_name)) continue;
        struct stat info {};
        // The link itself is examined, so a link to a folder is not seen as a folder and is
        // unlinked like a file, its target untouched.
        if (fstatat(fd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            break;
        }
        // A read-only file needs no change of mode: removing an entry asks only for its folder's rights.
        const bool removed =
            S_ISDIR(info.st_mode) ? RemoveTree(fd, entry->d_name) : unlinkat(fd, entry->d_name, 0) == 0;
        if (!removed) {
            ok = false;
            break;
        }
    }
    closedir(dir);
    // The folder can go only once it is empty. After the first failure the loop has stopped and
    // the folder stays, but entries removed before that are not restored.
    return ok && unlinkat(parent, name, AT_REMOVEDIR) == 0;
}

}  // namespace

void FileM_Init() { File_InitTempDirectory(); }

void FileM_Shutdown() {}

std::string File_InitTempDirectory() {
    const char* tmp = std::getenv("TMPDIR");
    TempDirectory = tmp && *tmp ? tmp : "/tmp";
    return TempDirectory;
}

std::string File_GetTempDirectory() { return TempDirectory; }

std::string File_GetWorkingDirectory() { return Path_Full(""); }

bool File_ShellOpen(const char* file, const char* parameters, const char* folder) {
    if (!file) return false;
    const std::string where = folder ? folder : "";
    int64_t pid = 0;
    bool started = false;
    if (parameters && *parameters) {
        std::vector<std::string> argv = File_SplitArguments(parameters);
        argv.insert(argv.begin(), file);
        started = SystemProcess_Start(argv, where, &pid);
    }
    // Reached without parameters, or when the file did not start as a program; the parameters are
    // not passed to xdg-open.
    if (!started) started = SystemProcess_Start({"xdg-open", file}, where, &pid);
    if (started) SystemProcess_Release(pid);
    return started;
}

bool File_Execute(const char* program, const char* arguments, const char* folder, bool wait) {
    if (!program) return false;
    // Null arguments split into no words, so the program then starts with its own name as the
    // single entry. The program is put in front unsplit, so blanks in its path are harmless.
    std::vector<std::string> argv = File_SplitArguments(arguments);
    argv.insert(argv.begin(), program);
    int64_t pid = 0;
    if (!SystemProcess_Start(argv, folder ? folder : "", &pid)) return false;
    if (!wait) {
        SystemProcess_Release(pid);
        return true;
    }
    // The window stays responsive while the frame loop waits.
    while (!SystemProcess_HasEnded(pid)) {
        Shell_Hooks.processMessages();
        Platform_Sleep(50);
    }
    return true;
}

std::vector<std::string> File_SplitArguments(const char* text) {
    std::vector<std::string> words;
    if (!text) return words;
    const size_t length = std::strlen(text);
    std::string word;
    bool inWord = false, quoted = false;
    size_t i = 0;
    while (i < length) {
        const char c = text[i];
        if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord) words.push_back(std::move(word));
            // The word was moved from, which leaves its value unspecified, so it is cleared before
            // reuse.
            word.clear();
            inWord = false;
            ++i;
            continue;
        }
        // Set for a quote too, so that "" yields an empty word instead of vanishing.
        inWord = true;
        if (c == '\\') {
            // Backslashes are literal unless they run into a quote: then each pair is one backslash
            // and an odd one makes the quote literal.
            size_t n = 0;
            while (i < length && text[i] == '\\') ++n, ++i;
            if (i < length && text[i] == '"') {
                word.append(n / 2, '\\');
                // Three backslashes and a quote give one backslash and a literal quote, which is
                // passed over here. With two, one backslash is added and the quote stays for the
                // next round, where it opens or closes a group.
                if (n % 2) word += '"', ++i;
            } else {
                word.append(n, '\\');
            }
        } else if (c == '"') {
            // Inside a group a doubled quote is one literal quote and the group goes on: "a""b"
            // gives a"b as one word.
            if (quoted && i + 1 < length && text[i + 1] == '"') {
                word += '"';
                i += 2;
            } else {
                quoted = !quoted;
                ++i;
            }
        } else {
            word += c;
            ++i;
        }
    }
    // A quote that is never closed runs to the end of the text, and its word is still kept.
    if (inWord) words.push_back(std::move(word));
    return words;
}

bool File_Exists(const char* path) {
    struct stat info {};
    if (!path || stat(path, &info) != 0) return false;
    // stat follows links, so a link counts as what it points to and a dangling one does not exist.
    // Pipes and sockets pass as files.
    return !S_ISDIR(info.st_mode) && !S_ISCHR(info.st_mode) && !S_ISBLK(info.st_mode);
}

bool File_DirectoryExists(const char* path) {
    struct stat info {};
    return path && stat(path, &info) == 0 && S_ISDIR(info.st_mode);
}

std::string File_GetDirectoryPart(const char* path) {
    const std::string text = path ? path : "";
    const size_t separator = LastSeparator(text);
    // "/a" gives "" just as "a" does; File_CreateDirectoryTree tells the two apart by looking at
    // the first byte.
    if (separator == std::string::npos || separator == 0) return "";
    return text.substr(0, separator);
}

std::string File_GetNamePart(const char* path) {
    const std::string text = path ? path : "";
    const size_t separator = LastSeparator(text);
    return separator == std::string::npos ? text : text.substr(separator + 1);
}

std::string File_GetExtension(const char* path) {
    const std::string text = path ? path : "";
    const size_t dot = text.find_last_of('.');
    return dot == std::string::npos ? "" : text.substr(dot);
}

std::string File_GetDrivePart(const char* path) {
    // The second byte is read only after the first proved to be a letter, so an empty text is
    // never read past its end.
    if (!path || !std::isalpha(static_cast<unsigned char>(path[0])) || path[1] != ':') return "";
    return std::string(path, 2);
}

void File_StripTrailingBackslash(std::string* path) {
    // A lone "/" keeps its separator, so the root does not turn into an empty path.
    if (path->size() >= 2 && IsSeparator(path->back())) path->pop_back();
}

// Makes one level only: it fails when the parent is missing or the name already exists. The
// process's umask reduces the mode.
bool File_CreateDirectory(const char* path) { return path && mkdir(path, 0777) == 0; }

bool File_CreateDirectoryTree(std::string path) {
    if (path.empty()) return false;
    File_StripTrailingBackslash(&path);
    // The root is this platform's drive: it always exists.
    if (path == "/" || File_DirectoryExists(path.c_str())) return true;
    const std::string parent = File_GetDirectoryPart(path.c_str());
    if (parent != path) {
        // The parent is completed first, and a failure there stops the chain. For "/a/b" the calls
        // go to "/a" and then "/", which ends the recursion as existing; then "/a" and "/a/b" are
        // made. A bare "a" leads to an empty parent, which returns false.
        return File_CreateDirectoryTree(parent.empty() && IsSeparator(path[0]) ? "/" : parent) &&
               File_CreateDirectory(path.c_str());
    }
    return true;
}

bool File_DeleteDirectoryTree(const char* path) {
    if (!path || !*path) return false;
    const std::string full = Path_Full(path);
    struct stat info {};
    // lstat does not follow the last component, so a link to a folder is refused here, as is the
    // root.
    if (full.empty() || full == "/" || lstat(full.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    std::string real, saveArea;
    if (!Path_Real(full, &real)) return false;
    // Removing the save area's folder, or a folder holding it, would take every saved file with it.
    if (Path_Real(Path_Full(Platform_GetSaveDirectory().c_str()), &saveArea) && Path_IsWithin(saveArea, real, nullptr))
        return false;
    const size_t slash = full.find_last_of('/');
    const std::string parent = slash == 0 ? "/" : full.substr(0, slash);
    const int parentFd = open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0) return false;
    // RemoveTree takes a parent folder and a bare name: "/tmp/x" is split into "/tmp" and "x". The
    // parent descriptor stays open until it returns, since the last step removes the name through
    // it.
    const bool ok = RemoveTree(parentFd, full.c_str() + slash + 1);
    close(parentFd);
    return ok;
}

bool File_IsDotName(const char* name) {
    // The tests run left to right and stop at the terminator, so short names are not overrun.
    // "..." and ".a" are not dot names.
    return name && name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
}

int32_t File_FindMatching(std::vector<std::string>* list, const char* saveMask, const char* bundleMask,
                          double attributes) {
    const auto requested = int32_t(uint32_t(uint64_t(Real_TruncToInt64(attributes))));
    // The save area's names come first in the list, and its result is dropped: names found only
    // there are listed although -1 is returned.
    SearchMask(saveMask, requested, list);
    return SearchMask(bundleMask, requested, list) ? 0 : -1;
}

int32_t File_GetAttributes(const char* path, bool /*inSaveArea*/) {
    struct stat info {};
    // A 0 also describes an ordinary writable file, so it does not prove that the path is missing;
    // File_Exists and File_DirectoryExists answer that.
    if (!path || (stat(path, &info) != 0 && lstat(path, &info) != 0)) return 0;
    return AttributesOf(info, File_GetNamePart(path).c_str());
}
