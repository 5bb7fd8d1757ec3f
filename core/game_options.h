// core/game_options.h: the game's option switches and constants, which every layer may consult. The options
// chunk's reader (resources/game_options.cpp) and the "DEFAULT" section of "options.ini" fill them.
#pragma once

#include <cstdint>

// Option bits (the newer chunk form's bit set; the older form keeps one word per option). Bits
// without a name here are kept in `bits` and read by nothing.
constexpr uint32_t kOptionFullScreen = 0x1;         // kept only: the window follows the header flags
constexpr uint32_t kOptionNewAudio = 0x4;           // the audio engine's chunk readers and built-ins
constexpr uint32_t kOptionShowCursor = 0x10;
constexpr uint32_t kOptionChangeDisplay = 0x80;     // change the display mode at start
constexpr uint32_t kOptionAltEnter = 0x200;         // Alt+Enter toggles full screen
constexpr uint32_t kOptionFreezeInactive = 0x8000;  // no steps while the window is not active
constexpr uint32_t kOptionAbortOnError = 0x200000;  // every run-time error ends the game
constexpr uint32_t kOptionCollisionTree = 0x4000000;
constexpr uint32_t kOptionBoundingBox = 0x8000000;  // read by the instances' bounding-box computation

struct GameOptionsData {
    uint32_t bits = 0;
    bool abortOnError = false;  // kOptionAbortOnError again: the error report reads it here

    // The reader hands the draw colour to the drawing code and the runner the window colour to the
    // window once the game data is read; the trace key sets the code runner's switch.
    uint32_t windowColour = 0xFF000000;  // 0xBBGGRR with the top byte 0xFF
    uint32_t drawColour = 0;             // "@@DrawColour": the game-start draw colour
    int32_t colourDepthCode = 0;         // display codes, used only with kOptionChangeDisplay
    int32_t resolutionCode = 0;
    int32_t frequencyCode = 0;
    int32_t versionMajor = 0;  // "VersionMajor" and "VersionMinor" constants
    int32_t versionMinor = 0;
    bool debugMode = false;    // "options.ini": as "-debug"
    bool orientLandscape = true;
    bool orientLandscapeFlipped = true;
    bool orientPortrait = true;
    bool orientPortraitFlipped = true;

    // The game's own constants, in chunk order: memory-manager copies owned here.
    char** constantNames = nullptr;
    char** constantValues = nullptr;
    int32_t constantCount = 0;
};
extern GameOptionsData GameOptions;

