// tests/scriptobjects/array_owner_test.cpp: an engine array a script-object value owns stays owned by that value wherever the runtime moves it.
#include <functional>

#include "core/shared_array.h"
#include "scriptobjects/array_objects.h"
#include "scriptobjects/operators.h"
#include "core/builtin_registry.h"
#include "scriptobjects/vm_object_scopes.h"
#include "tests/scriptobjects/script_objects_fixture.h"

namespace {

class ArrayOwners : public ScriptObjectsTest {
protected:
    void SetUp() override {
        ScriptObjectsTest::SetUp();
        JS_RegisterSupportFunctions();
    }
    void TearDown() override {
        Builtin_FreeAll();
        ScriptObjectsTest::TearDown();
    }
};

// The value every case holds the shared array in, and where the case leaves it.
struct Holder {
    RValue result;
    VxObjectBase* array = nullptr;
    VxObjectBase* store = nullptr;
};

RValue* Holding(VxObjectBase* store, const SharedArray* array, int32_t from = 0) {
    for (int32_t i = from; i < store->slotCount; ++i)
        if (store->slots[i].Kind() == kKindArray && store->slots[i].arr == array) return &store->slots[i];
    return nullptr;
}

// The owner writes in place, so the value sharing the array sees the write.
void ExpectOwnerWritesInPlace(RValue* holder, RValue* shared) {
    ASSERT_NE(holder, nullptr);
    ASSERT_EQ(holder->Kind(), kKindArray);
    EXPECT_EQ(shared->arr->owner, holder);
    RValue seven;
    RValue_SetReal(&seven, 7);
    RValue_SetIndexed(holder, &seven, 0);
    EXPECT_EQ(holder->arr, shared->arr);
    RValue read;
    RValue_SetUndefined(&read);
    ASSERT_TRUE(RValue_ArrayGet(&read, shared, 0));
    EXPECT_EQ(read.real, 7.0);
}

// Callbacks of the reduce cases: the second returns the shared array, the third checks the
// accumulator it is handed.
RValue* SharedOfCase = nullptr;
void GiveShared(RValue* result, CInstance*, CInstance*, int, RValue*) { result->CopyFrom(*SharedOfCase); }
// Numbers ascending, an engine array after every number.
void NumbersThenArrays(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    auto key = [](const RValue& v) { return v.Kind() == kKindArray ? 1e9 : v.real; };
    RValue_AssignReal(result, key(args[0]) - key(args[1]));
}
void CheckAccumulator(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    ExpectOwnerWritesInPlace(&args[0], SharedOfCase);
    RValue_AssignReal(result, 0);
}

// `shared` holds an engine array that names no owner, so the first copy the runtime makes of it
// becomes its owner. Each case puts it somewhere, moves it about and returns the value holding it
// (or checks inside the call that holds it, and returns null).
TEST_F(ArrayOwners, AValueKeepsItsArrayThroughEveryMove) {
    auto method = [this](const char* name) { return Path(std::string("Array.prototype.") + name); };
    auto call = [](Holder& h, const RValue& f, std::vector<RValue> args) {
        RValue_SetUndefined(&h.result);
        EXPECT_EQ(JS_CallValue(h.array, &h.result, &f, int(args.size()), args.data()), kJsConverted);
    };
    auto push = [](Holder& h, const RValue& v) { ASSERT_TRUE(JS_ArrayPush(h.store, &v)); };
    // Stored while another value owns it, which then lets it go: the element holds it unowned.
    auto pushUnowned = [](Holder& h, RValue* a) {
        RValue keeper;
        keeper.CopyFrom(*a);
        ASSERT_TRUE(JS_ArrayPush(h.store, a));
        RValue_FreeIfNeeded(&keeper);
        ASSERT_EQ(a->arr->owner, nullptr);
    };
    auto callback = [](BuiltinRoutine routine) { return Obj(JS_CreateNativeFunction(routine, 0, false)); };
    struct Case {
        const char* what;
        std::function<RValue*(Holder&, RValue* shared)> run;
    };
    const Case cases[] = {
        {"element store", [&](Holder& h, RValue* a) { return push(h, *a), Holding(h.store, a->arr); }},
        {"growth", [&](Holder& h, RValue* a) {
             push(h, *a);
             for (int i = 0; i < 100; ++i) push(h, Num(i));
             return Holding(h.store, a->arr);
         }},
        {"length set past the room", [&](Holder& h, RValue* a) {
             push(h, *a);
             const RValue length = Num(5000);
             JS_Put(h.array, &length, "length", false);
             return Holding(h.store, a->arr);
         }},
        {"unshift", [&](Holder& h, RValue* a) {
             push(h, Num(1));
             push(h, *a);
             call(h, method("unshift"), {Num(8), Num(9)});
             return Holding(h.store, a->arr);
         }},
        {"unshift into an empty Array, then growth", [&](Holder& h, RValue* a) {
             call(h, method("unshift"), {*a});
             for (int i = 0; i < 100; ++i) push(h, Num(i));
             return Holding(h.store, a->arr);
         }},
        {"array literal, then growth", [&](Holder& h, RValue* a) {
             int id = -1;
             EXPECT_TRUE(Builtin_ResolveName("@@NewArray@@", &id));
             RValue args[1] = {*a};
             RValue_SetUndefined(&h.result);
             Builtin_Record(id)->routine(&h.result, nullptr, nullptr, 1, args);
             h.store = JS_ArrayStore(h.result.obj);
             for (int i = 0; i < 100; ++i) push(h, Num(i));
             return Holding(h.store, a->arr);
         }},
        {"sort", [&](Holder& h, RValue* a) {
             push(h, *a);
             for (int i = 5; i > 0; --i) push(h, Num(i));
             call(h, method("sort"), {callback(NumbersThenArrays)});
             return Holding(h.store, a->arr);
         }},
        // Two elements share the record: the swaps must leave it owned by the one that owned it.
        {"sort of two copies", [&](Holder& h, RValue* a) {
             push(h, Num(3));
             push(h, *a);
             push(h, Num(1));
             push(h, *a);
             RValue* owner = Holding(h.store, a->arr);
             owner->flags |= 0x40;  // a mark the sort carries with the value
             call(h, method("sort"), {callback(NumbersThenArrays)});
             RValue* first = Holding(h.store, a->arr);
             return (first->flags & 0x40) ? first : Holding(h.store, a->arr, int32_t(first - h.store->slots) + 1);
         }},
        {"pop", [&](Holder& h, RValue* a) {
             push(h, Num(1));
             pushUnowned(h, a);
             call(h, method("pop"), {});
             return &h.result;
         }},
        {"shift", [&](Holder& h, RValue* a) {
             pushUnowned(h, a);
             push(h, Num(1));
             call(h, method("shift"), {});
             return &h.result;
         }},
        {"reduce from the first element", [&](Holder& h, RValue* a) {
             pushUnowned(h, a);
             call(h, method("reduce"), {callback(GiveShared)});
             return &h.result;
         }},
        {"reduce's callback result", [&](Holder& h, RValue*) {
             push(h, Num(1));
             call(h, method("reduce"), {callback(GiveShared), Num(0)});
             return &h.result;
         }},
        {"reduce's accumulator handed on", [&](Holder& h, RValue* a) -> RValue* {
             push(h, Num(1));
             call(h, method("reduce"), {callback(CheckAccumulator), *a});
             return nullptr;
         }},
        {"index read through an object scope", [&](Holder& h, RValue* a) {
             pushUnowned(h, a);
             RValue arrayValue = Obj(h.array), key = Num(0);
             ObjectScopeAccess access{-10, -1, -1, int32_t(0x80000000), "", "", &arrayValue, &key};
             RValue_SetUndefined(&h.result);
             EXPECT_TRUE(VM_ReadObjectScope(&access, &h.result));
             return &h.result;
         }},
        {"object literal", [&](Holder& h, RValue* a) {
             RValue args[2] = {Str("k"), *a};
             int id = -1;
             EXPECT_TRUE(Builtin_ResolveName("@@NewObject@@", &id));
             RValue_SetUndefined(&h.result);
             Builtin_Record(id)->routine(&h.result, nullptr, nullptr, 2, args);
             return h.result.obj->GetSlot(Variable_FindSlot(h.result.obj, "k"));
         }},
        {"property put", [&](Holder& h, RValue* a) {
             VxObjectBase* o = JS_NewPlainObject();
             JS_SetObject(&h.result, o);
             JS_Put(o, a, "k", false);
             return o->GetSlot(Variable_FindSlot(o, "k"));
         }},
        {"throw", [&](Holder&, RValue* a) {
             JS_Throw(a);
             TakeFatal();  // nothing catches it
             return const_cast<RValue*>(JS_PendingException());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An array whose one other holder let it go: it names no owner.
        RValue maker, shared, one = Num(1);
        RValue_SetUndefined(&maker);
        RValue_SetIndexed(&maker, &one, 0);
        shared.CopyFrom(maker);
        RValue_FreeIfNeeded(&maker);
        ASSERT_EQ(shared.arr->owner, nullptr);
        SharedOfCase = &shared;
        Holder h;
        RValue array;
        JS_CreateArrayObject(&array, 0);
        h.array = array.obj;
        h.store = JS_ArrayStore(h.array);
        if (RValue* holder = c.run(h, &shared)) ExpectOwnerWritesInPlace(holder, &shared);
        RValue read;
        RValue_SetUndefined(&read);
        ASSERT_TRUE(RValue_ArrayGet(&read, &shared, 0));
        EXPECT_EQ(read.real, 7.0) << "the holder's write did not reach the sharer";
        RValue_FreeIfNeeded(&h.result);
        JS_ClearException();
        RValue_FreeIfNeeded(&shared);
    }
}

}  // namespace
