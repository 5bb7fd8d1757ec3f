// runner/input/gamepad_class.h: one game-pad slot (`CGamepad`): button and axis values of the current and
// the previous read, the tuning values, the motors and the description; and the slot table that
// scripts number their pads by. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Index encodings of the queries.
constexpr int32_t kGamepadAxisAsButton = 0x1000;   // button index: read axis n as a button
constexpr int32_t kGamepadNegativeHalf = 0x2000;   // with 0x1000: the axis's negative half
constexpr int32_t kGamepadIgnoredFlag = 0x4000;
constexpr int32_t kGamepadNegateAxis = 0x8000;     // axis index: read negated
constexpr size_t kGamepadDescriptionMax = 512;

class CGamepad {
public:
    CGamepad(int32_t buttons, int32_t axes);

    bool IsConnected() const { return connected; }
    // Posts "gamepad discovered" or "gamepad lost" when the flag changes; off clears every value.
    void SetConnected(bool on);
    // The asynchronous system event of the current state: "gamepad discovered" or "gamepad lost".
    void PostConnectionEvent() const;
    // Resizes the value arrays; new values are 0.
    void SetCounts(int32_t buttons, int32_t axes);
    // Current becomes previous, the new values become current; missing values read 0.
    void Update(const float* buttons, int32_t buttonCount, const float* axes, int32_t axisCount);
    void Clear();

    // 0 while not connected.
    int32_t ButtonCount() const { return connected ? buttonCount : 0; }
    int32_t AxisCount() const { return connected ? axisCount : 0; }
    bool ButtonDown(int32_t n) const;
    bool ButtonPressed(int32_t n) const;
    bool ButtonReleased(int32_t n) const;
    float ButtonValue(int32_t n) const;
    float AxisValue(int32_t n) const;
    void SetVibration(float left, float right);
    // Pads here have no light.
    void SetColour(uint32_t) {}
    void SetDescription(const std::string& text);

    float buttonThreshold = 0.5f;
    float axisDeadZone = 0.0f;
    float vibrationLeft = 0.0f, vibrationRight = 0.0f;
    std::string description;

private:
    // The current and the previous value of one button index (0x1000 halves included).
    float ButtonAt(int32_t n, bool previous) const;
    float HalfAxisValue(int32_t n, const std::vector<float>& values) const;

    bool connected = false;
    int32_t buttonCount = 0, axisCount = 0;
    std::vector<float> previousButtons, currentButtons, currentAxes, previousAxes;
};

// ---- The slot table ----------------------------------------------------------------------------
int32_t Gamepad_SlotCount();
// Null for a slot outside the table, or one that holds no pad.
CGamepad* Gamepad_Slot(int32_t slot);
// Logs "Attempting to set gamepadcount to %d"; new entries are empty, dropped ones are not freed
// (the owners free them).
void Gamepad_SetSlotCount(int32_t count);
// Empties the table without a word (shutdown).
void Gamepad_ClearSlots();
// The pad goes into a slot; the table does not own it.
void Gamepad_SetSlot(int32_t slot, CGamepad* pad);
// The slot number holding the pad, -1 when none.
int32_t Gamepad_FindSlot(const CGamepad* pad);
