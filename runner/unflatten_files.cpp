// runner/unflatten_files.cpp: "a@b@c.txt" in the working directory becomes a/b/c.txt.
#include "runner/unflatten_files.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

namespace {

// Longest name, in bytes, that the listing takes; a longer one is skipped, not cut.
constexpr size_t kMaxNameBytes = 2047;

std::vector<std::string> SplitAtSigns(const std::string& name) {
    std::vector<std::string> parts(1);
    for (char c : name) {
        if (c == '@') parts.emplace_back();
        else parts.back().push_back(c);
    }
    return parts;
}

bool SafePart(const std::string& part) { return !part.empty() && part != "." && part != ".."; }

// lstat does not follow links, so a symbolic link fails the S_ISREG test and stays put.
bool IsPlainWritableFile(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), W_OK) == 0;
}

}  // namespace

void Platform_UnflattenFiles(const std::string& folder) {
    const std::string base = folder.empty() ? std::string() : (folder.back() == '/' ? folder : folder + "/");
    DIR* dir = opendir(base.empty() ? "." : base.c_str());
    if (!dir) return;
    // Names are collected before the first rename, because readdir need not give a steady listing
    // while entries move.
    std::vector<std::string> names;
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.size() <= kMaxNameBytes && name[0] != '.' && name.find('@') != std::string::npos) names.push_back(name);
    }
    closedir(dir);

    for (const std::string& name : names) {
        if (!IsPlainWritableFile(base + name)) continue;
        const std::vector<std::string> parts = SplitAtSigns(name);
        bool safe = true;
        for (const std::string& part : parts) safe = safe && SafePart(part);
        if (!safe) continue;
        std::string target = base;
        for (size_t i = 0; i + 1 < parts.size(); ++i) {
            target += parts[i];
            // The result is ignored: an existing folder is fine, and after a real failure the
            // rename fails too, leaving the file in place.
            mkdir(target.c_str(), 0777);
            target += "/";
        }
        target += parts.back();
        std::rename((base + name).c_str(), target.c_str());
    }
}
