// tests/fuzz/save_area_fuzz.cpp: save-area and bundle name resolution over any name: a result never leads out of its root.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/platform_paths.h"
#include "library/save_area.h"
#include "tests/fuzz/scratch_folder.h"

namespace {

std::string Root;

void Check(bool holds) {
    if (!holds) std::abort();
}

bool Under(const std::string& path, const std::string& folder) { return path.compare(0, folder.size(), folder) == 0; }

// No ".." component survives in a result.
bool Climbs(const std::string& path) {
    for (size_t at = 0; at <= path.size();) {
        const size_t end = std::min(path.find('/', at), path.size());
        if (path.compare(at, end - at, "..") == 0 && end - at == 2) return true;
        at = end + 1;
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = [] {
        Root = std::filesystem::canonical(FuzzScratchFolder("savearea")).string();
        for (const char* sub : {"work", "data/game", "gamefolder", "bundle"}) std::filesystem::create_directories(Root + "/" + sub);
        setenv("XDG_DATA_HOME", (Root + "/data").c_str(), 1);
        PlatformPaths_SetGameName("game");
        std::filesystem::current_path(Root + "/work");
        SaveArea_Hooks.bundleFolder = [] { return Root + "/bundle/"; };
        SaveArea_Hooks.gameFolder = [] { return Root + "/gamefolder/"; };
        return true;
    }();
    (void)started;
    // Names are texts: the bytes up to the first NUL, with the scratch root offered as a prefix.
    std::string name(reinterpret_cast<const char*>(data), size);
    name = name.c_str();
    if (!name.empty() && name[0] == '@') name = Root + "/" + name.substr(1);
    const std::string saved = SaveAreaPath(name.c_str());
    if (!saved.empty()) {
        // The save folder itself, or a path inside it.
        Check(Under(saved + "/", Root + "/data/game/"));
        Check(!Climbs(saved));
    }
    const std::string bundled = BundlePath(name.c_str());
    if (!bundled.empty()) Check(!Climbs(bundled));
    return 0;
}
