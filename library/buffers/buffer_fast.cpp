// library/buffers/buffer_fast.cpp: single-byte reads and writes of the fast buffer.
#include "library/buffers/buffer_fast.h"

#include "core/argument_fetch.h"

// Moves single bytes at the cursor after checking the type and then the bounds, so a refused call
// leaves cursor and data as they were. Peek and Poke take their own offset and never touch the
// cursor.
int32_t Buffer_Fast::Write(int32_t valueType, RValue* value) {
    if (valueType != buffer_u8) return kBufferFastWrongType;
    if (position < 0 || position >= size) return kBufferWriteNoRoom;
    data[position++] = uint8_t(Argument_GetInt32(value, 0));
    return kBufferWriteDone;
}

// The output is zeroed first, so each failing return still leaves a real 0 in it.
int32_t Buffer_Fast::Read(int32_t valueType, RValue* out) {
    RValue_AssignReal(out, 0.0);
    if (valueType != buffer_u8) return kBufferFastWrongType;
    if (position < 0 || position >= size) return kBufferWriteNoRoom;
    RValue_AssignReal(out, data[position++]);
    return 0;
}

void Buffer_Fast::Peek(int32_t offset, int32_t valueType, RValue* out) {
    RValue_AssignReal(out, 0.0);
    if (valueType == buffer_u8 && offset >= 0 && offset < size) RValue_AssignReal(out, data[offset]);
}

void Buffer_Fast::Poke(int32_t offset, int32_t valueType, RValue* value) {
    if (valueType == buffer_u8 && offset >= 0 && offset < size) data[offset] = uint8_t(Argument_GetInt32(value, 0));
}
