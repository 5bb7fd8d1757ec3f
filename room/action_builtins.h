// room/action_builtins.h: the family of drag-and-drop action built-ins.
#pragma once

// Registers the family from its table; the order is binding (a row's position is its id).
void RegisterActionFunctions();
