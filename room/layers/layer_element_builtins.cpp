// room/layers/layer_element_builtins.cpp: the layer property built-ins, the background and sprite element built-ins, layer-wide activation and the element queries.
#include "room/layers/layer_element_builtins.h"

#include <vector>

#include "core/console.h"
#include "core/shared_array.h"
#include "room/layers/layer_builtin_args.h"
#include "room/room.h"
#include "world/instance.h"
#include "world/instance_array.h"
#include "world/instance_id_map.h"
#include "world/object_table.h"

namespace {

// Answer of layer_instance_get_instance when the element is not found or has no instance bound to
// it.
constexpr double kNoone = -4.0;

// Reads args[0], so callers check the argument count first. The layer is sought in the room from
// Layer_GetTargetRoom, which falls back to the current room, and the result can be null.
CLayer* TargetLayer(const RValue* args) { return LayerArgs_Layer(Layer_GetTargetRoom(), args, 0); }

// A null line keeps the miss silent, which lets each caller of LayerGet and LayerSet decide
// whether a missing layer is reported. The text goes through "%s", so a percent sign in it is
// printed and not read as a format.
void Missing(const char* line) {
    if (line) DebugConsole->Output("%s", line);
}

// A layer getter: default, then the field of the found layer.
void LayerGet(RValue* r, int argc, const RValue* args, const char* name, double initial, const char* missing,
              double (*get)(const CLayer*)) {
    // The count check comes before args[0] is read. It is also handed the default, so the branch
    // for a missing layer below has nothing to assign and r keeps that value.
    if (LayerArgs_WrongCount(r, argc, 1, name, initial)) return;
    if (const CLayer* layer = TargetLayer(args)) {
        RValue_AssignReal(r, get(layer));
    } else {
        Missing(missing);
    }
}

// Twin of LayerGet for setters. `set` receives the whole argument array, so the lambdas read their
// value at index 1, and it runs only with a layer that was found. Nothing here writes a result
// after the count check.
void LayerSet(RValue* r, int argc, const RValue* args, const char* name, const char* missing,
              void (*set)(CLayer*, const RValue*)) {
    if (LayerArgs_WrongCount(r, argc, 2, name)) return;
    if (CLayer* layer = TargetLayer(args)) {
        set(layer, args);
    } else {
        Missing(missing);
    }
}

// The element records the background, sprite and tile built-ins act on.
template <class E>
E* Record(const RValue* args);
// The cast relies on having asked LayerArgs_Element for the background type. The drawn properties
// sit in a separate record that the element points to, so null can mean no such element or an
// element without a record; callers treat both alike.
template <>
LayerBackground* Record<LayerBackground>(const RValue* args) {
    auto* e = static_cast<CLayerBackgroundElement*>(LayerArgs_Element(args, 0, kLayerElementBackground));
    return e ? e->background : nullptr;
}
// Sprite properties are fields of the element itself, so there is no second pointer to follow as
// there is for backgrounds.
template <>
CLayerSpriteElement* Record<CLayerSpriteElement>(const RValue* args) {
    return static_cast<CLayerSpriteElement*>(LayerArgs_Element(args, 0, kLayerElementSprite));
}

// E has to be named at the call, as in ElementSet<BG>, because it cannot be deduced from a lambda
// that still has to convert to a function pointer. An element that is not found is skipped without
// a console line.
template <class E>
void ElementSet(RValue* r, int argc, const RValue* args, const char* name, void (*set)(E*, const RValue*)) {
    if (LayerArgs_WrongCount(r, argc, 2, name)) return;
    if (E* e = Record<E>(args)) set(e, args);
}

// Writes notFound once the count is right and overwrites it when the record exists, so a script
// cannot tell a miss from an equal stored value. An unknown id given to layer_sprite_get_xscale
// reads 1, the same as an unscaled sprite.
template <class E>
void ElementGet(RValue* r, int argc, const RValue* args, const char* name, double notFound, double (*get)(const E*)) {
    if (LayerArgs_WrongCount(r, argc, 1, name)) return;
    RValue_AssignReal(r, notFound);
    if (const E* e = Record<E>(args)) RValue_AssignReal(r, get(e));
}

// The _exists built-ins look in the layer's own list.
void ElementExists(RValue* r, int argc, const RValue* args, const char* name, int32_t type) {
    // The answer starts at 0 and is raised to 1 only when the tests below pass.
    if (LayerArgs_WrongCount(r, argc, 2, name, 0.0)) return;
    // A missing layer needs no check of its own, since Layer_FindElementById returns null for it.
    // An element that lives on another layer than the one named answers 0, even though its id is
    // valid in the room.
    const CLayerElement* e = Layer_FindElementById(TargetLayer(args), Argument_GetInt32(args, 1));
    // A background element without its record counts as absent, in step with Record, which gives
    // the getters and setters nothing to work on in that case.
    if (e && e->type == type && (type != kLayerElementBackground || static_cast<const CLayerBackgroundElement*>(e)->background))
        RValue_AssignReal(r, 1.0);
}

// The element queries report a missing target room on the console.
CRoom* QueryRoom(const char* name) {
    // Null only when there is neither a usable target room nor a current one. The name is passed
    // without brackets because the format adds them.
    CRoom* room = Layer_GetTargetRoom();
    if (!room) DebugConsole->Output("%s() - room is invalid\n", name);
    return room;
}

using BG = LayerBackground;
using SP = CLayerSpriteElement;

}  // namespace

// ---- Layer properties -------------------------------------------------------------------------

void F_LayerGetDepth(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    // The default for a missing layer is also a possible depth: a layer at depth -1 gives the same
    // answer, and only the console line tells them apart.
    LayerGet(r, n, a, "layer_get_depth", -1.0, "layer_get_depth() - layer not found in current room\n",
             [](const CLayer* l) { return double(l->depth); });
}

// The second argument may be an instance id or an object index. Ids are answered from the
// instance's own fields, object indexes by walking the layer's elements; the result is written
// only on a hit.
void F_LayerHasInstance(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    if (LayerArgs_WrongCount(r, n, 2, "layer_has_instance")) return;
    const CLayer* layer = TargetLayer(a);
    if (!layer) {
        Missing("layer_has_instance() - could not find specified layer in current room\n");
        return;
    }
    const int32_t which = Argument_GetInt32(a, 1);
    // Numbers from kScriptIdBase up are taken as instance ids, smaller ones as object indexes. An
    // id never falls through to the object search, even when no such instance exists.
    if (which >= kScriptIdBase) {
        const CInstance* instance = Instance_FindById(which);
        if (!instance) {
            // The layer id alone is not enough: an instance can carry the id of a layer it has not
            // been put on yet, which Layer_PlaceInstance later acts on. onLayer says that it is
            // really there.
            Missing("layer_has_instance() - could not find specified instance\n");
        } else if (instance->onLayer && instance->layer == layer->id) {
            RValue_AssignReal(r, 1.0);
        }
        return;
    }
    // One match is enough, so the walk ends at the first instance of the object or of a descendant
    // of it.
    for (const CLayerElement* e = layer->first; e; e = e->next) {
        if (e->type != kLayerElementInstance) continue;
        // An element whose instance has not been bound yet has a null pointer here and does not
        // count as a match.
        const CInstance* i = static_cast<const CLayerInstanceElement*>(e)->instance;
        if (i && (i->object_index == which || (i->object && i->object->IsDescendantOf(which)))) {
            RValue_AssignReal(r, 1.0);
            return;
        }
    }
}

void F_LayerSetVisible(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    LayerSet(r, n, a, "layer_set_visible", "layer_set_visible() - could not find specified layer in current room\n",
             [](CLayer* l, const RValue* v) { l->visible = Argument_GetBool(v, 1); });
}
void F_LayerGetVisible(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    LayerGet(r, n, a, "layer_get_visible", 0.0, "layer_get_visible() - could not find specified layer in current room\n",
             [](const CLayer* l) { return l->visible ? 1.0 : 0.0; });
}
// The lambda ignores its layer: being called at all means the layer was found, which turns the
// default 0 into 1. No message is passed, because asking about an absent layer is a normal use.
void F_LayerExists(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    LayerGet(r, n, a, "layer_exists", 0.0, nullptr, [](const CLayer*) { return 1.0; });
}
// Sets the offset that Room_UpdateLayers keeps adding the speed to, so a moving layer goes on from
// here: x set to 10 with an hspeed of 2 is 12 after the next update.
void F_LayerX(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    LayerSet(r, n, a, "layer_x", nullptr, [](CLayer* l, const RValue* v) { l->xOffset = Argument_GetFloat(v, 1); });
}
void F_LayerY(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    LayerSet(r, n, a, "layer_y", nullptr, [](CLayer* l, const RValue* v) { l->yOffset = Argument_GetFloat(v, 1); });
}
void F_LayerGetX(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    LayerGet(r, n, a, "layer_get_x", 0.0, nullptr, [](const CLayer* l) { return double(l->xOffset); });
}
void F_LayerGetY(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    LayerGet(r, n, a, "layer_get_y", 0.0, nullptr, [](const CLayer* l) { return double(l->yOffset); });
}
// The speed is added to the offset once per Room_UpdateLayers call and is not scaled by the frame
// rate, so it counts units per update and not per second.
void F_LayerHspeed(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    LayerSet(r, n, a, "layer_hspeed", nullptr, [](CLayer* l, const RValue* v) { l->speedX = Argument_GetFloat(v, 1); });
}
void F_LayerVspeed(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    LayerSet(r, n, a, "layer_vspeed", nullptr, [](CLayer* l, const RValue* v) { l->speedY = Argument_GetFloat(v, 1); });
}
void F_LayerGetHspeed(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    LayerGet(r, n, a, "layer_get_hspeed", 0.0, nullptr, [](const CLayer* l) { return double(l->speedX); });
}
void F_LayerGetVspeed(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    LayerGet(r, n, a, "layer_get_vspeed", 0.0, nullptr, [](const CLayer* l) { return double(l->speedY); });
}
// -1 means no script. Another value also makes sure that the shared LayerScriptInstance exists.
// Going back to -1 does not free that instance; it stays until Layers_EndRoom or Layers_InitPools.
void F_LayerScriptBegin(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    LayerSet(r, n, a, "layer_script_begin", nullptr, [](CLayer* l, const RValue* v) {
        l->beginScript = Argument_GetInt32(v, 1);
        if (l->beginScript != -1) Layers_EnsureScriptInstance();
    });
}
// Shares the one script instance with layer_script_begin, so setting both scripts still creates a
// single instance.
void F_LayerScriptEnd(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    LayerSet(r, n, a, "layer_script_end", nullptr, [](CLayer* l, const RValue* v) {
        l->endScript = Argument_GetInt32(v, 1);
        if (l->endScript != -1) Layers_EnsureScriptInstance();
    });
}
void F_LayerShader(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    LayerSet(r, n, a, "layer_shader", nullptr, [](CLayer* l, const RValue* v) { l->shader = Argument_GetInt32(v, 1); });
}
// -1 stands for a layer without a begin script as well as for a layer that was not found.
void F_LayerGetScriptBegin(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    LayerGet(r, n, a, "layer_get_script_begin", -1.0, nullptr, [](const CLayer* l) { return double(l->beginScript); });
}
void F_LayerGetScriptEnd(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    LayerGet(r, n, a, "layer_get_script_end", -1.0, nullptr, [](const CLayer* l) { return double(l->endScript); });
}
void F_LayerGetShader(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    LayerGet(r, n, a, "layer_get_shader", -1.0, nullptr, [](const CLayer* l) { return double(l->shader); });
}

void F_LayerGetName(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    if (!LayerArgs_Start(r, n == 1, "layer_get_name() - takes a layer name or ID")) return;
    const CLayer* layer = TargetLayer(a);
    if (!layer) {
        Missing("layer_get_name() - can't find specified layer\n");
        return;
    }
    // r is released before the string is put in, so that a value it may already hold is not simply
    // overwritten.
    RValue_FreeIfNeeded(r);
    // Layers made by Layer_CreateDynamic have no name and give an empty string. This differs from
    // the missing layer above, which returns before a string is set.
    RValue_InitString(r, layer->name ? layer->name : "");
}

// Lists the ids in list order, front first. Layer_AddElement links at the front, so elements added
// as 5, 6, 7 come back as 7, 6, 5 unless something was moved since. A layer without elements gives
// an array of length 0, while a missing layer gives no array.
void F_LayerGetAllElements(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    if (!LayerArgs_Start(r, n == 1, "layer_get_all_elements() - takes one argument")) return;
    const CLayer* layer = TargetLayer(a);
    if (!layer) {
        Missing("layer_get_all_elements() - can't find specified layer\n");
        return;
    }
    // Collected as doubles because the result is an array of reals; a 32-bit id fits a double
    // exactly.
    std::vector<double> ids;
    for (const CLayerElement* e = layer->first; e; e = e->next) ids.push_back(e->id);
    RValue_FreeIfNeeded(r);
    RValue_SetRealArray(r, int(ids.size()), ids.data());
}

// ---- Background elements ----------------------------------------------------------------------

void F_LayerBackgroundGetId(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    if (LayerArgs_WrongCount(r, n, 1, "layer_background_get_id")) return;
    CLayer* layer = TargetLayer(a);
    const CLayerElement* e = layer ? Layer_FindElementByName(layer, layer->name) : nullptr;
    if (e && e->type == kLayerElementBackground) RValue_AssignReal(r, e->id);
}
void F_LayerBackgroundExists(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    ElementExists(r, n, a, "layer_background_exists", kLayerElementBackground);
}
void F_LayerBackgroundVisible(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    ElementSet<BG>(r, n, a, "layer_background_visible", [](BG* b, const RValue* v) { b->visible = Argument_GetBool(v, 1); });
}
void F_LayerBackgroundHtiled(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    ElementSet<BG>(r, n, a, "layer_background_htiled",
                   [](BG* b, const RValue* v) { b->tileHorizontal = Argument_GetBool(v, 1); });
}
void F_LayerBackgroundVtiled(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    ElementSet<BG>(r, n, a, "layer_background_vtiled",
                   [](BG* b, const RValue* v) { b->tileVertical = Argument_GetBool(v, 1); });
}
void F_LayerBackgroundStretch(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    ElementSet<BG>(r, n, a, "layer_background_stretch", [](BG* b, const RValue* v) { b->stretch = Argument_GetBool(v, 1); });
}
void F_LayerBackgroundXscale(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    ElementSet<BG>(r, n, a, "layer_background_xscale", [](BG* b, const RValue* v) { b->xScale = Argument_GetFloat(v, 1); });
}
void F_LayerBackgroundYscale(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    ElementSet<BG>(r, n, a, "layer_background_yscale", [](BG* b, const RValue* v) { b->yScale = Argument_GetFloat(v, 1); });
}
// The colour passes through a signed 32-bit integer and keeps its bits in the cast; the getter
// reverses this.
void F_LayerBackgroundBlend(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    ElementSet<BG>(r, n, a, "layer_background_blend",
                   [](BG* b, const RValue* v) { b->blend = uint32_t(Argument_GetInt32(v, 1)); });
}
void F_LayerBackgroundAlpha(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    ElementSet<BG>(r, n, a, "layer_background_alpha", [](BG* b, const RValue* v) { b->alpha = Argument_GetFloat(v, 1); });
}
// Stored without wrapping. Animate takes off one frame count per update, so index 10 on a stopped
// sprite of 4 frames becomes 6 and then 2.
void F_LayerBackgroundIndex(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    ElementSet<BG>(r, n, a, "layer_background_index",
                   [](BG* b, const RValue* v) { b->imageIndex = Argument_GetFloat(v, 1); });
}
// Whether this counts frames per update or frames per second depends on the record's speedType,
// which is left as it was.
void F_LayerBackgroundSpeed(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    ElementSet<BG>(r, n, a, "layer_background_speed",
                   [](BG* b, const RValue* v) { b->imageSpeed = Argument_GetFloat(v, 1); });
}
// Changes the sprite alone: image index, speed and scale carry over. When the new sprite has fewer
// frames, the index is brought back by Animate during later updates.
void F_LayerBackgroundSprite(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    ElementSet<BG>(r, n, a, "layer_background_sprite", [](BG* b, const RValue* v) { b->sprite = Argument_GetInt32(v, 1); });
}
// An unknown element reads as visible here, whereas layer_get_visible answers 0 for an unknown
// layer. layer_background_exists is the call that tells a miss from a real value.
void F_LayerBackgroundGetVisible(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    ElementGet<BG>(r, n, a, "layer_background_get_visible", 1.0, [](const BG* b) { return b->visible ? 1.0 : 0.0; });
}
void F_LayerBackgroundGetSprite(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    ElementGet<BG>(r, n, a, "layer_background_get_sprite", -1.0, [](const BG* b) { return double(b->sprite); });
}
void F_LayerBackgroundGetHtiled(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    ElementGet<BG>(r, n, a, "layer_background_get_htiled", 0.0, [](const BG* b) { return b->tileHorizontal ? 1.0 : 0.0; });
}
void F_LayerBackgroundGetVtiled(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    ElementGet<BG>(r, n, a, "layer_background_get_vtiled", 0.0, [](const BG* b) { return b->tileVertical ? 1.0 : 0.0; });
}
void F_LayerBackgroundGetStretch(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    ElementGet<BG>(r, n, a, "layer_background_get_stretch", 0.0, [](const BG* b) { return b->stretch ? 1.0 : 0.0; });
}
void F_LayerBackgroundGetXscale(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    ElementGet<BG>(r, n, a, "layer_background_get_xscale", 1.0, [](const BG* b) { return double(b->xScale); });
}
void F_LayerBackgroundGetYscale(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    ElementGet<BG>(r, n, a, "layer_background_get_yscale", 1.0, [](const BG* b) { return double(b->yScale); });
}
// Read back as signed, so a value with the top bit set comes out negative: 0xFF0000FF gives
// -16776961.
void F_LayerBackgroundGetBlend(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    ElementGet<BG>(r, n, a, "layer_background_get_blend", 0.0, [](const BG* b) { return double(int32_t(b->blend)); });
}
void F_LayerBackgroundGetAlpha(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    ElementGet<BG>(r, n, a, "layer_background_get_alpha", 0.0, [](const BG* b) { return double(b->alpha); });
}
// -1 marks a miss, because 0 is a valid image index.
void F_LayerBackgroundGetIndex(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    ElementGet<BG>(r, n, a, "layer_background_get_index", -1.0, [](const BG* b) { return double(b->imageIndex); });
}
void F_LayerBackgroundGetSpeed(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    ElementGet<BG>(r, n, a, "layer_background_get_speed", 0.0, [](const BG* b) { return double(b->imageSpeed); });
}

// ---- Sprite elements --------------------------------------------------------------------------

void F_LayerSpriteGetId(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    if (LayerArgs_WrongCount(r, n, 2, "layer_sprite_get_id")) return;
    const CLayerElement* e = Layer_FindElementByName(TargetLayer(a), Argument_GetString(a, 1));
    if (e && e->type == kLayerElementSprite) RValue_AssignReal(r, e->id);
}
void F_LayerSpriteExists(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    ElementExists(r, n, a, "layer_sprite_exists", kLayerElementSprite);
}
// Swaps the sprite only; index, speed, scale, angle and colour keep their values.
void F_LayerSpriteChange(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    ElementSet<SP>(r, n, a, "layer_sprite_change", [](SP* s, const RValue* v) { s->sprite = Argument_GetInt32(v, 1); });
}
void F_LayerSpriteIndex(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    ElementSet<SP>(r, n, a, "layer_sprite_index", [](SP* s, const RValue* v) { s->imageIndex = Argument_GetFloat(v, 1); });
}
void F_LayerSpriteSpeed(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    ElementSet<SP>(r, n, a, "layer_sprite_speed", [](SP* s, const RValue* v) { s->imageSpeed = Argument_GetFloat(v, 1); });
}
void F_LayerSpriteXscale(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    ElementSet<SP>(r, n, a, "layer_sprite_xscale", [](SP* s, const RValue* v) { s->xScale = Argument_GetFloat(v, 1); });
}
void F_LayerSpriteYscale(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    ElementSet<SP>(r, n, a, "layer_sprite_yscale", [](SP* s, const RValue* v) { s->yScale = Argument_GetFloat(v, 1); });
}
// The angle is stored as given, with no wrapping to one turn here.
void F_LayerSpriteAngle(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    ElementSet<SP>(r, n, a, "layer_sprite_angle", [](SP* s, const RValue* v) { s->angle = Argument_GetFloat(v, 1); });
}
void F_LayerSpriteBlend(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    ElementSet<SP>(r, n, a, "layer_sprite_blend",
                   [](SP* s, const RValue* v) { s->blend = uint32_t(Argument_GetInt32(v, 1)); });
}
void F_LayerSpriteAlpha(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    ElementSet<SP>(r, n, a, "layer_sprite_alpha", [](SP* s, const RValue* v) { s->alpha = Argument_GetFloat(v, 1); });
}
// The element's own position. A layer's movement changes the layer offset in Room_UpdateLayers and
// leaves this field as it was set.
void F_LayerSpriteX(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    ElementSet<SP>(r, n, a, "layer_sprite_x", [](SP* s, const RValue* v) { s->x = Argument_GetFloat(v, 1); });
}
void F_LayerSpriteY(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    ElementSet<SP>(r, n, a, "layer_sprite_y", [](SP* s, const RValue* v) { s->y = Argument_GetFloat(v, 1); });
}
void F_LayerSpriteGetSprite(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    ElementGet<SP>(r, n, a, "layer_sprite_get_sprite", -1.0, [](const SP* s) { return double(s->sprite); });
}
void F_LayerSpriteGetIndex(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    ElementGet<SP>(r, n, a, "layer_sprite_get_index", -1.0, [](const SP* s) { return double(s->imageIndex); });
}
void F_LayerSpriteGetSpeed(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    ElementGet<SP>(r, n, a, "layer_sprite_get_speed", 0.0, [](const SP* s) { return double(s->imageSpeed); });
}
void F_LayerSpriteGetXscale(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    ElementGet<SP>(r, n, a, "layer_sprite_get_xscale", 1.0, [](const SP* s) { return double(s->xScale); });
}
void F_LayerSpriteGetYscale(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    ElementGet<SP>(r, n, a, "layer_sprite_get_yscale", 1.0, [](const SP* s) { return double(s->yScale); });
}
void F_LayerSpriteGetAngle(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    ElementGet<SP>(r, n, a, "layer_sprite_get_angle", 0.0, [](const SP* s) { return double(s->angle); });
}
// Converts the stored value directly, without the step through int32_t that the background getter
// takes.
void F_LayerSpriteGetBlend(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    ElementGet<SP>(r, n, a, "layer_sprite_get_blend", 0.0, [](const SP* s) { return double(s->blend); });
}
void F_LayerSpriteGetAlpha(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    ElementGet<SP>(r, n, a, "layer_sprite_get_alpha", 0.0, [](const SP* s) { return double(s->alpha); });
}
void F_LayerSpriteGetX(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    ElementGet<SP>(r, n, a, "layer_sprite_get_x", 0.0, [](const SP* s) { return double(s->x); });
}
void F_LayerSpriteGetY(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    ElementGet<SP>(r, n, a, "layer_sprite_get_y", 0.0, [](const SP* s) { return double(s->y); });
}

// ---- Instances on a layer ---------------------------------------------------------------------

void F_InstanceActivateLayer(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    RValue_AssignReal(r, 0.0);
    // A call without arguments is accepted and does nothing; the test keeps args[0] from being
    // read then.
    CLayer* layer = n >= 1 ? TargetLayer(a) : nullptr;
    for (CLayerElement *e = layer ? layer->last : nullptr, *previous; e; e = previous) {
        // Saved before the flag changes, since the activation hook can relink this element at the
        // front and its own link would then lead elsewhere.
        previous = e->previous;
        if (e->type != kLayerElementInstance) continue;
        CInstance* i = static_cast<CLayerInstanceElement*>(e)->instance;
        if (!i) continue;
        // The first active instance ends the walk, which is right only while the deactivated ones
        // form the tail. Elements of other types are stepped over and do not end it.
        if (!i->deactivated) break;
        i->SetDeactivated(false);
        Instance_ActivationList.Push(i);
    }
}

// Mirror of the activation above: starts at the head, and each instance switched off can move to
// the tail. It stops at the first one already deactivated, so the walk does not go round again
// through those it has just moved.
void F_InstanceDeactivateLayer(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    RValue_AssignReal(r, 0.0);
    CLayer* layer = n >= 1 ? TargetLayer(a) : nullptr;
    for (CLayerElement *e = layer ? layer->first : nullptr, *next; e; e = next) {
        // Taken before SetDeactivated, because an element relinked at the end has no next and the
        // rest of the layer would be skipped.
        next = e->next;
        if (e->type != kLayerElementInstance) continue;
        CInstance* i = static_cast<CLayerInstanceElement*>(e)->instance;
        if (!i) continue;
        if (i->deactivated) break;
        i->SetDeactivated(true);
        // Reached only for instances whose flag has just changed; one that was already deactivated
        // has ended the loop.
        Instance_ActivationList.Push(i);
    }
}

// Goes from element id to instance id. An element that is not bound to a living instance gives the
// same answer as an unknown element.
void F_LayerInstanceGetInstance(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    if (LayerArgs_WrongCount(r, n, 1, "layer_instance_get_instance", kNoone)) return;
    const auto* e = static_cast<const CLayerInstanceElement*>(LayerArgs_Element(a, 0, kLayerElementInstance));
    if (e && e->instance) RValue_AssignReal(r, e->instance->id);
}

// ---- Element queries --------------------------------------------------------------------------

void F_LayerGetElementLayer(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    if (!LayerArgs_Start(r, n == 1, "layer_get_element_layer() - takes a single parameter")) return;
    CRoom* room = QueryRoom("layer_get_element_layer");
    if (!room) return;
    CLayer* layer = nullptr;
    // The lookup covers the whole room and also yields the owning layer, taken from the element's
    // own pointer. That is why a missing element and an element without a layer can be reported
    // separately.
    if (!Layer_GetElement(room, Argument_GetInt32(a, 0), &layer)) {
        Missing("layer_get_element_layer() - can't find specified element\n");
    } else if (!layer) {
        Missing("layer_get_element_layer() - element is not on a valid layer\n");
    } else {
        RValue_AssignReal(r, layer->id);
    }
}

void F_LayerGetElementType(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    if (!LayerArgs_Start(r, n == 1, "layer_get_element_type() - takes a single parameter")) return;
    CRoom* room = QueryRoom("layer_get_element_type");
    if (!room) return;
    if (const CLayerElement* e = Layer_GetElement(room, Argument_GetInt32(a, 0), nullptr)) {
        // Gives the raw kLayerElement number, so the values scripts see are tied to those
        // constants.
        RValue_AssignReal(r, e->type);
    } else {
        Missing("layer_get_element_type() - can't find specified element\n");
    }
}

// The element is found by its id anywhere in the room, so the script need not name the layer it
// comes from.
void F_LayerElementMove(RValue* r, CInstance*, CInstance*, int n, RValue* a) {
    if (!LayerArgs_Start(r, n == 2, "layer_element_move() - takes two parameters")) return;
    CRoom* room = QueryRoom("layer_element_move");
    if (!room) return;
    CLayerElement* e = Layer_GetElement(room, Argument_GetInt32(a, 0), nullptr);
    if (!e) {
        Missing("layer_element_move() - can't find specified element\n");
        return;
    }
    // By id only: a name finds nothing.
    CLayer* target = a[1].Kind() == kKindString ? nullptr : Layer_FindById(room, Argument_GetInt32(a, 1));
    if (!target) {
        Missing("layer_element_move() - can't find target layer\n");
        return;
    }
    // Puts the element at the front of the target, or does nothing when it is already there. The
    // element keeps its id, so ids held by scripts still work.
    Layer_MoveElement(room, e, target);
}
