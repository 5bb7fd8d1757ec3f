// platform/extension.cpp: extension packages; the game data of this system brings none.
#include "platform/extension.h"

#include <cstring>

#include "core/console.h"

// TODO: searches the packages once the EXTN reader builds them.
int Extension_FindFunction(const char* /*name*/) { return -1; }

bool Extension_Load(const uint8_t* data, uint32_t size, const uint8_t* /*base*/) {
    uint32_t count = 0;
    if (size >= 4) std::memcpy(&count, data, 4);
    if (count == 0) return true;
    // TODO: packages (their files, functions and constants) once native extensions are supported;
    // until then a game that lists some runs without them.
    DebugConsole->Output("Extension packages are not supported: %u package(s) ignored\n", count);
    return true;
}

// TODO: defines the packages' constants and binds their functions once packages are read.
bool Extension_Prepare() { return true; }
