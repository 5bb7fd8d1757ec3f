// room/resource_find.cpp: the asset look-up by name over every resource manager.
#include "room/resource_find.h"

#include "core/constant.h"
#include "core/rvalue.h"
#include "core/script.h"

namespace {
// The managers searched by name, first hit wins; the order decides which index a shared name gives.
using FindByName = int (*)(const char* name);
constexpr FindByName kAssetFinders[] = {
    Sprite_Find, Sound_Find,    Object_Find,    Audio_FindSound, Background_Find, Path_Find,
    Font_Find,   TimeLine_Find, Script_IndexOf, Room_Find,       Shader_Find,
};
}  // namespace

void Asset_GetIndex(const char* name, RValue* out) {
    RValue_AssignReal(out, -1.0);
    if (!name) return;
    for (FindByName find : kAssetFinders) {
        int index = find(name);
        if (index >= 0) {
            RValue_AssignReal(out, double(index));
            return;
        }
    }
    if (const RValue* constant = Constant_FindExact(name)) out->Assign(*constant);
}
