// library/dll_callbacks.h: the routines handed to a library whose entry point registers callbacks.
#pragma once

// Gives the entry point, in this order, the addresses of the asynchronous map poster
// (map, event number), the map maker (count, then count × {key text, real, text}), and the adders
// of a real (map, key, real) and of a text (map, key, text) to a map.
void DllCallbacks_Register(void* entry);
