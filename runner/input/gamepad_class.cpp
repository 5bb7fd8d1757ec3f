// runner/input/gamepad_class.cpp: game-pad slots: values, thresholds and dead zones, connection events,
// and the slot table.
#include "runner/input/gamepad_class.h"

#include <algorithm>
#include <cmath>

#include "core/async_events.h"
#include "core/console.h"

namespace {

// The index is the pad number scripts use. A null entry is a slot without a pad, which callers
// must check for.
std::vector<CGamepad*> Slots;  // not owned: the pads belong to the game-pad module

bool IsAxisHalf(int32_t n) { return (n & kGamepadAxisAsButton) != 0; }
// Strips the flags to leave the bare axis index; the caller still has to check its range.
int32_t AxisOfHalf(int32_t n) { return n & ~(kGamepadAxisAsButton | kGamepadNegativeHalf | kGamepadIgnoredFlag); }

}  // namespace

CGamepad::CGamepad(int32_t buttons, int32_t axes) {
    SetCounts(buttons, axes);
    DebugConsole->Output("GAMEPAD: %d axis values (last) at 0x%x\n", axisCount,
                         unsigned(reinterpret_cast<uintptr_t>(previousAxes.data())));
}

// Sizes all four value vectors together, as the readers check indices against the counts alone.
// Resizing keeps existing values and adds zeros, so calling this every frame does not lose the
// previous state.
void CGamepad::SetCounts(int32_t buttons, int32_t axes) {
    buttonCount = std::max(0, buttons);
    axisCount = std::max(0, axes);
    previousButtons.resize(size_t(buttonCount));
    currentButtons.resize(size_t(buttonCount));
    currentAxes.resize(size_t(axisCount));
    previousAxes.resize(size_t(axisCount));
}

void CGamepad::SetConnected(bool on) {
    // Compared before the assignment, so repeated calls with the same state post no event. The new
    // state must be stored before posting, because the event text is chosen from it.
    const bool changed = on != connected;
    connected = on;
    if (changed) PostConnectionEvent();
    if (!connected) Clear();
}

void CGamepad::PostConnectionEvent() const {
    // One pair carries text, the other a null text and a number; the index is -1 if the pad is in
    // no slot.
    const AsyncMapPair pairs[] = {
        {"event_type", connected ? "gamepad discovered" : "gamepad lost", 0},
        {"pad_index", nullptr, double(Gamepad_FindSlot(this))},
    };
    Async_Hooks.postMapEvent(kAsyncSystemEvent, pairs, 2);
}

void CGamepad::Update(const float* buttons, int32_t buttonsGiven, const float* axes, int32_t axesGiven) {
    // The old state is saved before the new one is written; ButtonPressed and ButtonReleased
    // compare the two.
    previousButtons = currentButtons;
    previousAxes = currentAxes;
    // Values the caller did not give read as 0, and any beyond the pad's count are ignored.
    for (int32_t i = 0; i < buttonCount; ++i) currentButtons[size_t(i)] = i < buttonsGiven ? buttons[i] : 0.0f;
    for (int32_t i = 0; i < axisCount; ++i) currentAxes[size_t(i)] = i < axesGiven ? axes[i] : 0.0f;
}

// Zeroes the previous state too, so a lost pad shows neither a held button nor a release.
void CGamepad::Clear() {
    std::fill(previousButtons.begin(), previousButtons.end(), 0.0f);
    std::fill(currentButtons.begin(), currentButtons.end(), 0.0f);
    std::fill(currentAxes.begin(), currentAxes.end(), 0.0f);
    std::fill(previousAxes.begin(), previousAxes.end(), 0.0f);
}

float CGamepad::HalfAxisValue(int32_t n, const std::vector<float>& values) const {
    const int32_t a = AxisOfHalf(n);
    if (a < 0 || a >= axisCount) return 0.0f;
    const float v = values[size_t(a)];
    const float d = axisDeadZone;
    // With a dead zone of 0.2, an axis at -0.6 gives 0.6 for its negative half and 0 for its
    // positive half.
    if (n & kGamepadNegativeHalf) return v < -d ? std::fabs(v) : 0.0f;
    return v > d ? v : 0.0f;
}

float CGamepad::ButtonAt(int32_t n, bool previous) const {
    if (n < 0) return 0.0f;
    // The flag is tested before the button range, because a flagged number is not a button index.
    if (IsAxisHalf(n)) return HalfAxisValue(n, previous ? previousAxes : currentAxes);
    if (n >= buttonCount) return 0.0f;
    return previous ? previousButtons[size_t(n)] : currentButtons[size_t(n)];
}

bool CGamepad::ButtonDown(int32_t n) const {
    // Needed even though ButtonAt returns 0 for a bad index: with a threshold of 0 that would
    // count as down.
    if (n < 0 || (!IsAxisHalf(n) && n >= buttonCount)) return false;
    return ButtonAt(n, false) >= buttonThreshold;
}

bool CGamepad::ButtonPressed(int32_t n) const {
    if (n < 0 || (!IsAxisHalf(n) && n >= buttonCount)) return false;
    // With a threshold of 0.5, a change from 0.3 to 0.7 is a press; 0.7 followed by 0.8 is not.
    return ButtonAt(n, false) >= buttonThreshold && ButtonAt(n, true) < buttonThreshold;
}

bool CGamepad::ButtonReleased(int32_t n) const {
    if (n < 0 || (!IsAxisHalf(n) && n >= buttonCount)) return false;
    return ButtonAt(n, false) < buttonThreshold && ButtonAt(n, true) >= buttonThreshold;
}

float CGamepad::ButtonValue(int32_t n) const { return ButtonAt(n, false); }

float CGamepad::AxisValue(int32_t n) const {
    if (n < 0) return 0.0f;
    // A button read as an axis: the low 12 bits are its index, and no dead zone applies.
    if (n & kGamepadAxisAsButton) {
        const int32_t b = n & 0xFFF;
        return b < buttonCount ? currentButtons[size_t(b)] : 0.0f;
    }
    const float s = (n & kGamepadNegateAxis) ? -1.0f : 1.0f;
    const int32_t a = n & ~kGamepadNegateAxis;
    if (a >= axisCount) return 0.0f;
    const float v = currentAxes[size_t(a)];
    const float d = axisDeadZone;
    float out = v;
    if (d > 0) {
        const float sign = v < 0 ? -1.0f : 1.0f;
        // Outside the dead zone the rest of the range is stretched to start at 0: with d = 0.2, v
        // = -0.6 gives -(0.6 - 0.2) / 0.8 = -0.5. At d = 1 the divisor would be 0, so a full
        // deflection gives just its sign.
        if (std::fabs(v) < d)
            out = 0.0f;
        else if (d >= 1)
            out = sign;
        else
            out = sign * (std::fabs(v) - d) / (1 - d);
    }
    return out * s;
}

void CGamepad::SetVibration(float left, float right) {
    // The limit to 0..1 keeps the later product with 65535 within 16 bits.
    vibrationLeft = std::clamp(left, 0.0f, 1.0f);
    vibrationRight = std::clamp(right, 0.0f, 1.0f);
}

void CGamepad::SetDescription(const std::string& text) {
    const std::string cut = text.substr(0, kGamepadDescriptionMax);
    if (cut != description) description = cut;
}

int32_t Gamepad_SlotCount() { return int32_t(Slots.size()); }

CGamepad* Gamepad_Slot(int32_t slot) { return slot >= 0 && slot < Gamepad_SlotCount() ? Slots[size_t(slot)] : nullptr; }

void Gamepad_SetSlotCount(int32_t count) {
    DebugConsole->Output("Attempting to set gamepadcount to %d\n", count);
    // Added slots start null; slots cut off only lose their pointer, as the table owns no pad.
    Slots.resize(size_t(std::max(0, count)), nullptr);
}

void Gamepad_ClearSlots() { Slots.clear(); }

void Gamepad_SetSlot(int32_t slot, CGamepad* pad) {
    if (slot >= 0 && slot < Gamepad_SlotCount()) Slots[size_t(slot)] = pad;
}

int32_t Gamepad_FindSlot(const CGamepad* pad) {
    const auto it = std::find(Slots.begin(), Slots.end(), pad);
    return it == Slots.end() ? -1 : int32_t(it - Slots.begin());
}
