// tests/fuzz/gamepad_mapping_fuzz.cpp: game-pad mapping text on arbitrary bytes: the lines of a file,
// one line as a script gives it, the look-up and the mappings text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "runner/input/gamepad_mapping.h"

volatile size_t TextSink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    Gamepad_ParseMappings(text, size);
    // A script's line stops at its first NUL.
    const std::string line(text, size);
    Gamepad_ParseMapping(line.c_str(), std::strlen(line.c_str()));
    uint8_t guid[16] = {};
    std::memcpy(guid, data, size < sizeof guid ? size : sizeof guid);
    size_t sum = Gamepad_FindMapping(guid) ? 1 : 0;
    sum += Gamepad_MappingsText().size();
    Gamepad_ClearMappings();
    TextSink = sum;
    return 0;
}
