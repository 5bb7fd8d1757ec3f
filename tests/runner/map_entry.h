// tests/runner/map_entry.h: one entry of a ds_map as text, for checking "async_load" and info maps.
#pragma once

#include <cstdio>
#include <string>

#include "core/rvalue.h"
#include "library/ds/ds_map.h"

// "'text'" for a string, the number with %g for a real, "-" when the key is missing, "no map" when
// the map does not exist.
inline std::string MapEntry(int32_t map, const char* key) {
    CDS_Map* m = DsMap_Get(map);
    if (!m) return "no map";
    RValue k;
    RValue_InitString(&k, key);
    const DsMapEntry* entry = m->Find(&k);
    RValue_FreeIfNeeded(&k);
    if (!entry) return "-";
    if (entry->value.Kind() == kKindString) {
        const char* text = RValue_StringText(&entry->value);
        return "'" + std::string(text ? text : "") + "'";
    }
    char number[32];
    std::snprintf(number, sizeof number, "%g", entry->value.real);
    return number;
}
