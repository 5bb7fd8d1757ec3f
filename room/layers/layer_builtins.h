// room/layers/layer_builtins.h: the built-ins that find, create and destroy layers and elements, the layer target room, "draw_tile" and the forced layer depth.
// The layer family's registration table lists them.
#pragma once

#include "core/builtin_registry.h"

// Declares the handlers behind the layer script functions, in one common signature: a result to
// fill, the calling and the other instance, and a counted argument array. Those that check their
// count set the result to -1 first, so a script sees that value when the call fails early. Lookups
// and creations work in the layer target room, which one call may set for those that follow.
void F_LayerGetId(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerGetIdAtDepth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerGetAll(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerCreate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerDestroy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Takes the instances off the layer and leaves its other elements in place.
void F_LayerDestroyInstances(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerAddInstance(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Sets the depth of the layer and of the instances on it.
void F_LayerDepth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerBackgroundCreate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerSpriteCreate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerTilemapCreate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerTileCreate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// The four destroy calls share one routine and take an element id, not a layer.
void F_LayerBackgroundDestroy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerSpriteDestroy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerTilemapDestroy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerTileDestroy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerSetTargetRoom(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerGetTargetRoom(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerResetTargetRoom(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DrawTile(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Changes what Layers_Draw uses as depth; the layers' own depths stay as they are.
void F_LayerForceDrawDepth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerIsDrawDepthForced(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_LayerGetForcedDepth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
