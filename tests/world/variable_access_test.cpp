// tests/world/variable_access_test.cpp: variables by id on instances, targets, the global object and its scope chain; saved globals.
#include "world/variable_access.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/engine_globals.h"
#include "core/rvalue.h"
#include "core/shared_array.h"
#include "core/variable_names.h"
#include "library/buffers/buffer_standard.h"
#include "room/room.h"
#include "room/room_table.h"
#include "tests/core/fatal_capture.h"
#include "world/instance.h"
#include "world/instance_lookup.h"
#include "world/object_table.h"
#include "library/value_record.h"
#include "tests/core/builtin_call.h"

namespace {

using builtin_test::Real;

// Fills the three fields by hand, so a test that checks kind or flags starts from known contents.
RValue Unset() {
    RValue v;
    v.v64 = 0;
    v.flags = 0;
    v.kind = kKindUnset;
    return v;
}

// Built-in variables of the fixture: an instance "x" with a setter, then (global scope) a writable
// "score" and a read-only "fps".
double Score = 0;
// Without an instance the getter still succeeds and gives -1, so a result of -1 tells that no
// instance was passed along.
bool GetX(CInstance* instance, int32_t, RValue* out) {
    RValue_AssignReal(out, instance ? instance->x : -1.0);
    return true;
}
// A null instance is skipped, yet the write still counts as done. The value narrows from double to
// float, which is why tests compare x with 5.0f or 4.0f.
bool SetX(CInstance* instance, int32_t, RValue* value) {
    if (instance) instance->x = float(value->real);
    return true;
}
bool GetScore(CInstance*, int32_t, RValue* out) {
    RValue_AssignReal(out, Score);
    return true;
}
bool SetScore(CInstance*, int32_t, RValue* value) {
    Score = value->real;
    return true;
}
bool GetFps(CInstance*, int32_t, RValue* out) {
    RValue_AssignReal(out, 60);
    return true;
}

// Built-in ids follow the order of registration, so these constants hold only while SetUp
// registers x, score and fps in this order; it asserts the id that comes back for each.
constexpr int32_t kX = 0, kScore = 1, kFps = 2;
// A user variable's id is its slot plus 100000: "name" was defined at slot 1 and so has id 100001.
constexpr int32_t kHp = 100000, kName = 100001;  // instance slots
// These numbers overlap with the instance ids above: 100000 is "hp" on an instance and "lives" on
// the global object. The function called decides which table is meant, not the id.
constexpr int32_t kLives = 100000, kTitle = 100001, kLevel = 100002;  // global slots

class VariableAccess : public FatalCapture {
protected:
    // Builds a small game: seven objects, a current room, name tables, three built-ins and a
    // global object. The names are defined after the tables are sized.
    void SetUp() override {
        FatalCapture::SetUp();
        Object_ResetTable();
        for (int i = 0; i < 7; ++i) Object_Add();
        Runner_SetCurrentRoom(&room);
        // Three global names and two instance names, matching the definitions below. The second
        // number also sets how many slots an instance gets; a later test passes 0 there to get an
        // instance with none.
        Variable_InitNameTables(3, 2);
        Variable_DefineName("hp", kVariableScopeInstance, 0);
        Variable_DefineName("name", kVariableScopeInstance, 1);
        Variable_DefineName("lives", kVariableScopeGlobal, 0);
        Variable_DefineName("title", kVariableScopeGlobal, 1);
        Variable_DefineName("level", kVariableScopeGlobal, 2);
        ASSERT_EQ(BuiltinVariable_Register("x", GetX, SetX), kX);
        // Taken between the two registrations on purpose: the count is 1 here, so x (id 0) stays
        // an instance variable while score (1) and fps (2) fall into global scope. Registering x
        // later would make it a global.
        BuiltinVariable_FirstGlobal = BuiltinVariable_Count();
        ASSERT_EQ(BuiltinVariable_Register("score", GetScore, SetScore), kScore);
        ASSERT_EQ(BuiltinVariable_Register("fps", GetFps, nullptr), kFps);
        // One slot for each of the three global names, at the slot numbers given to
        // Variable_DefineName.
        GlobalScriptObject = VxObjectBase_Alloc(3, kKindUnset, false);
        Score = 0;
        // A process-wide flag that target reads set, so it is cleared here to keep one test's
        // outcome from leaking into the next.
        VariableTargetMissing = false;
    }
    // Undoes SetUp, dependents first: instances go while their room is still current and their
    // objects still exist, and the global object goes before the pool is released. Its pointer is
    // cleared so nothing reaches the freed object.
    void TearDown() override {
        room.DeleteActiveInstances();
        Runner_SetCurrentRoom(nullptr);
        Object_Free();
        VxObjectBase_Free(GlobalScriptObject);
        GlobalScriptObject = nullptr;
        VxObjectBase_FreePool();
        BuiltinVariable_FreeAll();
        BuiltinVariable_FirstGlobal = 0;
        Variable_FreeNameArrays();  // as at exit, then as at start
        Variable_CreateNameArrays();
        FatalCapture::TearDown();
    }

    // Objects 0..6 exist; the room makes the instance with the id asked for.
    CInstance* Add(int32_t id, int32_t objectIndex, float x = 0) {
        // The room hands out the id after LastInstanceId, so asking for 100001 stores 100000
        // first.
        LastInstanceId = id - 1;
        return room.CreateInstance(x, 0.0f, objectIndex);
    }

    // Reads a variable as a number, with -999 standing for a value of another kind. Tests use that
    // to recognise a slot that was never written, so -999 must not be stored as a real test value.
    // The fetched value is freed before returning.
    static double ReadReal(CInstance* instance, int32_t id) {
        RValue v = Unset();
        EXPECT_TRUE(Variable_GetInstanceVar(instance, id, kArrayWholeValue, &v));
        const double d = v.Kind() == kKindNumber ? v.real : -999;
        RValue_FreeIfNeeded(&v);
        return d;
    }

    CRoom room;
};

TEST_F(VariableAccess, InstanceVariablesByIdReachGettersSettersAndSlots) {
    CInstance* a = Add(100001, 0, 7.0f);
    RValue five = Real(5);
    EXPECT_EQ(ReadReal(a, kX), 7.0);
    EXPECT_TRUE(Variable_SetInstanceVar(a, kX, kArrayWholeValue, &five));
    EXPECT_EQ(a->x, 5.0f);
    EXPECT_FALSE(Variable_SetInstanceVar(a, kFps, kArrayWholeValue, &five));  // read-only

    // A user variable never written reads as unset; written, it reads back; elements by flat index.
    RValue v = Unset();
    // Preloaded with a number so that the kind check below proves the read overwrote it; starting
    // from unset would pass even if nothing were written.
    RValue_SetReal(&v, 1);
    EXPECT_TRUE(Variable_GetInstanceVar(a, kHp, kArrayWholeValue, &v));
    EXPECT_EQ(v.Kind(), kKindUnset);
    EXPECT_TRUE(Variable_SetInstanceVar(a, kHp, kArrayWholeValue, &five));
    EXPECT_EQ(ReadReal(a, kHp), 5.0);
    RValue nine = Real(9);
    // A flat index is row times kArrayRowStride plus column, so this is row 1, column 2. Writing
    // it to a variable that holds nothing makes it an array.
    EXPECT_TRUE(Variable_SetInstanceVar(a, kName, kArrayRowStride + 2, &nine));
    RValue element = Unset();
    EXPECT_TRUE(Variable_GetInstanceVar(a, kName, kArrayRowStride + 2, &element));
    EXPECT_EQ(element.real, 9.0);
    // Index 5 means row 0, column 5, and only row 1 was ever written, so the read fails instead of
    // giving a default.
    EXPECT_FALSE(Variable_GetInstanceVar(a, kName, 5, &element));  // outside the array

    // Slots are per instance.
    CInstance* b = Add(100002, 0);
    EXPECT_EQ(ReadReal(b, kHp), -999);

    // Ids that name no variable: nothing is called, nothing is stored.
    const int32_t kNoVariable[] = {-1, kFps + 1, 9999, 10000, 99999};
    for (int32_t id : kNoVariable) {
        SCOPED_TRACE(id);
        // The 3 is a marker: it must survive the failed read, which shows that a refused id leaves
        // the caller's value alone.
        RValue out = Real(3);
        EXPECT_FALSE(Variable_GetInstanceVar(a, id, kArrayWholeValue, &out));
        EXPECT_EQ(out.real, 3.0);
        EXPECT_FALSE(Variable_SetInstanceVar(a, id, kArrayWholeValue, &five));
    }
}

TEST_F(VariableAccess, InstanceWithoutSlotsReadsNothingAndWritesNothing) {
    // Sizes the tables again with no instance slots, before the instance is made, so that it comes
    // out with slotCount 0.
    Variable_InitNameTables(3, 0);
    CInstance* bare = Add(100001, 0);
    ASSERT_EQ(bare->slotCount, 0);
    RValue out = Real(4), five = Real(5);
    EXPECT_FALSE(Variable_GetInstanceVar(bare, kHp, kArrayWholeValue, &out));
    EXPECT_EQ(out.real, 4.0);
    // Here true does not mean stored: the write is accepted and dropped, and varMap stays null. A
    // caller can't use the result to tell whether the value was kept.
    EXPECT_TRUE(Variable_SetInstanceVar(bare, kHp, kArrayWholeValue, &five));
    EXPECT_EQ(bare->varMap, nullptr);
    EXPECT_FALSE(Variable_GetInstanceVar(nullptr, kHp, kArrayWholeValue, &out));
    EXPECT_EQ(ReadReal(bare, kX), 0.0);  // built-ins need no slots
}

TEST_F(VariableAccess, TargetReadsTakeTheFirstLiveInstance) {
    // The only instance of object 5 is deactivated but holds hp 7, so a read that wrongly reached
    // it through the object would show 7 instead of leaving out at 1.
    CInstance* off = Add(100001, 5);
    off->deactivated = true;
    RValue seven = Real(7);
    Variable_SetInstanceVar(off, kHp, kArrayWholeValue, &seven);

    RValue out = Real(1);
    EXPECT_FALSE(Variable_GetOnTarget(5, kHp, kArrayWholeValue, &out));
    EXPECT_TRUE(VariableTargetMissing);
    EXPECT_EQ(out.real, 1.0);
    // Target -3 means all instances. With the single one deactivated there is nothing to read,
    // just as for the object index.
    EXPECT_FALSE(Variable_GetOnTarget(-3, kHp, kArrayWholeValue, &out));
    EXPECT_TRUE(VariableTargetMissing);

    // Named by its id, a deactivated instance is read; a destroyed one is not.
    EXPECT_TRUE(Variable_GetOnTarget(100001, kHp, kArrayWholeValue, &out));
    // A successful read clears the flag that the failed ones set, so the flag describes the latest
    // call only.
    EXPECT_FALSE(VariableTargetMissing);
    EXPECT_EQ(out.real, 7.0);
    off->MarkDestroyed();
    EXPECT_FALSE(Variable_GetOnTarget(100001, kHp, kArrayWholeValue, &out));
    EXPECT_TRUE(VariableTargetMissing);

    // Object 5 now has a destroyed instance and a live one with x 3. Both the object index and -3
    // must pass over the first to get 3.
    Add(100002, 5, 3.0f);
    EXPECT_TRUE(Variable_GetOnTarget(5, kX, kArrayWholeValue, &out));
    EXPECT_EQ(out.real, 3.0);
    EXPECT_TRUE(Variable_GetOnTarget(-3, kX, kArrayWholeValue, &out));
    EXPECT_EQ(out.real, 3.0);
    // Object 6 exists but has no instance, while -4 names no target at all; both end as a missing
    // target.
    EXPECT_FALSE(Variable_GetOnTarget(6, kX, kArrayWholeValue, &out));
    EXPECT_FALSE(Variable_GetOnTarget(-4, kX, kArrayWholeValue, &out));
    EXPECT_TRUE(VariableTargetMissing);
    EXPECT_STREQ(Variable_GetTargetObjectName(-4), "<unknown_object>");
    EXPECT_STREQ(Variable_GetTargetObjectName(100099), "<unknown_object>");
}

TEST_F(VariableAccess, TargetWritesReachEveryLiveInstanceOrFailFatally) {
    CInstance* a = Add(100001, 5);
    CInstance* b = Add(100002, 5);
    CInstance* c = Add(100003, 6);
    // Marked destroyed but still in the room, so its x staying 0 shows that the write skips it
    // even though its object matches.
    CInstance* gone = Add(100004, 5);
    gone->MarkDestroyed();
    RValue four = Real(4);
    EXPECT_TRUE(Variable_SetOnTarget(5, kX, kArrayWholeValue, &four));
    EXPECT_EQ(a->x, 4.0f);
    EXPECT_EQ(b->x, 4.0f);
    EXPECT_EQ(c->x, 0.0f);
    EXPECT_EQ(gone->x, 0.0f);
    // c belongs to object 6, which the write to object 5 left alone, so its hp can only have come
    // from the target for all instances.
    EXPECT_TRUE(Variable_SetOnTarget(-3, kHp, kArrayWholeValue, &four));
    EXPECT_EQ(ReadReal(c, kHp), 4.0);
    // The target was found and only the variable is read-only, so the call returns false without
    // raising a fatal error. The fatal message is kept for targets that match no instance.
    EXPECT_FALSE(Variable_SetOnTarget(5, kFps, kArrayWholeValue, &four));  // the last write's result
    EXPECT_EQ(TakeFatal(), "");
    EXPECT_FALSE(Variable_SetOnTarget(-2, kX, kArrayWholeValue, &four));  // no message
    EXPECT_EQ(TakeFatal(), "");

    struct Case {
        int32_t target;
        const char* message;
    };
    // Two forms of the message: a small target is taken for an object index and gets a name part,
    // '(null)' for 7 because only objects 0 to 6 exist; an instance id such as 100004 gets no name
    // part.
    const Case kMissing[] = {
        {7, "Unable to find any instance for object index '7' name '(null)'"},
        {100004, "Unable to find any instance for object index '100004'"},
    };
    for (const Case& m : kMissing) {
        EXPECT_FALSE(Variable_SetOnTarget(m.target, kX, kArrayWholeValue, &four));
        EXPECT_EQ(TakeFatal(), m.message);
    }
    // From here on a, b and c must not be used. TearDown calls this again, by then on an empty
    // room.
    room.DeleteActiveInstances();
    EXPECT_FALSE(Variable_SetOnTarget(-3, kX, kArrayWholeValue, &four));
    EXPECT_EQ(TakeFatal(), "Unable to find any instance for object index '-3'");
}

TEST_F(VariableAccess, GlobalsKeepTheirFlagsAndNewOnesGetSeven) {
    RValue two = Real(2);
    // A flag value the new cell must not pick up: a first write gives the cell kNewVariableFlags,
    // whatever the source carries.
    two.flags = 1;
    Variable_SetGlobal(kLives, kArrayWholeValue, &two);
    RValue* cell = GlobalScriptObject->GetSlot(0);
    EXPECT_EQ(cell->real, 2.0);
    EXPECT_EQ(cell->flags, kNewVariableFlags);
    // Flags belong to the cell once it holds a value, so the next write changes the number and
    // leaves the 4. The cell pointer stays usable across both writes.
    cell->flags = 4;
    RValue three = Real(3);
    Variable_SetGlobal(kLives, kArrayWholeValue, &three);
    EXPECT_EQ(cell->flags, 4u);

    RValue out = Unset();
    EXPECT_TRUE(Variable_GetGlobal(kLives, kArrayWholeValue, &out));
    EXPECT_EQ(out.real, 3.0);
    // Puts out into a different kind first, so that finding kKindUnset afterwards proves the read
    // stored it.
    RValue_SetUndefined(&out);
    EXPECT_TRUE(Variable_GetGlobal(kTitle, kArrayWholeValue, &out));
    EXPECT_EQ(out.Kind(), kKindUnset);  // "title" names no built-in function
    EXPECT_FALSE(Variable_GetGlobal(99999, kArrayWholeValue, &out));
}

// A variable stored through self (an instance's, or the global object's) is a property that an
// object value may write again: it must not carry the stored value's flags 0.
TEST_F(VariableAccess, InstanceVariablesStoredThroughSelfKeepTheirFlagsAndNewOnesGetSeven) {
    CInstance* a = Add(100001, 0);
    // Lets one loop check both kinds of owner. The store function takes the base type, so the
    // instance case needs a small adapter that casts back to CInstance.
    struct Case {
        const char* what;
        VxObjectBase* object;
        bool (*store)(VxObjectBase*, int32_t, int32_t, RValue*);
    };
    // The id kName fits both owners because 100001 is slot 1 in either table: "name" on the
    // instance and "title" on the global object.
    const Case cases[] = {
        {"instance", a,
         [](VxObjectBase* o, int32_t id, int32_t i, RValue* v) { return Variable_SetInstanceVar(static_cast<CInstance*>(o), id, i, v); }},
        {"object base", GlobalScriptObject, Variable_SetObjectVar},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RValue two = Real(2);
        ASSERT_TRUE(c.store(c.object, kName, kArrayWholeValue, &two));
        RValue* cell = c.object->GetSlot(kName - kUserVariableIdBase);
        EXPECT_EQ(cell->real, 2.0);
        EXPECT_EQ(cell->flags, kNewVariableFlags);
        cell->flags = 4;  // as a property definition left it
        RValue three = Real(3);
        // Differs from the cell's 4, so a store that copied the source's flags would be caught.
        three.flags = 1;
        ASSERT_TRUE(c.store(c.object, kName, kArrayWholeValue, &three));
        EXPECT_EQ(cell->flags, 4u);
        RValue nine = Real(9);
        ASSERT_TRUE(c.store(c.object, kName, kArrayRowStride + 1, &nine));  // an element write
        EXPECT_EQ(cell->flags, 4u);
    }
}

// Does nothing; the test only compares its address with the routine inside the function object.
void F_Probe(RValue*, CInstance*, CInstance*, int, RValue*) {}

TEST_F(VariableAccess, UnsetGlobalNamedLikeABuiltinFunctionReadsAsAFunctionObject) {
    // Empties the registry so that "level" is the only built-in function. It is emptied again at
    // the end, because this fixture's TearDown does not do it.
    Builtin_FreeAll();
    Builtin_Register("level", F_Probe, 0, 0);
    RValue out = Unset();
    EXPECT_TRUE(Variable_GetGlobal(kLevel, kArrayWholeValue, &out));
    ASSERT_EQ(out.Kind(), kKindObject);
    ASSERT_EQ(out.obj->objectKind, kObjectKindFunction);
    EXPECT_EQ(static_cast<CScriptRef*>(out.obj)->routine, F_Probe);
    EXPECT_GE(out.obj->tableIndex, 0) << "the collector sees it";
    VxObjectBase_Free(out.obj);  // a function object is deleted
    Builtin_FreeAll();
}

TEST_F(VariableAccess, ScopeChainReadsWritesAndDeletes) {
    VxObjectBase* outer = VxObjectBase_Alloc(3, kKindUnset, false);
    // Makes a chain of two, searched from the global object outwards to outer. Both have three
    // slots, so a global id points at the same slot number in each.
    GlobalScriptObject->scopeNext = outer;
    RValue eight = Real(8);
    outer->GetSlot(1)->CopyFrom(eight);
    // Cleared after the copy, so the cell ends at 0 whatever CopyFrom does with flags.
    outer->GetSlot(1)->flags = 0;  // not deletable

    RValue out = Real(0);
    EXPECT_TRUE(Variable_GetOnScopeChain(kTitle, kArrayWholeValue, &out));
    EXPECT_EQ(out.real, 8.0);
    // No object on the chain holds "level". Unlike a failed target read, this one also resets out,
    // which held 8, to unset.
    EXPECT_FALSE(Variable_GetOnScopeChain(kLevel, kArrayWholeValue, &out));
    EXPECT_EQ(out.Kind(), kKindUnset);

    // The first holder takes the write; with none the global object does.
    RValue nine = Real(9);
    Variable_SetOnScopeChain(kTitle, kArrayWholeValue, &nine);
    EXPECT_EQ(outer->GetSlot(1)->real, 9.0);
    EXPECT_EQ(GlobalScriptObject->GetSlot(1)->Kind(), kKindUnset);
    Variable_SetOnScopeChain(kLevel, kArrayWholeValue, &nine);
    EXPECT_EQ(GlobalScriptObject->GetSlot(2)->real, 9.0);
    EXPECT_EQ(GlobalScriptObject->GetSlot(2)->flags, kNewVariableFlags);

    // A held but protected variable gives false and keeps its 9. "level" was created by the write
    // above with kNewVariableFlags, so it can be deleted.
    EXPECT_FALSE(Variable_DeleteOnScopeChain(kTitle, kArrayWholeValue));
    EXPECT_EQ(outer->GetSlot(1)->real, 9.0);
    EXPECT_TRUE(Variable_DeleteOnScopeChain(kLevel, kArrayWholeValue));
    EXPECT_EQ(GlobalScriptObject->GetSlot(2)->Kind(), kKindUnset);
    EXPECT_TRUE(Variable_DeleteOnScopeChain(kLevel, kArrayWholeValue));  // nothing left to delete
    // Unlinked before outer is freed, since the global object lives until TearDown and would
    // otherwise point at freed memory.
    GlobalScriptObject->scopeNext = nullptr;
    VxObjectBase_Free(outer);
}

// ---- Saved globals --------------------------------------------------------------------------------

struct SavedSection {
    std::unique_ptr<Buffer_Standard> buffer = std::make_unique<Buffer_Standard>(16, buffer_grow, 1);
    SavedSection() { buffer->usedSize = 0; }
    void Rewind() { buffer->Seek(buffer_seek_start, 0); }
};

TEST_F(VariableAccess, SavedGlobalsRoundTrip) {
    // Sets up the flag array, which has to exist before an entry is written.
    Variable_InitSlotKinds();
    VariableSlotFlags.storage[3] = 1;
    RValue lives = Real(3);
    Variable_SetGlobal(kLives, kArrayWholeValue, &lives);
    RValue title;
    RValue_InitString(&title, "Mincery");
    Variable_SetGlobal(kTitle, kArrayWholeValue, &title);
    // The test gives up its own string here, and the global must keep its text, as the load check
    // further down relies on it being saved.
    RValue_FreeIfNeeded(&title);
    RValue element = Real(6);
    // Turns "level" into an array, so the section holds a number, a string and an array.
    Variable_SetGlobal(kLevel, kArrayRowStride + 1, &element);

    SavedSection saved;
    Variable_SaveGlobals(saved.buffer.get());

    // Change everything, then load the section back.
    RValue zero = Real(0);
    for (int32_t id : {kLives, kTitle, kLevel}) Variable_SetGlobal(id, kArrayWholeValue, &zero);
    VariableSlotFlags.storage[3] = 0;
    saved.Rewind();
    EXPECT_TRUE(Variable_LoadGlobals(saved.buffer.get()));
    EXPECT_EQ(TakeFatal(), "");

    EXPECT_EQ(GlobalScriptObject->GetSlot(0)->real, 3.0);
    EXPECT_STREQ(RValue_StringText(GlobalScriptObject->GetSlot(1)), "Mincery");
    RValue* level = GlobalScriptObject->GetSlot(2);
    ASSERT_EQ(level->Kind(), kKindArray);
    // An array records the cell that owns it. After a load that must be the global's slot, not a
    // temporary used while reading.
    EXPECT_EQ(level->arr->owner, level);
    RValue out = Unset();
    EXPECT_TRUE(Variable_GetGlobal(kLevel, kArrayRowStride + 1, &out));
    EXPECT_EQ(out.real, 6.0);
    ASSERT_EQ(VariableSlotFlags.length, kVariableSlotKindCount);
    EXPECT_EQ(VariableSlotFlags.storage[3], 1);
    EXPECT_EQ(VariableSlotFlags.storage[4], 0);
}

TEST_F(VariableAccess, SavedGlobalsOfAnotherShapeStopTheLoadAndChangeNothing) {
    RValue lives = Real(3);
    Variable_SetGlobal(kLives, kArrayWholeValue, &lives);
    Variable_InitSlotKinds();
    VariableSlotFlags.storage[0] = 1;

    // Written by a game with 12 globals, loaded by one with 3; then a section cut short.
    SavedSection other;
    // A section is the global count, one record per global, the flag count and then the flags.
    // Here 12 does not match the 3 slots of this game.
    other.buffer->WriteInt32(12);
    for (int i = 0; i < 12; ++i) ValueRecord_Write(Real(i), other.buffer.get());
    other.buffer->WriteInt32(0);
    SavedSection cut;
    // The count is right this time, so loading gets past that check and fails only when the second
    // record is absent.
    cut.buffer->WriteInt32(3);
    ValueRecord_Write(Real(1), cut.buffer.get());
    // Trims the buffer to what was written, so that reading on runs out of data rather than into
    // spare bytes.
    cut.buffer->Resize(cut.buffer->position);

    for (SavedSection* s : {&other, &cut}) {
        s->Rewind();
        EXPECT_FALSE(Variable_LoadGlobals(s->buffer.get()));
        EXPECT_EQ(TakeFatal(), "Save game format has changed");
        // Slot 0 must still hold 3, though the sections' first records hold 0 and 1. Records
        // therefore can't be stored one by one as they are read.
        EXPECT_EQ(GlobalScriptObject->GetSlot(0)->real, 3.0);
        EXPECT_EQ(VariableSlotFlags.length, kVariableSlotKindCount);
        EXPECT_EQ(VariableSlotFlags.storage[0], 1);
    }
}

TEST_F(VariableAccess, SavedSlotFlagCountIsBoundedByTheBytesPresent) {
    SavedSection s;
    s.buffer->WriteInt32(3);
    for (int i = 0; i < 3; ++i) ValueRecord_Write(Real(i), s.buffer.get());
    // Claims over two billion flags, but only five 32-bit values follow. The length becomes 5, so
    // the claim never sizes the array.
    s.buffer->WriteInt32(0x7FFFFFFF);
    for (int i = 0; i < 5; ++i) s.buffer->WriteInt32(i % 2);
    s.buffer->Resize(s.buffer->position);
    s.Rewind();
    EXPECT_TRUE(Variable_LoadGlobals(s.buffer.get()));
    ASSERT_EQ(VariableSlotFlags.length, 5);
    EXPECT_EQ(VariableSlotFlags.storage[1], 1);
    EXPECT_EQ(GlobalScriptObject->GetSlot(2)->real, 2.0);

    // A negative count empties the flags.
    SavedSection negative;
    negative.buffer->WriteInt32(3);
    for (int i = 0; i < 3; ++i) ValueRecord_Write(Real(i), negative.buffer.get());
    negative.buffer->WriteInt32(-5);
    negative.Rewind();
    EXPECT_TRUE(Variable_LoadGlobals(negative.buffer.get()));
    EXPECT_EQ(VariableSlotFlags.length, 0);
}

}  // namespace
