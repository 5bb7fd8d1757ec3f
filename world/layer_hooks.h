// world/layer_hooks.h: what an instance tells the room layers above it when its depth, activation or layer changes.
// The runner fills the table at start-up; until then the changes reach no layer.
#pragma once

#include <cstdint>

class CInstance;

struct InstanceLayerHooks {
    void (*depthChanged)(CInstance* instance) = [](CInstance*) {};
    void (*activationChanged)(CInstance* instance) = [](CInstance*) {};
    // Moves the instance to the current room's layer of that id; false when there is none.
    bool (*moveToLayer)(CInstance* instance, int32_t layerId) = [](CInstance*, int32_t) { return false; };
    // What "layer" reads: -1 on no layer, a layer gone from the current room, or a dynamic layer.
    // Null: the instance's own layer field when it is on one.
    int32_t (*readableLayer)(const CInstance* instance) = nullptr;
};
extern InstanceLayerHooks InstanceLayer_Hooks;
