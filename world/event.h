// world/event.h: CEvent, the handler of one event of an object definition or one timeline moment: the code it runs.
#pragma once

#include <cstdint>

#include "core/code.h"
#include "core/rvalue.h"

class CCode;
class CInstance;
struct ChunkView;

// Set while a drag-and-drop action runs relative; "argument_relative" reads it (1 or 0).
extern uint8_t ActionRelativeFlag;

// Event types; the event number is the alarm, step kind, other object, key, mouse event, Other
// event, Draw sub-event or gesture. The built-in constants "ev_create" .. "ev_pre_create" match.
constexpr int32_t kEventCreate = 0;
constexpr int32_t kEventDestroy = 1;
constexpr int32_t kEventAlarm = 2;
constexpr int32_t kEventStep = 3;
constexpr int32_t kEventCollision = 4;
constexpr int32_t kEventKeyboard = 5;
constexpr int32_t kEventMouse = 6;
constexpr int32_t kEventOther = 7;
constexpr int32_t kEventDraw = 8;
constexpr int32_t kEventKeyPress = 9;
constexpr int32_t kEventKeyRelease = 10;
constexpr int32_t kEventTrigger = 11;
constexpr int32_t kEventCleanUp = 12;
constexpr int32_t kEventGesture = 13;
constexpr int32_t kEventPreCreate = 14;

// Other event numbers of user events 0..15 start here.
constexpr int32_t kOtherUserEventBase = 10;

// A handler is present exactly when it has code: the loader makes the code unit whenever the game
// has code at all.
class CEvent {
public:
    CEvent() = default;
    ~CEvent();
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    // Fills the handler from an event entry {number; action count; action offsets} at a container
    // offset: the code index is the word at byte 32 of the first action record. Without code units
    // in the game, or without actions, the handler has no code. A second load replaces the code.
    // False, with the handler unchanged, when the entry or its action lies outside the container.
    bool LoadFromChunk(const ChunkView& view, uint32_t eventEntry);
    // Nothing to compile: every event's code is compiled ahead of time.
    bool Compile() { return true; }
    // An empty operation: a cleared handler stays in place.
    void Clear() {}
    // Runs the code for (self, other) with ActionRelativeFlag cleared for the duration; the result of
    // Code_ExecuteChecked. With a series, as one run of a series of runs of this handler's code on
    // instance after instance (Code_ExecuteInSeries).
    bool Execute(CInstance* self, CInstance* other, VMSeries* series = nullptr) {
        const uint8_t relative = ActionRelativeFlag;
        ActionRelativeFlag = 0;
        RValue scratch{};
        // Nothing of the handler is read after its code returns: that code may have deleted the
        // object definition that owns it.
        const bool ok = series ? Code_ExecuteInSeries(series, self, other, code, &scratch) || Code_ReportFailedRun()
                               : Code_ExecuteChecked(self, other, code, &scratch, 1);
        RValue_FreeIfNeeded(&scratch);
        ActionRelativeFlag = relative;
        return ok;
    }

    CCode* code = nullptr;  // owned; null: the handler counts as absent
};
