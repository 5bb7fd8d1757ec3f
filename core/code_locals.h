// core/code_locals.h: reading the table of code units' local variable names (the function chunk's code-locals section) entry by entry.
#pragma once

#include <cstdint>

// Entry i of the table: the code unit's name, its local count and the names by local index; false
// past the end. The texts stay valid until the table is read again or freed.
bool Variable_CodeLocalsAt(int32_t i, const char** codeName, int32_t* count, const char* const** names);
