// room/room_variables.cpp: the accessors of the current room's built-in variables.
#include "room/room_variables.h"

#include <cstring>
#include <type_traits>

#include "core/error_report.h"
#include "core/frame_timer.h"
#include "core/game_header.h"
#include "core/memory_manager.h"
#include "resources/background.h"
#include "resources/background_table.h"
#include "room/room.h"
#include "room/room_draw.h"

namespace {

constexpr const char* kRoomSpeedTooLow = "Trying to set the room speed to a value <= 0.";

// Brings each field type to the double that VarResult_Real takes, so the getters need no version
// per type.
template <typename T>
double AsReal(T v) {
    if constexpr (std::is_same_v<T, bool>) return v ? 1.0 : 0.0;
    return double(v);
}

// Floats are narrowed, flags take the truth value, integers are rounded.
template <typename T>
void Store(T& field, RValue* value) {
    // The branch is chosen at compile time from the field's own type, so giving a field of CRoom
    // or RoomBackground another type also changes how script values are converted on a write.
    if constexpr (std::is_same_v<T, bool>) {
        field = VarValue_Truth(value);
    } else if constexpr (std::is_same_v<T, float>) {
        field = VarValue_Single(value);
    } else {
        field = T(VarValue_Round(value));
    }
}

// The member pointer is a template argument, so one body serves all plain room fields and the
// compiler deduces the field's type for AsReal.
template <auto Field>
bool GetRoomField(RValue* out) {
    return VarResult_Real(out, CurrentRoom ? AsReal(CurrentRoom->*Field) : 0.0);
}

// Returns true even when no room is current: the write is dropped but does not count as a refusal.
template <auto Field>
bool SetRoomField(RValue* value) {
    if (CurrentRoom) Store(CurrentRoom->*Field, value);
    return true;
}

// Null only when no room is current, since a bad index falls back to slot 0: index 3 gives slot 3,
// index 9 gives slot 0. The pointer leads into the current room, so it must not be kept beyond the
// access.
RoomBackground* Slot(int32_t index) {
    return CurrentRoom ? &CurrentRoom->backgrounds[VarIndex_Slot(index, kRoomBackgroundCount)] : nullptr;
}

template <auto Field>
bool GetSlotField(int32_t index, RValue* out) {
    const RoomBackground* slot = Slot(index);
    return VarResult_Real(out, slot ? AsReal(slot->*Field) : 0.0);
}

// As with the room fields, a write without a room is dropped and still returns true.
template <auto Field>
bool SetSlotField(int32_t index, RValue* value) {
    if (RoomBackground* slot = Slot(index)) Store(slot->*Field, value);
    return true;
}

// The background the slot names; null when it names none.
const CBackground* SlotBackground(int32_t index) {
    // Two things can fail here, no current room or a slot index without an existing background;
    // callers see null for both.
    const RoomBackground* slot = Slot(index);
    return slot && Background_Exists(slot->index) ? Background_Get(slot->index) : nullptr;
}

}  // namespace

BUILTIN_VARIABLE_GETTER(RoomWidth) { return GetRoomField<&CRoom::width>(out); }
BUILTIN_VARIABLE_SETTER(RoomWidth) { return SetRoomField<&CRoom::width>(value); }
BUILTIN_VARIABLE_GETTER(RoomHeight) { return GetRoomField<&CRoom::height>(out); }
BUILTIN_VARIABLE_SETTER(RoomHeight) { return SetRoomField<&CRoom::height>(value); }

BUILTIN_VARIABLE_GETTER(RoomCaption) { return VarResult_Text(out, CurrentRoom ? CurrentRoom->caption : nullptr); }
BUILTIN_VARIABLE_SETTER(RoomCaption) {
    if (!CurrentRoom) return true;
    const char* text = RValue_StringText(value);
    char* copy = nullptr;
    if (text) {
        // The extra byte is the terminator: "abc" takes 4 bytes, and memcpy copies it along.
        const size_t n = std::strlen(text) + 1;
        copy = static_cast<char*>(MemoryManager_Alloc(n, "Room caption", __LINE__, false));
        std::memcpy(copy, text, n);
    }
    // The old caption is freed only after the new text has been copied, so a text that points into
    // the old caption is still read intact. The room owns the copy; a null text leaves it with a
    // null caption.
    MemoryManager_Free(CurrentRoom->caption);
    CurrentRoom->caption = copy;
    return true;
}

BUILTIN_VARIABLE_GETTER(RoomSpeed) {
    // In layer mode the speed lives in the game clock, not in the room, so the read follows the
    // same split as the setter.
    if (LayerMode) return VarResult_Real(out, GameClock.GetFPS());
    return GetRoomField<&CRoom::speed>(out);
}
// A legacy room keeps the truncated value, so 0.6 passes the test and stores 0; the main loop runs
// a speed below 1 at 1.
BUILTIN_VARIABLE_SETTER(RoomSpeed) {
    const double d = RValue_ToReal(value);
    // The test uses the rounded value. In the default rounding mode halves go to the even number,
    // so 0.5 becomes 0 and is refused, while 1.5 becomes 2 and passes.
    if (Real_TruncToInt32(std::nearbyint(d)) < 1) {
        Error_BuildReport(kRoomSpeedTooLow, 0);
        return false;
    }
    if (LayerMode) {
        // The clock gets the value with its fraction: 29.97 is passed on as it is, where a legacy
        // room would store 29.
        GameClock.SetRate(d);
    } else if (CurrentRoom) {
        CurrentRoom->speed = Real_TruncToInt32(d);
    }
    return true;
}

BUILTIN_VARIABLE_GETTER(RoomPersistent) { return GetRoomField<&CRoom::persistent>(out); }
BUILTIN_VARIABLE_SETTER(RoomPersistent) { return SetRoomField<&CRoom::persistent>(value); }
BUILTIN_VARIABLE_GETTER(BackgroundColor) { return GetRoomField<&CRoom::colour>(out); }
BUILTIN_VARIABLE_SETTER(BackgroundColor) { return SetRoomField<&CRoom::colour>(value); }
BUILTIN_VARIABLE_GETTER(BackgroundShowColor) { return GetRoomField<&CRoom::showColour>(out); }
BUILTIN_VARIABLE_SETTER(BackgroundShowColor) { return SetRoomField<&CRoom::showColour>(value); }
BUILTIN_VARIABLE_GETTER(ViewEnabled) { return GetRoomField<&CRoom::viewsEnabled>(out); }
BUILTIN_VARIABLE_SETTER(ViewEnabled) { return SetRoomField<&CRoom::viewsEnabled>(value); }
// Reads the global ViewCurrent rather than a room field, so it answers even when no room is
// current. There is no setter.
BUILTIN_VARIABLE_GETTER(ViewCurrent) { return VarResult_Real(out, double(ViewCurrent)); }

// Each row expands to a getter and a setter. The names index, out and value are the parameters
// that the BUILTIN_VARIABLE macros declare, so renaming them there breaks these rows.
#define SLOT_VARIABLE(Name, field)                                                                             \
    BUILTIN_VARIABLE_GETTER(Name) { return GetSlotField<&RoomBackground::field>(index, out); }                 \
    BUILTIN_VARIABLE_SETTER(Name) { return SetSlotField<&RoomBackground::field>(index, value); }
// In the row for the background index the field has the same name as the accessor's index
// parameter; they do not clash because the field is written as &RoomBackground::index.
SLOT_VARIABLE(BackgroundVisible, visible)
SLOT_VARIABLE(BackgroundForeground, foreground)
SLOT_VARIABLE(BackgroundIndex, index)
SLOT_VARIABLE(BackgroundX, x)
SLOT_VARIABLE(BackgroundY, y)
SLOT_VARIABLE(BackgroundHTiled, tileHorizontal)
SLOT_VARIABLE(BackgroundVTiled, tileVertical)
SLOT_VARIABLE(BackgroundXScale, xScale)
SLOT_VARIABLE(BackgroundYScale, yScale)
SLOT_VARIABLE(BackgroundHSpeed, speedX)
SLOT_VARIABLE(BackgroundVSpeed, speedY)
SLOT_VARIABLE(BackgroundAlpha, alpha)
#undef SLOT_VARIABLE

// The blend colour reads as a signed integer.
BUILTIN_VARIABLE_GETTER(BackgroundBlend) {
    const RoomBackground* slot = Slot(index);
    // The cast is why this variable stays out of the slot rows: a stored 0xFFFFFFFF reads as -1
    // instead of 4294967295.
    return VarResult_Real(out, slot ? double(int32_t(slot->blend)) : 0.0);
}
BUILTIN_VARIABLE_SETTER(BackgroundBlend) {
    // The counterpart of the signed read: writing -1 stores 0xFFFFFFFF, which reads back as -1.
    if (RoomBackground* slot = Slot(index)) slot->blend = uint32_t(VarValue_Round(value));
    return true;
}

// The size comes from the background resource, so the slot's scale plays no part in it. A slot
// that names no existing background reads 0.
BUILTIN_VARIABLE_GETTER(BackgroundWidth) {
    const CBackground* background = SlotBackground(index);
    return VarResult_Real(out, background ? double(background->GetWidth()) : 0.0);
}
BUILTIN_VARIABLE_GETTER(BackgroundHeight) {
    const CBackground* background = SlotBackground(index);
    return VarResult_Real(out, background ? double(background->GetHeight()) : 0.0);
}
