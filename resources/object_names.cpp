// resources/object_names.cpp: object and timeline names; the tables are not loaded yet.
#include "resources/object_names.h"

// TODO: look the names up once the object and timeline tables are read from the game data.
const char* Object_GetName(int /*index*/) { return "<undefined>"; }

const char* TimeLine_GetName(int /*index*/) { return "<undefined>"; }
