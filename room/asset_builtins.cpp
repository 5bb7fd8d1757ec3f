// room/asset_builtins.cpp: the asset_* built-ins: an asset's index and kind from its name.
#include "room/asset_builtins.h"

#include "core/argument_fetch.h"
#include "core/rvalue.h"
#include "core/script.h"
#include "room/resource_find.h"

namespace {

struct AssetKind {
    int (*find)(const char* name);
    int type;
};

// The first manager that knows the name decides; the order settles names shared between kinds.
constexpr AssetKind kAssetKinds[] = {
    {Object_Find, 0},   {Sprite_Find, 1}, {Sound_Find, 2},     {Audio_FindSound, 2},
    {Background_Find, 4}, {Path_Find, 5}, {Font_Find, 7},      {TimeLine_Find, 8},
    {Script_IndexOf, 6},  {Room_Find, 3}, {Shader_Find, 10},
};

}  // namespace

void F_AssetGetIndex(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    Asset_GetIndex(Argument_GetString(args, 0), result);
}

void F_AssetGetType(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_AssignReal(result, -1.0);
    const char* name = Argument_GetString(args, 0);
    if (!name) return;
    for (const AssetKind& kind : kAssetKinds) {
        if (kind.find(name) >= 0) {
            RValue_AssignReal(result, kind.type);
            return;
        }
    }
}
