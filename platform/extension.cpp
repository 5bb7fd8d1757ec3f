// platform/extension.cpp: extension packages; none are loaded yet.
#include "platform/extension.h"

// TODO: searches the packages once the EXTN reader builds them.
int Extension_FindFunction(const char* /*name*/) { return -1; }
