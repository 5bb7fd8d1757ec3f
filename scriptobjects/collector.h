// scriptobjects/collector.h: the mark-and-sweep collector of script objects (GC_Collect itself is declared with the frame services).
#pragma once

#include <cstdint>

// Shutdown: frees every script object left in the table (instances excepted) without running "dispose".
void GC_DestroyAllObjects();
// Objects the last collection freed (for tests and the memory report).
int32_t GC_LastFreedCount();
