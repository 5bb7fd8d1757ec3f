// world/object_names.h: names of object definitions and timelines, as error reports ask for them.
#pragma once

// "<undefined>" when no such object or timeline exists.
const char* Object_GetName(int index);
const char* TimeLine_GetName(int index);
