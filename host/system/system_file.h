// host/system/system_file.h: reading a whole file into memory.
#pragma once

#include <cstdint>
#include <vector>

// Appends the file's bytes; false when it cannot be opened or read.
bool System_ReadFile(const char* path, std::vector<uint8_t>* bytes);
