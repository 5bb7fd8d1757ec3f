// platform/extension.h: native extension packages: the EXTN reader, their Prepare step and name resolution.
#pragma once

#include <cstdint>

// Index of the extension function of that name over all packages, -1 when none.
int Extension_FindFunction(const char* name);
// The EXTN reader: (chunk data, chunk size, container base). Packages are not supported yet: an
// empty chunk is accepted, one that lists packages is logged and its packages are left out.
bool Extension_Load(const uint8_t* data, uint32_t size, const uint8_t* base);
// The first Prepare step: the packages' constants and function bindings; true with no packages.
bool Extension_Prepare();
