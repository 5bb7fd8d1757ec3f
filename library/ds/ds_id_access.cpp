// library/ds/ds_id_access.cpp: maps and lists reached by id with plain keys and values.
#include "library/ds/ds_id_access.h"

#include "core/mutex.h"
#include "core/value_convert.h"
#include "library/ds/ds_list.h"
#include "library/ds/ds_map.h"
#include "library/ds/ds_tables.h"

namespace {

// A string key that frees itself.
struct Key {
    RValue value;
    // A null text becomes an empty string key.
    explicit Key(const char* text) { RValue_InitString(&value, text ? text : ""); }
    ~Key() { RValue_Free(&value); }
};

// Takes over value: it is freed on both paths, whether or not the map exists, so callers must not
// use or free it afterwards. The map has to hold its own copy once Replace returns.
void SetValue(int32_t id, const char* key, RValue* value) {
    MutexGuard guard(DsMutex());
    if (CDS_Map* map = DsMaps.Get(id)) {
        Key k(key);
        map->Replace(&k.value, value);
    }
    RValue_Free(value);
}

// Same ownership rule as SetValue: the value is freed here even when no list has this id.
void AddToList(int32_t id, RValue* value) {
    MutexGuard guard(DsMutex());
    if (CDS_List* list = DsLists.Get(id)) list->Add(value);
    RValue_Free(value);
}

}  // namespace

int32_t DsMap_CreateEmpty() { return DsMap_CreateFromPairs(nullptr, 0); }

bool DsMap_IdExists(int32_t id) { return DsMap_Get(id) != nullptr; }

void DsMap_ClearById(int32_t id) {
    MutexGuard guard(DsMutex());
    if (CDS_Map* map = DsMaps.Get(id)) map->Clear();
}

void DsMap_SetReal(int32_t id, const char* key, double value) {
    RValue v;
    RValue_SetReal(&v, value);
    SetValue(id, key, &v);
}

void DsMap_SetString(int32_t id, const char* key, const char* text) {
    RValue v;
    RValue_InitString(&v, text ? text : "");
    SetValue(id, key, &v);
}

// The integer is stored as it is, not through a double, which would turn 9007199254740993 into
// 9007199254740992.
void DsMap_SetInt64(int32_t id, const char* key, int64_t value) {
    RValue v;
    v.v64 = value;
    v.flags = 0;
    v.kind = kKindInt64;
    SetValue(id, key, &v);
}

void DsMap_SetNestedList(int32_t id, const char* key, int32_t list) {
    // SetValue locks again while this guard is held, so DsMutex must allow the same thread to take
    // it twice.
    MutexGuard guard(DsMutex());
    RValue v;
    RValue_SetReal(&v, list);
    // The mark must be on v before SetValue stores and frees it. The id passed is the map's, the
    // structure the mark is made in.
    Ds_SetMark(&v, NestedListMark, NestedMapMark, id);
    SetValue(id, key, &v);
}

// Returns false and leaves out alone when the map or key is missing. The entry points into the
// map, so it is read before the lock is released.
bool DsMap_GetReal(int32_t id, const char* key, double* out) {
    MutexGuard guard(DsMutex());
    CDS_Map* map = DsMaps.Get(id);
    if (!map) return false;
    Key k(key);
    DsMapEntry* entry = map->Find(&k.value);
    if (!entry) return false;
    *out = RValue_ToReal(&entry->value);
    return true;
}

// The slot is reserved and filled under one lock, so another thread taking it cannot find the id
// without its list.
int32_t DsList_CreateEmpty() {
    MutexGuard guard(DsMutex());
    const int32_t id = DsList_AllocSlot();
    DsLists.slots[size_t(id)] = new CDS_List();
    return id;
}

void DsList_ClearById(int32_t id) {
    MutexGuard guard(DsMutex());
    if (CDS_List* list = DsLists.Get(id)) list->ClearWithNested();
}

void DsList_AddInt64(int32_t id, int64_t value) {
    RValue v;
    v.v64 = value;
    v.flags = 0;
    v.kind = kKindInt64;
    AddToList(id, &v);
}

bool DsList_IdExists(int32_t id) {
    MutexGuard guard(DsMutex());
    return DsLists.Get(id) != nullptr;
}

void DsList_AddReal(int32_t id, double value) {
    RValue v;
    RValue_SetReal(&v, value);
    AddToList(id, &v);
}

void DsList_AddString(int32_t id, const char* text) {
    RValue v;
    RValue_InitString(&v, text ? text : "");
    AddToList(id, &v);
}
