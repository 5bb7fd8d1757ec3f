// world/object_names.h: names of object definitions, as error reports ask for them.
#pragma once

// "<undefined>" when no such object exists.
const char* Object_GetName(int index);
