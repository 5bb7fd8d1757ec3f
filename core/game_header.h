// resources/game_header.h: the game data's header chunk: the fields the runner keeps and the run-wide switches it sets.
#pragma once

#include <cstdint>

// Header major version 2 or more: cameras, room layers, three-word texture entries.
extern bool GameVersion2Mode;

// The game data's format number: 800, or 700 for the older header tags. Changes argument counts
// of several built-ins.
extern int GameFormatNumber;
constexpr int kGameFormatNumber = 800;
constexpr int kGameFormatNumberOlder = 700;

// The script-object runtime is on (bit 15 of the header's info flags).
extern bool ScriptObjectsEnabled;

// Header format version 15 or more: the newer bytecode layout of the CODE, VARI and FUNC chunks.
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

// Copies the header pass makes; "" when the header names none.
const char* GameHeader_ConfigName();
const char* GameHeader_ProjectName();

// The header pass's reading of a GEN7, GEN8 or GENL chunk: every field and switch above, the format
// number (700 for the older tags). False, with nothing changed, when the chunk does not hold what
// its format version says it holds; the loader then refuses the container.
bool GameHeader_ReadForHeaderPass(const uint8_t* data, uint32_t size, bool olderTag);

// Back to the defaults above, switches included (an in-process restart and tests).
void GameHeader_Reset();
