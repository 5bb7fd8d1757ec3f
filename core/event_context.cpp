// core/event_context.cpp: the current event.
#include "core/event_context.h"

EventContextData EventContext = {0, 0, 0, 0};
