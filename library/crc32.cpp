// library/crc32.cpp: the table-driven CRC-32 update.
#include "library/crc32.h"

#include <array>
#include <cstring>

namespace {

// Built at compile time, so no routine has to fill it first and any thread may read it.
constexpr std::array<uint32_t, 256> kTable = [] {
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}();

}  // namespace

uint32_t Crc32_Update(const void* data, int32_t length, uint32_t value) {
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (int32_t i = 0; i < length; ++i) value = (value >> 8) ^ kTable[(value ^ bytes[i]) & 0xFF];
    return value;
}

uint32_t Crc32_Bytes(const void* data, int32_t length) { return Crc32_Update(data, length, 0xFFFFFFFFu); }

uint32_t Crc32_String(const char* text) {
    if (!text) return 0xFFFFFFFFu;
    return Crc32_Bytes(text, int32_t(std::strlen(text)));
}
