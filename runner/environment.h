// runner/environment.h: the process environment and fixed facts of this platform.
#pragma once

// The variable's value as a new memory-manager text (free with MemoryManager_Free); null when the
// name is null or empty or the variable is unset. Names and values are UTF-8 already on this platform.
char* Platform_GetEnvUTF8(const char* name);

// Vertex colours need no byte-order swap between byte buffers and vertex buffers here.
inline bool Platform_NeedsVertexColourSwap() { return false; }
