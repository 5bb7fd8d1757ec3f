// host/system/system_file.h: reading a whole file into memory, and the machine's identity.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Appends the file's bytes; false when it cannot be opened or read.
bool System_ReadFile(const char* path, std::vector<uint8_t>* bytes);

// The machine's identity text (the system's machine id, standing in for the registry's machine GUID);
// "NOT SUPPORTED" when the machine has none.
std::string System_MachineId();
