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

    // Until the window, graphics, audio and runner modules that own these exist, the values wait here.
    // TODO: hand each to its module (Window_SetColour, the draw colour, Audio_NewEngineOn, the
    // debug and trace switches, the orientation lock) once it exists.
    uint32_t windowColour = 0xFF000000;  // 0xBBGGRR with the top byte 0xFF
    uint32_t drawColour = 0;             // "@@DrawColour": the current and the game-start draw colour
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

// "-inawindow": the options' full-screen bit is cleared when read.
// TODO: moves to the runner settings with the command-line parse.
extern bool OptionsInAWindow;
