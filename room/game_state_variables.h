// room/game_state_variables.h: the accessors of the run-state built-in variables: room progress, score and captions, events and errors, the room's instances, script arguments and fixed values.
#pragma once

#include "core/builtin_variable_values.h"

// Global: none looks at the instance.
BUILTIN_VARIABLE_READ_WRITE(Room);
BUILTIN_VARIABLE_GETTER(RoomFirst);
BUILTIN_VARIABLE_GETTER(RoomLast);
BUILTIN_VARIABLE_READ_WRITE(TransitionKind);
BUILTIN_VARIABLE_READ_WRITE(TransitionSteps);
BUILTIN_VARIABLE_READ_WRITE(Score);
// Crossing from above 0 to 0 or less runs the "no more" Other event on every active instance.
BUILTIN_VARIABLE_READ_WRITE(Lives);
BUILTIN_VARIABLE_READ_WRITE(Health);
BUILTIN_VARIABLE_READ_WRITE(ShowScore);
BUILTIN_VARIABLE_READ_WRITE(ShowLives);
BUILTIN_VARIABLE_READ_WRITE(ShowHealth);
BUILTIN_VARIABLE_READ_WRITE(CaptionScore);
BUILTIN_VARIABLE_READ_WRITE(CaptionLives);
BUILTIN_VARIABLE_READ_WRITE(CaptionHealth);
BUILTIN_VARIABLE_GETTER(EventType);
BUILTIN_VARIABLE_GETTER(EventNumber);
BUILTIN_VARIABLE_GETTER(EventObject);
BUILTIN_VARIABLE_GETTER(EventAction);
BUILTIN_VARIABLE_GETTER(AsyncLoad);
BUILTIN_VARIABLE_GETTER(EventData);
BUILTIN_VARIABLE_READ_WRITE(ErrorOccurred);
BUILTIN_VARIABLE_READ_WRITE(ErrorLast);
BUILTIN_VARIABLE_GETTER(InstanceCount);
// Indexed by position in the current room's active list; -4 (noone) outside it.
BUILTIN_VARIABLE_GETTER(InstanceId);
BUILTIN_VARIABLE_GETTER(SecureMode);
BUILTIN_VARIABLE_GETTER(DebugMode);
BUILTIN_VARIABLE_GETTER(ArgumentRelative);
// Reading outside the passed arguments is a fatal error; writing there is ignored.
BUILTIN_VARIABLE_READ_WRITE(Argument);
BUILTIN_VARIABLE_READ_WRITE(Argument0);
BUILTIN_VARIABLE_READ_WRITE(Argument1);
BUILTIN_VARIABLE_READ_WRITE(Argument2);
BUILTIN_VARIABLE_READ_WRITE(Argument3);
BUILTIN_VARIABLE_READ_WRITE(Argument4);
BUILTIN_VARIABLE_READ_WRITE(Argument5);
BUILTIN_VARIABLE_READ_WRITE(Argument6);
BUILTIN_VARIABLE_READ_WRITE(Argument7);
BUILTIN_VARIABLE_READ_WRITE(Argument8);
BUILTIN_VARIABLE_READ_WRITE(Argument9);
BUILTIN_VARIABLE_READ_WRITE(Argument10);
BUILTIN_VARIABLE_READ_WRITE(Argument11);
BUILTIN_VARIABLE_READ_WRITE(Argument12);
BUILTIN_VARIABLE_READ_WRITE(Argument13);
BUILTIN_VARIABLE_READ_WRITE(Argument14);
BUILTIN_VARIABLE_READ_WRITE(Argument15);
BUILTIN_VARIABLE_GETTER(ArgumentCount);
BUILTIN_VARIABLE_GETTER(PointerInvalid);
BUILTIN_VARIABLE_GETTER(PointerNull);
BUILTIN_VARIABLE_GETTER(Undefined);
