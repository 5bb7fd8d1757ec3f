// room/asset_builtins.h: the asset_* built-ins, registered with the resource family.
#pragma once

struct RValue;
class CInstance;

void F_AssetGetIndex(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_AssetGetType(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
