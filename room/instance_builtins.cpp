// room/instance_builtins.cpp: the script built-ins that create, copy, change, destroy, count and (de)activate instances.
#include "core/argument_fetch.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/rvalue.h"
#include "room/game_functions.h"
#include "room/instance_commands.h"
#include "room/room.h"
#include "world/event_dispatch.h"
#include "world/instance.h"
#include "world/instance_array.h"
#include "world/object_table.h"

// A call with fewer arguments than registered does nothing and leaves the result as it was.

void F_InstanceCreate(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 3) return;
    // Scripts pass x, y, object, while the worker takes the object first. The last argument is the
    // number returned for a failed creation when script objects are off.
    Instance_SetResult(result,
                       Instance_Create(Argument_GetInt32(args, 2), Argument_GetFloat(args, 0), Argument_GetFloat(args, 1)),
                       -1);
}

void F_InstanceCreateDepth(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 4) return;
    // The depth is argument 2 and is read as an integer before it becomes a float, so a fractional
    // depth loses its fraction.
    Instance_SetResult(result,
                       Instance_CreateDepth(Argument_GetInt32(args, 3), Argument_GetFloat(args, 0),
                                            Argument_GetFloat(args, 1), float(Argument_GetInt32(args, 2))),
                       -1);
}

void F_InstanceCreateLayer(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 4) return;
    const int32_t object = Argument_GetInt32(args, 3);
    const float x = Argument_GetFloat(args, 0), y = Argument_GetFloat(args, 1);
    // A string names the layer and any other kind is read as a layer id. The two workers fail
    // differently: an unknown name goes to Error_Fatal, an unknown id prints a console line.
    CInstance* instance = args[2].Kind() == kKindString
                              ? Instance_CreateOnNamedLayer(object, x, y, Argument_GetString(args, 2))
                              : Instance_CreateOnLayer(object, x, y, Argument_GetInt32(args, 2));
    // Failure gives -4 here, not the -1 of the two built-ins above.
    Instance_SetResult(result, instance, -4);
}

void F_InstanceCopy(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 1 || !self || !CurrentRoom) return;
    const bool events = Argument_GetBool(args, 0);
    CInstance* copy = CurrentRoom->CreateInstance(self->x, self->y, self->object_index);
    // The id handed out by the room is saved before CopyFrom and put back after it, so the copy
    // cannot end up sharing the id of its source.
    const int32_t id = copy->id;
    copy->CopyFrom(*self, true);
    copy->id = id;
    Instance_ResortList.AddUnique(copy);
    if (events) {
        // Pre-create, then create, the same order as RunCreation in instance_commands.cpp. Without
        // events this function does not set the created flag.
        Event_Perform(copy, copy, 14, 0);
        Event_Perform(copy, copy, 0, 0);
        copy->created = true;
    }
    // The result is a plain number even when script objects are enabled, unlike that of the create
    // built-ins, which go through Instance_SetResult.
    RValue_SetReal(result, id);
}

void F_InstanceChange(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 2 || !self) return;
    Instance_Change(self, Argument_GetInt32(args, 0), Argument_GetBool(args, 1));
}

void F_InstanceDestroy(RValue*, CInstance* self, CInstance* other, int argc, RValue* args) {
    // Valid without arguments, so there is no early return: the target defaults to -1, the calling
    // instance, and events default to true.
    const int32_t target = argc >= 1 ? Argument_GetInt32(args, 0) : -1;
    const bool events = argc >= 2 ? Argument_GetBool(args, 1) : true;
    Instance_DestroyMatching(self, other, target, events);
}

void F_InstanceExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc < 1) return;
    RValue_SetReal(result, Instance_Exists(self, other, Argument_GetInt32(args, 0)) ? 1 : 0);
}

void F_InstanceNumber(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc < 1) return;
    // Instance_ExistsByCount is used because -1 and -2 need self and other, which Instance_Number
    // does not receive.
    RValue_SetReal(result, Instance_ExistsByCount(self, other, Argument_GetInt32(args, 0)));
}

void F_InstanceIdGet(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    int32_t n = Argument_GetInt32(args, 0);
    // A negative n or a missing room leaves the pointer null, which gives -4 below.
    CInstance* instance = n >= 0 && CurrentRoomInstances ? CurrentRoomInstances->active.head : nullptr;
    // Follows n links from the head: n = 2 gives the third instance of the active list. The walk
    // is linear, so a script that loops over the indices restarts from the head at each call. No
    // IsLive test is made, so this index and the count from F_InstanceNumber need not agree.
    for (; instance && n > 0; --n) instance = instance->next;
    RValue_SetReal(result, instance ? double(instance->id) : -4);
}

void F_InstanceSprite(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 1 || !self) return;
    Instance_SetSprite(self, Argument_GetInt32(args, 0));
}

void F_PositionDestroy(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 2) return;
    // No self is passed on: the calling instance is hit like any other that covers the point.
    Position_Destroy(Argument_GetFloat(args, 0), Argument_GetFloat(args, 1));
}

void F_PositionChange(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 4) return;
    Position_Change(Argument_GetFloat(args, 0), Argument_GetFloat(args, 1), Argument_GetInt32(args, 2),
                    Argument_GetBool(args, 3));
}

void F_InstanceDeactivateAll(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 1) return;
    Instance_DeactivateAll(self, Argument_GetBool(args, 0));
}

void F_InstanceDeactivateObject(RValue*, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc < 1) return;
    Instance_DeactivateObject(self, other, Argument_GetInt32(args, 0));
}

void F_InstanceDeactivateRegion(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 6) return;
    // The four numbers are left, top, width and height, not two corners. The flags after them are
    // inside and notMe, in that order.
    Instance_DeactivateRegion(self, Argument_GetFloat(args, 0), Argument_GetFloat(args, 1), Argument_GetFloat(args, 2),
                              Argument_GetFloat(args, 3), Argument_GetBool(args, 4), Argument_GetBool(args, 5));
}

void F_InstanceDeactivateRegionSpecial(RValue*, CInstance* self, CInstance*, int argc, RValue* args) {
    if (argc < 8) return;
    // Arguments 6 and 7, keep and deactivate, are passed on as raw values because FilterMatches
    // inspects their kind itself; a value that is no array matches nothing.
    Instance_DeactivateRegionSpecial(self, Argument_GetFloat(args, 0), Argument_GetFloat(args, 1),
                                     Argument_GetFloat(args, 2), Argument_GetFloat(args, 3), Argument_GetBool(args, 4),
                                     Argument_GetBool(args, 5), args[6], args[7]);
}

// Needs no arguments, so the count is not checked.
void F_InstanceActivateAll(RValue*, CInstance*, CInstance*, int, RValue*) { Instance_ActivateAll(); }

void F_InstanceActivateObject(RValue*, CInstance* self, CInstance* other, int argc, RValue* args) {
    if (argc < 1) return;
    // self and other are needed for the targets -1 and -2.
    Instance_ActivateObject(self, other, Argument_GetInt32(args, 0));
}

void F_InstanceActivateRegion(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc < 5) return;
    // One flag fewer than the deactivating call: there is no notMe, since activating cannot switch
    // the caller off.
    Instance_ActivateRegion(Argument_GetFloat(args, 0), Argument_GetFloat(args, 1), Argument_GetFloat(args, 2),
                            Argument_GetFloat(args, 3), Argument_GetBool(args, 4));
}
