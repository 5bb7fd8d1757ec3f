// library/saved_reader.h: typed reads and writes of saved-game records at a buffer's position; the first failed read spoils the rest.
#pragma once

#include <cstdint>

#include "core/argument_fetch.h"
#include "core/rvalue.h"
#include "library/buffers/buffer.h"

struct SavedReader {
    IBuffer* buffer;
    bool ok = true;
    RValue value{};

    bool Next(int32_t type) {
        if (ok && buffer->Read(type, &value) != 0) ok = false;
        return ok;
    }
    int32_t S32() { return Next(buffer_s32) ? Argument_GetInt32(&value, 0) : 0; }
    uint32_t U32() { return Next(buffer_u32) ? Argument_GetUInt32(&value, 0) : 0; }
    float F32() { return Next(buffer_f32) ? float(Argument_GetReal(&value, 0)) : 0.0f; }
    double F64() { return Next(buffer_f64) ? Argument_GetReal(&value, 0) : 0.0; }
    // A read value counts as true above 0.5.
    bool Bool() { return Next(buffer_s32) && Argument_GetReal(&value, 0) > 0.5; }
    // Bytes from the position to the end of what was written.
    int64_t Left() const { return int64_t(buffer->usedSize) - int64_t(buffer->position); }
    // A count: refused when negative or above what the rest of the buffer could hold at
    // `bytesEach` bytes an item.
    int32_t Count(int64_t bytesEach) {
        const int32_t n = S32();
        if (n < 0 || int64_t(n) * bytesEach > Left()) ok = false;
        return ok ? n : 0;
    }
    ~SavedReader() { RValue_FreeIfNeeded(&value); }
};

inline void SavedWrite_F32(IBuffer* b, float f) {
    RValue v{};
    RValue_SetReal(&v, f);
    b->Write(buffer_f32, &v);
}

inline void SavedWrite_F64(IBuffer* b, double d) {
    RValue v{};
    RValue_SetReal(&v, d);
    b->Write(buffer_f64, &v);
}
