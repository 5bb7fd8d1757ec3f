// world/object_builtins.h: the object_* built-ins, registered with the resource family.
#pragma once

// Declares the functions behind the object_* script calls, all with one signature so that they can
// be registered and called alike. The definitions use neither the two instances nor the argument
// count, so `args` must already hold every argument a function reads.
struct RValue;
class CInstance;

void F_ObjectExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ObjectGetName(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ObjectGetSprite(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ObjectGetDepth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ObjectGetMask(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ObjectGetParent(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ObjectGetSolid(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ObjectGetVisible(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ObjectGetPersistent(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ObjectGetPhysics(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ObjectIsAncestor(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// The functions that set something leave `result` unwritten, so its value is whatever the caller
// put there before the call.
void F_ObjectSetSprite(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ObjectSetDepth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ObjectSetMask(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ObjectSetSolid(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ObjectSetVisible(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ObjectSetPersistent(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ObjectSetCollisions(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Any negative parent removes the relation; a missing parent or one that would close a cycle is
// reported and the old parent stays.
void F_ObjectSetParent(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Returns the new object's index, which is the count of indices handed out so far; deleting an
// object does not lower that count.
void F_ObjectAdd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ObjectDelete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ObjectEventClear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// Only prints a notice to the debug console; no definition changes.
void F_ObjectEventAdd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
