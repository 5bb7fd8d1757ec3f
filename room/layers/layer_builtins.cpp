// room/layers/layer_builtins.cpp: the built-ins that find, create and destroy layers and elements, choose the layer target room, draw single tiles and force the layers' draw depth.
#include "room/layers/layer_builtins.h"

#include <cstdio>
#include <vector>

#include "core/argument_fetch.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "core/shared_array.h"
#include "graphics/gr_d3d.h"
#include "resources/background.h"
#include "resources/background_table.h"
#include "room/layers/layer_builtin_args.h"
#include "room/layers/layer_draw.h"
#include "room/layers/layers.h"
#include "room/room.h"
#include "world/instance.h"
#include "world/instance_array.h"
#include "world/instance_id_map.h"

namespace {

// Handles the script calls that look up, build and remove layers and their elements. A typical
// handler puts -1 in the result and checks the argument count through Start or WrongCount, asks
// Layer_GetTargetRoom for the room, resolves the layer by name or id, and leaves the change to the
// functions of layers.h. The creators fill an element taken from LayerElement_Take completely
// before AddCreated inserts it and reports the outcome. LayerTargetRoom and ForcedDrawDepth are
// shared state that outlives a call: the first steers later layer calls, the second is read by
// Layers_Draw.
bool Start(RValue* result, bool countOk, const char* wrongCount) {
    return LayerArgs_Start(result, countOk, wrongCount);
}

// True tells the handler to return at once; the result then already holds -1. It demands an exact
// count, so layer_create, which takes an optional name, goes through Start with its own condition.
bool WrongCount(RValue* result, int argc, int wanted, const char* name) {
    return LayerArgs_WrongCount(result, argc, wanted, name);
}

CLayer* LayerArgument(CRoom* room, const RValue* args, int index) { return LayerArgs_Layer(room, args, index); }

// Whatever the result holds is released before the array takes its place. An empty list is passed
// on as an array of length zero.
void SetIds(RValue* result, const std::vector<double>& ids) {
    RValue_FreeIfNeeded(result);
    RValue_SetRealArray(result, int(ids.size()), ids.data());
}

// Replaces the default with what Layer_AddElement returns. The last argument of that call is true
// just for the running room, so the element's fields must be complete before this point.
void AddCreated(RValue* result, CRoom* room, CLayer* layer, CLayerElement* element) {
    RValue_AssignReal(result, Layer_AddElement(room, layer, element, room == CurrentRoom));
}

// The layer for a creating built-in; reported on the debug console when missing.
CLayer* CreateTarget(CRoom* room, const RValue* args, const char* missing) {
    // A missing room and an unknown layer end in the same message, so the creators need to test
    // just the returned pointer.
    CLayer* layer = room ? LayerArgument(room, args, 0) : nullptr;
    if (!layer) DebugConsole->Output("%s", missing);
    return layer;
}

// The name serves the wrong-count report alone. The result keeps its -1 after a successful removal
// too.
void DestroyElement(RValue* result, int argc, RValue* args, const char* name) {
    if (WrongCount(result, argc, 1, name)) return;
    Layer_DeleteElement(Layer_GetTargetRoom(), Argument_GetInt32(args, 0), true, false);
}

}  // namespace

void F_LayerGetId(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (WrongCount(result, argc, 1, "layer_get_id")) return;
    // The argument is read as a string here and not as a possible id, unlike in the handlers that
    // use LayerArgument. An unknown name leaves -1.
    if (CLayer* layer = Layer_FindByName(Layer_GetTargetRoom(), Argument_GetString(args, 0)))
        RValue_AssignReal(result, layer->id);
}

void F_LayerGetIdAtDepth(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!Start(result, argc == 1, "layer_get_id_at_depth() - takes a single argument")) return;
    std::vector<double> ids;
    if (CRoom* room = Layer_GetTargetRoom()) {
        const int32_t depth = Argument_GetInt32(args, 0);
        for (const CLayer* l = room->layers.first; l; l = l->next) {
            // Several layers may share a depth, so the answer is an array in list order: with
            // layers 3 and 7 at depth 100, asking for 100 gives [3, 7]. Dynamic layers are left
            // out.
            if (!l->dynamic && l->depth == depth) ids.push_back(l->id);
        }
    }
    // No match, or no room, still gives an array, with -1 as its one entry, so a script may index
    // the result after any call with the right count.
    if (ids.empty()) ids.push_back(-1.0);
    SetIds(result, ids);
}

void F_LayerGetAll(RValue* result, CInstance*, CInstance*, int argc, RValue*) {
    if (!Start(result, argc == 0, "layer_get_all() - doesn't take any arguments")) return;
    CRoom* room = Layer_GetTargetRoom();
    // Without a room the result stays the real -1, whereas a room whose layers are all dynamic
    // gives an empty array.
    if (!room) return;
    std::vector<double> ids;
    for (const CLayer* l = room->layers.first; l; l = l->next) {
        if (!l->dynamic) ids.push_back(l->id);
    }
    SetIds(result, ids);
}

void F_LayerCreate(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!Start(result, argc >= 1, "layer_create() - must have at least 1 argument")) return;
    // The name is optional; null tells Layer_Create that the script gave none.
    const char* name = argc > 1 ? Argument_GetString(args, 1) : nullptr;
    CLayer* layer = Layer_Create(Layer_GetTargetRoom(), Argument_GetInt32(args, 0), name);
    if (!layer) {
        Error_Display("layer_create() - can't create layer", false);
        return;
    }
    RValue_AssignReal(result, layer->id);
}

void F_LayerDestroy(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (WrongCount(result, argc, 1, "layer_destroy")) return;
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = room ? LayerArgument(room, args, 0) : nullptr;
    if (!layer) {
        DebugConsole->Output("layer_destroy() - layer not found in current room\n");
        return;
    }
    // Layer_Destroy works by id, so a layer that was found by name is turned back into its id
    // here.
    Layer_Destroy(room, layer->id);
}

void F_LayerDestroyInstances(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!Start(result, argc == 1, "layer_destroy_instances() - takes one argument")) return;
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = room ? LayerArgument(room, args, 0) : nullptr;
    if (!layer) {
        DebugConsole->Output("layer_destroy_instances() - can't find specified layer\n");
        return;
    }
    // Removal takes the element out of the list, so the walk cannot go on from it and resumes at
    // the neighbour before it. That neighbour was already passed over as a non-instance, so it is
    // merely stepped across again. With sprite, A, B: removing A goes back to the sprite, whose
    // next is now B. With no neighbour before it, the walk restarts at the new first element.
    for (CLayerElement* e = layer->first; e;) {
        if (e->type != kLayerElementInstance) {
            e = e->next;
            continue;
        }
        CLayerElement* previous = e->previous;
        Layer_RemoveElement(room, layer, e, true);
        e = previous ? previous : layer->first;
    }
}

void F_LayerAddInstance(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (WrongCount(result, argc, 2, "layer_add_instance")) return;
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = room ? LayerArgument(room, args, 0) : nullptr;
    if (!layer) {
        Error_Display("layer_add_instance() - could not find specified layer in current room", false);
        return;
    }
    const int32_t id = Argument_GetInt32(args, 1);
    // The running room has live instances to move. For another room there is just the instance id
    // to record, which is why the two cases part here.
    if (room == CurrentRoom) {
        CInstance* instance = Instance_FindById(id);
        if (!instance) {
            Error_Display("layer_add_instance() - could not find specified instance", false);
            return;
        }
        // The instance leaves its old layer before it joins the new one, so that two layers do not
        // both list it.
        Layer_TakeInstanceOff(room, instance);
        Layer_AddInstance(room, layer, instance);
        return;
    }
    // The same order as for live instances: the old entry with this id goes first, then a new
    // element carrying the id is inserted. Instance_FindById is not consulted, so an id with no
    // live instance is accepted.
    Layer_RemoveInstanceById(room, Layer_FindById(room, Layer_GetInstanceLayerId(room, id)), id);
    auto* element = static_cast<CLayerInstanceElement*>(LayerElement_Take(kLayerElementInstance));
    element->instanceId = id;
    // This path inserts through Layer_InsertElement and not AddCreated, so the element's own id is
    // drawn from the shared counter by hand. It is separate from the instance id above.
    element->id = NextElementId++;
    Layer_InsertElement(room, layer, element, false);
}

void F_LayerDepth(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!Start(result, argc == 2, "layer_depth() - wrong number of parameters")) return;
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = room ? LayerArgument(room, args, 0) : nullptr;
    if (!layer) {
        DebugConsole->Output("layer_depth() - can't find specified layer\n");
        return;
    }
    const int32_t depth = Argument_GetInt32(args, 1);
    // The layer is touched just when its depth differs, but the loop below runs regardless:
    // calling with 100 on a layer already at 100 still brings instances that had drifted to
    // another depth back to 100.
    if (depth != layer->depth) Layer_SetDepth(room, layer, depth);
    for (CLayerElement* e = layer->first; e; e = e->next) {
        if (e->type != kLayerElementInstance) continue;
        if (CInstance* i = static_cast<CLayerInstanceElement*>(e)->instance) {
            i->depth = float(depth);
            // The instance is queued for re-sorting after its depth is written; AddUnique keeps it
            // from being queued twice.
            Instance_ResortList.AddUnique(i);
        }
    }
}

void F_LayerBackgroundCreate(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (WrongCount(result, argc, 2, "layer_background_create")) return;
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer =
        CreateTarget(room, args, "layer_background_create() - could not find specified layer in current room");
    if (!layer) return;
    auto* e = static_cast<CLayerBackgroundElement*>(LayerElement_Take(kLayerElementBackground));
    // The background settings live in a block of their own that the element points to. The
    // assignment after the allocation gives the fields their defaults, so it must come before the
    // sprite is stored.
    e->background =
        static_cast<LayerBackground*>(MemoryManager_Alloc(sizeof(LayerBackground), "Room_Layers", __LINE__, true));
    *e->background = LayerBackground{};
    e->background->sprite = Argument_GetInt32(args, 1);
    AddCreated(result, room, layer, e);
}

void F_LayerSpriteCreate(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (WrongCount(result, argc, 4, "layer_sprite_create")) return;
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer =
        CreateTarget(room, args, "layer_sprite_create() - could not find specified layer in current room\n");
    if (!layer) return;
    auto* e = static_cast<CLayerSpriteElement*>(LayerElement_Take(kLayerElementSprite));
    // The position is relative to the layer: drawing adds the layer's offsets to it.
    e->x = Argument_GetFloat(args, 1);
    e->y = Argument_GetFloat(args, 2);
    e->sprite = Argument_GetInt32(args, 3);
    AddCreated(result, room, layer, e);
}

void F_LayerTilemapCreate(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (WrongCount(result, argc, 6, "layer_tilemap_create")) return;
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer =
        CreateTarget(room, args, "layer_tilemap_create() - could not find specified layer in current room\n");
    if (!layer) return;
    auto* e = static_cast<CLayerTilemapElement*>(LayerElement_Take(kLayerElementTilemap));
    e->x = Argument_GetFloat(args, 1);
    e->y = Argument_GetFloat(args, 2);
    e->tileSet = Argument_GetInt32(args, 3);
    // The cell grid is sized while the element is still outside the layer, so it joins the list
    // with its final dimensions.
    Tilemap_Resize(e, Argument_GetInt32(args, 4), Argument_GetInt32(args, 5));
    AddCreated(result, room, layer, e);
}

void F_LayerTileCreate(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (WrongCount(result, argc, 8, "layer_tile_create")) return;
    CRoom* room = Layer_GetTargetRoom();
    CLayer* layer = CreateTarget(room, args, "layer_tile_create() - could not find specified layer in current room\n");
    if (!layer) return;
    auto* e = static_cast<CLayerTileElement*>(LayerElement_Take(kLayerElementTile));
    e->x = Argument_GetFloat(args, 1);
    e->y = Argument_GetFloat(args, 2);
    e->sprite = Argument_GetInt32(args, 3);
    // These four cut a rectangle out of the sprite: left 32, top 0, width 16, height 16 shows the
    // 16 by 16 piece that starts 32 pixels in.
    e->left = Argument_GetInt32(args, 4);
    e->top = Argument_GetInt32(args, 5);
    e->width = Argument_GetInt32(args, 6);
    e->height = Argument_GetInt32(args, 7);
    AddCreated(result, room, layer, e);
}

void F_LayerBackgroundDestroy(RValue* r, CInstance*, CInstance*, int argc, RValue* a) {
    DestroyElement(r, argc, a, "layer_background_destroy");
}
void F_LayerSpriteDestroy(RValue* r, CInstance*, CInstance*, int argc, RValue* a) {
    DestroyElement(r, argc, a, "layer_sprite_destroy");
}
void F_LayerTilemapDestroy(RValue* r, CInstance*, CInstance*, int argc, RValue* a) {
    DestroyElement(r, argc, a, "layer_tilemap_destroy");
}
void F_LayerTileDestroy(RValue* r, CInstance*, CInstance*, int argc, RValue* a) {
    DestroyElement(r, argc, a, "layer_tile_destroy");
}

// The value is stored as given and stays in force for later layer calls until it is set again or
// reset. The result is not written.
void F_LayerSetTargetRoom(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc >= 1) LayerTargetRoom = Argument_GetInt32(args, 0);
}

void F_LayerGetTargetRoom(RValue* result, CInstance*, CInstance*, int, RValue*) {
    RValue_AssignReal(result, LayerTargetRoom);
}

// -1 stands for no chosen room, and layer_get_target_room reports it as such.
void F_LayerResetTargetRoom(RValue*, CInstance*, CInstance*, int, RValue*) { LayerTargetRoom = -1; }

void F_DrawTile(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    if (WrongCount(result, argc, 5, "draw_tile")) return;
    const CBackground* set = Background_Get(Argument_GetInt32(args, 0));
    if (!set) {
        DebugConsole->Output("draw_tile() - couldn't find specified tilemap\n");
        return;
    }
    const uint32_t word = Argument_GetUInt32(args, 1);
    // The flag bits are masked off before the comparison. A negative count is raised to 0 first,
    // since as an unsigned number it would become huge and let any index through. With 64 tiles,
    // 63 passes and 64 is refused; index 0 passes but TileSet_DrawTile draws nothing for it.
    if ((word & kTileIndexMask) >= uint32_t(set->tileCount > 0 ? set->tileCount : 0)) {
        DebugConsole->Output("draw_tile() - tile index outside tile set count\n");
        return;
    }
    // The tile takes the calling instance's depth, or 0 when there is no caller. The frame needs
    // no range check because TileSet_DrawTile wraps it.
    TileSet_DrawTile(GraphicsView.region, set, word, Argument_GetInt32(args, 2), Argument_GetFloat(args, 3),
                     Argument_GetFloat(args, 4), self ? self->depth : 0.0f);
}

void F_LayerForceDrawDepth(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (!Start(result, argc == 2, "layer_force_draw_depth() - takes two parameters")) return;
    // Both values are stored even when forcing is switched off, so the depth can be read back
    // later whatever the switch says.
    ForcedDrawDepth.on = Argument_GetBool(args, 0);
    ForcedDrawDepth.depth = Argument_GetInt32(args, 1);
}

void F_LayerIsDrawDepthForced(RValue* result, CInstance*, CInstance*, int, RValue*) {
    RValue_AssignReal(result, ForcedDrawDepth.on ? 1.0 : 0.0);
}

// Gives the last stored depth whether or not forcing is on; layer_is_draw_depth_forced tells the
// two cases apart.
void F_LayerGetForcedDepth(RValue* result, CInstance*, CInstance*, int, RValue*) {
    RValue_AssignReal(result, ForcedDrawDepth.depth);
}
