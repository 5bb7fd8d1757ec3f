// runner/input/input_variables.h: the accessors of the mouse and keyboard built-in variables, over input device 0.
#pragma once

#include "core/builtin_variable_values.h"

// Global. The button and key setters keep only values the input state accepts (buttons 1 to 3,
// current keys 0 to 255).
BUILTIN_VARIABLE_GETTER(MouseX);
BUILTIN_VARIABLE_GETTER(MouseY);
BUILTIN_VARIABLE_READ_WRITE(MouseButton);
BUILTIN_VARIABLE_READ_WRITE(MouseLastButton);
BUILTIN_VARIABLE_READ_WRITE(KeyboardKey);
BUILTIN_VARIABLE_READ_WRITE(KeyboardLastKey);
BUILTIN_VARIABLE_READ_WRITE(KeyboardLastChar);
BUILTIN_VARIABLE_READ_WRITE(KeyboardString);
BUILTIN_VARIABLE_READ_WRITE(CursorSprite);
