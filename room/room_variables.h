// room/room_variables.h: the accessors of the current room's built-in variables: size, caption, speed, colour, background slots and views.
#pragma once

#include "core/builtin_variable_values.h"

// Global; a room must be current (without one, reads give 0 and writes change nothing). The slot
// variables take the slot from the index, slot 0 outside 0 .. 7.
BUILTIN_VARIABLE_READ_WRITE(RoomWidth);
BUILTIN_VARIABLE_READ_WRITE(RoomHeight);
BUILTIN_VARIABLE_READ_WRITE(RoomCaption);
// Below 1 after rounding: reported, refused (false).
BUILTIN_VARIABLE_READ_WRITE(RoomSpeed);
BUILTIN_VARIABLE_READ_WRITE(RoomPersistent);
BUILTIN_VARIABLE_READ_WRITE(BackgroundColor);
BUILTIN_VARIABLE_READ_WRITE(BackgroundShowColor);
BUILTIN_VARIABLE_READ_WRITE(BackgroundVisible);
BUILTIN_VARIABLE_READ_WRITE(BackgroundForeground);
BUILTIN_VARIABLE_READ_WRITE(BackgroundIndex);
BUILTIN_VARIABLE_READ_WRITE(BackgroundX);
BUILTIN_VARIABLE_READ_WRITE(BackgroundY);
BUILTIN_VARIABLE_GETTER(BackgroundWidth);
BUILTIN_VARIABLE_GETTER(BackgroundHeight);
BUILTIN_VARIABLE_READ_WRITE(BackgroundHTiled);
BUILTIN_VARIABLE_READ_WRITE(BackgroundVTiled);
BUILTIN_VARIABLE_READ_WRITE(BackgroundXScale);
BUILTIN_VARIABLE_READ_WRITE(BackgroundYScale);
BUILTIN_VARIABLE_READ_WRITE(BackgroundHSpeed);
BUILTIN_VARIABLE_READ_WRITE(BackgroundVSpeed);
BUILTIN_VARIABLE_READ_WRITE(BackgroundBlend);
BUILTIN_VARIABLE_READ_WRITE(BackgroundAlpha);
BUILTIN_VARIABLE_READ_WRITE(ViewEnabled);
BUILTIN_VARIABLE_GETTER(ViewCurrent);
