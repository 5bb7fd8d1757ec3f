// tests/library/temp_root.h: a fixture with a temporary working folder, save area, game folder and bundle.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "core/platform_paths.h"
#include "library/path_list.h"
#include "library/save_area.h"
#include "tests/core/fatal_capture.h"
#include "tests/core/env_scope.h"

// Layout under a fresh folder T:
//   T/work/          the working folder (W)
//   T/data/game/     the save area (S): XDG_DATA_HOME is T/data and the game is named "game"
//   T/gamefolder/    the recorded game folder (R)
//   T/bundle/        the bundle (B)
// Reports are captured as in FatalCapture.
class TempRoot : public FatalCapture {
protected:
    static inline std::string Bundle, GameFolder;

    void SetUp() override {
        FatalCapture::SetUp();
        char pattern[] = "/tmp/m14rootXXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        // The real form, so results compare as text even where /tmp is a link.
        root = std::filesystem::canonical(pattern).string();
        for (const char* sub : {"work", "data/game", "gamefolder", "bundle"})
            std::filesystem::create_directories(root + "/" + sub);
        xdg.emplace("XDG_DATA_HOME", (root + "/data").c_str());
        PlatformPaths_SetGameName("game");
        savedWorking = std::filesystem::current_path().string();
        std::filesystem::current_path(root + "/work");
        Bundle = root + "/bundle/";
        GameFolder = root + "/gamefolder/";
        SaveArea_Hooks.bundleFolder = [] { return Bundle; };
        SaveArea_Hooks.gameFolder = [] { return GameFolder; };
        PickedFileList.clear();
        PrefixWhitelist.clear();
    }

    void TearDown() override {
        std::filesystem::current_path(savedWorking);
        xdg.reset();
        SaveArea_Hooks = SaveAreaHooks{};
        PickedFileList.clear();
        PrefixWhitelist.clear();
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
        FatalCapture::TearDown();
    }

    std::string Save() const { return root + "/data/game/"; }
    std::string At(const std::string& relative) const { return root + "/" + relative; }
    void WriteText(const std::string& path, const std::string& text) const {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    std::string root;

private:
    std::string savedWorking;
    std::optional<EnvScope> xdg;
};
