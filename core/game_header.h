// core/game_header.h: what the game data's header says: the fields the runner keeps and the run-wide switches
// every layer consults. The header chunk's reader (resources/game_header.cpp) fills them.
#pragma once

#include <cstdint>

// Header major version 2 or more: rooms with layers and cameras, three-word texture entries. Set
// while the header is read; every layered path follows it.
extern bool LayerMode;

// The game data's format number: 800, or 700 for the older header tags. Changes argument counts
// of several built-ins.
extern int GameFormatNumber;
constexpr int kGameFormatNumber = 800;
constexpr int kGameFormatNumberOlder = 700;

// The script-object runtime is on (bit 15 of the header's info flags).
extern bool ScriptObjectsEnabled;

// Header format version 15 or more: the newer bytecode layout of the CODE, VARI and FUNC chunks,
// whose variables are named by scope. On until a header of an older version is read.
extern bool NewerBytecodeFormat;

// The Steam application id of the header, 0 for none; the Steam layer reads it.
extern int32_t SteamAppId;

// Info flag bits the runner acts on; the window code reads others straight from `infoFlags`.
constexpr uint32_t kHeaderFlagFullScreen = 0x1;        // cleared under "-inawindow"
constexpr uint32_t kHeaderFlagExternalCallsOff = 0x1000;
constexpr uint32_t kHeaderFlagScriptObjects = 0x8000;

// What the header says; fields a format version does not store keep the defaults below.
struct GameHeaderData {
    uint8_t debugOff = 0;       // non-zero: no remote-debugger notifications, no profiler start
    uint8_t formatVersion = 0;  // selects the later fields and other chunks' layouts
    int32_t lastInstanceId = 0;
    int32_t lastTileId = 0;
    int32_t gameId = 0;
    int32_t majorVersion = 1;
    int32_t windowWidth = 800;
    int32_t windowHeight = 480;
    uint32_t infoFlags = 2;
    uint64_t featureBits = ~uint64_t(0);
    int32_t steamAppId = 0;
    // The room order list, inside the game data: roomOrderCount little-endian s32 room indices.
    const uint8_t* roomOrder = nullptr;
    uint32_t roomOrderCount = 0;
    float gameSpeed = 0;  // frames per second; 0 when the header has none (the clock then follows real time)
    const uint8_t* chunk = nullptr;  // the header chunk's data, kept by the full pass
};
extern GameHeaderData GameHeader;

// The game's display name (window caption, message boxes, "game_display_name"): the header's
// fields hold none, so the default stands.
constexpr const char* kGameDefaultDisplayName = "Made with Lumora: Atelox";
const char* GameHeader_DisplayName();
// Copies the header pass makes; "" when the header names none.
const char* GameHeader_ConfigName();
const char* GameHeader_ProjectName();

// The header pass keeps these copies of the header's texts.
void GameHeader_SetNames(const char* configName, const char* projectName);
// Back to the defaults above, switches included (an in-process restart and tests).
void GameHeader_Reset();
