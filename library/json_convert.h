// library/json_convert.h: script values, ds_maps and ds_lists to JSON and back (on json-c).
#pragma once

#include <cstdint>
#include <string>

struct RValue;
struct json_object;
class VxObjectBase;
class CDS_Map;
class CDS_List;

// Each conversion holds "DsMutex" while it reads or builds structures. Nested structures are the
// values marked as maps or lists; a structure met again inside itself, or past a depth of 512,
// encodes as null, so encoding always ends.

// New JSON value (null for a value without a JSON form); the caller puts it.
json_object* Json_EncodeValue(const RValue* value);
// How a script object value encodes: filled by the script-object runtime at start-up; while null,
// script objects encode as null.
extern json_object* (*Json_ScriptObjectEncoder)(VxObjectBase* object);
json_object* Json_EncodeMap(const CDS_Map* map);
json_object* Json_EncodeList(const CDS_List* list);
// Structures nested deeper than this are left out of an encoding (written empty).
constexpr int Json_kMaxEncodeDepth = 512;
// The map's JSON text; false (text unchanged) when no live map has the id. `cut` (may be null)
// tells whether structures past Json_kMaxEncodeDepth were left out.
bool Json_EncodeMapToText(int32_t mapId, std::string* text, bool* cut = nullptr);
// Parses the text: a top-level object becomes a new map (its id) when mapId is negative, else its
// members are added to that map and -1 returned. -1 when the text is no JSON object.
int32_t Json_DecodeToMap(const char* text, int32_t mapId);
// json-c's parse of a whole text, except that a string holding a raw control character (below
// 0x20) does not parse: JSON writes those escaped. Null on failure; the caller puts the result.
json_object* Json_ParseText(const char* text);
// A new map / list holding the members / elements, with nested ones marked; its id.
int32_t Json_ObjectToMap(json_object* object);
int32_t Json_ArrayToList(json_object* array);
// Booleans, numbers and strings; anything else gives undefined. out is uninitialised storage.
void Json_ToValue(json_object* json, RValue* out);
