// library/buffers/buffer_table.h: the table of byte buffers that scripts and other modules name by index.
#pragma once

#include <cstdint>

#include "core/rvalue.h"

class IBuffer;

// Every table operation takes the "Buffer_Alloc" lock, so any thread may create buffers while the
// main thread looks them up. The table never shrinks and hands out the lowest free index first.

// Marks the first free slot taken (growing the table to 32, then by doubling) and returns its index.
// A taken slot names no buffer until Buffer_Store fills it or Buffer_FreeSlot empties it.
int32_t Buffer_AllocSlot();
// Fills a taken slot; the table owns the buffer from here.
void Buffer_Store(int32_t index, IBuffer* buffer);
// A fast buffer for buffer_fast, a standard one for the other kinds; its index. An unknown kind is a
// fatal script error and gives -1 with no slot kept.
int32_t Buffer_Create(int32_t size, int32_t type, int32_t alignment);
// A fixed buffer of alignment 1 over the memory (freed with the buffer when `owns`); its index.
int32_t Buffer_CreateFromMemory(void* memory, int32_t size, bool owns);
// Takes the buffer into the table; its index.
int32_t Buffer_Add(IBuffer* buffer);
// Null for an index outside the table, an empty slot or a slot still being filled.
IBuffer* Buffer_Get(int32_t index);
// Write on the buffer of that index; -1 after "Illegal Buffer Index %d" when there is none.
int32_t Buffer_WriteById(int32_t index, int32_t type, RValue* value);
// False, deleting nothing, for an index without a buffer or a buffer that others hold.
bool Buffer_Delete(int32_t index);
// Deletes the slot's buffer, if any, and empties the slot.
void Buffer_FreeSlot(int32_t index);
// Game end: every buffer deleted, every slot empty; the capacity stays.
void Buffer_FreeAll();
// Slots in the table (tests).
int32_t Buffer_Capacity();
