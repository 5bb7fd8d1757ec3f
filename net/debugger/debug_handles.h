// net/debugger/debug_handles.h: the ids the debugger gets in place of addresses: code blocks, arrays, script objects and pointers.
#pragma once

#include <cstdint>

class VMBuffer;
class VxObjectBase;
struct SharedArray;

// A handle is a 64-bit word: a kind in bits 56..63, an id of our table in bits 32..55 and, for
// code, the byte offset of an instruction in bits 0..31 (the debugger adds offsets to a block's
// handle to name breakpoint positions). 0 is never issued. A handle we did not issue names nothing.

// Code handles last while the link is open: the debugger keeps them from the game structure on.
uint64_t DebugHandle_ForCode(const VMBuffer* buffer);
// The block a position names and the offset in it: a live block holding an instruction that
// starts at that offset. Null when the handle was not issued, the block is gone or the offset is
// outside it, unaligned or inside an operand.
VMBuffer* DebugHandle_CodeAt(uint64_t position, int32_t* offset);
// The bytes a code handle was issued for (breakpoints on one block apply to every buffer over
// them); null when not issued.
const uint8_t* DebugHandle_CodeBytes(uint64_t position);

// Value handles: an array is held (one reference) until the handles are released; a script object
// is checked against the object table when it is looked up. Pointers are never followed.
uint64_t DebugHandle_ForArray(SharedArray* array);
uint64_t DebugHandle_ForObject(VxObjectBase* object);
uint64_t DebugHandle_ForPointer(const void* pointer);
// Null when the handle was not issued (or released) or the object is gone.
SharedArray* DebugHandle_Array(uint64_t handle);
VxObjectBase* DebugHandle_Object(uint64_t handle);

// Releases the value handles (their arrays' references): when the game runs on after a pause, and
// when the table is full. Code handles stay.
void DebugHandle_ReleaseValues();
// Everything, at disconnect.
void DebugHandle_Reset();
int32_t DebugHandle_ValueCount();
