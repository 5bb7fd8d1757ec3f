// core/script.cpp: the script table; the SCPT reader fills it.
#include "core/script.h"

// TODO: searches the scripts once the SCPT reader loads them.
int Script_IndexOf(const char* /*name*/) { return -1; }
