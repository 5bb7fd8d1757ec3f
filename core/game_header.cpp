// core/game_header.cpp: the header's fields and switches with their defaults.
#include "core/game_header.h"

#include <string>

// Holds the header's values and run-wide switches at their defaults until they are filled in, and
// can restore them all.
bool LayerMode = false;
int GameFormatNumber = kGameFormatNumber;
bool ScriptObjectsEnabled = false;
bool NewerBytecodeFormat = true;
int32_t SteamAppId = 0;
GameHeaderData GameHeader;

namespace {
std::string ConfigName;
std::string ProjectName;
}  // namespace

// The pointer is into the stored string, so GameHeader_SetNames or GameHeader_Reset may invalidate
// it.
const char* GameHeader_ConfigName() { return ConfigName.c_str(); }
const char* GameHeader_ProjectName() { return ProjectName.c_str(); }

const char* GameHeader_DisplayName() { return kGameDefaultDisplayName; }

void GameHeader_SetNames(const char* configName, const char* projectName) {
    ConfigName = configName ? configName : "";
    ProjectName = projectName ? projectName : "";
}

void GameHeader_Reset() {
    GameHeader = GameHeaderData{};
    ConfigName.clear();
    ProjectName.clear();
    // These switches live outside GameHeader, so their defaults are repeated here and must match
    // the definitions above.
    LayerMode = false;
    GameFormatNumber = kGameFormatNumber;
    ScriptObjectsEnabled = false;
    NewerBytecodeFormat = true;
    SteamAppId = 0;
}
