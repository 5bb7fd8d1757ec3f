// library/ds/ds_id_access.h: maps and lists reached by id with plain keys and values, for modules that hold only ids.
#pragma once

#include <cstdint>

// Each call takes "DsMutex"; a bad id does nothing and reports nothing.
int32_t DsMap_CreateEmpty();
bool DsMap_IdExists(int32_t id);
void DsMap_ClearById(int32_t id);
// Replaces the key's value, or adds the pair.
void DsMap_SetReal(int32_t id, const char* key, double value);
void DsMap_SetString(int32_t id, const char* key, const char* text);
void DsMap_SetInt64(int32_t id, const char* key, int64_t value);
// The list becomes the map's nested list under the key (destroyed with the map).
void DsMap_SetNestedList(int32_t id, const char* key, int32_t list);
// False when the map or the key is missing; a value that is not a number converts as scripts do.
bool DsMap_GetReal(int32_t id, const char* key, double* out);
int32_t DsList_CreateEmpty();
bool DsList_IdExists(int32_t id);
void DsList_ClearById(int32_t id);
void DsList_AddInt64(int32_t id, int64_t value);
void DsList_AddReal(int32_t id, double value);
void DsList_AddString(int32_t id, const char* text);
