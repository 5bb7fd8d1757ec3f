// library/buffer_table.h: the table of byte buffers that scripts and other modules name by index.
#pragma once

#include <cstdint>

class IBuffer;

// A new buffer's index (the first empty slot, else a new one).
int32_t Buffer_Create(int32_t size, int32_t type, int32_t alignment);
// Takes the buffer into the table; its index.
int32_t Buffer_Add(IBuffer* buffer);
// Null for an index outside the table or an empty slot.
IBuffer* Buffer_Get(int32_t index);
// False when there is no such buffer or others still use it.
bool Buffer_Delete(int32_t index);
