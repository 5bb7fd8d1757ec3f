// library/value_record.h: one value, arrays included, as a record of typed items in a byte buffer.
#pragma once

class IBuffer;
struct RValue;

// Writes the value's record at the buffer's position; the flags word is not stored.
void ValueRecord_Write(const RValue& value, IBuffer* buffer);
// Reads one record into a value whose old payload was released or never set.
void ValueRecord_Read(RValue* value, IBuffer* buffer);
