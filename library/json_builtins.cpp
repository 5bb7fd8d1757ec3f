// library/json_builtins.cpp: json_encode and json_decode over the JSON conversion.
#include "library/json_builtins.h"

#include <json-c/json.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/argument_fetch.h"
#include "core/error_report.h"
#include "library/json_convert.h"
#include "library/json_text_decode.h"

namespace {

json_object* Wrap(json_object* value) {
    json_object* object = json_object_new_object();
    json_object_object_add(object, "default", value);
    return object;
}

// Whether a text of the wrapped form parses; only the answer is used, never the objects it makes.
bool Parses(const std::string& text) {
    json_object* parsed = Json_ParseText(text.c_str());
    json_object_put(parsed);
    return parsed != nullptr;
}

}  // namespace

// The wrapped texts decide whether the text decodes at all (a text that fails them gives -1);
// what decodes is built from the parsed value or the raw text, so quotes in the text never add members.
json_object* Json_ParseWrapped(const char* text) {
    if (!text) return nullptr;
    const size_t length = std::strlen(text);
    size_t first = 0, last = length;
    while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
    const bool object = last - first >= 2 && text[first] == '{' && text[last - 1] == '}';
    const bool array = last - first >= 2 && text[first] == '[' && text[last - 1] == ']';
    std::string wrapped;
    if (object) {
        json_object* parsed = Json_ParseText(text);
        if (parsed && json_object_get_type(parsed) == json_type_object) return parsed;
        json_object_put(parsed);
        wrapped = text;
    } else if (array) {
        wrapped = std::string("{ \"default\" : ") + text + " }";
        json_object* parsed = Json_ParseText(wrapped.c_str());
        json_object* list = nullptr;
        if (parsed && json_object_object_get_ex(parsed, "default", &list) && json_object_get_type(list) == json_type_array) {
            json_object* taken = json_object_get(list);
            json_object_put(parsed);
            return Wrap(taken);
        }
        if (parsed) {
            json_object_put(parsed);
            return Wrap(json_object_new_string_len(text, int(length)));
        }
    } else {
        wrapped = std::string("{ \"default\" : \"") + text + "\" }";
        if (Parses(wrapped)) return Wrap(json_object_new_string_len(text, int(length)));
    }
    // The failed text wrapped once more as a string.
    if (!Parses(std::string("{ \"default\" : \"") + wrapped + "\" }")) return nullptr;
    return Wrap(json_object_new_string_len(text, int(length)));
}

void F_JsonEncode(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    std::string text;
    bool cut = false;
    if (argc >= 1 && Json_EncodeMapToText(Argument_GetInt32(args, 0), &text, &cut)) {
        RValue_SetString(result, text.c_str());
    } else {
        RValue_SetString(result, nullptr);
    }
    // Reported once the structures are let go: the report may run code that reads them.
    if (cut) Error_BuildReport("json_encode :: values nested deeper than 512 levels are left out", 0);
}

void F_JsonDecode(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_SetReal(result, -1);
    if (argc < 1) return;
    const char* text;
    char number[64];
    if (args[0].Kind() == kKindString) {
        text = RValue_StringText(&args[0]);
    } else {
        std::snprintf(number, sizeof number, "%.2f", Argument_GetReal(args, 0));
        text = number;
    }
    if (!text) return;
    // Plain JSON is read straight into structures; json-c reads every other text.
    const size_t length = std::strlen(text);
    size_t first = 0, last = length;
    while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
    if (last - first >= 2) {
        int32_t id;
        const bool object = text[first] == '{' && text[last - 1] == '}';
        const bool array = text[first] == '[' && text[last - 1] == ']';
        if ((object || array) && JsonText_Decode(text, length, object ? JsonTextRoot::Object : JsonTextRoot::WrappedArray, &id)) {
            RValue_SetReal(result, id);
            return;
        }
    }
    json_object* root = Json_ParseWrapped(text);
    if (!root) return;
    RValue_SetReal(result, Json_ObjectToMap(root));
    json_object_put(root);
}
