// tests/fuzz/json_fuzz.cpp: json_decode's plain-JSON reader, its wrapping and conversion into maps and lists, then json_encode of the result, on arbitrary text.
#include <json-c/json.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "library/ds/ds_map.h"
#include "library/ds/ds_tables.h"
#include "library/json_builtins.h"
#include "library/json_convert.h"
#include "library/json_text_decode.h"

volatile size_t TextSink;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The plain-JSON reader on the same bytes, both ways of reading its top value.
    for (JsonTextRoot as : {JsonTextRoot::Object, JsonTextRoot::WrappedArray}) {
        int32_t direct;
        if (!JsonText_Decode(text.c_str(), std::strlen(text.c_str()), as, &direct)) continue;
        std::string encoded;
        Json_EncodeMapToText(direct, &encoded);
        TextSink = encoded.size();
        DsMap_DestroyByIndex(direct);
    }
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
