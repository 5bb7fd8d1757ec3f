// runner/input/gamepad_builtins.cpp: the "gamepad_" built-ins over the slot table, and the mapping ones.
#include "runner/input/gamepad_builtins.h"

#include <cstring>
#include <iterator>

#include "core/argument_fetch.h"
#include "core/builtin_registry.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/rvalue.h"
#include "runner/input/gamepad.h"
#include "runner/input/gamepad_class.h"
#include "runner/input/gamepad_mapping.h"

namespace {

// The pad of the slot named by argument 0; null (and the result left at its default) when the
// number names no slot of the table.
CGamepad* Pad(int argc, RValue* args) { return argc >= 1 ? Gamepad_Slot(Argument_GetInt32(args, 0)) : nullptr; }

// Scripts receive truth values as the reals 1 and 0.
void SetBool(RValue* result, bool on) { RValue_SetReal(result, on ? 1.0 : 0.0); }

void F_GamepadIsSupported(RValue* result, CInstance*, CInstance*, int, RValue*) {
    // Turns true once Gamepad_LoadXInput has run, whether or not a pad is plugged in.
    SetBool(result, Gamepad_XInputLoaded());
}

void F_GamepadGetDeviceCount(RValue* result, CInstance*, CInstance*, int, RValue*) {
    // Counts slots, not connected pads: 12 normally, 4 with "-nodirectinput", 0 before the table
    // is made.
    RValue_SetReal(result, Gamepad_SlotCount());
}

void F_GamepadIsConnected(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    // Set before anything can fail, so too few arguments or an unknown slot still gives 0. The
    // other routines that look up a pad begin the same way.
    RValue_SetReal(result, 0);
    if (const CGamepad* pad = Pad(argc, args)) SetBool(result, pad->IsConnected());
}

void F_GamepadGetDescription(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(result, 0);
    // The result is a string for a pad in the table, but stays the real 0 for a slot number
    // outside it.
    if (const CGamepad* pad = Pad(argc, args)) RValue_SetString(result, pad->description.c_str());
}

void F_GamepadGetButtonThreshold(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(result, 0);
    if (const CGamepad* pad = Pad(argc, args)) RValue_SetReal(result, pad->buttonThreshold);
}

// A tuning value of 0..1; anything else is a run-time error and keeps the old value.
bool InUnitRange(double v, const char* error) {
    // Written as a test for being inside the range, so NaN, which fails both comparisons, is
    // rejected too.
    if (v >= 0 && v <= 1) return true;
    Error_BuildReport(error, 0);
    return false;
}

void F_GamepadSetButtonThreshold(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(result, 0);
    // The count is tested here because argument 1 is read below; Pad itself asks for only one
    // argument.
    CGamepad* pad = argc >= 2 ? Pad(argc, args) : nullptr;
    if (!pad) return;
    const double v = Argument_GetReal(args, 1);
    // 0 is accepted and makes every valid button read as down, since ButtonDown compares with >=.
    if (InUnitRange(v, "Button threshold is outside the accepted range")) pad->buttonThreshold = float(v);
}

void F_GamepadGetAxisDeadzone(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(result, 0);
    if (const CGamepad* pad = Pad(argc, args)) RValue_SetReal(result, pad->axisDeadZone);
}

void F_GamepadSetAxisDeadzone(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(result, 0);
    CGamepad* pad = argc >= 2 ? Pad(argc, args) : nullptr;
    if (!pad) return;
    const double v = Argument_GetReal(args, 1);
    // 1 is accepted as well; AxisValue handles it separately, as its rescaling would divide by
    // zero.
    if (InUnitRange(v, "Axis dead zone is outside the accepted range")) pad->axisDeadZone = float(v);
}

void F_GamepadButtonCount(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(result, 0);
    // After a raw controller has been read, this is its own count, including hat buttons or mapped
    // positions, not the 128 its pad was created with.
    if (const CGamepad* pad = Pad(argc, args)) RValue_SetReal(result, pad->ButtonCount());
}

// The pad and its mapped button index for the two-argument button queries; null when out of range.
const CGamepad* PadButton(int argc, RValue* args, int32_t* button) {
    // The warning does not end the query: the slot is still looked up and answers if it exists.
    if (!Gamepad_XInputLoaded()) Gamepad_WarnNoXInput();
    const CGamepad* pad = argc >= 2 ? Pad(argc, args) : nullptr;
    // The slot number is passed along because the same constant means different buttons on
    // standard and raw slots. Nothing is written when there is no pad, so callers preset the
    // index.
    if (pad) *button = Gamepad_MapButton(Argument_GetInt32(args, 0), Argument_GetInt32(args, 1));
    return pad;
}

void F_GamepadButtonCheck(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(result, 0);
    int32_t b = 0;
    if (const CGamepad* pad = PadButton(argc, args, &b)) SetBool(result, pad->ButtonDown(b));
}

void F_GamepadButtonCheckPressed(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(result, 0);
    int32_t b = 0;
    // Compares the pad's last two updates, so the answer stays the same however often a script
    // asks within one frame.
    if (const CGamepad* pad = PadButton(argc, args, &b)) SetBool(result, pad->ButtonPressed(b));
}

void F_GamepadButtonCheckReleased(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(result, 0);
    int32_t b = 0;
    if (const CGamepad* pad = PadButton(argc, args, &b)) SetBool(result, pad->ButtonReleased(b));
}

void F_GamepadButtonValue(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(result, 0);
    int32_t b = 0;
    // The strength itself, with no button threshold applied: a trigger read at 128 of 256 gives
    // 0.5.
    if (const CGamepad* pad = PadButton(argc, args, &b)) RValue_SetReal(result, pad->ButtonValue(b));
}

void F_GamepadAxisCount(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(result, 0);
    if (const CGamepad* pad = Pad(argc, args)) RValue_SetReal(result, pad->AxisCount());
}

void F_GamepadAxisValue(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(result, 0);
    if (!Gamepad_XInputLoaded()) Gamepad_WarnNoXInput();
    const CGamepad* pad = argc >= 2 ? Pad(argc, args) : nullptr;
    if (!pad) return;
    // The mapped index needs no check here, as AxisValue returns 0 for axes the pad lacks.
    RValue_SetReal(result, pad->AxisValue(Gamepad_MapAxis(Argument_GetInt32(args, 0), Argument_GetInt32(args, 1))));
}

void F_GamepadSetVibration(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(result, 0);
    if (!Gamepad_XInputLoaded()) Gamepad_WarnNoXInput();
    CGamepad* pad = argc >= 3 ? Pad(argc, args) : nullptr;
    // Only stored on the pad. ApplyXInputState sends it to the motors, so it takes effect at the
    // next update of a connected standard pad while the window is active.
    if (pad) pad->SetVibration(Argument_GetFloat(args, 1), Argument_GetFloat(args, 2));
}

void F_GamepadSetColour(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(result, 0);
    if (!Gamepad_XInputLoaded()) Gamepad_WarnNoXInput();
    CGamepad* pad = argc >= 2 ? Pad(argc, args) : nullptr;
    if (!pad) return;
    // Scripts give 0xBBGGRR; the pad's light takes 0x01RRGGBB.
    const uint32_t c = Argument_GetUInt32(args, 1);
    // Swaps red and blue and drops the bits above the low 24: 0x332211 becomes 0x01112233.
    const uint32_t rgb = 0x01000000u | (c & 0xFF) << 16 | (c & 0xFF00) | (c >> 16 & 0xFF);
    DebugConsole->Output("setting pad color to 0x%x\n", rgb);
    pad->SetColour(rgb);
}

// A controller already listed keeps the mapping pointer it got when found; a newly added entry is
// looked up only for controllers that appear later.
void F_GamepadAddHardwareMappingFromString(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(result, 0);
    if (argc < 1) return;
    const char* text = Argument_GetString(args, 0);
    if (!text) return;
    // The result stays 0 on success and on failure alike; a failed parse shows only in the log.
    if (!Gamepad_ParseMapping(text, std::strlen(text))) DebugConsole->Output("Unable to parse mapping string - %s\n", text);
}

void F_GamepadAddHardwareMappingFromFile(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(result, 0);
    if (argc < 1) return;
    const char* name = Argument_GetString(args, 0);
    // Passes on what the loader returns; a null name leaves the 0 set above.
    if (name) RValue_SetReal(result, Gamepad_LoadMappingFile(name));
}

void F_GamepadGetHardwareMappings(RValue* result, CInstance*, CInstance*, int, RValue*) {
    RValue_SetString(result, Gamepad_MappingsText().c_str());
}

// The first number in a row is the argument count its routine tests for. Both spellings of colour
// share one routine, yet each takes a position, so inserting or removing a row shifts the ids of
// those after it.
constexpr BuiltinRow kGamepadBuiltins[] = {
    {"gamepad_is_supported", F_GamepadIsSupported, 0, 0, When::Always},
    {"gamepad_get_device_count", F_GamepadGetDeviceCount, 0, 0, When::Always},
    {"gamepad_is_connected", F_GamepadIsConnected, 1, 0, When::Always},
    {"gamepad_get_description", F_GamepadGetDescription, 1, 0, When::Always},
    {"gamepad_get_button_threshold", F_GamepadGetButtonThreshold, 1, 0, When::Always},
    {"gamepad_set_button_threshold", F_GamepadSetButtonThreshold, 2, 0, When::Always},
    {"gamepad_get_axis_deadzone", F_GamepadGetAxisDeadzone, 1, 0, When::Always},
    {"gamepad_set_axis_deadzone", F_GamepadSetAxisDeadzone, 2, 0, When::Always},
    {"gamepad_button_count", F_GamepadButtonCount, 1, 0, When::Always},
    {"gamepad_button_check", F_GamepadButtonCheck, 2, 0, When::Always},
    {"gamepad_button_check_pressed", F_GamepadButtonCheckPressed, 2, 0, When::Always},
    {"gamepad_button_check_released", F_GamepadButtonCheckReleased, 2, 0, When::Always},
    {"gamepad_button_value", F_GamepadButtonValue, 2, 0, When::Always},
    {"gamepad_axis_count", F_GamepadAxisCount, 1, 0, When::Always},
    {"gamepad_axis_value", F_GamepadAxisValue, 2, 0, When::Always},
    {"gamepad_set_vibration", F_GamepadSetVibration, 3, 0, When::Always},
    {"gamepad_set_colour", F_GamepadSetColour, 2, 0, When::Always},
    {"gamepad_set_color", F_GamepadSetColour, 2, 0, When::Always},
    {"gamepad_add_hardware_mapping_from_string", F_GamepadAddHardwareMappingFromString, 1, 0, When::Always},
    {"gamepad_add_hardware_mapping_from_file", F_GamepadAddHardwareMappingFromFile, 1, 0, When::Always},
    {"gamepad_get_hardware_mappings", F_GamepadGetHardwareMappings, 0, 0, When::Always},
};
// Stops the build when a row is lost or doubled, before the ids could shift unnoticed.
static_assert(std::size(kGamepadBuiltins) == 21, "the game-pad family lists 21 names");

}  // namespace

void RegisterGamepadFunctions() {
    Builtin_RegisterTable(kGamepadBuiltins);
    // Loaded before the host layer is opened here, so the mappings are in place when controllers
    // are first enumerated and MakeDevice looks them up.
    Gamepad_LoadStartupMappings();
    Gamepad_LoadXInput();
}
