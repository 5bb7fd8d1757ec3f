// scriptobjects/json_objects.h: the JSON object: parse through the json-c tokener, stringify in the engine's JSON text form.
#pragma once

#include <cstddef>
#include <string>

class VxObjectBase;
struct RValue;
struct json_object;

// Builds JSON and puts it on the global object.
void JS_InitJsonObject();

// JSON.parse's work: out (holding nothing) receives the value; false after a SyntaxError was thrown.
bool Json_ParseText(const char* text, size_t length, RValue* out);
// The engine's JSON encoder for a script object (its hook): an Array's elements as a JSON array, any
// other object's enumerable own properties as members; null for a cycle or past 512 levels.
json_object* JS_ObjectToJson(VxObjectBase* object);
// JSON.stringify's work: the value's JSON text; false when a script object holds itself (a cycle).
bool Json_StringifyValue(const RValue* value, std::string* text);
