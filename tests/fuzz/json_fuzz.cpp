// tests/fuzz/json_fuzz.cpp: json_decode's wrapping and conversion into maps and lists, then json_encode of the result, on arbitrary text.
#include <json-c/json.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "library/ds_map.h"
#include "library/ds_tables.h"
#include "library/json_builtins.h"
#include "library/json_convert.h"

volatile size_t TextSink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    json_object* root = Json_ParseWrapped(text.c_str());
    if (!root) return 0;
    const int32_t map = Json_ObjectToMap(root);
    json_object_put(root);
    std::string encoded;
    Json_EncodeMapToText(map, &encoded);
    TextSink = encoded.size();
    DsMap_DestroyByIndex(map);
    return 0;
}
