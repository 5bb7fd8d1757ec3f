// core/async_events.cpp: the asynchronous-event hooks, empty until the map store fills them.
#include "core/async_events.h"

AsyncEventHooks Async_Hooks;
