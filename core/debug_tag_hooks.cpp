// core/debug_tag_hooks.cpp: the debugger tag hook, empty until the runner fills it.
#include "core/debug_tag_hooks.h"

DebugTagHooks DebugTag_Hooks;
