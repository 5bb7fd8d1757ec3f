// core/event_context.h: the event now running (object, type, number, action), kept by the event dispatch.
#pragma once

#include <cstdint>

constexpr int32_t kEventTypeShaderError = -1;
constexpr int32_t kEventTypeTimeline = 100000;

struct EventContextData {
    int32_t objectIndex;  // object (or time-line) index; "event_object"
    int32_t type;         // "event_type"
    int32_t number;       // "event_number"
    int32_t action;       // "event_action"
};
extern EventContextData EventContext;
