// library/ini_builtins.h: registering the ini_* built-ins and closing the ini file they keep open.
#pragma once

#include "core/builtin_registry.h"

// The eleven ini built-ins, in their order within the file family.
void Ini_RegisterBuiltins();
// Writes the open ini file out (when it changed and has a name) and closes it.
void Ini_CloseCurrent();
