// tests/scriptobjects/array_objects_test.cpp: Array objects: the store and "length", the constructor and the Array.prototype methods.
#include <algorithm>
#include <cmath>

#include "scriptobjects/array_objects.h"
#include "tests/scriptobjects/script_objects_fixture.h"

namespace {

// Callbacks as native functions: the tests have no script compiler.
void Twice(RValue* result, CInstance*, CInstance*, int, RValue* args) { RValue_AssignReal(result, args[0].real * 2); }
// The comparison's bool is stored as real 1 or 0, which is what filter, every and some are given
// as the verdict: 3 leaves remainder 1, so it answers 0.
void IsEven(RValue* result, CInstance*, CInstance*, int, RValue* args) { RValue_AssignReal(result, std::fmod(args[0].real, 2) == 0); }
// Numbers add, anything else concatenates its texts.
void Sum(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    // Both must be numbers to add. With the text ">" as the accumulator, reduceRight takes the
    // path below instead.
    if (args[0].Kind() == kKindNumber && args[1].Kind() == kKindNumber) return RValue_AssignReal(result, args[0].real + args[1].real);
    std::string text;
    for (int i = 0; i < 2; ++i) {
        RValue s;
        JS_SetUnset(&s);
        JS_ToString(&s, &args[i]);
        text += RValue_StringText(&s);
        // The text has already been appended to a std::string, so the converted value can be let
        // go before the next argument.
        RValue_FreeIfNeeded(&s);
    }
    // Both arguments are read into text before the old result is released and a new string is put
    // in its place.
    RValue_FreeIfNeeded(result);
    RValue_InitString(result, text.c_str());
}
// Negative when the first belongs earlier: 3 against 9 gives -6. It reads .real without looking at
// the kind, so it suits Arrays of numbers.
void Ascending(RValue* result, CInstance*, CInstance*, int, RValue* args) { RValue_AssignReal(result, args[0].real - args[1].real); }
// Ignores its arguments and answers a fraction for every pair, to show how sort treats a result
// between 0 and 1.
void Half(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_AssignReal(result, 0.5); }

// The Array being sorted, what a comparator saw of it, and how often it sorts it again from inside.
VxObjectBase* Sorting = nullptr;
// The function value that Reading passes on to the nested sort; the test sets it before sorting.
RValue SortingComparator;
// Nested sorts still to be started. It is shared by all depths, so a nested call of Reading takes
// from the same count.
int SortAgain = 0;
// One entry per call of Reading, nested calls included; the test empties it before each round.
std::vector<std::string> SeenDuringSort;
// Ascending, after writing down the Array's elements as a comparator reads them (and, while
// SortAgain lasts, sorting the Array once more with itself).
void Reading(RValue* result, CInstance*, CInstance*, int, RValue* args) {
    std::string seen;
    for (const char* index : {"0", "1", "2"}) {
        RValue v;
        JS_SetUnset(&v);
        JS_Get(Sorting, &v, index);
        // Anything but a number becomes "?", so an element missing in the middle of a sort shows
        // up as a text such as "1?3" and fails the comparison with "123".
        seen += JS_IsNumberKind(v.Kind()) ? std::to_string(int(v.real)) : "?";
    }
    // Written down before the nested sort starts, so the entry shows the Array as this call found
    // it.
    SeenDuringSort.push_back(seen);
    if (SortAgain > 0) {
        // Lowered before sorting again, because the inner sort calls Reading too and would
        // otherwise start from the same count. From 1, the first call drops it to 0 and the inner
        // calls just record.
        --SortAgain;
        RValue inner;
        RValue_SetUndefined(&inner);
        RValue comparator = SortingComparator;
        // Native methods receive their "this" as a CInstance pointer, hence the cast of the Array
        // object.
        JS_ArraySort(&inner, reinterpret_cast<CInstance*>(Sorting), nullptr, 1, &comparator);
    }
    RValue_AssignReal(result, args[0].real - args[1].real);
}

// Arr and Kinds work on the store's slots directly, while Method and Length go through property
// lookup as a script would. That lets a test set up or tell apart states, such as holes, that the
// script-visible text hides.
class ArrayObjects : public ScriptObjectsTest {
protected:
    // An Array of the values; an unset value leaves a hole.
    RValue Arr(std::vector<RValue> values) {
        RValue a;
        // The size asks for room only; the elements do not count until slotCount is set below, and
        // the loop relies on that room being there.
        JS_CreateArrayObject(&a, uint32_t(values.size()));
        VxObjectBase* store = JS_ArrayStore(a.obj);
        for (size_t i = 0; i < values.size(); ++i) {
            store->slots[i].CopyFrom(values[i]);
            // Set after the copy, so the slot's attributes do not depend on the value passed in.
            // They match what JS_Put gives an element: not enumerable, unlike those of an array
            // literal.
            store->slots[i].flags = kFlagConfigurable | kFlagWritable;
        }
        // The slots were filled behind the runtime's back, so the count has to be set by hand for
        // "length" and the methods to see them.
        store->slotCount = int32_t(values.size());
        return a;
    }
    // An unset value, distinct from Undef(): the iterating methods skip it and Kinds shows it as
    // '_' rather than 'u'.
    static RValue Hole() {
        RValue v;
        JS_SetUnset(&v);
        return v;
    }
    RValue Fn(BuiltinRoutine routine) { return Obj(JS_CreateNativeFunction(routine, 0, false)); }
    // Looks the method up on Array.prototype by name and calls it with self as "this". An
    // exception is not part of the return value, so tests ask Thrown() for it.
    RValue Method(const char* name, const RValue& self, std::vector<RValue> args = {}) {
        return Call(Path(std::string("Array.prototype.") + name), self.obj, std::move(args));
    }
    // Reads the "length" property rather than slotCount, so it checks what a script would see.
    double Length(const RValue& a) {
        RValue n;
        JS_SetUnset(&n);
        JS_Get(a.obj, &n, "length");
        return n.real;
    }
    // Slot kinds as letters: n number, s string, u undefined, _ hole.
    static std::string Kinds(const RValue& a) {
        // Text gives an empty piece for undefined and nothing for a hole, and "1" looks the same
        // as number or string; the raw kinds settle both.
        std::string kinds;
        VxObjectBase* store = JS_ArrayStore(a.obj);
        for (uint32_t i = 0; i < JS_ArrayStoreLength(store); ++i) {
            switch (store->slots[i].Kind()) {
                case kKindNumber: kinds += 'n'; break;
                case kKindString: kinds += 's'; break;
                case kKindUndefined: kinds += 'u'; break;
                case kKindUnset: kinds += '_'; break;
                default: kinds += '?'; break;
            }
        }
        return kinds;
    }
};

TEST_F(ArrayObjects, ConstructorArguments) {
    struct Case {
        std::vector<RValue> args;
        double length;
        const char* thrown;
    };
    const Case cases[] = {
        {{}, 0, ""},
        {{Num(3)}, 0, ""},  // room only
        {{Num(3.5)}, 0, "RangeError: NoMessage"},
        {{Num(-1)}, 0, "RangeError: NoMessage"},
        {{Num(4294967296.0)}, 0, "RangeError: NoMessage"},
        {{Num(NAN)}, 0, "RangeError: NoMessage"},
        {{Str("x")}, 1, ""},
        {{Num(1), Num(2)}, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args.size()) + " " + c.thrown);
        // Called as a plain function, with the global object as "this".
        RValue a = Call(Path("Array"), GlobalScriptObject, c.args);
        EXPECT_EQ(Thrown(), c.thrown);
        // A refused call yields no Array to examine.
        if (*c.thrown) continue;
        ASSERT_TRUE(JS_IsObjectValue(&a));
        EXPECT_EQ(Length(a), c.length);
        EXPECT_EQ(Call(Path("Array.isArray"), GlobalScriptObject, {a}).real, 1);
    }
    // A length of 2 would not show that the arguments became the elements in order; the joined
    // text does.
    EXPECT_EQ(Text(Call(Path("Array"), GlobalScriptObject, {Num(1), Num(2)})), "1,2");
    EXPECT_EQ(Call(Path("Array.isArray"), GlobalScriptObject, {Obj(JS_NewPlainObject())}).real, 0);
    EXPECT_EQ(Call(Path("Array.isArray"), GlobalScriptObject).real, 0);
}

TEST_F(ArrayObjects, ElementWritesAndLength) {
    RValue a = Arr({});
    const RValue seven = Num(7);
    // Index 3 on an empty Array lifts the length to 3 + 1 = 4 and has to fill 0 to 2 as well.
    JS_Put(a.obj, &seven, "3", false);
    EXPECT_EQ(Length(a), 4);
    EXPECT_EQ(Kinds(a), "uuun");  // present undefined elements, not holes
    RValue e;
    JS_GetOwnProperty(a.obj, &e, "3");
    // The mask keeps the attribute bits and ignores whatever else the flags carry.
    EXPECT_EQ(e.flags & kAttrMask, kFlagConfigurable | kFlagWritable);

    // Growing "length" past the capacity: the slots up to the old capacity stay holes, the added ones are undefined.
    RValue room = Call(Path("Array"), GlobalScriptObject, {Num(2)});
    const RValue five = Num(5);
    JS_Put(room.obj, &five, "length", false);
    EXPECT_EQ(Kinds(room), "__uuu");
    const RValue zero = Num(0);
    JS_Put(a.obj, &zero, "length", false);
    EXPECT_EQ(Length(a), 0);
    // Length 0 gives up the slot storage too, so code reading slots must check the length first.
    EXPECT_EQ(JS_ArrayStore(a.obj)->slots, nullptr);

    // A length that cannot be allocated is refused.
    const RValue huge = Num(4294967295.0);
    JS_Put(a.obj, &huge, "length", false);
    EXPECT_EQ(Thrown(), "RangeError: Unable to resize array");
    EXPECT_EQ(Length(a), 0);
    // Writing index 4294967294 needs length 4294967295, so it meets the same refusal as setting
    // that length.
    JS_Put(a.obj, &seven, "4294967294", false);
    EXPECT_EQ(Thrown(), "RangeError: Unable to resize array");

    // Array literals: enumerable elements, so Object.keys lists them.
    RValue literal;
    RValue_SetUndefined(&literal);
    RValue items[2] = {Num(1), Str("b")};
    F_JS_NewArray(&literal, nullptr, nullptr, 2, items);
    held.push_back(literal);
    EXPECT_EQ(Text(Call(Path("Object.keys"), GlobalScriptObject, {literal})), "0,1");
    // Two elements in eight slots: a literal gets spare room beyond its count.
    EXPECT_EQ(JS_ArrayStore(literal.obj)->slotCapacity, 8);
}

TEST_F(ArrayObjects, JoinAndConversions) {
    RValue holey = Arr({Num(1), Hole(), Num(3)});
    // A hole takes its separator with it, giving "1,3" and not "1,,3".
    EXPECT_EQ(Text(Method("join", holey)), "1,3");
    // Undefined and null are present elements: their text is empty but their separators stay.
    EXPECT_EQ(Text(Method("join", Arr({Undef(), Null(), Num(2)}))), ",,2");
    // An explicit undefined is used as the separator's text; the comma stands in only when no
    // argument is given.
    EXPECT_EQ(Text(Method("join", Arr({Num(1), Num(2)}), {Undef()})), "1undefined2");
    EXPECT_EQ(Text(Method("join", Arr({Num(1), Num(2)}), {Str("")})), "12");
    EXPECT_EQ(Text(Method("toString", Arr({Num(1.5), Str("x")}))), "1.5,x");
    EXPECT_EQ(Text(Method("join", Arr({}))), "");
}

TEST_F(ArrayObjects, CopyingMethods) {
    struct Case {
        const char* method;
        std::vector<RValue> self;
        std::vector<RValue> args;
        const char* result;  // the result's text
        const char* after;   // this's text afterwards
    };
    const Case cases[] = {
        {"concat", {Num(1), Hole(), Num(2)}, {Num(3), Arr({Str("a"), Hole(), Str("b")})}, "1,2,3,a,b", "1,2"},
        {"slice", {Num(1), Num(2), Num(3), Num(4)}, {Num(1), Num(3)}, "2,3", "1,2,3,4"},
        {"slice", {Num(1), Num(2), Num(3), Num(4)}, {Num(-2)}, "3,4", "1,2,3,4"},
        {"slice", {Num(1), Num(2)}, {Num(-5), Num(9)}, "1,2", "1,2"},
        {"splice", {Num(1), Num(2), Num(3), Num(4)}, {Num(1), Num(2)}, "2,3", "1,4"},
        {"splice", {Num(1), Num(2), Num(3)}, {Num(1), Num(1), Str("a"), Str("b")}, "2", "1,a,b,3"},
        {"splice", {Num(1), Num(2), Num(3)}, {Num(-1), Num(0), Str("x")}, "", "1,2,x,3"},
        {"splice", {Num(1), Num(2)}, {}, "", "1,2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " -> " + c.result);
        // Built afresh for each case, because splice changes its receiver. A negative start counts
        // from the end: -2 of four elements is index 2, giving "3,4", and -5 of two is held at 0.
        RValue self = Arr(c.self);
        EXPECT_EQ(Text(Method(c.method, self, c.args)), c.result);
        // Concat and slice must leave the receiver as it was, while splice keeps what it did not
        // return: removing one at 1 from 1,2,3 and inserting a and b leaves 1,a,b,3.
        EXPECT_EQ(Text(self), c.after);
        EXPECT_EQ(Thrown(), "");
    }
}

TEST_F(ArrayObjects, StackAndQueueMethods) {
    // The calls build on one another: 1,2 grows to 1,2,3,4,5, loses 5 and then 1, and gains x,y in
    // front, which makes five elements again.
    RValue a = Arr({Num(1), Num(2)});
    EXPECT_EQ(Method("push", a, {Num(3)}).real, 3);  // the one-argument path
    EXPECT_EQ(Method("push", a, {Num(4), Num(5)}).real, 5);
    EXPECT_EQ(Method("pop", a).real, 5);
    EXPECT_EQ(Method("shift", a).real, 1);
    EXPECT_EQ(Method("unshift", a, {Str("x"), Str("y")}).real, 5);
    EXPECT_EQ(Text(a), "x,y,2,3,4");
    EXPECT_EQ(Text(Method("reverse", a)), "4,3,2,y,x");

    RValue empty = Arr({});
    EXPECT_EQ(Method("pop", empty).Kind(), kKindUndefined);
    EXPECT_EQ(Method("shift", empty).Kind(), kKindUndefined);
    // Taking from an empty Array must not push the length below 0.
    EXPECT_EQ(Length(empty), 0);

    // The generic path works on any object with a "length".
    VxObjectBase* like = JS_NewPlainObject();
    // With "length" 1 and an element "0", push has to write "1" and raise "length" to 2, which the
    // join then reads back.
    like->AddRealProperty("length", 1, kAttrAll);
    like->AddStringProperty("0", "a", kAttrAll);
    EXPECT_EQ(Call(Path("Array.prototype.push"), like, {Str("b")}).real, 2);
    EXPECT_EQ(Text(Call(Path("Array.prototype.join"), like, {Str("+")})), "a+b");
}

TEST_F(ArrayObjects, Sorting) {
    RValue a = Arr({Num(10), Undef(), Num(9), Str("b"), Num(1)});
    Method("sort", a);
    EXPECT_EQ(Text(a), "1,10,9,b,");  // byte order of the texts, undefined last
    // The elements keep their kinds although they were compared as texts, and the last slot is a
    // real undefined, not a hole.
    EXPECT_EQ(Kinds(a), "nnnsu");

    RValue numbers = Arr({Num(10), Num(9), Num(-1), Num(3)});
    // By text, "10" would come before "3" and "9"; the comparator makes the order numeric.
    Method("sort", numbers, {Fn(Ascending)});
    EXPECT_EQ(Text(numbers), "-1,3,9,10");

    // A comparator result of 0.5 counts as equal: the pivot passes do not move anything past it.
    RValue same = Arr({Num(1), Num(2), Num(3)});
    Method("sort", same, {Fn(Half)});
    // All three compare equal, yet 1 and 2 change places: the sort is not stable, and this pins
    // the order it gives.
    EXPECT_EQ(Text(same), "2,1,3");

    Method("sort", same, {Num(1)});
    EXPECT_EQ(Thrown(), "TypeError: Could not call comparison function from Array.prototype.sort");
}

// The Array holds every one of its elements whenever a comparator runs, also while the comparator
// sorts it again; the order they are in then, and after a sort that its comparator disturbed, is
// the sort's own affair.
TEST_F(ArrayObjects, AComparatorReadsTheArrayItSorts) {
    for (int again : {0, 1, 3}) {
        SCOPED_TRACE(again);
        RValue a = Arr({Num(3), Num(1), Num(2)});
        Sorting = a.obj;
        SortingComparator = Fn(Reading);
        SortAgain = again;
        SeenDuringSort.clear();
        Method("sort", a, {SortingComparator});
        std::string after = Text(a);
        // The order is promised only when no nested sort disturbed the outer one.
        if (again == 0) EXPECT_EQ(after, "1,2,3");
        // Sorting the characters removes the order and leaves the contents: commas come before
        // digits, so any arrangement gives ",,123", while a doubled 1 in place of 2 would give
        // ",,113".
        std::sort(after.begin(), after.end());
        EXPECT_EQ(after, ",,123");
        // Without an entry the loop below would pass without checking anything.
        ASSERT_FALSE(SeenDuringSort.empty());
        for (std::string seen : SeenDuringSort) {
            std::sort(seen.begin(), seen.end());
            EXPECT_EQ(seen, "123");
        }
    }
    // A bare pointer to this test's Array, so it is dropped once the last sort is done.
    Sorting = nullptr;
}

TEST_F(ArrayObjects, Searching) {
    RValue a = Arr({Num(1), Str("1"), Hole(), Num(NAN), Num(1)});
    struct Case {
        const char* method;
        std::vector<RValue> args;
        double index;
    };
    const Case cases[] = {
        {"indexOf", {Num(1)}, 0},
        {"indexOf", {Str("1")}, 1},
        {"indexOf", {Num(1), Num(1)}, 4},
        {"indexOf", {Num(1), Num(-1)}, -1},  // a negative start finds nothing
        {"indexOf", {Num(NAN)}, -1},
        {"indexOf", {Undef()}, -1},  // holes never match
        {"lastIndexOf", {Num(1)}, 4},
        {"lastIndexOf", {Num(1), Num(99)}, 4},
        {"lastIndexOf", {Num(1), Num(3)}, 0},
        {"lastIndexOf", {Num(1), Num(-1)}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + std::to_string(c.index));
        // Matching is strict: number 1 passes over the text "1", and NaN does not equal itself.
        // From index 1, indexOf(1) therefore goes on to 4; lastIndexOf from 3 walks back to 0, and
        // a start of 99 is held at the last element.
        EXPECT_EQ(Method(c.method, a, c.args).real, c.index);
    }
    EXPECT_EQ(Method("indexOf", Arr({})).real, -1);
}

TEST_F(ArrayObjects, IterationAndReduction) {
    RValue a = Arr({Num(1), Hole(), Num(2), Num(3)});
    RValue mapped = Method("map", a, {Fn(Twice)});
    // Map leaves the hole where it was instead of calling back for it, so later results keep their
    // indexes.
    EXPECT_EQ(Kinds(mapped), "n_nn");
    EXPECT_EQ(Text(mapped), "2,4,6");  // join drops the separator after a hole
    EXPECT_EQ(Text(Method("filter", a, {Fn(IsEven)})), "2");
    EXPECT_EQ(Method("every", a, {Fn(IsEven)}).real, 0);
    EXPECT_EQ(Method("some", a, {Fn(IsEven)}).real, 1);
    EXPECT_EQ(Method("forEach", a, {Fn(Twice)}).Kind(), kKindUndefined);
    // Without an initial value the first element, 1, is the accumulator; the hole is skipped, then
    // 2 and 3 are added.
    EXPECT_EQ(Method("reduce", a, {Fn(Sum)}).real, 6);
    // Starts from ">" and takes the last element first: ">b", then ">ba".
    EXPECT_EQ(Text(Method("reduceRight", Arr({Str("a"), Str("b")}), {Fn(Sum), Str(">")})), ">ba");
    // The 5 becomes the accumulator and nothing is left to combine it with, so it is the result.
    EXPECT_EQ(Method("reduce", Arr({Hole(), Num(5)}), {Fn(Sum)}).real, 5);

    struct Failure {
        const char* method;
        std::vector<RValue> self;
        std::vector<RValue> args;
        const char* thrown;
    };
    const Failure failures[] = {
        {"map", {Num(1)}, {}, "TypeError: Could not call comparison function from Array.prototype.map"},
        {"every", {Num(1)}, {Num(2)}, "TypeError: Could not call comparison function from Array.prototype.every"},
        {"reduceRight", {Num(1)}, {}, "TypeError: Could not call comparison function from Array.prototype.reduceRight"},
        {"reduce", {}, {}, "TypeError: Could not call comparison function from Array.prototype.reduce"},
        {"reduce", {}, {Obj(nullptr)}, "TypeError: Could not call comparison function from Array.prototype.reduce"},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.method);
        // The empty Arrays show the order of the checks: a bad callback is reported before the
        // lack of anything to reduce.
        Method(f.method, Arr(f.self), f.args);
        EXPECT_EQ(Thrown(), f.thrown);
    }
    // Empty without an initial value: nothing to start from.
    Method("reduce", Arr({}), {Fn(Sum)});
    EXPECT_EQ(Thrown(), "TypeError: NoMessage");
    // An Array holding just a hole has no present element, so it counts as empty here.
    Method("reduceRight", Arr({Hole()}), {Fn(Sum)});
    EXPECT_EQ(Thrown(), "TypeError: NoMessage");
    // With an initial value an empty Array is no error; the value itself comes back.
    EXPECT_EQ(Method("reduce", Arr({}), {Fn(Sum), Num(9)}).real, 9);
}

TEST_F(ArrayObjects, StoreMethodsRefuseOtherObjects) {
    // A "length" property is enough for push and join, but the methods listed here need a real
    // Array store.
    VxObjectBase* plain = JS_NewPlainObject();
    plain->AddRealProperty("length", 3, kAttrAll);
    for (const char* name : {"unshift", "indexOf", "lastIndexOf", "sort", "forEach", "map", "reduce"}) {
        SCOPED_TRACE(name);
        // The function serves as callback for some of these and as an ordinary value to find or
        // insert for the others.
        Call(Path(std::string("Array.prototype.") + name), plain, {Fn(Twice)});
        EXPECT_EQ(Thrown(), "TypeError: NoMessage");
    }
    // Methods and their registered lengths, in table order.
    EXPECT_EQ(JS_FunctionLength(Path("Array.prototype.splice").obj), 2);
    EXPECT_EQ(JS_FunctionLength(Path("Array.prototype.reduceRight").obj), 1);
    // The prototype is itself of the Array class, and the class text carries its own inner
    // brackets.
    EXPECT_EQ(Text(Call(Path("Object.prototype.toString"), Path("Array.prototype").obj)), "[object [[Array]]]");
}

}  // namespace
