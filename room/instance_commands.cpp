// room/instance_commands.cpp: the workers behind the instance built-ins, the action built-ins and the compiled game.
#include "room/instance_commands.h"

#include <cinttypes>
#include <cstdio>
#include <vector>

#include "core/console.h"
#include "core/error_report.h"
#include "core/game_header.h"
#include "core/rvalue.h"
#include "core/value_convert.h"
#include "resources/sprites/sprite_table.h"
#include "room/room.h"
#include "world/event_dispatch.h"
#include "world/instance.h"
#include "world/instance_array.h"
#include "world/instance_lookup.h"
#include "world/object_table.h"

// Creates, changes, destroys, counts and (de)activates instances of the current room. Creation
// checks the object, lets CurrentRoom build the instance and then runs its events; destruction
// runs the closing events and then marks the instance, adding to Instance_ChangeCount. Work on
// several instances either collects its targets first or walks an InstanceIterator. Activation
// changes set a flag and push the instance on Instance_ActivationList, so the code here decides by
// the flags and not by which room list holds an instance.
int32_t Instance_ChangeCount = 0;

namespace {

constexpr int32_t kEventCreate = 0;
constexpr int32_t kEventDestroy = 1;
constexpr int32_t kEventCleanUp = 12;
constexpr int32_t kEventPreCreate = 14;

// An instance whose destroy event is running still counts as live, because beingDestroyed is not
// looked at here.
bool IsLive(const CInstance* instance) { return !instance->markedDestroyed && !instance->deactivated; }

// The created flag is set after both events, so code running inside them does not yet find it set
// by this function.
void RunCreation(CInstance* instance) {
    Event_Perform(instance, instance, kEventPreCreate, 0);
    Event_Perform(instance, instance, kEventCreate, 0);
    instance->created = true;
}

// Reports a missing object and returns false, so callers can leave before they touch anything. The
// message is expected to end where the number goes.
bool CheckObject(int32_t object, const char* message) {
    if (Object_Exists(object)) return true;
    Error_BuildReport(Command_MessageWithNumber(message, object).c_str(), 0);
    return false;
}

// Works in both directions: flag false activates the instance again. The push happens even if the
// flag already has that value.
void Deactivate(CInstance* instance, bool flag) {
    Instance_ActivationList.Push(instance);
    instance->SetDeactivated(flag);
}

// Collects first: events and flag changes must not disturb the walk of the room's lists.
template <typename Test>
std::vector<CInstance*> Collect(bool deactivatedOnes, Test test) {
    std::vector<CInstance*> found;
    if (!CurrentRoomInstances) return found;
    // Both lists are walked because an instance's flag can differ from the list it stands in; the
    // flag test below decides.
    for (InstanceList* list : {&CurrentRoomInstances->active, &CurrentRoomInstances->deactivated}) {
        for (CInstance* instance = list->head; instance; instance = instance->next) {
            if (instance->markedDestroyed || instance->deactivated != deactivatedOnes) continue;
            if (test(instance)) found.push_back(instance);
        }
    }
    return found;
}

// A rectangle together with the side of it that is wanted: inside true selects boxes that touch or
// overlap it, false selects those wholly outside.
struct Region {
    float left, top, right, bottom;
    bool inside;

    // Boxes that touch the region are not outside it.
    bool Outside(float boxLeft, float boxTop, float boxRight, float boxBottom) const {
        // The comparisons are strict: with right = 100, a box starting at 100 still touches, and
        // one starting at 101 is outside.
        return left > boxRight || boxLeft > right || top > boxBottom || boxTop > bottom;
    }
    bool Selects(CInstance* instance) const {
        // The box is recomputed on demand; without this the test would use bounds from before the
        // instance's latest change.
        if (instance->bboxDirty) instance->Compute_BoundingBox(true);
        // Unequal means selected. An overlapping box gives Outside = false, so it is chosen when
        // inside is true and passed over when inside is false.
        return Outside(float(instance->bbox_left), float(instance->bbox_top), float(instance->bbox_right),
                       float(instance->bbox_bottom)) != inside;
    }
};

Region MakeRegion(float left, float top, float width, float height, bool inside) {
    return {left, top, left + width, top + height, inside};
}

bool FilterMatches(const RValue& filter, const CInstance* instance) {
    // A filter that is no array, or has no rows, matches nothing. Of an array, just the first row
    // is read.
    if (filter.Kind() != kKindArray || !filter.arr || filter.arr->rowCount < 1) return false;
    const SharedArrayRow& row = filter.arr->rows[0];
    for (int32_t i = 0; i < row.length; ++i) {
        const double x = RValue_ToReal(&row.elements[i]);
        // One number may be an object index or an instance id. The comparison is made in double,
        // so 5.5 does not match object 5.
        if (instance->object_index == x || instance->id == x) return true;
        const int32_t index = int32_t(x);
        // Whole numbers that name an object also match its descendants: an element 3 matches an
        // instance of object 7 if 7 descends from 3.
        if (index == x && Object_Exists(index)) {
            const CObject* object = Object_FindByIndex(instance->object_index);
            if (object && object->IsDescendantOf(index)) return true;
        }
    }
    return false;
}

// The caller is switched off along with the others and brought back afterwards; nothing is pushed
// if it is still active.
void KeepSelf(CInstance* self, bool notMe) {
    if (notMe && self && !self->markedDestroyed && self->deactivated) Deactivate(self, false);
}

}  // namespace

std::string Command_MessageWithNumber(const char* text, int64_t number) {
    // The longest 64-bit number, -9223372036854775808, needs 20 characters and the terminator, so
    // 24 is enough.
    char digits[24];
    std::snprintf(digits, sizeof digits, "%" PRId64, number);
    return std::string(text) + digits;
}

CInstance* Instance_Create(int32_t object, float x, float y) {
    // The object is checked before the room, so a bad index is reported even when there is no
    // current room.
    if (!CheckObject(object, "Creating instance for non-existing object: ") || !CurrentRoom) return nullptr;
    CInstance* instance = CurrentRoom->CreateInstance(x, y, object);
    RunCreation(instance);
    // The events have already run by now and may have destroyed the instance; the pointer is
    // returned regardless.
    return instance;
}

CInstance* Instance_CreateDepth(int32_t object, float x, float y, float depth) {
    if (!CheckObject(object, "Creating instance for non-existing object: ") || !CurrentRoom) return nullptr;
    CInstance* instance = CurrentRoom->CreateInstanceAtDepth(x, y, depth, object);
    RunCreation(instance);
    return instance;
}

CInstance* Instance_CreateOnLayer(int32_t object, float x, float y, int32_t layerId) {
    if (!CheckObject(object, "Creating instance for non-existing object: ") || !CurrentRoom) return nullptr;
    CLayer* layer = Layer_FindById(CurrentRoom, layerId);
    if (!layer) {
        // An unknown id prints a line and yields null, whereas an unknown name goes to Error_Fatal
        // in the next function.
        OutputConsole->Output("Specified layer does not exist\n");
        return nullptr;
    }
    CInstance* instance = CurrentRoom->CreateInstanceOnLayer(x, y, layer, object);
    RunCreation(instance);
    return instance;
}

CInstance* Instance_CreateOnNamedLayer(int32_t object, float x, float y, const char* layerName) {
    if (!CheckObject(object, "Creating instance for non-existing object: ") || !CurrentRoom) return nullptr;
    CLayer* layer = Layer_FindByName(CurrentRoom, layerName);
    if (!layer) {
        Error_Fatal("instance_create_layer :: specified layer \"%s\" does not exist", layerName ? layerName : "");
        return nullptr;
    }
    CInstance* instance = CurrentRoom->CreateInstanceOnLayer(x, y, layer, object);
    RunCreation(instance);
    return instance;
}

int32_t Instance_CreateAt(float x, float y, int32_t object) {
    CInstance* instance = Instance_Create(object, x, y);
    return instance ? instance->id : -1;
}

void Instance_SetResult(RValue* result, CInstance* instance, double none) {
    // With script objects off, the result is the id or the caller's none value. With them on, none
    // is ignored and failure becomes a null value.
    if (!ScriptObjectsEnabled) {
        RValue_SetReal(result, instance ? double(instance->id) : none);
        return;
    }
    // Payload and flags are cleared first so that nothing of an earlier value remains in the
    // result.
    result->v64 = 0;
    result->flags = 0;
    if (instance) {
        result->obj = instance;
        result->kind = kKindObject;
    } else {
        result->kind = kKindNull;
    }
}

void Instance_Destroy(CInstance* instance) {
    // Stops recursion: a destroy event that destroys its own instance comes back here and returns
    // at once.
    if (instance->beingDestroyed) return;
    instance->beingDestroyed = true;
    Event_Perform(instance, instance, kEventDestroy, 0);
    Event_Perform(instance, instance, kEventCleanUp, 0);
    // Marked after the events, so both of them still run on an instance that passes IsLive.
    instance->MarkDestroyed();
    ++Instance_ChangeCount;
}

void Instance_DestroyMatching(CInstance* self, CInstance* other, int32_t target, bool performEvents) {
    InstanceIterator it;
    for (it.Begin(target, self, other); CInstance* instance = it.Current(); it.Next()) {
        // Tested at each step because events of an earlier instance may have destroyed or
        // deactivated this one.
        if (!IsLive(instance)) continue;
        if (performEvents) {
            Instance_Destroy(instance);
        } else {
            // Without events just the destroy event is skipped; clean-up still runs.
            Event_Perform(instance, instance, kEventCleanUp, 0);
            instance->MarkDestroyed();
            ++Instance_ChangeCount;
        }
    }
}

void Instance_DestroyFromArgs(CInstance* self, CInstance* other, int argc, RValue* args) {
    const int32_t target = argc >= 1 ? int32_t(RValue_ToReal(&args[0])) : -1;
    // A flag counts as true above 0.5, so 0.5 itself is false and 1 is true.
    const bool events = argc >= 2 ? RValue_ToReal(&args[1]) > 0.5 : true;
    Instance_DestroyMatching(self, other, target, events);
}

void Instance_Change(CInstance* instance, int32_t object, bool performEvents) {
    if (!CheckObject(object, "Asking to change into non-existing object: ")) return;
    // Changing to the object it already has does nothing and runs no events.
    if (instance->object_index == object) return;
    // If the change is made from within the instance's own destroy event, destroy and clean-up are
    // not started a second time.
    if (performEvents && !instance->beingDestroyed) {
        Event_Perform(instance, instance, kEventDestroy, 0);
        Event_Perform(instance, instance, kEventCleanUp, 0);
    }
    // The switch stands between the two pairs of events so that destroy and clean-up run under the
    // old object, pre-create and create under the new one.
    instance->SetObjectIndex(object);
    if (performEvents) {
        Event_Perform(instance, instance, kEventPreCreate, 0);
        Event_Perform(instance, instance, kEventCreate, 0);
    }
}

void Instance_SetSprite(CInstance* instance, int32_t sprite) {
    // A sprite that does not exist is reported and the instance keeps its present one.
    if (Sprite_Exists(sprite)) {
        instance->SetSpriteIndex(sprite);
    } else {
        Error_BuildReport(Command_MessageWithNumber("Setting instance to non-existing sprite: ", sprite).c_str(), 0);
    }
}

bool Instance_Exists(CInstance* self, CInstance* other, int32_t target) {
    InstanceIterator it;
    for (it.Begin(target, self, other); CInstance* instance = it.Current(); it.Next()) {
        if (IsLive(instance)) return true;
    }
    return false;
}

int32_t Instance_ExistsByCount(CInstance* self, CInstance* other, int32_t target) {
    // -1 and -2 stand for self and other, either of which may be null; the answer is then 0 or 1.
    // Other targets need no caller and go to Instance_Number.
    if (target == -1 || target == -2) {
        const CInstance* instance = target == -1 ? self : other;
        return instance && IsLive(instance) ? 1 : 0;
    }
    return Instance_Number(target);
}

// The target's range selects its meaning: -3 is every live instance of the active list, 100000 and
// up is an instance id, and anything else is looked up as an object index. An unknown id or object
// gives 0.
int32_t Instance_Number(int32_t target) {
    if (target == -3) {
        if (!CurrentRoomInstances) return 0;
        int32_t count = 0;
        for (CInstance* i = CurrentRoomInstances->active.head; i; i = i->next) count += IsLive(i) ? 1 : 0;
        return count;
    }
    if (target >= 100000) {
        const CInstance* instance = Instance_FindById(target);
        return instance && IsLive(instance) ? 1 : 0;
    }
    const CObject* object = Object_FindByIndex(target);
    if (!object) return 0;
    int32_t count = 0;
    for (const ObjectInstanceNode* node = object->allInstances.head; node; node = node->next) {
        count += IsLive(node->instance) ? 1 : 0;
    }
    // Instances queued on the change list are counted by their current object_index, which must
    // equal the target; descendants of the target are not matched in this loop.
    for (int32_t i = 0; i < Instance_ObjectChangeList.count; ++i) {
        const CInstance* changed = Instance_ObjectChangeList.items[i];
        count += changed->object_index == target && IsLive(changed) ? 1 : 0;
    }
    return count;
}

void Position_Destroy(float x, float y) {
    // The hits are fixed before any event runs, so instances created by a destroy event at the
    // same point are not destroyed too.
    const std::vector<CInstance*> hit = Collect(false, [&](CInstance* i) { return i->CollisionPoint(x, y, true); });
    for (CInstance* instance : hit) {
        if (!instance->beingDestroyed) Instance_Destroy(instance);
    }
}

void Position_Change(float x, float y, int32_t object, bool performEvents) {
    // Checked once up front: a bad object gives a single report instead of one for each instance
    // hit, and a report even when nothing is hit.
    if (!CheckObject(object, "Asking to change into non-existing object: ")) return;
    const std::vector<CInstance*> hit = Collect(false, [&](CInstance* i) { return i->CollisionPoint(x, y, true); });
    for (CInstance* instance : hit) Instance_Change(instance, object, performEvents);
}

void Instance_DeactivateAll(CInstance* self, bool notMe) {
    for (CInstance* instance : Collect(false, [](CInstance*) { return true; })) {
        // Collect has already chosen live instances by the same flags, and this looks at them
        // again just before the change.
        if (IsLive(instance)) Deactivate(instance, true);
    }
    // The caller was deactivated in the loop with the rest, so it is pushed a second time with the
    // flag cleared.
    if (notMe && self && !self->markedDestroyed) Deactivate(self, false);
}

void Instance_DeactivateObject(CInstance* self, CInstance* other, int32_t target) {
    std::vector<CInstance*> done;
    InstanceIterator it;
    for (it.Begin(target, self, other); CInstance* instance = it.Current(); it.Next()) {
        if (!IsLive(instance)) continue;
        // Just the flag changes during the walk; the pushes follow once the iterator has finished,
        // so the activation list is not touched while it runs.
        instance->SetDeactivated(true);
        done.push_back(instance);
    }
    for (CInstance* instance : done) Instance_ActivationList.Push(instance);
}

void Instance_DeactivateRegion(CInstance* self, float left, float top, float width, float height, bool inside,
                               bool notMe) {
    const Region region = MakeRegion(left, top, width, height, inside);
    for (CInstance* instance : Collect(false, [&](CInstance* i) { return region.Selects(i); })) {
        Deactivate(instance, true);
    }
    KeepSelf(self, notMe);
}

void Instance_DeactivateRegionSpecial(CInstance* self, float left, float top, float width, float height,
                                      bool inside, bool notMe, const RValue& keep, const RValue& deactivate) {
    const Region region = MakeRegion(left, top, width, height, inside);
    const auto selects = [&](CInstance* i) {
        // The order sets the priority: the deactivate filter wins over keep, and keep wins over
        // the region. An instance matched by both filters is deactivated even if the region would
        // spare it.
        if (FilterMatches(deactivate, i)) return true;
        if (FilterMatches(keep, i)) return false;
        return region.Selects(i);
    };
    for (CInstance* instance : Collect(false, selects)) Deactivate(instance, true);
    KeepSelf(self, notMe);
}

void Instance_ActivateAll() {
    for (CInstance* instance : Collect(true, [](CInstance*) { return true; })) {
        if (instance->deactivated && !instance->markedDestroyed) Deactivate(instance, false);
    }
}

void Instance_ActivateObject(CInstance* self, CInstance* other, int32_t target) {
    if (target == -1 || target == -2) {
        CInstance* instance = target == -1 ? self : other;
        // Unlike the id case below, this does not ask whether the instance is deactivated, so an
        // active one is pushed as well.
        if (instance && !instance->markedDestroyed) Deactivate(instance, false);
        return;
    }
    if (target == -3) {
        Instance_ActivateAll();
        return;
    }
    if (target >= 100000) {
        // Deactivated instances stay in the id map.
        CInstance* instance = Instance_FindById(target);
        if (instance && !instance->markedDestroyed && instance->deactivated) Deactivate(instance, false);
        return;
    }
    // The exact object is compared first; the object lookup and the descendant test follow when
    // that fails, so activating a parent also activates instances of its children.
    const auto matches = [target](CInstance* i) {
        if (i->object_index == target) return true;
        const CObject* object = Object_FindByIndex(i->object_index);
        return object && object->IsDescendantOf(target);
    };
    for (CInstance* instance : Collect(true, matches)) Deactivate(instance, false);
}

void Instance_ActivateRegion(float left, float top, float width, float height, bool inside) {
    const Region region = MakeRegion(left, top, width, height, inside);
    const auto selects = [&](CInstance* i) {
        // Without a sprite or a mask the position is tested as a box of no size. For a region from
        // 0 to 100 with inside true, an instance at x = 150 is outside and stays deactivated.
        if (Sprite_Exists(i->sprite_index) || Sprite_Exists(i->mask_index)) return region.Selects(i);
        return region.Outside(i->x, i->y, i->x, i->y) != inside;
    };
    for (CInstance* instance : Collect(true, selects)) Deactivate(instance, false);
}
