// runner/input/gamepad.h: the game pads behind the slots: standard pads in slots 0..3, raw controllers in
// slots 4..11 (rearranged into the standard layout when a mapping knows them); finding them, reading
// them every frame, announcing their connection and mapping the "gp_" constants to slot indices.
// Main thread only.
#pragma once

#include <cstdint>

constexpr int32_t kGamepadStandardSlots = 4;
constexpr int32_t kGamepadRawSlots = 8;
constexpr int32_t kGamepadStandardButtons = 16, kGamepadStandardAxes = 4;
constexpr int32_t kGamepadRawButtons = 128, kGamepadRawAxes = 40;
// The first "gp_" constant ("gp_face1"); smaller values are slot indices already.
constexpr int32_t kGamepadConstantBase = 32768;

// ---- Start-up and shutdown ------------------------------------------------------------------------
// Opens the game-pad host layer (once); at the end of the game-pad family's registration.
void Gamepad_LoadXInput();
// The 8 raw-controller pads and their free stack; with the main window.
void Gamepad_CreateDInputPool();
// Finds the raw controllers and makes the slot table; with the main window, after the pool.
void Gamepad_InitDirectInput();
// Frees the pads and the devices, empties the slot table and closes the host layer.
void Gamepad_Shutdown();

// ---- Per frame and on device changes --------------------------------------------------------------
// The raw controllers (unless "-nodirectinput"), then the connected standard pads.
void Gamepad_UpdateXInput();
// Standard pads plugged in or pulled out since the last scan.
void Gamepad_ScanXInput();
// Raw controllers plugged in or pulled out since the last enumeration.
void Gamepad_EnumerateDevices();
// "gamepad discovered" again for every connected slot (a game restart).
void Gamepad_AnnounceConnected();

// ---- What the built-ins ask ------------------------------------------------------------------------
bool Gamepad_XInputLoaded();
// Logs once that game-pad support is missing.
void Gamepad_WarnNoXInput();
// A "gp_" constant as the slot's button or axis index; smaller values pass through.
int32_t Gamepad_MapButton(int32_t slot, int32_t value);
int32_t Gamepad_MapAxis(int32_t slot, int32_t value);
// A point of view (hundredths of a degree, 0xFFFF in the low word centred) as hat bits:
// 1 up, 2 right, 4 down, 8 left.
uint32_t Gamepad_HatToBits(uint32_t pov);
