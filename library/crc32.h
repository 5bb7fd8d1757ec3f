// library/crc32.h: CRC-32 with the reflected polynomial 0xEDB88320, the register started at all ones and no final inversion.
#pragma once

#include <cstdint>

// Every result is the bitwise complement of the common CRC-32 of the same bytes ("abc" gives
// 0xCADBBE3D). Map-key hashes and datagram checksums depend on exactly this variant.
uint32_t Crc32_Update(const void* data, int32_t length, uint32_t value);
// From 0xFFFFFFFF; zero bytes give 0xFFFFFFFF.
uint32_t Crc32_Bytes(const void* data, int32_t length);
// Over the bytes before the NUL; a null text gives 0xFFFFFFFF.
uint32_t Crc32_String(const char* text);
