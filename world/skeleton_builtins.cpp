// world/skeleton_builtins.cpp: the skeleton built-ins over the calling instance's skeleton state and skeleton sprites.
// Each checks the argument count before each read: a missing argument reads as not given (names), 0 (numbers),
// 1 (scales and alpha) or white (colours).
#include "world/skeleton_builtins.h"

#include <string>
#include <vector>

#include "core/argument_fetch.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/memory_manager.h"
#include "core/rvalue.h"
#include "core/shared_array.h"
#include "core/value_text.h"
#include "host/skeleton/skeleton.h"
#include "resources/sprites/skeleton_sprite.h"
#include "resources/sprites/sprite.h"
#include "resources/sprites/sprite_table.h"
#include "world/instance.h"
#include "world/instance_id_map.h"

namespace {

// Wraps skeleton operations as script built-ins: each routine unpacks its argument array and
// forwards to the calling instance's CSkeletonSprite, to the CSkeletonSpriteData of a sprite, or
// to the list and map functions in Skeleton_Hooks. State routines go through StateOf and keep a
// fallback result when it yields null; sprite routines go through SkeletonSprite, which also
// rejects sprites of another kind. The small readers below supply defaults for arguments the
// script left out. The draw routines hold their names in NameArg objects, which own the converted
// text until the draw call has returned.
CSkeletonSprite* StateOf(CInstance* self) { return self ? self->GetSkeletonInstance() : nullptr; }

bool Has(int argc, int i) { return i < argc; }
// The count is tested before args[i] is touched, so with argc 1 a read of argument 1 with fallback
// -1 gives -1 without looking past the array.
int32_t Int(RValue* args, int argc, int i, int32_t fallback = 0) { return Has(argc, i) ? Argument_GetInt32(args, i) : fallback; }
float Float(RValue* args, int argc, int i, float fallback = 0) { return Has(argc, i) ? Argument_GetFloat(args, i) : fallback; }
// Returns null for a missing argument. The caller does not free this pointer, unlike the text a
// NameArg holds.
const char* Text(RValue* args, int argc, int i) { return Has(argc, i) ? Argument_GetString(args, i) : nullptr; }

// A name argument of the draw built-ins: any value as its text.
struct NameArg {
    // Stays null when the argument is missing, and the draw methods then receive null as the name.
    char* text = nullptr;
    // Converts into a new buffer that this object owns, so a number passed as a name also arrives
    // as text.
    NameArg(RValue* args, int argc, int i) {
        if (Has(argc, i)) RValue_ToNewStringEx(&args[i], 16, &text);
    }
    // Runs when the calling routine ends, after its draw call. Keep a NameArg as a plain local: a
    // copy would share the pointer and free it twice.
    ~NameArg() { MemoryManager_Free(text); }
};

void SetEmptyString(RValue* result) { RValue_SetString(result, ""); }

// Gives null for an index with no sprite and for a sprite of another kind, so callers need a
// single null test before using the data.
CSkeletonSpriteData* SkeletonSprite(int32_t index) {
    CSprite* s = Sprite_Exists(index) ? Sprite_Get(index) : nullptr;
    return s && s->kind == kSpriteKindSkeleton ? s->skeletonData : nullptr;
}

// The sprite of a list built-in, reported when it is not a skeleton; the list, reported when missing.
const SkSkeletonData* ListSource(RValue* args, int argc, const char* notSkeleton, int32_t* list) {
    // A missing sprite argument becomes index -1 and takes the same path as a sprite that is not a
    // skeleton.
    CSkeletonSpriteData* data = SkeletonSprite(Int(args, argc, 0, -1));
    if (!data) {
        Error_BuildReport(notSkeleton, 0);
        return nullptr;
    }
    *list = Int(args, argc, 1, -1);
    // Checked only after the sprite has passed, so one call reports at most one of the two errors.
    // *list is already written here even when the check fails; callers must go by the returned
    // pointer.
    if (!Skeleton_Hooks.listExists(*list)) {
        Error_BuildReport("Data structure with index does not exist.", 0);
        return nullptr;
    }
    return data->skeletonData;
}

}  // namespace

// The result says only whether the caller had skeleton state: 1 is stored without looking at what
// became of the name.
void F_SkeletonAnimationSet(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue_AssignReal(result, 0.0);
    CSkeletonSprite* s = StateOf(self);
    if (!s) return;
    s->SetAnimationTrack0(Text(args, argc, 0));
    // The instance's own frame position goes back to the start along with the change of animation
    // on track 0.
    self->image_index = 0.0f;
    RValue_AssignReal(result, 1.0);
}

// skeleton_animation_get and skeleton_animation_get_ext: the track only when exactly one argument is given.
void F_SkeletonAnimationGet(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    // Set first so that a caller without skeleton state gets text back rather than a number.
    SetEmptyString(result);
    CSkeletonSprite* s = StateOf(self);
    if (!s) return;
    RValue_SetString(result, s->GetAnimationName(argc == 1 ? Argument_GetInt32(args, 0) : 0));
}

// Takes two animation names and then a number, which is 0 when left out. Missing names are passed
// on as null.
void F_SkeletonAnimationMix(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue_AssignReal(result, -1.0);
    CSkeletonSprite* s = StateOf(self);
    if (!s) return;
    s->SetMix(Text(args, argc, 0), Text(args, argc, 1), Float(args, argc, 2));
    RValue_AssignReal(result, 1.0);
}

// Takes the name first and the track second, with track 0 as the default.
void F_SkeletonAnimationSetExt(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue_AssignReal(result, -1.0);
    CSkeletonSprite* s = StateOf(self);
    if (!s) return;
    const int32_t track = Int(args, argc, 1);
    s->SetAnimation(Text(args, argc, 0), track);
    // Only track 0 is tied to image_index; setting an animation on track 1, say, leaves the
    // instance's frame position alone.
    if (track == 0) self->image_index = 0.0f;
    RValue_AssignReal(result, 1.0);
}

void F_SkeletonAnimationGetDuration(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue_AssignReal(result, 0.0);
    // The name is read only when there is state; otherwise the 0 stored above stands.
    if (CSkeletonSprite* s = StateOf(self)) RValue_AssignReal(result, s->GetAnimationDuration(Text(args, argc, 0)));
}

void F_SkeletonAnimationGetFrames(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue_AssignReal(result, 0.0);
    if (CSkeletonSprite* s = StateOf(self)) RValue_AssignReal(result, s->GetAnimationFrames(Text(args, argc, 0)));
}

// The result is 0 whether or not a track was cleared. Without an argument, track 0 is the one
// cleared.
void F_SkeletonAnimationClear(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue_AssignReal(result, 0.0);
    if (CSkeletonSprite* s = StateOf(self)) s->ClearTrack(Int(args, argc, 0));
}

// Here -1 means no skeleton state, which keeps it distinct from a track standing at frame 0.
void F_SkeletonAnimationGetFrame(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue_AssignReal(result, -1.0);
    if (CSkeletonSprite* s = StateOf(self)) RValue_AssignReal(result, s->GetTrackFrame(Int(args, argc, 0)));
}

// Arguments are track, then frame, both 0 by default. Unlike the two animation setters, this does
// not touch image_index, even for track 0.
void F_SkeletonAnimationSetFrame(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue_AssignReal(result, 0.0);
    if (CSkeletonSprite* s = StateOf(self)) s->SetTrackFrame(Int(args, argc, 0), Int(args, argc, 1));
}

void F_SkeletonSkinSet(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue_AssignReal(result, -1.0);
    CSkeletonSprite* s = StateOf(self);
    if (!s) return;
    s->SetSkin(Text(args, argc, 0));
    RValue_AssignReal(result, 1.0);
}

void F_SkeletonSkinGet(RValue* result, CInstance* self, CInstance*, int, RValue*) {
    SetEmptyString(result);
    if (CSkeletonSprite* s = StateOf(self)) RValue_SetString(result, s->GetSkinName());
}

// The second argument may be an attachment name or a sprite index. A sprite is turned into an
// attachment carrying the sprite's name, made on first use, and then set on the slot like a named
// one.
void F_SkeletonAttachmentSet(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue_AssignReal(result, -1.0);
    CSkeletonSprite* s = StateOf(self);
    if (!s) return;
    const char* slot = Text(args, argc, 0);
    const char* name = nullptr;
    // The kind is masked before comparing, so bits outside kKindMask cannot make a string look
    // like a sprite index.
    if (Has(argc, 1) && (args[1].kind & kKindMask) == kKindString) {
        name = Argument_GetString(args, 1);
    } else if (Has(argc, 1)) {
        CSprite* sprite = Sprite_Exists(Argument_GetInt32(args, 1)) ? Sprite_Get(Argument_GetInt32(args, 1)) : nullptr;
        if (sprite && sprite->name) {
            name = sprite->name;
            // An attachment already found under the sprite's name is reused, so repeated calls do
            // not create it again. A new one uses frame 0, the sprite's own origin and scales of
            // 1.
            if (!s->FindAttachment(slot, name)) {
                s->CreateAttachmentFromSprite(name, sprite, 0, float(sprite->xOrigin), float(sprite->yOrigin), 1, 1, 0);
            }
        }
    }
    // name is still null here when the second argument is missing or does not lead to a named
    // sprite; the call is made all the same and the result is 1.
    s->SetAttachment(slot, name, false);
    RValue_AssignReal(result, 1.0);
}

void F_SkeletonAttachmentGet(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    SetEmptyString(result);
    if (CSkeletonSprite* s = StateOf(self)) RValue_SetString(result, s->GetAttachmentName(Text(args, argc, 0)));
}

// Needs at least two arguments, the attachment name and the sprite index; with fewer, the result
// stays -1 and nothing is created.
void F_SkeletonAttachmentCreate(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue_AssignReal(result, -1.0);
    CSkeletonSprite* s = StateOf(self);
    if (!s || !Has(argc, 1)) return;
    const int32_t index = Argument_GetInt32(args, 1);
    CSprite* sprite = Sprite_Exists(index) ? Sprite_Get(index) : nullptr;
    const int32_t frame = Int(args, argc, 2);
    // Only negative frames are turned away here; the upper end is not compared with the sprite's
    // frame count.
    if (!sprite || frame < 0) return;
    s->CreateAttachmentFromSprite(Text(args, argc, 0), sprite, frame, Float(args, argc, 3), Float(args, argc, 4),
                                  Float(args, argc, 5, 1), Float(args, argc, 6, 1), Float(args, argc, 7));
    RValue_AssignReal(result, 1.0);
}

void F_SkeletonCollisionDrawSet(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue_AssignReal(result, -1.0);
    CSkeletonSprite* s = StateOf(self);
    if (!s) return;
    // A call without arguments switches the flag off, since the count test fails before any value
    // is read.
    s->drawCollision = Has(argc, 0) && Argument_GetBool(args, 0);
    RValue_AssignReal(result, 1.0);
}

// Each generated routine has three results: -1 without skeleton state, 0 when the method returns
// false, 1 when it returns true. Keep line comments out of the body, because the backslashes join
// the lines and the comment would swallow the rest.
#define BONE_MAP_ROUTINE(routine, method)                                                         \
    void routine(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {           \
        RValue_AssignReal(result, -1.0);                                                          \
        CSkeletonSprite* s = StateOf(self);                                                       \
        if (!s) return;                                                                           \
        RValue_AssignReal(result, s->method(Text(args, argc, 0), Int(args, argc, 1, -1)) ? 1.0 : 0.0); \
    }
// All four pass a name from argument 0 and a map index from argument 1; a missing map becomes -1.
BONE_MAP_ROUTINE(F_SkeletonBoneDataGet, GetBoneData)
BONE_MAP_ROUTINE(F_SkeletonBoneDataSet, SetBoneData)
BONE_MAP_ROUTINE(F_SkeletonBoneStateGet, GetBoneState)
BONE_MAP_ROUTINE(F_SkeletonBoneStateSet, SetBoneState)
#undef BONE_MAP_ROUTINE

void F_DrawSkeleton(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    // This value is never replaced, so a script cannot tell from the result whether anything was
    // drawn.
    RValue_AssignReal(result, -1.0);
    CSkeletonSpriteData* data = SkeletonSprite(Int(args, argc, 0, -1));
    if (!data) return;
    // Built only after the sprite check, so a rejected call converts no text. Both must outlive
    // the draw call below, which uses their buffers.
    const NameArg animation(args, argc, 1), skin(args, argc, 2);
    // The colour is fetched as a signed integer and then cast, which keeps its bits: -1 becomes
    // 0xFFFFFFFF. This is the one draw call that also hands over the calling instance.
    data->DrawSkeleton(animation.text, skin.text, Int(args, argc, 3), Float(args, argc, 4), Float(args, argc, 5),
                       Float(args, argc, 6, 1), Float(args, argc, 7, 1), Float(args, argc, 8),
                       uint32_t(Int(args, argc, 9, 0xFFFFFF)), Float(args, argc, 10, 1), self);
}

// Same argument order as F_DrawSkeleton, but argument 3 is read as a float, so 0.5 keeps its
// fraction.
void F_DrawSkeletonTime(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_AssignReal(result, -1.0);
    CSkeletonSpriteData* data = SkeletonSprite(Int(args, argc, 0, -1));
    if (!data) return;
    const NameArg animation(args, argc, 1), skin(args, argc, 2);
    data->DrawSkeletonTime(animation.text, skin.text, Float(args, argc, 3), Float(args, argc, 4),
                           Float(args, argc, 5), Float(args, argc, 6, 1), Float(args, argc, 7, 1),
                           Float(args, argc, 8), uint32_t(Int(args, argc, 9, 0xFFFFFF)), Float(args, argc, 10, 1));
}

// Draws with another instance's state: argument 0 is an instance id, and the sprite comes from
// that instance's sprite_index.
void F_DrawSkeletonInstance(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_AssignReal(result, -1.0);
    const int32_t id = Int(args, argc, 0, -1);
    // A missing id is -1, so it skips the lookup and is reported as not found.
    CInstance* instance = id >= 0 ? Instance_FindById(id) : nullptr;
    if (!instance) {
        DebugConsole->Output("skeleton_draw_instance: could not find specified instance %d\n", id);
        return;
    }
    CSkeletonSprite* state = instance->GetSkeletonInstance();
    if (!state) {
        DebugConsole->Output("skeleton_draw_instance: specified instance %d does not have skeleton data\n", id);
        return;
    }
    // The state and the sprite are separate conditions: an instance can have state while
    // sprite_index does not name a skeleton sprite, and the call then ends without a message.
    CSkeletonSpriteData* data = SkeletonSprite(instance->sprite_index);
    if (!data) return;
    const NameArg animation(args, argc, 1), skin(args, argc, 2);
    data->DrawSkeletonInstance(state, animation.text, skin.text, Int(args, argc, 3), Float(args, argc, 4),
                               Float(args, argc, 5), Float(args, argc, 6, 1), Float(args, argc, 7, 1),
                               Float(args, argc, 8), uint32_t(Int(args, argc, 9, 0xFFFFFF)), Float(args, argc, 10, 1));
}

// There is no skin argument, so everything after the animation sits one place earlier than in
// F_DrawSkeleton: the scales are arguments 5 and 6, not 6 and 7.
void F_DrawSkeletonCollision(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_AssignReal(result, -1.0);
    CSkeletonSpriteData* data = SkeletonSprite(Int(args, argc, 0, -1));
    if (!data) return;
    const NameArg animation(args, argc, 1);
    data->DrawSkeletonCollision(animation.text, Int(args, argc, 2), Float(args, argc, 3), Float(args, argc, 4),
                                Float(args, argc, 5, 1), Float(args, argc, 6, 1), Float(args, argc, 7));
}

// The names go into the script's list; the result stays -1 even on success.
void F_SkeletonAnimationList(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_AssignReal(result, -1.0);
    int32_t list = -1;
    const SkSkeletonData* d = ListSource(args, argc, "skeleton_animation_list: Sprite is not a Skeleton", &list);
    if (!d) return;
    for (const SkAnimation& a : d->animations) Skeleton_Hooks.listAddString(list, a.name.c_str());
}

void F_SkeletonSkinList(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_AssignReal(result, -1.0);
    int32_t list = -1;
    const SkSkeletonData* d = ListSource(args, argc, "skeleton_skin_list: Sprite is not a Skeleton", &list);
    if (!d) return;
    for (const auto& skin : d->skins) Skeleton_Hooks.listAddString(list, skin->name.c_str());
}

// Adds one map per slot to the list, with the keys name, bone and attachment.
void F_SkeletonSlotData(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_AssignReal(result, -1.0);
    int32_t list = -1;
    const SkSkeletonData* d = ListSource(args, argc, "skeleton_slot_map: Sprite is not a Skeleton", &list);
    if (!d) return;
    for (const SkSlotData& slot : d->slots) {
        const int32_t map = Skeleton_Hooks.mapCreate();
        // A slot whose map cannot be created is skipped, so the list can gain fewer entries than
        // there are slots.
        if (map < 0) continue;
        Skeleton_Hooks.mapSetString(map, "name", slot.name.c_str());
        // slot.bone must be a valid position in d->bones; it is used as an index with no range
        // test here.
        Skeleton_Hooks.mapSetString(map, "bone", d->bones[size_t(slot.bone)].name.c_str());
        Skeleton_Hooks.mapSetString(map, "attachment", slot.attachment.empty() ? "(none)" : slot.attachment.c_str());
        // The list receives the map's index as a plain number. The maps are not destroyed here, so
        // they remain for the script to use and release.
        Skeleton_Hooks.listAddReal(list, map);
    }
}

void F_SkeletonGetMinmax(RValue* result, CInstance* self, CInstance*, int, RValue*) {
    double v[4] = {0, 0, 0, 0};
    float f[4];
    // f has no initial values and is read only after GetMinMax returns true; in every other case
    // the script gets four zeros.
    if (CSkeletonSprite* s = StateOf(self); s && s->GetMinMax(&f[0], &f[1], &f[2], &f[3])) {
        for (int i = 0; i < 4; ++i) v[i] = f[i];
    }
    // The old value is released before the new array is written over it.
    RValue_FreeIfNeeded(result);
    RValue_SetRealArray(result, 4, v);
}

void F_SkeletonGetNumBounds(RValue* result, CInstance* self, CInstance*, int, RValue*) {
    RValue_AssignReal(result, 0.0);
    if (CSkeletonSprite* s = StateOf(self)) RValue_AssignReal(result, s->GetBoundsCount());
}

// Returns an array holding the count, the name and then the coordinates. With a count of 3 and six
// floats in points, it has 2 + 6 = 8 entries.
void F_SkeletonGetBounds(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    const char* name = nullptr;
    int32_t count = 0;
    std::vector<float> points;
    CSkeletonSprite* s = StateOf(self);
    RValue_FreeIfNeeded(result);
    if (!s || !s->GetBound(Int(args, argc, 0), &name, &count, &points)) {
        // Keeps the same leading layout on failure, a count of 0 and an empty name, so a script
        // can read the first two entries in either case.
        const RealOrText none[2] = {{0.0, nullptr}, {0.0, ""}};
        RValue_SetValueArray(result, 2, none);
        return;
    }
    // Each entry is a number with a null text pointer, or a text with an unused 0.0 beside it.
    std::vector<RealOrText> row = {{double(count), nullptr}, {0.0, name}};
    for (float p : points) row.push_back({double(p), nullptr});
    RValue_SetValueArray(result, int(row.size()), row.data());
}
