// library/path_form.cpp: folding names into full paths, resolving links of the existing part, and component prefixes.
#include "library/path_form.h"

#include <limits.h>
#include <errno.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace {

// Turns names into comparable paths in two stages: Path_Full works on text alone, apart from
// asking for the working folder, and Path_Real then asks the file system to resolve links.
// Path_IsWithin only compares strings, so its answer is as good as the form of the paths it gets;
// Path_StaysInside puts both path and root through both stages first. A working folder longer than
// the buffer makes getcwd fail with ERANGE, and the buffer doubles until it fits.
std::string WorkingFolder() {
    std::vector<char> buffer(PATH_MAX);
    for (;;) {
        if (getcwd(buffer.data(), buffer.size())) return buffer.data();
        if (errno != ERANGE) return "";
        buffer.resize(buffer.size() * 2);
    }
}

// Folds an absolute path's components; ".." at the root stays at the root.
std::string Fold(const std::string& path) {
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= path.size()) {
        size_t end = path.find('/', at);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(at, end - at);
        if (part == "..") {
            // In "/a/../../b" the first ".." removes "a", the second finds nothing to remove, and
            // the result is "/b".
            if (!parts.empty()) parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        at = end + 1;
    }
    std::string out;
    for (const std::string& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

std::string Join(const std::string& folder, const std::string& rest) {
    if (rest.empty()) return folder;
    return folder == "/" ? "/" + rest : folder + "/" + rest;
}

}  // namespace

std::string Path_Full(const char* name) {
    std::string text = name ? name : "";
    for (char& c : text) {
        if (c == '\\') c = '/';
    }
    if (text.empty() || text[0] != '/') {
        const std::string working = WorkingFolder();
        if (working.empty()) return "";
        text = working + "/" + text;
    }
    return Fold(text);
}

bool Path_Real(const std::string& fullPath, std::string* real) {
    // The longest leading part that exists (as an entry: a dangling link counts, and is refused below).
    std::string existing = fullPath;
    std::string missing;
    struct stat info {};
    // Moves trailing components from existing to missing until something exists. If only "/save"
    // exists, "/save/new/x" ends as "/save" and "new/x". The path must be absolute, since each
    // round cuts at a "/".
    while (existing != "/" && lstat(existing.c_str(), &info) != 0) {
        const size_t slash = existing.find_last_of('/');
        const std::string last = existing.substr(slash + 1);
        missing = missing.empty() ? last : last + "/" + missing;
        existing = slash == 0 ? "/" : existing.substr(0, slash);
    }
    // With a null buffer realpath allocates the result itself, hence the free below.
    char* resolved = realpath(existing.c_str(), nullptr);
    if (!resolved) return false;
    *real = Join(resolved, missing);
    free(resolved);
    return true;
}

bool Path_IsWithin(const std::string& path, const std::string& root, std::string* rest) {
    std::string base = root;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    // An empty root would otherwise match any path, as comparing zero characters succeeds.
    if (base.empty()) return false;
    if (path.compare(0, base.size(), base) != 0) return false;
    size_t after = base.size();
    // The root "/" already ends in the separator, so nothing more is skipped: "/a/b" leaves "a/b"
    // there, while under "/a" it leaves "b".
    if (base != "/") {
        if (path.size() > after && path[after] != '/') return false;
        if (path.size() > after) ++after;
    }
    if (rest) *rest = path.substr(after);
    return true;
}

bool Path_StaysInside(const std::string& path, const std::string& root) {
    std::string realPath, realRoot;
    return Path_Real(Path_Full(path.c_str()), &realPath) && Path_Real(Path_Full(root.c_str()), &realRoot) &&
           Path_IsWithin(realPath, realRoot, nullptr);
}
