// resources/game_options.h: the game's option switches and constants from the options chunk, and the "DEFAULT" section of "options.ini".
#pragma once

#include <cstdint>

class CIniFile;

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
    bool traceMode = false;    // "options.ini": as "-trace"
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

// Every option with a default back to it (the others keep their value), no game constants, and
// error messages shown again (so "-noerrors" does not outlive the loading of the game data).
void Option_SetDefaults();
// The OPTN reader. False, with nothing changed, for a form number other than 2, or for data that
// does not fit the chunk or the container (which also refuses the game data, GameData_Refuse).
bool Option_Load(const uint8_t* data, uint32_t size, const uint8_t* base);
// Frees the game constants.
void Option_FreeConstants();

// The display mode the options ask for; 0 leaves that property as it is.
struct OptionDisplayMode {
    int32_t width, height, frequency, bitsPerPixel;
};
OptionDisplayMode Option_GetDisplayMode();

// The shell's section "Windows", then the keys of "DEFAULT"; an absent key changes nothing.
void Options_ApplyDefaultSection(const CIniFile* ini);
