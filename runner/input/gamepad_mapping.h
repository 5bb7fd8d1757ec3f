// runner/input/gamepad_mapping.h: game-pad mappings: text lines that say which raw button, axis or hat of
// a controller plays each part of the standard pad, kept newest first. Lines come from the built-in
// database, "gamecontrollerdb.txt", the environment and scripts: outside input, so every field is
// bounded and a malformed line is refused whole. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

constexpr int kGamepadMappingEntries = 21;
// Longest accepted line, GUID and name, in bytes; longer ones are refused.
constexpr size_t kGamepadMappingLineMax = 4096, kGamepadMappingGuidMax = 64, kGamepadMappingNameMax = 256;
// Largest index or hat mask a binding may name; larger ones make the binding malformed.
constexpr int32_t kGamepadMappingIndexMax = 0xFFFF;

// Entry numbers of the mapping keys.
enum GamepadMappingEntry : int32_t {
    kMapA, kMapB, kMapX, kMapY, kMapLeftShoulder, kMapRightShoulder, kMapLeftTrigger, kMapRightTrigger,
    kMapGuide, kMapStart, kMapLeftStick, kMapRightStick, kMapDpUp, kMapDpDown, kMapDpLeft, kMapDpRight,
    kMapLeftX, kMapLeftY, kMapRightX, kMapRightY, kMapBack,
};

enum class GamepadBindKind : int32_t { None = 0, Axis = 1, Button = 2, Hat = 3 };

struct GamepadBinding {
    GamepadBindKind kind = GamepadBindKind::None;
    int32_t index = -1;
    int32_t hatMask = -1;
};

struct GamepadMapping {
    std::string guid;  // the text before the first comma
    std::string name;
    int32_t platform = -1;  // -1 until a "platform" key; 0 Windows, 1 Mac OS X, 6 Linux
    GamepadBinding entries[kGamepadMappingEntries];
};

// The key of an entry ("a" .. "back").
const char* Gamepad_MappingKey(int32_t entry);
// Parses one line and puts the mapping at the front of the list; null when the line is refused.
const GamepadMapping* Gamepad_ParseMapping(const char* text, size_t length);
// Every line of a text (CR and LF end lines, "#" starts a comment); refused lines are logged and
// skipped. The number of mappings added.
int32_t Gamepad_ParseMappings(const char* text, size_t length);
// The named file from the save area, else from the game's folder; 0 when neither opens.
int32_t Gamepad_LoadMappingFile(const char* name);
// The newest mapping of this system's platform for a 16-byte product GUID; null when none.
const GamepadMapping* Gamepad_FindMapping(const uint8_t guid[16]);
// Every mapping, newest first, one line each, as "gamepad_get_hardware_mappings" reports them.
std::string Gamepad_MappingsText();
int32_t Gamepad_MappingCount();
// The built-in database, the file and the environment variable, as start-up loads them.
void Gamepad_LoadStartupMappings();
// Empties the list (shutdown and tests).
void Gamepad_ClearMappings();
