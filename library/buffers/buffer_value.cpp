// library/buffers/buffer_value.cpp: a script value to the bytes of a buffer value type and back.
#include "library/buffers/buffer_value.h"

#include <cstring>

#include "core/argument_fetch.h"
#include "library/buffers/buffer.h"

namespace {

// Little-endian stores and loads; this machine is little-endian, so they are plain copies.
template <typename T>
void Store(uint8_t* bytes, T value) {
    std::memcpy(bytes, &value, sizeof value);
}
template <typename T>
T Load(const uint8_t* bytes) {
    T value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

// A real is stored as it is: a byte store keeps NaN and infinities, which the argument
// conversion would turn into 0.
double AsDouble(RValue* value) {
    uint32_t kind = value->Kind();
    if (kind == kKindNumber || kind == kKindBool) return value->real;
    return Argument_GetReal(value, 0);
}

void SetInt32(RValue* out, int32_t n) {
    RValue_FreeIfNeeded(out);
    out->v64 = 0;
    out->v32 = n;
    out->flags = 0;
    out->kind = kKindInt32;
}

void SetInt64(RValue* out, int64_t n) {
    RValue_FreeIfNeeded(out);
    out->v64 = n;
    out->flags = 0;
    out->kind = kKindInt64;
}

}  // namespace

bool Buffer_EncodeValue(int32_t type, RValue* value, BufferEncoded* out) {
    out->text = nullptr;
    out->length = Buffer_SizeOfType(type);
    switch (type) {
        case buffer_u8:
        case buffer_s8:
            out->bytes[0] = uint8_t(Argument_GetInt32(value, 0));
            return true;
        case buffer_u16:
            Store(out->bytes, uint16_t(Argument_GetUInt32(value, 0)));
            return true;
        case buffer_s16:
            Store(out->bytes, uint16_t(Argument_GetInt32(value, 0)));
            return true;
        case buffer_u32:
            Store(out->bytes, Argument_GetUInt32(value, 0));
            return true;
        case buffer_s32:
            Store(out->bytes, Argument_GetInt32(value, 0));
            return true;
        case buffer_f32:
            Store(out->bytes, float(AsDouble(value)));
            return true;
        case buffer_f64:
            Store(out->bytes, AsDouble(value));
            return true;
        case buffer_bool:
            out->bytes[0] = Argument_GetBool(value, 0) ? 1 : 0;
            return true;
        case buffer_u64:
            Store(out->bytes, Argument_GetInt64(value, 0));
            return true;
        case buffer_string:
        case buffer_text: {
            const char* text = Argument_GetString(value, 0);
            if (!text) return false;
            // A text no buffer could hold has no encoding; its length would not fit the count.
            const size_t length = std::strlen(text) + (type == buffer_string ? 1 : 0);
            if (length > size_t(kBufferMaxSize)) return false;
            out->text = reinterpret_cast<const uint8_t*>(text);
            out->length = int32_t(length);
            return true;
        }
        default:  // buffer_f16 and unknown types have no encoding
            return false;
    }
}

void Buffer_DecodeValue(int32_t type, const uint8_t* bytes, RValue* out) {
    switch (type) {
        case buffer_u8:
        case buffer_bool:
            SetInt32(out, bytes[0]);
            break;
        case buffer_s8:
            SetInt32(out, int8_t(bytes[0]));
            break;
        case buffer_u16:
            SetInt32(out, Load<uint16_t>(bytes));
            break;
        case buffer_s16:
            SetInt32(out, Load<int16_t>(bytes));
            break;
        case buffer_u32:
            SetInt64(out, Load<uint32_t>(bytes));
            break;
        case buffer_s32:
            SetInt32(out, Load<int32_t>(bytes));
            break;
        case buffer_f32:
            RValue_AssignReal(out, Load<float>(bytes));
            break;
        case buffer_f64:
            RValue_AssignReal(out, Load<double>(bytes));
            break;
        case buffer_u64:
            SetInt64(out, Load<int64_t>(bytes));
            break;
        default:
            RValue_AssignReal(out, 0.0);
            break;
    }
}
