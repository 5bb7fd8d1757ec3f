// world/object_builtins.cpp: the object_* built-ins: reading and changing object definitions by index.
#include "world/object_builtins.h"

#include "core/argument_fetch.h"
#include "core/console.h"
#include "core/error_report.h"
#include "core/rvalue.h"
#include "world/event.h"
#include "world/object_names.h"
#include "world/object_table.h"

namespace {

// Lets scripts read and change object definitions through functions of one common signature. Where
// arguments are read, argument 0 is the object index, looked up afresh on each call, and a missing
// object gives a fixed answer or leaves everything as it was. Changes to a parent or an event
// finish with Object_RebuildEventLists, so that call must come after the definition has its new
// state.
CObject* ObjectArgument(const RValue* args) { return Object_FindByIndex(Argument_GetInt32(args, 0)); }

template <typename Field>
void GetOr(RValue* result, const RValue* args, double missing, Field field) {
    const CObject* o = ObjectArgument(args);
    RValue_AssignReal(result, o ? double(field(*o)) : missing);
}

// Only the bits in `flag` change; the definition's other flags keep their state.
void SetFlag(const RValue* args, uint32_t flag) {
    CObject* o = ObjectArgument(args);
    if (!o) return;
    if (Argument_GetBool(args, 1)) o->flags |= flag;
    else o->flags &= ~flag;
}

}  // namespace

void F_ObjectExists(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    RValue_AssignReal(result, Object_Exists(Argument_GetInt32(args, 0)) ? 1.0 : 0.0);
}

void F_ObjectGetName(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // The text is never null: a missing object gives "<undefined>" and one without a name gives an
    // empty string.
    RValue_SetString(result, Object_GetName(Argument_GetInt32(args, 0)));
}

void F_ObjectGetSprite(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    GetOr(result, args, -1.0, [](const CObject& o) { return o.sprite; });
}

void F_ObjectGetDepth(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // -1 is also a possible depth, so this result alone does not tell a missing object from one at
    // depth -1.
    GetOr(result, args, -1.0, [](const CObject& o) { return o.depth; });
}

void F_ObjectGetMask(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    GetOr(result, args, -1.0, [](const CObject& o) { return o.mask; });
}

void F_ObjectGetParent(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // This is the stored index, not the parent pointer. Deleting a parent clears only its
    // children's pointers, so the index of a deleted parent can still be returned here.
    GetOr(result, args, -1.0, [](const CObject& o) { return o.parentIndex; });
}

void F_ObjectGetSolid(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    GetOr(result, args, 0.0, [](const CObject& o) { return (o.flags & kObjectFlagSolid) ? 1 : 0; });
}

void F_ObjectGetVisible(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    GetOr(result, args, 0.0, [](const CObject& o) { return (o.flags & kObjectFlagVisible) ? 1 : 0; });
}

void F_ObjectGetPersistent(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    GetOr(result, args, 0.0, [](const CObject& o) { return (o.flags & kObjectFlagPersistent) ? 1 : 0; });
}

void F_ObjectGetPhysics(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    GetOr(result, args, 0.0, [](const CObject& o) { return o.physicsEnabled ? 1 : 0; });
}

void F_ObjectIsAncestor(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const CObject* o = ObjectArgument(args);
    // The walk begins at the object's own parent index, so in a chain without cycles an object is
    // not its own ancestor. A negative second argument gives 0, even for an object whose parent
    // index is -1.
    RValue_AssignReal(result, o && o->IsDescendantOf(Argument_GetInt32(args, 1)) ? 1.0 : 0.0);
}

void F_ObjectSetSprite(RValue*, CInstance*, CInstance*, int, RValue* args) {
    // The index is stored as given, with no check that it names a sprite.
    if (CObject* o = ObjectArgument(args)) o->sprite = Argument_GetInt32(args, 1);
}

void F_ObjectSetDepth(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (CObject* o = ObjectArgument(args)) o->depth = Argument_GetInt32(args, 1);
}

void F_ObjectSetMask(RValue*, CInstance*, CInstance*, int, RValue* args) {
    if (CObject* o = ObjectArgument(args)) o->mask = Argument_GetInt32(args, 1);
}

void F_ObjectSetSolid(RValue*, CInstance*, CInstance*, int, RValue* args) { SetFlag(args, kObjectFlagSolid); }

void F_ObjectSetVisible(RValue*, CInstance*, CInstance*, int, RValue* args) { SetFlag(args, kObjectFlagVisible); }

void F_ObjectSetPersistent(RValue*, CInstance*, CInstance*, int, RValue* args) {
    SetFlag(args, kObjectFlagPersistent);
}

void F_ObjectSetCollisions(RValue*, CInstance*, CInstance*, int, RValue* args) {
    SetFlag(args, kObjectFlagCollisions);
}

void F_ObjectSetParent(RValue*, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = Argument_GetInt32(args, 0), parent = Argument_GetInt32(args, 1);
    CObject* o = Object_FindByIndex(index);
    // Naming the object as its own parent, or an object that does not exist, is ignored without a
    // report.
    if (index == parent || !o) return;
    if (parent < 0) {
        // The pointer goes with the index: a definition must not keep inheriting from a parent it
        // no longer names.
        ++Object_DefinitionChanges;
        // Both fields are written here because SetParent leaves the old pointer in place when
        // given a negative index.
        o->parentIndex = -1;
        o->parent = nullptr;
        Object_RebuildEventLists();
        return;
    }
    const CObject* p = Object_FindByIndex(parent);
    if (!p) {
        Error_BuildReport("Setting a non-existing parent.", 0);
        return;
    }
    // With object 5 a child of 3, making 5 the parent of 3 is refused: the walk up from 5 meets
    // index 3.
    if (p->IsDescendantOf(index)) {
        Error_BuildReport("Creating a cycle in the parent relation.", 0);
        return;
    }
    o->SetParent(parent);
    Object_RebuildEventLists();
}

void F_ObjectAdd(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_AssignReal(result, Object_Add()); }

void F_ObjectDelete(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    const int32_t index = Argument_GetInt32(args, 0);
    // Checked first because Object_Delete returns true for an index without a definition, which
    // would turn into a result of 1.
    if (!Object_Exists(index)) {
        Error_BuildReport("Trying to delete non-existing object.", 0);
        RValue_AssignReal(result, 0.0);
        return;
    }
    RValue_AssignReal(result, Object_Delete(index) ? 1.0 : 0.0);
}

void F_ObjectEventClear(RValue*, CInstance*, CInstance*, int, RValue* args) {
    const CObject* o = ObjectArgument(args);
    if (!o) return;
    // GetEvent sees only the object's own handlers that have code, so an inherited event is left
    // alone in the parent.
    CEvent* event = o->GetEvent(Argument_GetInt32(args, 1), Argument_GetInt32(args, 2));
    if (!event) return;
    event->Clear();
    Object_RebuildEventLists();
}

void F_ObjectEventAdd(RValue*, CInstance*, CInstance*, int, RValue*) {
    DebugConsole->Output("object_event_add :: deprecated function\n");
}
