// library/json_convert.cpp: the mapping between script values and JSON values, with nested maps and lists followed through their marks.
#include "library/json_convert.h"

#include <json-c/json.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/mutex.h"
#include "core/rvalue.h"
#include "core/value_convert.h"
#include "library/ds/ds_list.h"
#include "library/ds/ds_map.h"
#include "library/ds/ds_tables.h"
#include "library/json_names.h"
#include "library/json_text_decode.h"

namespace {

constexpr int kMaxDepth = Json_kMaxEncodeDepth;

// The structures being encoded, outermost first: a structure met again inside itself, or past
// the depth limit, is not entered.
struct EncodePath {
    // Maps, lists and arrays share this one path by address, so a cycle that runs through several
    // kinds of structure is found too.
    std::vector<const void*> path;
    bool cut = false;  // a structure past the depth limit was left out

    // Each true result must be matched by one path.pop_back() when the structure is done; a false
    // one has pushed nothing. Since finished structures leave the path, a list held twice side by
    // side is written twice, and only one that contains itself is stopped.
    bool Enter(const void* s) {
        if (path.size() >= size_t(kMaxDepth)) {
            cut = true;
            return false;
        }
        if (std::find(path.begin(), path.end(), s) != path.end()) return false;
        path.push_back(s);
        return true;
    }
};

// The structure a marked value names, or null when the slot is outside its table or empty.
const CDS_Map* MarkedMap(const RValue* v) {
    // A marked value is a real holding an id, with the mark in the extra bits of its kind. The
    // mark is stripped from a copy so that the conversion sees a plain number and the stored value
    // keeps its mark.
    RValue plain = *v;
    plain.kind &= kKindMask;
    return DsMaps.Get(RValue_ToInt32(&plain));
}

const CDS_List* MarkedList(const RValue* v) {
    RValue plain = *v;
    plain.kind &= kKindMask;
    return DsLists.Get(RValue_ToInt32(&plain));
}

// A member name of a map: a string key's text, a real key truncated and written in decimal; false
// for keys of other kinds, which have no name.
bool MemberName(const RValue* key, char (&digits)[24], const char** name, size_t* length) {
    if (key->Kind() == kKindString) {
        *name = RValue_StringText(key) ? RValue_StringText(key) : "";
        *length = std::strlen(*name);
        return true;
    }
    if (key->Kind() != kKindNumber) return false;
    // Keys 3.2 and 3.7 both give "3", so two different keys can end up with one name. The longest
    // int64 takes 20 characters, and to_chars writes no closing NUL, which is why the length is
    // handed back as well.
    const auto printed = std::to_chars(digits, digits + sizeof digits, Real_TruncToInt64(key->real));
    *name = digits;
    *length = size_t(printed.ptr - digits);
    return true;
}

// Builds a json-c tree in which a null pointer stands for JSON null. TextEncoder has to give the
// same text as printing this tree, so a change to how a value is mapped belongs in both.
struct Encoder : EncodePath {
    json_object* Value(const RValue* v);
    json_object* Map(const CDS_Map* m);
    json_object* List(const CDS_List* l);
};

// Writes the text json-c's spaced printer writes for the tree Encoder builds, byte for byte,
// without building the tree: no JSON value per member, and numbers printed without printf.
class TextEncoder : EncodePath {
public:
    // Keeps a reference to the caller's string and appends to it, so the string must outlive the
    // encoder.
    explicit TextEncoder(std::string* out) : out_(*out) {}
    void Map(const CDS_Map* m);
    bool Cut() const { return cut; }

private:
    struct Member {
        // Points into the map's own entry, which is valid only while the structures stay locked
        // and unchanged.
        const RValue* value;
        const char* name;  // null: the name is digits
        size_t length;
        char digits[24];
        bool repeated;  // a later member of an earlier one's name: json-c keeps the first place and the last value
    };

    void Value(const RValue* v);
    void List(const CDS_List* l);
    void Text(const char* s, size_t length);
    void Real(double d);
    // Integers get no decimal point: an int32 5 is written as 5, a real 5 as 5.0.
    void Integer(int64_t i) {
        char digits[24];
        out_.append(digits, size_t(std::to_chars(digits, digits + sizeof digits, i).ptr - digits));
    }
    void MarkRepeats(size_t first);

    std::string& out_;
    // Used as a stack: a nested map adds its members at the end and removes them before returning.
    // The vector may move while it grows, so no reference into it may be kept across a call to
    // Value.
    std::vector<Member> members_;  // the members of every map being written, outermost first
};

void TextEncoder::Value(const RValue* v) {
    // The marks are tested before the kind, because without them a nested map would be written as
    // the number of its id. An id that no longer names a structure becomes null.
    if (v->kind & NestedMapMark) {
        const CDS_Map* m = MarkedMap(v);
        if (m) Map(m);
        else out_ += "null";
        return;
    }
    if (v->kind & NestedListMark) {
        const CDS_List* l = MarkedList(v);
        if (l) List(l);
        else out_ += "null";
        return;
    }
    switch (v->Kind()) {
        case kKindNumber: Real(v->real); return;
        case kKindString: {
            const char* text = RValue_StringText(v) ? RValue_StringText(v) : "";
            Text(text, std::strlen(text));
            return;
        }
        case kKindArray: {
            bool any = false;
            out_ += '[';
            // An array that cannot be entered is written as an empty one, "[ ]", while a map or
            // list in the same position becomes null.
            if (v->arr && Enter(v->arr)) {
                // The rows are flattened into one JSON array: rows {1, 2} and {3} give "[ 1.0,
                // 2.0, 3.0 ]". That is why any is kept across rows and not reset for each.
                for (int32_t r = 0; r < v->arr->rowCount; ++r) {
                    for (int32_t c = 0; c < v->arr->rows[r].length; ++c) {
                        out_ += any ? ", " : " ";
                        any = true;
                        Value(&v->arr->rows[r].elements[c]);
                    }
                }
                path.pop_back();
            }
            out_ += " ]";
            return;
        }
        case kKindPtr: {
            char text[32];
            const int n = std::snprintf(text, sizeof text, "%p", v->ptr);
            Text(text, size_t(n));
            return;
        }
        case kKindInt32: Integer(v->v32); return;
        case kKindInt64: Integer(v->v64); return;
        // The truth value is read from the real field, and anything above 0.5 is true.
        case kKindBool: out_ += v->real > 0.5 ? "true" : "false"; return;
        case kKindObject: {
            json_object* json = v->obj && Json_ScriptObjectEncoder ? Json_ScriptObjectEncoder(v->obj) : nullptr;
            // The printed text belongs to the json object, so it is appended before the object is
            // put.
            out_ += json ? json_object_to_json_string_ext(json, JSON_C_TO_STRING_SPACED) : "null";
            json_object_put(json);
            return;
        }
        default: out_ += "null"; return;
    }
}

// Works on the members from first to the end, which are those of one map. Members a=1, b=2, a=3
// become a=3, b=2, as they would when json_object_object_add meets a name it already holds.
void TextEncoder::MarkRepeats(size_t first) {
    const size_t n = members_.size() - first;
    if (n < 2) return;
    // The digits have no closing NUL, so names are compared by length and bytes and not as C
    // strings.
    const auto same = [](const Member& a, const Member& b) {
        const char* x = a.name ? a.name : a.digits;
        const char* y = b.name ? b.name : b.digits;
        return a.length == b.length && std::memcmp(x, y, a.length) == 0;
    };
    // Each later member of a name hands its value to the first, so the first ends with the last.
    if (n <= 16) {
        // Comparing pairs spares small maps the hash table; 16 members take at most 120
        // comparisons.
        for (size_t i = first + 1; i < members_.size(); ++i) {
            for (size_t j = first; j < i; ++j) {
                // Members already marked are passed over, so the match is the first of its name,
                // the one that gets written.
                if (members_[j].repeated || !same(members_[i], members_[j])) continue;
                members_[j].value = members_[i].value;
                members_[i].repeated = true;
                break;
            }
        }
        return;
    }
    // The keys are views that can point at digits inside members_, so nothing may be added to that
    // vector while this table is in use.
    std::unordered_map<std::string_view, size_t> firstOf;
    firstOf.reserve(n);
    for (size_t i = first; i < members_.size(); ++i) {
        Member& m = members_[i];
        // try_emplace leaves an existing entry alone, so the index found stays that of the first
        // member with the name.
        const auto [at, added] = firstOf.try_emplace(std::string_view(m.name ? m.name : m.digits, m.length), i);
        if (added) continue;
        members_[at->second].value = m.value;
        m.repeated = true;
    }
}

void TextEncoder::Map(const CDS_Map* m) {
    if (!Enter(m)) {
        out_ += "null";
        return;
    }
    // Everything below this index belongs to the maps around this one and must be left as it is.
    const size_t first = members_.size();
    // All members are gathered before one is written, because a later member can still change the
    // value of the first one with its name.
    for (const DsMapEntry* e = m->FindFirst(); e; e = e->next) {
        Member& member = members_.emplace_back();
        member.value = &e->value;
        member.repeated = false;
        if (!MemberName(&e->key, member.digits, &member.name, &member.length)) {
            members_.pop_back();
            continue;
        }
        if (member.name == member.digits) member.name = nullptr;  // the digits move with the member
    }
    MarkRepeats(first);
    out_ += '{';
    bool any = false;
    // By index: writing a nested map adds members behind these.
    for (size_t i = first; i < members_.size(); ++i) {
        if (members_[i].repeated) continue;
        out_ += any ? ", " : " ";
        any = true;
        Text(members_[i].name ? members_[i].name : members_[i].digits, members_[i].length);
        out_ += ": ";
        // The pointer passed on leads to the map's entry and not into members_, so it stays good
        // when a nested map makes the vector grow.
        Value(members_[i].value);
    }
    out_ += " }";
    // Drops this map's members again. The enclosing map's loop runs up to members_.size(), so any
    // left behind would be written as its own.
    members_.resize(first);
    path.pop_back();
}

// Entries are written straight from the list; with no names to compare, nothing has to be gathered
// first.
void TextEncoder::List(const CDS_List* l) {
    if (!Enter(l)) {
        out_ += "null";
        return;
    }
    out_ += '[';
    for (int32_t i = 0; i < l->count; ++i) {
        out_ += i ? ", " : " ";
        Value(&l->items[i]);
    }
    out_ += " ]";
    path.pop_back();
}

// json-c's escapes: the two-character ones, "\/" for a slash, \u00xx for other control characters.
void TextEncoder::Text(const char* s, size_t length) {
    static constexpr char kHex[] = "0123456789abcdef";
    out_ += '"';
    // Start of the bytes not yet copied. Plain stretches are appended in one go: for a"b the quote
    // at index 1 first sends out "a", run becomes 2, and the "b" follows after the loop.
    size_t run = 0;
    for (size_t i = 0; i < length; ++i) {
        // Unsigned, so that UTF-8 bytes from 0x80 up compare above the space and pass through; as
        // negative chars they would be taken for control characters.
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= ' ' && c != '"' && c != '\\' && c != '/') continue;
        out_.append(s + run, i - run);
        run = i + 1;
        switch (c) {
            case '\b': out_ += "\\b"; break;
            case '\n': out_ += "\\n"; break;
            case '\r': out_ += "\\r"; break;
            case '\t': out_ += "\\t"; break;
            case '\f': out_ += "\\f"; break;
            case '"': out_ += "\\\""; break;
            case '\\': out_ += "\\\\"; break;
            case '/': out_ += "\\/"; break;
            default: {
                const char u[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
                out_.append(u, sizeof u);
                break;
            }
        }
    }
    out_.append(s + run, length - run);
    out_ += '"';
}

// json-c's double text: "%.17g" (to_chars with that precision prints the same digits), ".0" added to
// a whole number, and its names for the values that are no numbers.
void TextEncoder::Real(double d) {
    // NaN and the infinities have to be dealt with before the digits are printed; to_chars would
    // print infinity as "inf", which the last line would turn into "inf.0".
    if (std::isnan(d)) {
        out_ += "NaN";
        return;
    }
    if (std::isinf(d)) {
        out_ += d > 0 ? "Infinity" : "-Infinity";
        return;
    }
    char digits[40];
    const char* end = std::to_chars(digits, digits + sizeof digits, d, std::chars_format::general, 17).ptr;
    out_.append(digits, size_t(end - digits));
    // 5 prints as "5" and becomes "5.0", 0.1 prints as 0.10000000000000001 and stays, and 1e20
    // prints as "1e+20", where the exponent already marks it as a real.
    if (!std::memchr(digits, '.', size_t(end - digits)) && !std::memchr(digits, 'e', size_t(end - digits))) out_ += ".0";
}

// The caller owns the object returned and either puts it or hands it to a container. A null result
// is JSON null, not a failure.
json_object* Encoder::Value(const RValue* v) {
    if (v->kind & NestedMapMark) {
        const CDS_Map* m = MarkedMap(v);
        return m ? Map(m) : nullptr;
    }
    if (v->kind & NestedListMark) {
        const CDS_List* l = MarkedList(v);
        return l ? List(l) : nullptr;
    }
    switch (v->Kind()) {
        case kKindNumber: return json_object_new_double(v->real);
        case kKindString: return json_object_new_string(RValue_StringText(v) ? RValue_StringText(v) : "");
        case kKindArray: {
            json_object* array = json_object_new_array();
            // An array that cannot be entered stays in the tree as an empty array, matching
            // TextEncoder.
            if (!v->arr || !Enter(v->arr)) return array;
            for (int32_t r = 0; r < v->arr->rowCount; ++r)
                for (int32_t c = 0; c < v->arr->rows[r].length; ++c)
                    json_object_array_add(array, Value(&v->arr->rows[r].elements[c]));
            path.pop_back();
            return array;
        }
        case kKindPtr: {
            char text[32];
            std::snprintf(text, sizeof text, "%p", v->ptr);
            return json_object_new_string(text);
        }
        case kKindInt32: return json_object_new_int(v->v32);
        case kKindInt64: return json_object_new_int64(v->v64);
        case kKindBool: return json_object_new_boolean(v->real > 0.5);
        case kKindObject: return v->obj && Json_ScriptObjectEncoder ? Json_ScriptObjectEncoder(v->obj) : nullptr;
        default: return nullptr;  // undefined and the rest
    }
}

json_object* Encoder::Map(const CDS_Map* m) {
    if (!Enter(m)) return nullptr;
    json_object* object = json_object_new_object();
    for (const DsMapEntry* e = m->FindFirst(); e; e = e->next) {
        char digits[24];
        const char* name;
        size_t length;
        if (!MemberName(&e->key, digits, &name, &length)) continue;
        // json-c takes a NUL-terminated name and to_chars writes none. A decimal int64 is at most
        // 20 characters, so there is room.
        if (name == digits) digits[length] = '\0';
        // json-c copies the name, so digits can be reused for the next entry, and it takes over
        // the reference to the value. A repeated name replaces the value and keeps its place; a
        // null value is stored as a null member.
        json_object_object_add(object, name, Value(&e->value));
    }
    path.pop_back();
    return object;
}

json_object* Encoder::List(const CDS_List* l) {
    if (!Enter(l)) return nullptr;
    json_object* array = json_object_new_array();
    for (int32_t i = 0; i < l->count; ++i) json_object_array_add(array, Value(&l->items[i]));
    path.pop_back();
    return array;
}

int32_t ObjectToMap(json_object* object, JsonNames* names);
int32_t ArrayToList(json_object* array, JsonNames* names);

// A nested structure's id as a marked real, to be stored in the holder (kind mark, id).
void Marked(RValue* out, int32_t id, uint32_t mark, uint32_t holderMark, int32_t holderId) {
    RValue_SetReal(out, id);
    Ds_SetMark(out, mark, holderMark, holderId);
}

// Fills the map at that id.
void FillMap(CDS_Map* map, int32_t mapId, json_object* object, JsonNames* names) {
    json_object_object_foreach(object, name, member) {
        if (!member) continue;  // a null member is left out
        RValue key, value;
        names->Get(name, &key);
        switch (json_object_get_type(member)) {
            // The nested structure is built completely, with an id of its own, before its marked
            // id is stored in this map.
            case json_type_object: Marked(&value, ObjectToMap(member, names), NestedMapMark, NestedMapMark, mapId); break;
            case json_type_array: Marked(&value, ArrayToList(member, names), NestedListMark, NestedMapMark, mapId); break;
            default: Json_ToValue(member, &value); break;
        }
        // When Add refuses the member, a map or list just built for it has no holder, so it is
        // destroyed here instead of being left in its table.
        if (!map->Add(&key, &value) && (value.kind & (NestedMapMark | NestedListMark))) Ds_DestroyMarked(&value);
        RValue_Free(&key);
        // The mark comes off the local copy only, so that its release deals with a plain real; the
        // structure stays in its table for the map that now holds it.
        value.kind &= kKindMask;
        RValue_FreeIfNeeded(&value);
    }
}

int32_t ObjectToMap(json_object* object, JsonNames* names) {
    // Nested objects come back here through FillMap with the lock already held, so the mutex must
    // let the same thread in again.
    MutexGuard guard(DsMutex());
    auto* map = new CDS_Map();
    const int32_t id = DsMap_AllocSlot();
    // The map goes into its slot before it is filled, because its nested structures record this id
    // as their holder.
    DsMaps.slots[size_t(id)] = map;
    FillMap(map, id, object, names);
    return id;
}

int32_t ArrayToList(json_object* array, JsonNames* names) {
    MutexGuard guard(DsMutex());
    auto* list = new CDS_List();
    const int32_t id = DsList_AllocSlot();
    DsLists.slots[size_t(id)] = list;
    const size_t n = json_object_array_length(array);
    for (size_t i = 0; i < n; ++i) {
        json_object* element = json_object_array_get_idx(array, i);
        RValue value;
        if (!element) {
            // A null element becomes 0 and is not left out as in a map, so later elements keep
            // their positions: in [1, null, 3] the 3 stays at index 2.
            RValue_SetReal(&value, 0.0);
        } else if (json_object_get_type(element) == json_type_object) {
            Marked(&value, ObjectToMap(element, names), NestedMapMark, NestedListMark, id);
        } else if (json_object_get_type(element) == json_type_array) {
            Marked(&value, ArrayToList(element, names), NestedListMark, NestedListMark, id);
        } else {
            Json_ToValue(element, &value);
        }
        list->Add(&value);
        // As in FillMap, the mark is cleared on the local copy before its release, while the list
        // keeps the nested structure.
        value.kind &= kKindMask;
        RValue_FreeIfNeeded(&value);
    }
    return id;
}

}  // namespace

// While no encoder is set, script objects are written as null. The reference it returns passes to
// the caller, which puts it or gives it to the tree.
json_object* (*Json_ScriptObjectEncoder)(VxObjectBase* object) = nullptr;

json_object* Json_EncodeValue(const RValue* value) {
    // The lock is held for the whole walk, since the encoder follows pointers into maps and lists
    // that another thread could otherwise change.
    MutexGuard guard(DsMutex());
    return Encoder().Value(value);
}

json_object* Json_EncodeMap(const CDS_Map* map) {
    MutexGuard guard(DsMutex());
    return Encoder().Map(map);
}

json_object* Json_EncodeList(const CDS_List* list) {
    MutexGuard guard(DsMutex());
    return Encoder().List(list);
}

bool Json_EncodeMapToText(int32_t mapId, std::string* text, bool* cut) {
    MutexGuard guard(DsMutex());
    const CDS_Map* map = DsMaps.Get(mapId);
    // An unknown id leaves both text and cut untouched, so the caller has to set them beforehand.
    if (!map) return false;
    text->clear();
    TextEncoder encoder(text);
    encoder.Map(map);
    // Tells only of structures past the depth limit; one left out because it contains itself does
    // not set it.
    if (cut) *cut = encoder.Cut();
    return true;
}

void Json_ToValue(json_object* json, RValue* out) {
    switch (json_object_get_type(json)) {
        case json_type_boolean: RValue_SetReal(out, json_object_get_boolean(json) ? 1.0 : 0.0); break;
        case json_type_double:
        // Integers become reals as well, so those beyond 2^53 can lose their last digits:
        // 9007199254740993 turns into 9007199254740992.
        case json_type_int: RValue_SetReal(out, json_object_get_double(json)); break;
        case json_type_string: RValue_InitString(out, json_object_get_string(json)); break;
        default: RValue_SetUndefined(out); break;
    }
}

int32_t Json_ObjectToMap(json_object* object) {
    // One set of names serves the whole decode, nested objects included.
    JsonNames names;
    return ObjectToMap(object, &names);
}

int32_t Json_ArrayToList(json_object* array) {
    JsonNames names;
    return ArrayToList(array, &names);
}

namespace {

// Whether a string literal inside the first `end` bytes holds a raw control character. Both quote
// characters open a string, as they do for json-c.
bool RawControlInString(const char* text, size_t end) {
    // The quote character that opened the current string, or 0 outside one. Only the same
    // character closes it, so the apostrophe in "it's" is plain text.
    char quote = 0;
    for (size_t i = 0; i < end; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (!quote) {
            if (c == '"' || c == '\'') quote = char(c);
        } else if (c == '\\') {
            // Skips the escaped byte, so that an escaped quote does not end the string.
            ++i;
        } else if (c == static_cast<unsigned char>(quote)) {
            quote = 0;
        } else if (c < 0x20) {
            return true;
        }
    }
    return false;
}

}  // namespace

json_object* Json_ParseText(const char* text) {
    if (!text) return nullptr;
    json_tokener* tokener = json_tokener_new();
    if (!tokener) return nullptr;
    // The length -1 makes json-c read up to the closing NUL. It stops after the first complete
    // value, and the control character test below covers only the bytes up to that point.
    json_object* parsed = json_tokener_parse_ex(tokener, text, -1);
    // Text that ends in the middle of a value leaves the tokener asking for more, which is not
    // success and so gives null too. The text "null" parses but also yields a null pointer, so
    // callers cannot tell it from a failure.
    if (json_tokener_get_error(tokener) != json_tokener_success ||
        RawControlInString(text, json_tokener_get_parse_end(tokener))) {
        json_object_put(parsed);
        parsed = nullptr;
    }
    json_tokener_free(tokener);
    return parsed;
}

// With a negative mapId a new map is made and its id returned. Otherwise the members go into the
// existing map and the result stays -1, as it does for text that fails to parse or is not an
// object.
int32_t Json_DecodeToMap(const char* text, int32_t mapId) {
    if (!text) return -1;
    int32_t id;
    // The direct decoder makes its own map, so it is tried only when a new one is wanted. Text it
    // turns down goes on to json-c.
    if (mapId < 0 && JsonText_Decode(text, std::strlen(text), JsonTextRoot::Object, &id)) return id;
    json_object* root = Json_ParseText(text);
    if (!root) return -1;
    int32_t result = -1;
    if (json_object_get_type(root) == json_type_object) {
        JsonNames names;
        if (mapId < 0) {
            result = ObjectToMap(root, &names);
        } else {
            // FillMap takes no lock itself, and looking the map up under the same lock keeps it
            // from being destroyed before it is filled.
            MutexGuard guard(DsMutex());
            if (CDS_Map* map = DsMaps.Get(mapId)) FillMap(map, mapId, root, &names);
        }
    }
    json_object_put(root);
    return result;
}
