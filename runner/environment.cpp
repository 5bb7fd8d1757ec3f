// runner/environment.cpp: environment lookup.
#include "runner/environment.h"

#include <cstdlib>

#include "core/rvalue.h"

// Looks up a variable and copies its text, since getenv's storage can change later.
char* Platform_GetEnvUTF8(const char* name) {
    if (!name || !*name) return nullptr;
    const char* value = std::getenv(name);
    return value ? String_Duplicate(value) : nullptr;
}
