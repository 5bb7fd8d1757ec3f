// runner/input/input_passes.cpp: the keyboard, joystick and mouse event passes, and the mouse enter and leave states of instances.
#include "runner/input/input_passes.h"

#include "core/frame_hooks.h"
#include "graphics/gr_d3d_pending.h"
#include "host/gamepad/joystick.h"
#include "runner/command_line.h"
#include "runner/input/gesture.h"
#include "runner/input/io_state.h"
#include "runner/window_mapping.h"
#include "runner/window_ops.h"
#include "world/event.h"
#include "world/event_dispatch.h"
#include "world/event_lists.h"
#include "world/event_pass_visit.h"

int32_t Input_MouseRoomX = 0, Input_MouseRoomY = 0;
JoystickStateData JoystickState;

namespace {

// Key codes below 8 are "no key", "any key" and the mouse buttons: never dispatched from the tables.
constexpr int32_t kFirstDispatchedKey = 8;
constexpr int32_t kNoKey = 0, kAnyKey = 1;

// Mouse event numbers by button b = 1..3.
constexpr int32_t kMouseButtonBase = -1;        // b - 1: button held, under the mouse
constexpr int32_t kMousePressedBase = 3;        // 3 + b
constexpr int32_t kMouseReleasedBase = 6;       // 6 + b
constexpr int32_t kMouseGlobalButtonBase = 49;  // 49 + b
constexpr int32_t kMouseGlobalPressedBase = 52;
constexpr int32_t kMouseGlobalReleasedBase = 55;

// The joystick events of both joysticks: left, right, up, down, then buttons 1..8.
struct EventRange {
    int32_t first, last;
};
constexpr EventRange kJoystickEvents[] = {{16, 19}, {21, 28}, {31, 34}, {36, 43}};

void Pass(int32_t type, int32_t number) {
    EventSeries series(type, number);
    EventPass_ForEach(type, number, EventPass_TakeStamp(), [&series](CInstance* instance) { series.Perform(instance); });
}

bool UnderMouse(CInstance* instance) {
    return instance->CollisionPoint(float(Input_MouseRoomX), float(Input_MouseRoomY), true);
}

// Mouse-over bits: 0 inside, 1 outside at the last update; 2 and 3 say which of them changed then.
uint32_t NextMouseOverState(uint32_t old, bool inside) {
    const uint32_t now = inside ? kMouseOverInside : kMouseOverOutside;
    return now | ((now ^ (old & 3)) << 2);
}
constexpr uint32_t kEntered = kMouseOverInside | kMouseOverInside << 2;
constexpr uint32_t kLeft = kMouseOverOutside | kMouseOverOutside << 2;

void ButtonHeldPass() {
    bool any = false;
    for (int32_t b = 1; b <= kIoMouseButtonCount; ++b) {
        if (!IO_MouseButtonDown(b, 0) && !IO_MouseButtonPressed(b, 0)) continue;
        any = true;
        Input_PerformMouseEventAt(kMouseButtonBase + b);
        Input_PerformMouseEvent(kMouseGlobalButtonBase + b);
    }
    if (!any) Input_PerformMouseEventAt(kMouseNoButton);
}

void ButtonPressedPass() {
    for (int32_t b = 1; b <= kIoMouseButtonCount; ++b) {
        if (!IO_MouseButtonPressed(b, 0)) continue;
        Input_PerformMouseEventAt(kMousePressedBase + b);
        Input_PerformMouseEvent(kMouseGlobalPress);
        Input_PerformMouseEvent(kMouseGlobalPressedBase + b);
    }
}

void ButtonReleasedPass() {
    for (int32_t b = 1; b <= kIoMouseButtonCount; ++b) {
        if (!IO_MouseButtonReleased(b, 0)) continue;
        Input_PerformMouseEventAt(kMouseReleasedBase + b);
        Input_PerformMouseEvent(kMouseGlobalRelease);
        Input_PerformMouseEvent(kMouseGlobalReleasedBase + b);
    }
}

bool AnyJoystickEventUsed() {
    int32_t total = 0;
    for (const EventRange& range : kJoystickEvents) {
        for (int32_t n = range.first; n <= range.last; ++n) {
            if (const EventObjectList* list = EventObjectLists_Get(kEventMouse, n)) total += list->count;
        }
    }
    return total > 0;
}

// A joystick's position as Mouse events: left, right, up and down past the dead zone, then each of
// the first eight buttons held (button i is buttonBase + i).
constexpr int32_t kJoystick1Left = 16, kJoystick1ButtonBase = 20, kJoystick2Left = 31, kJoystick2ButtonBase = 35;
constexpr uint32_t kJoystickLow = 20000, kJoystickHigh = 44000;

void PerformJoystickEvents(int index, int32_t left, int32_t buttonBase) {
    HostJoystickState state;
    if (!HostJoystick_GetState(index, &state)) return;
    const uint32_t x = state.axes[0], y = state.axes[1];
    if (x < kJoystickLow) Input_PerformMouseEvent(left);
    if (x > kJoystickHigh) Input_PerformMouseEvent(left + 1);
    if (y < kJoystickLow) Input_PerformMouseEvent(left + 2);
    if (y > kJoystickHigh) Input_PerformMouseEvent(left + 3);
    for (int32_t i = 1; i <= 8; ++i) {
        if (state.buttons & (1u << (i - 1))) Input_PerformMouseEvent(buttonBase + i);
    }
}

}  // namespace

void Input_PerformKeyboardEvent(int32_t key) { Pass(kEventKeyboard, key); }
void Input_PerformKeyPressEvent(int32_t key) { Pass(kEventKeyPress, key); }
void Input_PerformKeyReleaseEvent(int32_t key) { Pass(kEventKeyRelease, key); }
void Input_PerformMouseEvent(int32_t number) { Pass(kEventMouse, number); }

void Input_PerformMouseEventAt(int32_t number) {
    EventPass_ForEach(kEventMouse, number, EventPass_TakeStamp(), [number](CInstance* instance) {
        if (UnderMouse(instance)) Event_Perform(instance, instance, kEventMouse, number);
    });
}

void Input_UpdateMouseEnterLeave() {
    // The stamp marks the instances updated here, so one in both lists is updated once.
    const uint64_t s = EventPass_TakeStamp();
    // The states the two passes below will find, gathered here: every instance they visit is one
    // this walk updates or skips for its stamp. A pass that would find no state of its kind
    // performs nothing and is left out, unless the enter pass ran events before the leave pass.
    uint32_t seen = 0;
    for (int32_t number : {kMouseEnter, kMouseLeave}) {
        const EventObjectList* list = EventObjectLists_Get(kEventMouse, number);
        if (!list) continue;
        for (int32_t k = 0; k < list->count; ++k) {
            const CObject* object = Object_FindByIndex(list->items[k]);
            if (!object) continue;
            for (ObjectInstanceNode* node = object->instances.head; node; node = node->next) {
                CInstance* instance = node->instance;
                if (instance->markedDestroyed || instance->deactivated) continue;
                if (instance->creationStamp < s) {
                    instance->creationStamp = s;
                    instance->MouseOverState = NextMouseOverState(instance->MouseOverState, UnderMouse(instance));
                }
                seen |= uint32_t((instance->MouseOverState & kEntered) == kEntered) |
                        uint32_t((instance->MouseOverState & kLeft) == kLeft) << 1;
            }
        }
    }
    // Each pass takes its stamp as it starts, left out or not, so that every stamp is as it was.
    const uint64_t enterStamp = EventPass_TakeStamp();
    if (seen & 1) {
        EventPass_ForEach(kEventMouse, kMouseEnter, enterStamp, [](CInstance* instance) {
            if ((instance->MouseOverState & kEntered) == kEntered) Event_Perform(instance, instance, kEventMouse, kMouseEnter);
        });
    }
    const uint64_t leaveStamp = EventPass_TakeStamp();  // after the enter pass's events
    if (seen) {
        EventPass_ForEach(kEventMouse, kMouseLeave, leaveStamp, [](CInstance* instance) {
            if ((instance->MouseOverState & kLeft) == kLeft) Event_Perform(instance, instance, kEventMouse, kMouseLeave);
        });
    }
}

void HandleKeyboard() {
    bool anyHeld = false, anyPressed = false, anyReleased = false;
    // With every table clear from the first dispatched key the walk would perform nothing.
    const int32_t end = IO_AnyKeyFrom(kFirstDispatchedKey) ? kIoKeyCount : kFirstDispatchedKey;
    for (int32_t k = kFirstDispatchedKey; k < end; ++k) {
        if (IO_KeyDown(k) || IO_KeyPressed(k)) {
            Input_PerformKeyboardEvent(k);
            anyHeld = true;
            if (IO_KeyPressed(k)) {
                Input_PerformKeyPressEvent(k);
                anyPressed = true;
            }
        }
        if (IO_KeyReleased(k)) {
            Input_PerformKeyReleaseEvent(k);
            anyReleased = true;
        }
    }
    Input_PerformKeyboardEvent(anyHeld ? kAnyKey : kNoKey);
    Input_PerformKeyPressEvent(anyPressed ? kAnyKey : kNoKey);
    Input_PerformKeyReleaseEvent(anyReleased ? kAnyKey : kNoKey);
}

void HandleJoystick() {
    JoystickStateData& j = JoystickState;
    if (RunOptions.noDirectInput) return;
    if (!j.eventsUsedKnown) {
        j.eventsUsed = AnyJoystickEventUsed();
        j.eventsUsedKnown = true;
    }
    if (!j.eventsUsed) return;
    if (j.presentMask & kJoystickProbeDue) {
        j.presentMask &= ~kJoystickProbeDue;
        Joystick_Probe();
    }
    if (j.presentMask == 0) return;
    if (j.presentMask & 1) PerformJoystickEvents(0, kJoystick1Left, kJoystick1ButtonBase);
    if (j.presentMask & 2) PerformJoystickEvents(1, kJoystick2Left, kJoystick2ButtonBase);
}

void Joystick_Probe() {
    if (!JoystickState.eventsUsed) return;
    HostJoystickState state;
    uint32_t mask = JoystickState.presentMask & ~uint32_t(3);
    for (int index = 0; index < 2; ++index) {
        if (HostJoystick_GetState(index, &state)) mask |= 1u << index;
    }
    JoystickState.presentMask = mask;
}

void HandleMouse() {
    ProfileMark mark(kMarkHandleMouse);
    if (!DisplaySettings.windowVisible) return;
    Gesture_ProcessFrame();
    Device_GetRoomPosition(&Input_MouseRoomX, &Input_MouseRoomY, 0);
    if (!LayerMode) ButtonHeldPass();
    ButtonPressedPass();
    if (LayerMode) ButtonHeldPass();
    ButtonReleasedPass();
    Input_UpdateMouseEnterLeave();
    if (IO_WheelUp(0)) Input_PerformMouseEvent(kMouseWheelUp);
    if (IO_WheelDown(0)) Input_PerformMouseEvent(kMouseWheelDown);
}
