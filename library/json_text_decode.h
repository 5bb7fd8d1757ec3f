// library/json_text_decode.h: json_decode's own reader of plain JSON text, building the maps and lists as it reads.
#pragma once

#include <cstddef>
#include <cstdint>

// What the text's one value becomes: the new map itself (an object), or the nested list of the new
// map's "default" member (an array, as json_decode wraps one).
enum class JsonTextRoot { Object, WrappedArray };

// Reads text of the plain JSON grammar into a new map, with exactly the structures, values, marks and
// ids that parsing it with json-c and converting the result would give; under "DsMutex". False, with
// nothing left built, for any other text (comments, other literals or white space, a member name
// twice in one object, nesting near json-c's depth limit, numbers out of range, text after the
// value ...): json-c's reading of it decides, and the caller takes that route.
bool JsonText_Decode(const char* text, size_t length, JsonTextRoot root, int32_t* mapId);
