// library/json_convert.cpp: the mapping between script values and JSON values, with nested maps and lists followed through their marks.
#include "library/json_convert.h"

#include <json-c/json.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/mutex.h"
#include "core/rvalue.h"
#include "core/value_convert.h"
#include "library/ds_list.h"
#include "library/ds_map.h"
#include "library/ds_tables.h"

namespace {

constexpr int kMaxDepth = 512;

struct Encoder {
    std::vector<const void*> path;  // structures being encoded, outermost first

    json_object* Value(const RValue* v);
    json_object* Map(const CDS_Map* m);
    json_object* List(const CDS_List* l);
    bool Enter(const void* s) {
        if (path.size() >= size_t(kMaxDepth) || std::find(path.begin(), path.end(), s) != path.end()) return false;
        path.push_back(s);
        return true;
    }
};

json_object* Encoder::Value(const RValue* v) {
    if (v->kind & (NestedMapMark | NestedListMark)) {
        RValue plain = *v;
        plain.kind &= kKindMask;
        const int32_t id = RValue_ToInt32(&plain);
        if (v->kind & NestedMapMark) {
            const CDS_Map* m = DsMaps.Get(id);
            return m ? Map(m) : nullptr;
        }
        const CDS_List* l = DsLists.Get(id);
        return l ? List(l) : nullptr;
    }
    switch (v->Kind()) {
        case kKindNumber: return json_object_new_double(v->real);
        case kKindString: return json_object_new_string(RValue_StringText(v) ? RValue_StringText(v) : "");
        case kKindArray: {
            json_object* array = json_object_new_array();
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
        char number[32];
        const char* name = nullptr;
        if (e->key.Kind() == kKindString) {
            name = RValue_StringText(&e->key) ? RValue_StringText(&e->key) : "";
        } else if (e->key.Kind() == kKindNumber) {
            std::snprintf(number, sizeof number, "%" PRId64, Real_TruncToInt64(e->key.real));
            name = number;
        } else {
            continue;  // no member name for other kinds of key
        }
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

// Member names repeat from object to object of a document; the maps of one decoding share one
// string per name. Direct-mapped, so a document of ever new names costs no more than without it.
class NameCache {
public:
    NameCache() {
        for (RValue& v : slots_) RValue_SetUndefined(&v);
    }
    ~NameCache() {
        for (RValue& v : slots_) RValue_FreeIfNeeded(&v);
    }
    NameCache(const NameCache&) = delete;
    NameCache& operator=(const NameCache&) = delete;

    // A string value of the name; the caller frees it.
    void Get(const char* name, RValue* out) {
        const size_t length = std::strlen(name);
        uint32_t h = 2166136261u;
        for (size_t i = 0; i < length; ++i) h = (h ^ uint8_t(name[i])) * 16777619u;
        RValue& slot = slots_[h % kSlots];
        const SharedString* held = slot.Kind() == kKindString ? slot.str : nullptr;
        if (!held || size_t(held->length) != length || std::memcmp(held->text, name, length) != 0) {
            RValue_FreeIfNeeded(&slot);
            RValue_InitString(&slot, name);
        }
        out->CopyFrom(slot);
    }

private:
    static constexpr size_t kSlots = 256;
    RValue slots_[kSlots];
};

int32_t ObjectToMap(json_object* object, NameCache* names);
int32_t ArrayToList(json_object* array, NameCache* names);

// A nested structure's id as a marked real.
void Marked(RValue* out, int32_t id, uint32_t mark) {
    RValue_SetReal(out, id);
    Ds_SetMark(out, mark);
}

void FillMap(CDS_Map* map, json_object* object, NameCache* names) {
    json_object_object_foreach(object, name, member) {
        if (!member) continue;  // a null member is left out
        RValue key, value;
        names->Get(name, &key);
        switch (json_object_get_type(member)) {
            case json_type_object: Marked(&value, ObjectToMap(member, names), NestedMapMark); break;
            case json_type_array: Marked(&value, ArrayToList(member, names), NestedListMark); break;
            default: Json_ToValue(member, &value); break;
        }
        if (!map->Add(&key, &value) && (value.kind & (NestedMapMark | NestedListMark))) Ds_DestroyMarked(&value);
        RValue_Free(&key);
        value.kind &= kKindMask;
        RValue_FreeIfNeeded(&value);
    }
}

int32_t ObjectToMap(json_object* object, NameCache* names) {
    MutexGuard guard(DsMutex());
    auto* map = new CDS_Map();
    const int32_t id = DsMap_AllocSlot();
    DsMaps.slots[size_t(id)] = map;
    FillMap(map, object, names);
    return id;
}

int32_t ArrayToList(json_object* array, NameCache* names) {
    MutexGuard guard(DsMutex());
    auto* list = new CDS_List();
    const int32_t id = DsList_AllocSlot();
    DsLists.slots[size_t(id)] = list;
    const size_t n = json_object_array_length(array);
    for (size_t i = 0; i < n; ++i) {
        json_object* element = json_object_array_get_idx(array, i);
        RValue value;
        if (!element) {
            RValue_SetReal(&value, 0.0);
        } else if (json_object_get_type(element) == json_type_object) {
            Marked(&value, ObjectToMap(element, names), NestedMapMark);
        } else if (json_object_get_type(element) == json_type_array) {
            Marked(&value, ArrayToList(element, names), NestedListMark);
        } else {
            Json_ToValue(element, &value);
        }
        list->Add(&value);
        value.kind &= kKindMask;
        RValue_FreeIfNeeded(&value);
    }
    return id;
}

}  // namespace

json_object* (*Json_ScriptObjectEncoder)(VxObjectBase* object) = nullptr;

json_object* Json_EncodeValue(const RValue* value) {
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

bool Json_EncodeMapToText(int32_t mapId, std::string* text) {
    MutexGuard guard(DsMutex());
    const CDS_Map* map = DsMaps.Get(mapId);
    if (!map) return false;
    json_object* object = Encoder().Map(map);
    *text = json_object_to_json_string_ext(object, JSON_C_TO_STRING_SPACED);
    json_object_put(object);
    return true;
}

void Json_ToValue(json_object* json, RValue* out) {
    switch (json_object_get_type(json)) {
        case json_type_boolean: RValue_SetReal(out, json_object_get_boolean(json) ? 1.0 : 0.0); break;
        case json_type_double:
        case json_type_int: RValue_SetReal(out, json_object_get_double(json)); break;
        case json_type_string: RValue_InitString(out, json_object_get_string(json)); break;
        default: RValue_SetUndefined(out); break;
    }
}

int32_t Json_ObjectToMap(json_object* object) {
    NameCache names;
    return ObjectToMap(object, &names);
}

int32_t Json_ArrayToList(json_object* array) {
    NameCache names;
    return ArrayToList(array, &names);
}

int32_t Json_DecodeToMap(const char* text, int32_t mapId) {
    if (!text) return -1;
    json_object* root = json_tokener_parse(text);
    if (!root) return -1;
    int32_t result = -1;
    if (json_object_get_type(root) == json_type_object) {
        NameCache names;
        if (mapId < 0) {
            result = ObjectToMap(root, &names);
        } else {
            MutexGuard guard(DsMutex());
            if (CDS_Map* map = DsMaps.Get(mapId)) FillMap(map, root, &names);
        }
    }
    json_object_put(root);
    return result;
}
