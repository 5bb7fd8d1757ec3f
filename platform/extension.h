// platform/extension.h: native extension packages, as far as name resolution needs them.
#pragma once

// Index of the extension function of that name over all packages, -1 when none.
int Extension_FindFunction(const char* name);
