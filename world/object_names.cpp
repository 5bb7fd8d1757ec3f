// world/object_names.cpp: object names, as error reports ask for them.
#include "world/object_names.h"

#include "world/object_table.h"

const char* Object_GetName(int index) {
    const CObject* object = Object_FindByIndex(index);
    if (!object) return "<undefined>";
    // A definition whose name was empty in the game data has none.
    return object->name ? object->name : "";
}
