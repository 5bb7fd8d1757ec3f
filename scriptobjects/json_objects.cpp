// scriptobjects/json_objects.cpp: JSON.parse (json-c tokener to script values) and JSON.stringify (script values to JSON text).
#include "scriptobjects/json_objects.h"

#include <json-c/json.h>

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstdint>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/current_object_stack.h"
#include "core/object_base.h"
#include "core/shared_array.h"
#include "library/json_convert.h"
#include "scriptobjects/array_objects.h"
#include "scriptobjects/conversions.h"
#include "scriptobjects/exceptions.h"
#include "scriptobjects/native_helpers.h"
#include "scriptobjects/object_model.h"
#include "scriptobjects/properties.h"

namespace {

// Structures nested deeper than this write as null, as the engine's other JSON encoder does.
constexpr size_t kMaxDepth = 512;

// ---- Parsing -----------------------------------------------------------------------------------------

void FromJson(json_object* json, RValue* out) {
    // Converts a json-c tree by recursion, depth first. out is overwritten, not released, so it
    // should hold nothing on entry. How deep the recursion goes is bounded by the nesting limit of
    // the tokener that built the tree.
    switch (json_object_get_type(json)) {
        // Booleans arrive as the numbers 1 and 0, so true parsed and then stringified comes out as
        // 1.000000.
        case json_type_boolean: RValue_SetReal(out, json_object_get_boolean(json) ? 1.0 : 0.0); return;
        case json_type_double:
        // Integers pass through a double as well, so beyond 2^53 they are rounded:
        // 9007199254740993 becomes 9007199254740992.
        case json_type_int: RValue_SetReal(out, json_object_get_double(json)); return;
        case json_type_string: RValue_InitString(out, json_object_get_string(json)); return;
        case json_type_object: {
            VxObjectBase* object = JS_NewPlainObject();
            // Keeps the new object on the current-object stack while its members, which may create
            // further objects, are converted.
            CurrentObjectGuard guard(object);
            json_object_object_foreach(json, key, member) {
                RValue value;
                FromJson(member, &value);
                object->AddValueProperty(key, &value, kAttrAll);
                RValue_FreeIfNeeded(&value);
            }
            JS_SetObject(out, object);
            return;
        }
        case json_type_array: {
            std::vector<RValue> elements(json_object_array_length(json));
            for (size_t i = 0; i < elements.size(); ++i) FromJson(json_object_array_get_idx(json, i), &elements[i]);
            JS_SetObject(out, JS_NewArrayObject(int32_t(elements.size()), elements.data()));
            for (RValue& e : elements) RValue_FreeIfNeeded(&e);
            return;
        }
        // json-c represents null as a null pointer and reports the null type for it, so both a
        // null member and a text that is just "null" end up here as undefined.
        default: RValue_SetUndefined(out); return;  // null
    }
}

// ---- Walking objects ----------------------------------------------------------------------------------

// f(key, value) for each enumerable own property, in the object's order; value is a plain copy and a
// getter is not called.
template <class F>
void ForEachMember(VxObjectBase* o, F f) {
    PropertyIterator it(o, kAttrEnumerable);
    RValue name;
    while (it.Next(&name)) {
        const char* key = RValue_StringText(&name) ? RValue_StringText(&name) : "";
        RValue value;
        JS_GetPropertyOf(o, &value, key);
        // key points into name, so name is released only after f has returned; f has to copy the
        // key if it wants to keep it.
        f(key, &value);
        RValue_FreeIfNeeded(&name);
    }
}

// f(element) for each index below the array's length, holes as unset. Arrays are written as arrays:
// their elements are not enumerable, so the members alone would lose them.
template <class F>
void ForEachElement(VxObjectBase* o, F f) {
    // An object without a backing store counts as length 0. The length is read once, before the
    // first call of f.
    VxObjectBase* store = JS_ArrayStore(o);
    const uint32_t length = store ? JS_ArrayStoreLength(store) : 0;
    for (uint32_t i = 0; i < length; ++i) f(store->GetSlot(int32_t(i)));
}

// The objects being written, outermost first: one met again inside itself is a cycle.
class ObjectPath {
public:
    // False (nothing entered) for a cycle, a depth past the limit, or an accessor pair, which has no JSON form.
    bool Enter(VxObjectBase* o) {
        // A null object is refused like an accessor pair, without being marked as a cycle.
        if (!o || o->objectKind == kObjectKindAccessor) return false;
        // The path holds just the objects now open, so an object that appears twice side by side
        // is written twice; it is a cycle only when met inside itself.
        if (std::find(path_.begin(), path_.end(), o) != path_.end()) {
            // The mark stays set until Reset. Writing goes on with null in this place, and the
            // caller asks Cyclic() at the end.
            cyclic_ = true;
            return false;
        }
        // Checked after the cycle test. With 512 objects open the next one is refused, but this
        // does not set the cycle mark, so deep nesting gives null rather than an error.
        if (path_.size() >= kMaxDepth) return false;
        path_.push_back(o);
        return true;
    }
    // To be called once for each Enter that returned true and not after a refusal, or it would
    // remove an outer object from the path.
    void Leave() { path_.pop_back(); }
    size_t Depth() const { return path_.size(); }
    bool Cyclic() const { return cyclic_; }
    void Reset() {
        path_.clear();
        cyclic_ = false;
    }

private:
    std::vector<VxObjectBase*> path_;
    bool cyclic_ = false;
};

// ---- The engine's JSON encoder: script objects as json-c values --------------------------------------

// One path for every nested call: the engine's encoder calls back here for objects inside objects.
ObjectPath EncoderPath;

json_object* ObjectToJson(VxObjectBase* o) {
    // A null pointer is json-c's form of null, so a refused object shows up as null in its parent.
    if (!EncoderPath.Enter(o)) return nullptr;
    json_object* json;
    if (JS_HasClass(o, "Array")) {
        json = json_object_new_array();
        // json_object_array_add takes over the encoded value, as json_object_object_add does
        // below, so nothing is released here. Json_EncodeValue may come back to ObjectToJson,
        // which then finds this object on EncoderPath.
        ForEachElement(o, [&](const RValue* e) { json_object_array_add(json, Json_EncodeValue(e)); });
    } else {
        json = json_object_new_object();
        ForEachMember(o, [&](const char* key, const RValue* v) { json_object_object_add(json, key, Json_EncodeValue(v)); });
    }
    EncoderPath.Leave();
    // Depth 0 means the outermost object is finished. The path is shared between calls, so a cycle
    // mark must not be carried into the next encoding.
    if (EncoderPath.Depth() == 0) EncoderPath.Reset();
    return json;
}

// ---- Writing -----------------------------------------------------------------------------------------

class JsonWriter {
public:
    // Keeps a reference to the string and only appends to it, so the string has to outlive the
    // writer and be emptied beforehand if need be.
    explicit JsonWriter(std::string* out) : out_(*out) {}
    void Value(const RValue* v);
    bool Cyclic() const { return path_.Cyclic(); }

private:
    void Text(const char* s);
    void EngineArray(const RValue* v);

    std::string& out_;
    ObjectPath path_;
};

// Writes a quoted JSON string; a null pointer is written as an empty one.
void JsonWriter::Text(const char* s) {
    static constexpr char kHex[] = "0123456789abcdef";
    out_ += '"';
    for (const char* p = s ? s : ""; *p; ++p) {
        // The unsigned type matters: where char is signed, bytes from 0x80 up would be negative,
        // pass the c < 0x20 test and be escaped as control characters.
        const unsigned char c = static_cast<unsigned char>(*p);
        switch (c) {
            case '\b': out_ += "\\b"; break;
            case '\t': out_ += "\\t"; break;
            case '\n': out_ += "\\n"; break;
            case '\r': out_ += "\\r"; break;
            case '"': out_ += "\\\""; break;
            // The slash is escaped too, which JSON allows but does not require: a/b is written as
            // a\/b.
            case '/': out_ += "\\/"; break;
            case '\\': out_ += "\\\\"; break;
            default:
                if (c < 0x20) {
                    out_ += "\\u00";
                    out_ += kHex[c >> 4];
                    out_ += kHex[c & 15];
                } else {
                    // Bytes from 0x80 up are copied as they are, so UTF-8 sequences pass through
                    // whole.
                    out_ += char(c);
                }
        }
    }
    out_ += '"';
}

// The rows are run together into one flat list: rows {1, 2} and {3} become [ 1.000000, 2.000000,
// 3.000000 ]. A null or empty array is written as [ ].
void JsonWriter::EngineArray(const RValue* v) {
    out_ += '[';
    bool first = true;
    if (v->arr) {
        for (int32_t r = 0; r < v->arr->rowCount; ++r) {
            for (int32_t c = 0; c < v->arr->rows[r].length; ++c) {
                out_ += first ? " " : ", ";
                first = false;
                Value(&v->arr->rows[r].elements[c]);
            }
        }
    }
    out_ += " ]";
}

void JsonWriter::Value(const RValue* v) {
    // Room for the longest "%lf" result: the largest double has 309 digits before the point, and
    // with sign, point, six decimals and the NUL that makes 318 characters.
    char text[400];
    switch (v->Kind()) {
        case kKindNumber:
            // JSON has no form for NaN or the infinities.
            if (!std::isfinite(v->real)) {
                out_ += "null";
            } else {
                // Always six decimals: 1 is written as 1.000000, and 0.0000001 as 0.000000.
                std::snprintf(text, sizeof text, "%lf", v->real);
                out_ += text;
            }
            return;
        case kKindInt32:
            std::snprintf(text, sizeof text, "%d", v->v32);
            out_ += text;
            return;
        case kKindInt64:
            std::snprintf(text, sizeof text, "%" PRId64, v->v64);
            out_ += text;
            return;
        // A boolean keeps its truth value in the real field, not in v32.
        case kKindBool: out_ += v->real != 0.0 ? "true" : "false"; return;
        case kKindString: Text(RValue_StringText(v)); return;
        case kKindPtr:
            std::snprintf(text, sizeof text, "%p", v->ptr);
            Text(text);
            return;
        case kKindArray:
            if (path_.Depth() >= kMaxDepth) break;
            EngineArray(v);
            return;
        case kKindObject: {
            VxObjectBase* o = v->obj;
            // A refused object leaves the switch and is written as null, with no Leave since
            // nothing was entered. If it was a cycle, the mark in path_ later makes
            // Json_StringifyValue return false.
            if (!path_.Enter(o)) break;
            bool first = true;
            if (JS_HasClass(o, "Array")) {
                out_ += '[';
                ForEachElement(o, [&](const RValue* e) {
                    out_ += first ? " " : ", ";
                    first = false;
                    Value(e);
                });
                out_ += " ]";
            } else {
                out_ += '{';
                // The first member is preceded by a space and later ones by a comma and a space,
                // so one member a holding 1 gives { "a": 1.000000 }.
                ForEachMember(o, [&](const char* key, const RValue* member) {
                    out_ += first ? " " : ", ";
                    first = false;
                    Text(key);
                    out_ += ": ";
                    Value(member);
                });
                out_ += " }";
            }
            path_.Leave();
            return;
        }
        default: break;
    }
    // Reached by refused objects, by arrays at the depth limit and by kinds without a case above.
    out_ += "null";
}

// ---- The built-ins -----------------------------------------------------------------------------------

void JsonParse(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue undefined, text;
    RValue_SetUndefined(&undefined);
    JS_SetUnset(&text);
    const int r = JS_ToString(&text, argc > 0 ? &args[0] : &undefined);
    // An exception is already pending, so no second error is thrown over it.
    if (r == kJsExceptionRaised) return;
    if (r != kJsConverted) return JS_ThrowTypeError("Could not convert JSON.parse argument to string before parsing");
    const char* s = RValue_StringText(&text) ? RValue_StringText(&text) : "";
    RValue value;
    // result is replaced only on success. The plain assignment hands over what value holds, which
    // is why value is not released afterwards.
    if (Json_ParseText(s, std::strlen(s), &value)) {
        RValue_FreeIfNeeded(result);
        *result = value;
    }
    // s points into this string, so it must last until the parse is over.
    RValue_FreeIfNeeded(&text);
}

void JsonStringify(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue undefined;
    RValue_SetUndefined(&undefined);
    std::string text;
    // On a cycle the partly written text is dropped and the TypeError takes its place.
    if (!Json_StringifyValue(argc > 0 ? &args[0] : &undefined, &text))
        return JS_ThrowTypeError("JSON.stringify - cyclic object value");
    JS_ReturnText(result, text.c_str());
}

constexpr NativeMethodRow kJsonMethods[] = {
    {"parse", JsonParse, 0},
    {"stringify", JsonStringify, 0},
};

}  // namespace

bool Json_ParseText(const char* text, size_t length, RValue* out) {
    // json_tokener_parse_ex takes its length as an int, and one more byte is passed for the NUL,
    // so length + 1 has to fit as well.
    if (length >= size_t(INT32_MAX)) {
        JS_ThrowSyntaxError("JSON.parse - error parsing input data");
        return false;
    }
    json_tokener* tokener = json_tokener_new();
    // The terminating NUL goes in too: it ends a number or literal at the end of the text.
    json_object* tree = json_tokener_parse_ex(tokener, text, int(length + 1));
    const json_tokener_error error = json_tokener_get_error(tokener);
    const size_t offset = json_tokener_get_parse_end(tokener);
    bool ok = false;
    // The tokener succeeds as soon as one value is complete, so what follows has to be checked
    // here. In "{} x" it skips the space and stops at offset 3, below the length 4, and position 3
    // is reported. Trailing white space alone is accepted.
    if (error == json_tokener_success && offset < length) {
        char message[128];
        std::snprintf(message, sizeof message, "JSON.parse - unexpected non-whitespace character at pos %d of input",
                      int(offset));
        JS_ThrowSyntaxError(message);
    } else if (error != json_tokener_success) {
        JS_ThrowSyntaxError("JSON.parse - error parsing input data");
    } else {
        // Success is judged by the error code and not by tree, because the text "null" parses
        // correctly to a null pointer.
        FromJson(tree, out);
        ok = true;
    }
    // Also run on the failure paths: a text with trailing characters has still produced a tree.
    // json_object_put accepts a null pointer.
    json_object_put(tree);
    json_tokener_free(tokener);
    return ok;
}

// Old contents of text are discarded. When the answer is false, text still holds the output with
// null where the cycle was met, so look at the result before using it.
bool Json_StringifyValue(const RValue* value, std::string* text) {
    text->clear();
    JsonWriter writer(text);
    writer.Value(value);
    return !writer.Cyclic();
}

json_object* JS_ObjectToJson(VxObjectBase* object) { return ObjectToJson(object); }

void JS_InitJsonObject() {
    VxObjectBase* json = JS_NewPlainObject();
    json->className = "JSON";
    JS_AddMethods(json, kJsonMethods, kAttrHidden);
    // Added without the enumerable attribute, so JSON does not turn up when the global object's
    // members are walked.
    if (GlobalScriptObject) GlobalScriptObject->AddObjectProperty("JSON", json, kAttrNone);
}
