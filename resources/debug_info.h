// resources/debug_info.h: the debug-info file beside the game data: line tables and source texts per code index, and the debugger's texts.
#pragma once

#include <cstdint>

// Reads a whole debug-info file ("FORM" container, offsets from its first byte). Takes the block
// (a memory-manager block) whatever its content; DebugInfo_Free frees it. A block whose FORM size
// word does not match its size is kept but not read. True.
bool DebugInfo_Load(uint8_t* block, uint32_t size);
// Frees the block and forgets every table.
void DebugInfo_Free();
// True when a file was read whose size word matched: code then takes its sources and lines from it.
bool DebugInfo_IsLoaded();

// The whole file as it was read (also one whose size word did not match); null and 0 when none.
const uint8_t* DebugInfo_Bytes(uint32_t* size);

// The line table of a code index: `wordCount` little-endian words from `words` (which may be
// unaligned). False when the file has none for that index or it does not fit the file.
bool DebugInfo_LineTable(int32_t codeIndex, const uint8_t** words, uint32_t* wordCount);
// The source text of a code index, or null.
const char* DebugInfo_SourceText(int32_t codeIndex);
// The texts the remote debugger sends with the game structure.
int32_t DebugInfo_InstanceTextCount();
const char* DebugInfo_InstanceText(int32_t i);
