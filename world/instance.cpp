// world/instance.cpp: CInstance construction, copying and destruction, object and sprite changes, and the setters that mark the box dirty.
#include "world/instance.h"

#include <cassert>
#include <cstdlib>
#include <initializer_list>

#include "core/block_pool.h"
#include "core/game_header.h"
#include "core/memory_manager.h"
#include "core/script_object_services.h"
#include "core/variable_names.h"
#include "host/skeleton/skeleton.h"
#include "resources/sprites/skeleton_sprite.h"
#include "resources/sprites/sprite.h"
#include "resources/sprites/sprite_table.h"
#include "world/collision_tree.h"
#include "world/instance_array.h"
#include "world/instance_id_map.h"
#include "world/layer_hooks.h"
#include "world/physics_hooks.h"
#include "world/object_table.h"
#include "world/room_instances.h"

// A pass reads this and adds one, and the constructor copies it into creationStamp. If a pass
// takes 7 the counter becomes 8, so an instance made during that pass is stamped 8, above 7, and
// is skipped until the next pass.
uint64_t Instance_StepStamp = 0;
// Also counts retired instances, which Retire does not put on Instance_Unswept, so it need not
// equal the number of entries there.
uint32_t Instance_DestroyedUnswept = 0;
int32_t Instance_VisibleCount = 0;
// Entries may be null between Instance_ForgetUnswept and the next compaction; a reader of the list
// must skip them.
UnsweptInstances Instance_Unswept = {nullptr, 0, 0};

// Each call raises the counter, but an instance takes only one entry: a slot of 0 or more means it
// is listed already.
void Instance_NoteUnswept(CInstance* instance) {
    ++Instance_DestroyedUnswept;
    if (instance->unsweptSlot >= 0) return;
    UnsweptInstances& u = Instance_Unswept;
    if (u.count == u.capacity) {
        const int32_t capacity = u.capacity ? u.capacity * 2 : 64;
        // The result goes to a separate pointer, so the old block is not lost if the growth fails.
        // Capacity runs 64, 128, 256 and so on; the first call passes null, which makes realloc
        // allocate.
        auto* grown = static_cast<CInstance**>(std::realloc(u.items, sizeof(CInstance*) * size_t(capacity)));
        if (!grown) MemoryManager_OutOfMemory(sizeof(CInstance*) * size_t(capacity));
        u.items = grown;
        u.capacity = capacity;
    }
    instance->unsweptSlot = u.count;
    u.items[u.count++] = instance;
}

// Leaves a null hole instead of shifting the entries, so the slots stored in the other instances
// stay right. The destroyed counter is not touched.
void Instance_ForgetUnswept(CInstance* instance) {
    if (instance->unsweptSlot < 0) return;
    Instance_Unswept.items[instance->unsweptSlot] = nullptr;
    instance->unsweptSlot = -1;
}

// Closes the holes in place and keeps the order: A, null, B becomes A, B with count 2, and B's
// slot goes from 2 to 1. The write position never passes the read position, so no unread entry is
// overwritten.
void Instance_CompactUnswept() {
    UnsweptInstances& u = Instance_Unswept;
    int32_t kept = 0;
    for (int32_t i = 0; i < u.count; ++i) {
        if (CInstance* instance = u.items[i]) {
            // The slot must follow the move; otherwise a later Instance_ForgetUnswept would clear
            // another instance's entry.
            instance->unsweptSlot = kept;
            u.items[kept++] = instance;
        }
    }
    u.count = kept;
}
InstanceLayerHooks InstanceLayer_Hooks;
PhysicsHooks Physics_Hooks;

namespace {

void MarkChanged(CInstance* instance) {
    instance->bboxDirty = true;
    CollisionTree_MarkMoved(instance);
}

// The instance is on one of the room's lists (a deactivated or unplaced one is not).
bool OnActiveList(const RoomInstances& room, const CInstance* instance) {
    // The head has no predecessor, so it needs its own test. A `prev` link alone does not tell
    // which list the instance is on, hence the check against the deactivated list.
    return (instance->prev || room.active.head == instance) && !room.deactivated.Contains(instance);
}

// Instances' blocks, from 1 MB pages that are kept once made. Instances are made and ended on the
// main thread only.
constinit CBlockPool<CInstance::kInstanceBlockBytes, 64, 0x100000> InstanceBlocks;

}  // namespace

void* CInstance::operator new(size_t size) {
    static_assert(sizeof(CInstance) <= kInstanceBlockBytes, "an instance fits its block");
    // With a power-of-two number of cache sets, an odd stride reaches them all: 3 over 8 sets
    // visits 0, 3, 6, 1, 4, 7, 2, 5, while a stride of 2 visits only 0, 2, 4, 6.
    static_assert(kInstanceBlockBytes % 64 == 0 && kInstanceBlockBytes / 64 % 2 == 1,
                  "blocks are an odd number of lines, so a line of each instance meets every cache set");
    // The assertion above covers CInstance itself; a larger derived class would arrive here with
    // its own size and not fit the block.
    if (size > kInstanceBlockBytes) MemoryManager_OutOfMemory(size);
    return InstanceBlocks.Alloc();
}

void CInstance::operator delete(void* p) {
    if (p) InstanceBlocks.Free(p);
}

CInstance::CInstance(float px, float py, int32_t instanceId, int32_t objectIndex, bool addToObjectLists)
    : VxObjectBase(InstanceVariableCount, kKindUnset),
      x(px),
      y(py),
      xprevious(px),
      yprevious(py),
      creationStamp(Instance_StepStamp),
      id(instanceId),
      xstart(px),
      ystart(py) {
    // The links are set up before SetObject, which reaches the collision tree through MarkChanged.
    treeLinks.update.Reset();
    treeLinks.moved.Reset();
    treeLinks.instance = this;
    SetObject(objectIndex, addToObjectLists);
    objectKind = kObjectKindInstance;
    // An index of 0 or more makes Instance_Free retire the instance instead of deleting it.
    tableIndex = ObjectTable_Add(this);
    if (ScriptObjectsEnabled && ScriptObject_Hooks.addInstanceAccessors) ScriptObject_Hooks.addInstanceAccessors(this);
}

// Retire has already detached a retired instance, so its cleanup must not run a second time here.
CInstance::~CInstance() {
    if (flags & kObjectFlagRetired) return;
    Detach();
}

// Takes the instance out of everything outside it that refers to it; shared by the destructor and
// Retire. The object pointers stay set, and Retire clears them itself.
void CInstance::Detach() {
    Instance_ForgetPending(this);
    Physics_Hooks.releaseBody(this);
    // The release hook must leave no body behind.
    assert(!physicsBody);
    ReplaceSkeleton(nullptr);
    // After an object change that was not relinked yet, the old definition's lists hold it.
    if (previousObject) previousObject->RemoveInstance(this);
    if (object) object->RemoveInstance(this);
    // A parent change can leave it on lists the two above no longer reach.
    Object_LeaveInstanceLists(this);
    CollisionTree_RemoveInstance(this);
    // Without this the unswept list would keep a pointer to freed memory.
    Instance_ForgetUnswept(this);
}

// Ends the instance but keeps its memory, so references to it still point at a valid object until
// it is deleted. The flag set near the end makes a second call do nothing.
void CInstance::Retire() {
    if (flags & kObjectFlagRetired) return;
    Detach();
    previousObject = nullptr;
    object = nullptr;
    // Marked destroyed but not noted: in no room list any more, no sweep looks for it, and the
    // collector may delete it first.
    markedDestroyed = true;
    ++InstanceFieldChanges;
    ++Instance_DestroyedUnswept;
    ObjectTable_InstanceRetiring(this);
    flags |= kObjectFlagRetired;
    FreeValues();
}

// An instance outside the object table is deleted at once, so the pointer is dead after the call.
// One in the table is only retired. Null is accepted.
void Instance_Free(CInstance* instance) {
    if (!instance) return;
    if (instance->tableIndex < 0) {
        delete instance;
        return;
    }
    instance->Retire();
}

// Finds the live instance that now holds the id of a retired one marked carriedAway; CopyFrom is
// what passes an id on. Null for a live object, for one that is not an instance, or when the id is
// not found. The kind test must come before the cast.
CInstance* Instance_CarriedSuccessor(const VxObjectBase* object) {
    if (!object || object->objectKind != kObjectKindInstance || !Object_IsRetired(object)) return nullptr;
    const auto* instance = static_cast<const CInstance*>(object);
    return instance->carriedAway ? Instance_FindById(instance->id) : nullptr;
}

// Lets an old reference to a carried instance compare equal to one to its successor, since both
// resolve to the same pointer. A retired object without a successor still resolves to itself.
const VxObjectBase* Instance_ComparedObject(const VxObjectBase* object) {
    if (!object || !Object_IsRetired(object)) return object;
    const CInstance* successor = Instance_CarriedSuccessor(object);
    return successor ? successor : object;
}

// The instance leaves its old definition's lists before `object` is overwritten, while that
// definition can still be reached. The source must be another instance: in a self-copy `object`
// would be cleared before it is read. creationStamp is not among the fields assigned here.
void CInstance::CopyFrom(const CInstance& source, bool addToObjectLists) {
    if (object) object->RemoveInstance(this);
    object = nullptr;
    carriedIn = false;
    id = source.id;
    sprite_index = source.sprite_index;
    image_index = source.image_index;
    image_speed = source.image_speed;
    image_xscale = source.image_xscale;
    image_yscale = source.image_yscale;
    image_angle = source.image_angle;
    image_alpha = source.image_alpha;
    image_blend = source.image_blend;
    mask_index = source.mask_index;
    depth = source.depth;
    precise = source.precise;
    x = source.x;
    y = source.y;
    xstart = source.xstart;
    ystart = source.ystart;
    xprevious = source.xprevious;
    yprevious = source.yprevious;
    direction = source.direction;
    speed = source.speed;
    friction = source.friction;
    gravity_direction = source.gravity_direction;
    gravity = source.gravity;
    hspeed = source.hspeed;
    vspeed = source.vspeed;
    // The flag travels with the box: a box that is current for the source also fits the copied
    // position and scale, and a stale one stays marked stale.
    bboxDirty = source.bboxDirty;
    if (bboxDirty) CollisionTree_MarkMoved(this);
    bbox_left = source.bbox_left;
    bbox_top = source.bbox_top;
    bbox_right = source.bbox_right;
    bbox_bottom = source.bbox_bottom;
    visible = source.visible;
    solid = source.solid;
    persistent = source.persistent;
    object_index = source.object_index;
    // Taken from the source without applying the definition's defaults, so a mask, depth or solid
    // flag changed on the source survives the copy.
    object = source.object;
    if (object && addToObjectLists) object->AddInstance(this);
    CopyPropertiesFrom(source);
    // Lists the object change above did not reach may have dropped it while it was destroyed.
    if (markedDestroyed && !source.markedDestroyed) Object_InstanceRestored(this);
    // Must come after the test above, which needs the old value.
    markedDestroyed = source.markedDestroyed;
    if (markedDestroyed) Instance_NoteUnswept(this);
    deactivated = source.deactivated;
    ++InstanceFieldChanges;
    // A persistent instance on a relative path keeps its place on it in the next room.
    // In place: a schedule once made stays where it is while the instance lives.
    if (source.schedule) {
        EditSchedule() = *source.schedule;
    } else if (schedule) {
        *schedule = InstanceSchedule{};
    }
    creationCode = source.creationCode;
    preCreationCode = source.preCreationCode;
    wasOutsideRoom = source.wasOutsideRoom;
    // Dropped even when the source has no skeleton, or the old state would outlive the copy.
    // Otherwise a separate state is made and filled, so each instance owns its own.
    ReplaceSkeleton(nullptr);
    if (source.skeleton) {
        ReplaceSkeleton(new CSkeletonSprite(nullptr));
        skeleton->CopyFrom(*source.skeleton);
    }
    layer = source.layer;
}

// Changes the definition and its lists at once, unlike SetObjectIndex. An index of -1 is taken as
// 0. With no definition under the index, `object` ends null and the mask, depth, flags and sprite
// keep their values.
void CInstance::SetObject(int32_t objectIndex, bool addToObjectLists) {
    if (object) object->RemoveInstance(this);
    object_index = objectIndex == -1 ? 0 : objectIndex;
    object = Object_FindByIndex(object_index);
    if (!object) return;
    if (addToObjectLists) object->AddInstance(this);
    mask_index = object->mask;
    depth = float(object->depth);
    solid = (object->flags & kObjectFlagSolid) != 0;
    visible = (object->flags & kObjectFlagVisible) != 0;
    persistent = (object->flags & kObjectFlagPersistent) != 0;
    SetSpriteIndex(object->sprite);
    MarkChanged(this);
}

// Applies the new definition's values now but leaves the object lists alone until RelinkLists, so
// a pass walking them is not disturbed. With no such definition only object_index changes, and
// `object` stays as it was.
void CInstance::SetObjectIndex(int32_t objectIndex) {
    Instance_ObjectChangeList.AddUnique(this);
    object_index = objectIndex;
    // Only the first change before a relink is recorded, because that definition's lists still
    // hold the instance. Going from A to B to C keeps A here; RelinkLists then removes it from A
    // and adds it to C.
    if (!previousObject) previousObject = object;
    CObject* target = Object_FindByIndex(objectIndex);
    if (!target) return;
    object = target;
    mask_index = target->mask;
    if (!LayerMode) depth = float(target->depth);
    solid = (target->flags & kObjectFlagSolid) != 0;
    visible = (target->flags & kObjectFlagVisible) != 0;
    persistent = (target->flags & kObjectFlagPersistent) != 0;
    SetSpriteIndex(target->sprite);
    if (!LayerMode) Instance_ResortList.AddUnique(this);
    Physics_Hooks.rebuildBody(this);
    MarkChanged(this);
}

void CInstance::RelinkLists() {
    if (previousObject) previousObject->RemoveInstance(this);
    // Cleared so that the next object change records its starting definition afresh.
    previousObject = nullptr;
    if (object) object->AddInstance(this);
    // Taking the instance out and inserting it again puts it at the place its new depth calls for.
    // One that is deactivated or unplaced must not be put on the active list this way.
    if (!deactivated && CurrentRoomInstances && OnActiveList(*CurrentRoomInstances, this)) {
        CurrentRoomInstances->active.Unlink(this);
        CurrentRoomInstances->active.InsertByDepth(this);
    }
}

void CInstance::SetSpriteIndex(int32_t sprite) {
    const bool changed = sprite != sprite_index;
    sprite_index = sprite;
    int32_t frames = 0;
    if (const CSprite* s = Sprite_Exists(sprite) ? Sprite_Get(sprite) : nullptr) {
        frames = s->frameCount;
    }
    // A new sprite, skeleton or not, starts from a fresh state made on first use.
    if (changed) ReplaceSkeleton(nullptr);
    // The fraction is cut off before comparing: with 4 frames 3.9 stays, while 4.0 goes back to 0.
    // A missing sprite has 0 frames, so an index of 0 or more is reset.
    if (int32_t(image_index) >= frames) image_index = 0.0f;
    MarkChanged(this);
}

int32_t CInstance::GetImageNumber() const {
    const CSprite* s = Sprite_Get(sprite_index);
    if (s && s->kind == kSpriteKindSkeleton) {
        // The state may be created by this call even though the method is const. Without a state
        // or a current animation the count is 0.
        const CSkeletonSprite* state = const_cast<CInstance*>(this)->GetSkeletonInstance();
        return state && state->currentAnimation ? Skeleton_FramesOf(state->currentAnimation->duration) : 0;
    }
    return s ? s->frameCount : 0;
}

// The instance owns its state, and hasSkeleton must match the pointer, so changes go through here.
// Passing the pointer already held would leave it dangling after the delete.
void CInstance::ReplaceSkeleton(CSkeletonSprite* with) {
    delete skeleton;
    skeleton = with;
    hasSkeleton = with != nullptr;
}

// Made on first use and kept until the sprite changes or the instance is detached or copied over.
// Null when the sprite is missing, is not a skeleton or has no skeleton data; a later call tries
// again.
CSkeletonSprite* CInstance::GetSkeletonInstance() {
    if (!skeleton) {
        CSprite* s = Sprite_Exists(sprite_index) ? Sprite_Get(sprite_index) : nullptr;
        if (s && s->kind == kSpriteKindSkeleton && s->skeletonData) ReplaceSkeleton(new CSkeletonSprite(s->skeletonData));
    }
    return skeleton;
}

// Setting the value already held returns early and marks nothing, as in the scale and angle
// setters below.
void CInstance::SetMaskIndex(int32_t mask) {
    if (mask_index == mask) return;
    mask_index = mask;
    MarkChanged(this);
}

void CInstance::SetImageXScale(float scale) {
    if (image_xscale == scale) return;
    image_xscale = scale;
    MarkChanged(this);
}

void CInstance::SetImageYScale(float scale) {
    if (image_yscale == scale) return;
    image_yscale = scale;
    MarkChanged(this);
}

void CInstance::SetImageAngle(float angle) {
    if (image_angle == angle) return;
    image_angle = angle;
    MarkChanged(this);
}

void CInstance::SetPosition(float px, float py) {
    // With a skeleton state the instance is marked as changed even when the position is the same.
    if (!skeleton && x == px && y == py) return;
    x = px;
    y = py;
    MarkChanged(this);
}

void CInstance::SetDeactivated(bool flag) {
    // Coming back, the tree must see the instance again.
    if (!flag && deactivated) CollisionTree_MarkMoved(this);
    deactivated = flag;
    ++InstanceFieldChanges;
    // Called after the flag is written, so the hook sees the new state; it also runs when the flag
    // did not change.
    if (LayerMode) InstanceLayer_Hooks.activationChanged(this);
}
