// world/event_context.cpp: the current event.
#include "world/event_context.h"

EventContextData EventContext = {0, 0, 0, 0};
