// library/json_builtins.h: json_encode and json_decode, registered by the file module's table.
#pragma once

#include "core/builtin_registry.h"

void F_JsonEncode(RValue*, CInstance*, CInstance*, int, RValue*);
void F_JsonDecode(RValue*, CInstance*, CInstance*, int, RValue*);

// The text json_decode reads: an object text as it stands; any other text becomes the object
// {"default": text}, built by json-c so that quotes and backslashes stay plain characters (a text
// in square brackets that parses as an array goes in as that array). Null for a null text. The
// caller puts the result.
struct json_object;
json_object* Json_ParseWrapped(const char* text);
