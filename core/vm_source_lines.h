// core/vm_source_lines.h: turning an instruction offset into a source line through a code's line table.
#pragma once

#include <cstdint>

class VMBuffer;

// One entry of a line table: pairs of 32-bit integers sorted by offset.
struct VMLinePair {
    int32_t offset;          // instruction byte offset
    int32_t sourcePosition;  // byte offset into the source text
};

// The last pair whose offset is not above the given one; null for a null table, or when the first
// pair is already above it. The pair is copied into static storage.
const VMLinePair* VM_FindLineEntry(const VMBuffer* lineTable, int32_t offset);
// The line number of the pair's position (counting "#line FILE N" directives), or -1. When file is
// given and a directive names one, it receives a new memory-manager copy of the name.
int VM_SourceLine(const VMLinePair* pair, const char* source, char** file = nullptr);
// The text of that line, at most 255 bytes, in a static buffer; "<unknown source line>" for null.
const char* VM_SourceLineText(const VMLinePair* pair, const char* source);
