// room/resource_find.h: look-up by name in the resource managers, for the asset-name look-up.
#pragma once

#include "graphics/shader.h"
#include "resources/background_table.h"
#include "resources/fonts/font_table.h"
#include "resources/path_table.h"
#include "resources/sprites/sprite_table.h"
#include "room/room_table.h"
#include "world/object_table.h"
#include "world/timeline_table.h"

// Each gives the index of the resource of exactly that name (byte for byte), or -1 when none.
// Each moves to its manager's own header once that manager exists.
int Sound_Find(const char* name);        // legacy sounds
int Audio_FindSound(const char* name);   // sound assets of the audio engine

struct RValue;
// The asset of that name (resource managers in a fixed order, exact case), else the value of the
// last constant of exactly that name, else -1. `out` holds a value whose old payload is released.
void Asset_GetIndex(const char* name, RValue* out);
