// host/system/system_file.h: opening and reading regular files without blocking or reading without bound, and the machine's identity.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>


// The most any whole-file reader takes: sizes are kept as 32-bit signed numbers.
constexpr uint64_t kSystemFileMaxBytes = uint64_t(INT32_MAX);

// Opens a regular file for reading and gives its size; -1 for anything else. A pipe, a device or a
// folder is refused before it is opened, so the call never blocks on one; *whyNot (may be null)
// then says "not a regular file", and stays null when the path names nothing readable.
int System_OpenRegularFile(const char* path, uint64_t* size, const char** whyNot = nullptr);
// Reads exactly `size` bytes at `offset`; false on an error or a file that ends first.
bool System_ReadAt(int fd, void* out, size_t size, uint64_t offset);
// True when the path names a regular file this process may read; nothing is opened.
bool System_IsReadableFile(const char* path);
// Appends a regular file's bytes when it holds at most `limit`; false when it cannot be opened, is
// no regular file, is larger or cannot be read whole.
bool System_ReadFile(const char* path, std::vector<uint8_t>* bytes, uint64_t limit = kSystemFileMaxBytes);

// The machine's identity text (the system's machine id, standing in for the registry's machine GUID);
// "NOT SUPPORTED" when the machine has none.
std::string System_MachineId();
