// room/game_state_variables.cpp: the accessors of the run-state built-in variables.
#include "room/game_state_variables.h"

#include <cstdint>
#include <string>

#include "core/console.h"
#include "core/error_report.h"
#include "core/event_context.h"
#include "core/game_header.h"
#include "core/runner_globals.h"
#include "core/script.h"
#include "core/shared_array.h"
#include "room/room.h"
#include "room/room_commands.h"
#include "room/room_switch.h"
#include "room/room_table.h"
#include "world/event.h"
#include "world/event_dispatch.h"
#include "world/instance.h"

namespace {

// Numbers of Other events: the lives and health setters pass them to Event_PerformAll together
// with kEventOther.
constexpr int32_t kEventNoMoreLives = 6;
constexpr int32_t kEventNoMoreHealth = 9;
constexpr int32_t kNoOne = -4;
// Bound given to VarIndex_Slot when an argument is written by index. Reads do not use it; they go
// by the number of arguments actually passed.
constexpr int32_t kArgumentSlots = 16;
constexpr const char* kTransitionsOff =
    "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn SV_TransitionKind() .\n";
constexpr const char* kArgumentMissing = "illegal access of argument, argument is not provided to script";

// An empty text is handed on as null, not as a pointer to an empty C string.
bool GetText(const std::string& text, RValue* out) { return VarResult_Text(out, text.empty() ? nullptr : text.c_str()); }

// A string value's text becomes the caption; any other value leaves it without text.
bool SetText(std::string& text, RValue* value) {
    // The null test is needed because assigning a null char pointer to a std::string is undefined
    // behaviour.
    const char* written = RValue_StringText(value);
    text = written ? written : "";
    return true;
}

bool GetFlag(bool flag, RValue* out) { return VarResult_Real(out, flag ? 1.0 : 0.0); }

// The argument of the running script at the position, or null when it was not passed.
RValue* PassedArgument(int32_t position) {
    // With two arguments passed, positions 0 and 1 give a pointer, while -1 and 2 give null. The
    // pointer leads into the live argument array, so a write through it changes what the running
    // script reads next.
    if (position < 0 || position >= ScriptArguments.count || !ScriptArguments.values) return nullptr;
    return &ScriptArguments.values[position];
}

// N picks the argument and index picks an element inside it. The position is a template parameter
// because the accessors' fixed signature has no place for it.
template <int32_t N>
bool GetNumberedArgument(int32_t index, RValue* out) {
    RValue* argument = PassedArgument(N);
    if (!argument) {
        // A numbered argument that was not passed reads as undefined, without the fatal error that
        // the indexed Argument getter raises.
        RValue_AssignUndefined(out);
        return true;
    }
    // Without an index the whole argument is copied out; with one, it is treated as an array and a
    // single element is fetched.
    if (index == kNoArrayIndex) {
        RValue_FreeIfNeeded(out);
        out->CopyFrom(*argument);
        return true;
    }
    RValue_ArrayGet(out, argument, index);
    return true;
}

// The argument array holds exactly the passed arguments: a write past them is dropped.
template <int32_t N>
bool SetNumberedArgument(int32_t index, RValue* value) {
    // The index goes on unchanged, kNoArrayIndex included, so unlike the getter this leaves the
    // choice between whole value and element to RValue_SetIndexed.
    if (RValue* argument = PassedArgument(N)) RValue_SetIndexed(argument, value, index);
    return true;
}

}  // namespace

// ---- Room -----------------------------------------------------------------------------------------

BUILTIN_VARIABLE_GETTER(Room) { return VarResult_Real(out, double(CurrentRoomIndex)); }
BUILTIN_VARIABLE_SETTER(Room) {
    // CurrentRoomIndex is not written here; the change of room is left entirely to Room_Goto.
    Room_Goto(VarValue_Round(value));
    return true;
}
BUILTIN_VARIABLE_GETTER(RoomFirst) { return VarResult_Real(out, double(Room_First())); }
BUILTIN_VARIABLE_GETTER(RoomLast) { return VarResult_Real(out, double(Room_Last())); }

// Room transitions do not exist: the kind always falls back to 0.
BUILTIN_VARIABLE_GETTER(TransitionKind) { return VarResult_Real(out, double(TransitionKind)); }
BUILTIN_VARIABLE_SETTER(TransitionKind) {
    // The written value lasts only while the message is printed: after a write of 3 the variable
    // reads 0. The message appears for each write, even one of 0.
    TransitionKind = VarValue_Round(value);
    DebugConsole->Output("%s", kTransitionsOff);
    TransitionKind = 0;
    return true;
}
BUILTIN_VARIABLE_GETTER(TransitionSteps) { return VarResult_Real(out, 0.0); }
// Writes are accepted and dropped, so scripts that set it keep running and still read 0.
BUILTIN_VARIABLE_SETTER(TransitionSteps) { return true; }

// ---- Score, lives, health and captions ------------------------------------------------------------

BUILTIN_VARIABLE_GETTER(Score) { return VarResult_Real(out, RunnerGlobals.score); }
BUILTIN_VARIABLE_SETTER(Score) {
    RunnerGlobals.score = VarValue_Round(value);
    return true;
}

BUILTIN_VARIABLE_GETTER(Lives) { return VarResult_Real(out, RunnerGlobals.lives); }
BUILTIN_VARIABLE_SETTER(Lives) {
    // The old value is taken before the store so that only the crossing fires the event: 1 to 0
    // fires, 3 to -2 fires once, 0 to -1 does not. The new value is stored first, so the event's
    // code already reads it.
    const double old = RunnerGlobals.lives;
    RunnerGlobals.lives = VarValue_Round(value);
    if (old > 0 && RunnerGlobals.lives <= 0) Event_PerformAll(kEventOther, kEventNoMoreLives);
    return true;
}

BUILTIN_VARIABLE_GETTER(Health) { return VarResult_Real(out, RunnerGlobals.health); }
BUILTIN_VARIABLE_SETTER(Health) {
    const double old = RunnerGlobals.health;
    // Health is not rounded, unlike score and lives: going from 1 to 0.4 stays above 0 and fires
    // nothing, and a later write of 0 then fires the event.
    RunnerGlobals.health = RValue_ToReal(value);
    if (old > 0 && RunnerGlobals.health <= 0) Event_PerformAll(kEventOther, kEventNoMoreHealth);
    return true;
}

BUILTIN_VARIABLE_GETTER(ShowScore) { return GetFlag(RunnerGlobals.showScore, out); }
BUILTIN_VARIABLE_SETTER(ShowScore) {
    RunnerGlobals.showScore = VarValue_Truth(value);
    // Set whether the score is being shown or hidden; the lives and health setters leave this flag
    // alone.
    RunnerGlobals.captionShown = true;
    return true;
}
BUILTIN_VARIABLE_GETTER(ShowLives) { return GetFlag(RunnerGlobals.showLives, out); }
BUILTIN_VARIABLE_SETTER(ShowLives) {
    RunnerGlobals.showLives = VarValue_Truth(value);
    return true;
}
BUILTIN_VARIABLE_GETTER(ShowHealth) { return GetFlag(RunnerGlobals.showHealth, out); }
BUILTIN_VARIABLE_SETTER(ShowHealth) {
    RunnerGlobals.showHealth = VarValue_Truth(value);
    return true;
}

BUILTIN_VARIABLE_GETTER(CaptionScore) { return GetText(RunnerGlobals.captionScore, out); }
BUILTIN_VARIABLE_SETTER(CaptionScore) { return SetText(RunnerGlobals.captionScore, value); }
BUILTIN_VARIABLE_GETTER(CaptionLives) { return GetText(RunnerGlobals.captionLives, out); }
BUILTIN_VARIABLE_SETTER(CaptionLives) { return SetText(RunnerGlobals.captionLives, value); }
BUILTIN_VARIABLE_GETTER(CaptionHealth) { return GetText(RunnerGlobals.captionHealth, out); }
BUILTIN_VARIABLE_SETTER(CaptionHealth) { return SetText(RunnerGlobals.captionHealth, value); }

// ---- Events, errors and instances -----------------------------------------------------------------

BUILTIN_VARIABLE_GETTER(EventType) { return VarResult_Real(out, double(EventContext.type)); }
BUILTIN_VARIABLE_GETTER(EventNumber) { return VarResult_Real(out, double(EventContext.number)); }
BUILTIN_VARIABLE_GETTER(EventObject) { return VarResult_Real(out, double(EventContext.objectIndex)); }
BUILTIN_VARIABLE_GETTER(EventAction) { return VarResult_Real(out, 0.0); }
BUILTIN_VARIABLE_GETTER(AsyncLoad) { return VarResult_Real(out, double(RunnerGlobals.asyncLoadMap)); }
BUILTIN_VARIABLE_GETTER(EventData) { return VarResult_Real(out, double(RunnerGlobals.eventDataMap)); }

BUILTIN_VARIABLE_GETTER(ErrorOccurred) { return GetFlag(ErrorState.errorOccurred, out); }
BUILTIN_VARIABLE_SETTER(ErrorOccurred) {
    // The threshold is 0.5: 0.5 sets the flag, 0.49 and negative values clear it.
    ErrorState.errorOccurred = RValue_ToReal(value) >= 0.5;
    return true;
}
BUILTIN_VARIABLE_GETTER(ErrorLast) {
    // The old value must be released first, because the lines below overwrite the kind and pointer
    // that tell what it held.
    RValue_FreeIfNeeded(out);
    out->flags = 0;
    out->kind = kKindString;
    out->str = ErrorState.lastError;
    if (out->str) {
        // The result shares the stored string, so it takes a reference of its own; without it,
        // releasing the result would drop the one ErrorState holds.
        ++out->str->refCount;
    } else {
        // With no error text stored, the result still gets a string object, so its kind and its
        // pointer agree.
        out->str = SharedString::Create(nullptr);
    }
    return true;
}
BUILTIN_VARIABLE_SETTER(ErrorLast) {
    // Any value that is not a string clears the stored text to null, a case the getter handles.
    SharedString* text = value->Kind() == kKindString ? value->str : nullptr;
    // The new reference is taken before the old one is released. If both are the same string, the
    // count goes up and then down again and cannot touch zero in between.
    if (text) ++text->refCount;
    SharedString::ReleaseChecked(ErrorState.lastError);
    ErrorState.lastError = text;
    return true;
}

BUILTIN_VARIABLE_GETTER(InstanceCount) {
    // Deactivated instances sit in a list of their own and are not counted.
    return VarResult_Real(out, CurrentRoom ? double(CurrentRoom->active.count) : 0.0);
}
BUILTIN_VARIABLE_GETTER(InstanceId) {
    int32_t found = kNoOne;
    if (CurrentRoom && index >= 0 && index < CurrentRoom->active.count) {
        const CInstance* instance = CurrentRoom->active.head;
        // The list is linked, so index 2 takes two steps from the head. A script that visits 100
        // instances by index makes 0 + 1 + ... + 99 = 4950 steps.
        for (int32_t i = 0; i < index && instance; ++i) instance = instance->next;
        if (instance) found = instance->id;
    }
    return VarResult_Real(out, double(found));
}
BUILTIN_VARIABLE_GETTER(SecureMode) { return VarResult_Real(out, 0.0); }
// Only the lowest bit counts, and it is inverted: set gives 0, clear gives 1.
BUILTIN_VARIABLE_GETTER(DebugMode) { return VarResult_Real(out, (GameHeader.debugOff & 1) ? 0.0 : 1.0); }

// ---- Script arguments and fixed values ------------------------------------------------------------

BUILTIN_VARIABLE_GETTER(ArgumentRelative) { return GetFlag(RunnerGlobals.argumentRelative, out); }

BUILTIN_VARIABLE_GETTER(Argument) {
    RValue* argument = PassedArgument(index);
    if (!argument) {
        Error_Fatal("%s", kArgumentMissing);
        // The result is still given a defined value, in case Error_Fatal returns.
        RValue_AssignUndefined(out);
        return true;
    }
    RValue_FreeIfNeeded(out);
    out->CopyFrom(*argument);
    return true;
}
BUILTIN_VARIABLE_SETTER(Argument) {
    // The slot is checked again against the passed count: with two arguments, a write to slot 5
    // finds no argument and is dropped.
    if (RValue* argument = PassedArgument(VarIndex_Slot(index, kArgumentSlots))) argument->Assign(*value);
    return true;
}

// The ## pastes the number into the accessor's name, so NUMBERED_ARGUMENT(3) defines the getter
// and setter of Argument3, both bound to position 3. The uses below must match the header's
// declarations, 0 to 15.
#define NUMBERED_ARGUMENT(N)                                                                       \
    BUILTIN_VARIABLE_GETTER(Argument##N) { return GetNumberedArgument<N>(index, out); }          \
    BUILTIN_VARIABLE_SETTER(Argument##N) { return SetNumberedArgument<N>(index, value); }
NUMBERED_ARGUMENT(0)
NUMBERED_ARGUMENT(1)
NUMBERED_ARGUMENT(2)
NUMBERED_ARGUMENT(3)
NUMBERED_ARGUMENT(4)
NUMBERED_ARGUMENT(5)
NUMBERED_ARGUMENT(6)
NUMBERED_ARGUMENT(7)
NUMBERED_ARGUMENT(8)
NUMBERED_ARGUMENT(9)
NUMBERED_ARGUMENT(10)
NUMBERED_ARGUMENT(11)
NUMBERED_ARGUMENT(12)
NUMBERED_ARGUMENT(13)
NUMBERED_ARGUMENT(14)
NUMBERED_ARGUMENT(15)
#undef NUMBERED_ARGUMENT

BUILTIN_VARIABLE_GETTER(ArgumentCount) { return VarResult_Real(out, double(ScriptArguments.count)); }

BUILTIN_VARIABLE_GETTER(PointerInvalid) {
    RValue_FreeIfNeeded(out);
    // An address with all bits set, which keeps it distinct from the null pointer value below.
    out->ptr = reinterpret_cast<void*>(~uintptr_t(0));
    out->flags = 0;
    out->kind = kKindPtr;
    return true;
}
// Yields a value of pointer kind holding null, which is not the same as the undefined value.
BUILTIN_VARIABLE_GETTER(PointerNull) {
    RValue_FreeIfNeeded(out);
    out->ptr = nullptr;
    out->flags = 0;
    out->kind = kKindPtr;
    return true;
}
BUILTIN_VARIABLE_GETTER(Undefined) {
    RValue_AssignUndefined(out);
    return true;
}
