// tools/packer/embed_source.h: a built container as a C++ source that defines it as a writable byte array.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Defines `uint8_t <arrayName>[]` and `const uint32_t <sizeName>` (the container's byte count).
std::string EmbedSource_Write(const std::vector<uint8_t>& bytes, const std::string& arrayName,
                              const std::string& sizeName);
