// tests/scriptobjects/properties_test.cpp: define-own-property rules, [[Put]] through accessors, delete, descriptors and enumeration order.
#include <cmath>
#include <set>

#include "scriptobjects/array_objects.h"
#include "scriptobjects/object_builtins.h"
#include "tests/scriptobjects/script_objects_fixture.h"

namespace {

using Properties = ScriptObjectsTest;

// Attribute bits for the tables below. A bit that is left out is off, so attributes of 0 mean
// hidden, fixed and read-only.
constexpr uint32_t E = kFlagEnumerable, C = kFlagConfigurable, W = kFlagWritable;

// Replaces the whole flags field instead of adding bits, and works on its own copy, so the value
// passed in keeps its flags.
RValue With(RValue v, uint32_t attributes) {
    v.flags = attributes;
    return v;
}

// Getter and setter that read and write a number kept by the test.
double Stored = 0;
// Ignores the receiver and reports the shared number, so a test can tell that the getter ran by
// setting Stored first.
void StoredGetter(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_AssignReal(result, Stored); }
void StoredSetter(RValue*, CInstance*, CInstance*, int argc, RValue* args) {
    if (argc > 0) Stored = args[0].real;
}

// Builds a new pair with new function objects on each call. Two calls with the same routines
// therefore give values that do not count as the same accessor, which the redefinition test
// depends on.
RValue Accessor(BuiltinRoutine getter, BuiltinRoutine setter, uint32_t attributes) {
    VxObjectBase* pair = JS_NewAccessorPair();
    for (int s = 0; s < 2; ++s) {
        BuiltinRoutine r = s == 0 ? getter : setter;
        // A null routine leaves its slot as JS_NewAccessorPair made it; that is how the tests get
        // a getter without a setter.
        if (!r) continue;
        RValue* slot = pair->GetSlot(s == 0 ? kSlotPrototypeOrGetter : kSlotSetterOrStore);
        slot->obj = JS_CreateNativeFunction(r, 0, false);
        slot->flags = 0;
        // The slot is marked as an accessor, not as an ordinary object value, although it holds a
        // function object.
        slot->kind = kKindAccessor;
    }
    RValue v;
    // The property's attributes travel on the value that refers to the pair; the two slots inside
    // the pair keep flags of 0.
    JS_SetObject(&v, pair, attributes);
    return v;
}

// Every row gets a fresh object, so rows cannot affect each other. A define answers 1 when
// accepted and 0 when refused, or 2 when refused with the throw flag set.
TEST_F(Properties, DefineFollowsTheAttributeRules) {
    // {existing value and attributes (or none), new value and attributes, extensible, result, value after}
    const struct {
        bool exists;
        RValue current;
        RValue wanted;
        bool extensible;
        int result;
        // NAN marks a property that must still read as absent. It is tested with isnan because NAN
        // never equals itself.
        double after;
    } cases[] = {
        {false, {}, With(Num(1), E | C | W), true, 1, 1},
        {false, {}, With(Num(1), E | C | W), false, 0, NAN},
        {true, With(Undef(), 0), With(Num(2), 0), true, 1, 2},       // undefined counts as absent
        {true, With(Undef(), 0), With(Num(2), 0), false, 0, NAN},
        {true, With(Num(5), 0), With(Num(5), 0), true, 1, 5},         // same value, same bits
        {true, With(Bool(true), 0), With(Bool(true), 0), true, 1, 1},
        {true, With(Bool(true), 0), With(Bool(false), 0), true, 0, 1},
        {true, With(Num(5), 0), With(Num(6), C), true, 0, 5},         // fixed stays fixed
        {true, With(Num(5), 0), With(Num(5), E), true, 0, 5},         // and hidden
        {true, With(Num(5), W), With(Num(6), W), true, 1, 6},         // writable may change value
        {true, With(Num(5), 0), With(Num(5), W), true, 0, 5},         // but not become writable
        {true, With(Num(5), C), With(Num(9), E | W), true, 1, 9},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        VxObjectBase* o = JS_NewPlainObject();
        if (c.exists) {
            // The starting value is written straight into the slot, past the rules under test, so
            // that fixed and read-only states can be set up exactly as the row gives them.
            RValue* slot = o->FindOrAddSlot("p");
            *slot = c.current;
        }
        // Cleared only after the slot is planted, so a row can combine an existing property with
        // an object that takes no new ones.
        if (!c.extensible) o->flags &= ~kObjectFlagExtensible;
        RValue wanted = c.wanted;
        EXPECT_EQ(JS_DefineOwnProperty(o, "p", &wanted, false), c.result) << "row " << i;
        RValue now;
        JS_GetOwnProperty(o, &now, "p");
        // Absent covers an undefined value as well as a missing property: in row 3 the slot exists
        // and still holds undefined after the refusal.
        if (std::isnan(c.after)) {
            EXPECT_TRUE(JS_IsAbsent(&now)) << "row " << i;
        } else {
            // Booleans are compared through their number too. Row 6 tries to turn a fixed true
            // into false, is refused, and must still read 1.
            EXPECT_EQ(now.real, c.after) << "row " << i;
        }
        // The define takes a pointer it may write through, so the wanted value is restored from
        // the row before it is used again.
        wanted = c.wanted;
        // A refused define left the property as it was, so the second attempt meets the same rule
        // and differs only in the throw flag.
        if (c.result == 0) {
            EXPECT_EQ(JS_DefineOwnProperty(o, "p", &wanted, true), 2) << "row " << i;
        }
    }
}

TEST_F(Properties, AccessorsRedefineByTheLanguageRules) {
    VxObjectBase* o = JS_NewPlainObject();
    RValue first = Accessor(StoredGetter, StoredSetter, E | C);
    ASSERT_EQ(JS_DefineOwnProperty(o, "a", &first, false), 1);
    // A configurable accessor takes another accessor pair; no fatal report.
    RValue second = Accessor(StoredGetter, nullptr, E);
    // Allowed because the property still has C at this point. The new value carries only E, so
    // this same call also makes the property fixed for the steps that follow.
    EXPECT_EQ(JS_DefineOwnProperty(o, "a", &second, false), 1);
    EXPECT_EQ(TakeFatal(), "");
    // Now fixed: a different pair is refused, the same one accepted.
    RValue third = Accessor(StoredGetter, StoredSetter, E);
    // Refused although the getter routine is the same: this pair has its own function objects and
    // adds a setter.
    EXPECT_EQ(JS_DefineOwnProperty(o, "a", &third, false), 0);
    // Copying the value copies the reference, so this names the very pair already stored and
    // changes nothing.
    RValue same = second;
    EXPECT_EQ(JS_DefineOwnProperty(o, "a", &same, false), 1);
    // Data to accessor on a fixed property is refused.
    RValue data = With(Num(1), E);
    // The attributes match the stored ones, so the refusal comes from the change of kind alone.
    EXPECT_EQ(JS_DefineOwnProperty(o, "a", &data, false), 0);
}

TEST_F(Properties, PutAndGetGoThroughAccessorsOnThePrototypeChain) {
    VxObjectBase* base = JS_NewPlainObject();
    RValue pair = Accessor(StoredGetter, StoredSetter, E | C);
    JS_DefineOwnProperty(base, "v", &pair, false);
    VxObjectBase* child = JS_NewPlainObject();
    child->prototype = base;
    Stored = 4;
    RValue got;
    JS_SetUnset(&got);
    ASSERT_EQ(JS_Get(child, &got, "v"), kJsConverted);
    // The child has no "v" of its own; the 4 comes from Stored through the getter found on the
    // prototype.
    EXPECT_EQ(got.real, 4);
    const RValue seven = Num(7);
    EXPECT_EQ(JS_Put(child, &seven, "v", true), kJsConverted);
    EXPECT_EQ(Stored, 7);
    EXPECT_FALSE(child->HasProperty("v"));  // the setter took it; nothing was added

    // An own getter-only accessor refuses puts: silently, or with TypeError under the throw flag.
    // (An inherited one lets [[CanPut]] answer the extensible bit; the put then does nothing.)
    RValue readOnly = Accessor(StoredGetter, nullptr, E | C);
    JS_DefineOwnProperty(base, "r", &readOnly, false);
    EXPECT_TRUE(JS_CanPut(child, "r"));
    // From here the child's own accessor hides the inherited one, and the answer of JS_CanPut
    // turns from true to false.
    JS_DefineOwnProperty(child, "r", &readOnly, false);
    EXPECT_FALSE(JS_CanPut(child, "r"));
    // A silent refusal returns the same code as a successful put, so the return value alone does
    // not tell a caller that something was stored.
    EXPECT_EQ(JS_Put(child, &seven, "r", false), kJsConverted);
    EXPECT_EQ(Thrown(), "");
    JS_Put(child, &seven, "r", true);
    EXPECT_EQ(Thrown(), "TypeError: NoMessage");

    // An inherited read-only data property blocks the put too.
    base->AddRealProperty("fixed", 1, E);
    // "fixed" has E but not W, and the child is still extensible, so it is the prototype's missing
    // W that decides.
    EXPECT_FALSE(JS_CanPut(child, "fixed"));
}

TEST_F(Properties, PutStoresAddsAndRefusesByTheRules) {
    VxObjectBase* base = JS_NewPlainObject();
    base->AddRealProperty("inheritedFixed", 1, E);
    base->AddRealProperty("inheritedWritable", 1, W);
    const RValue undefined = Undef();
    // Read-only, yet it does not block a put as "inheritedFixed" does: an inherited undefined
    // counts as absent, and the child's extensible bit decides. Row 7 is refused on a closed
    // object, while row 8 adds the property.
    base->AddValueProperty("inheritedUndefined", &undefined, E);
    const struct {
        const char* name;
        bool own;            // the object has it with attributes `before` and the value 1
        uint32_t before;
        bool extensible;
        bool refused;
        uint32_t after;
    } cases[] = {
        {"p", true, E | W, true, false, E | W},  // a put keeps the property's attributes
        {"p", true, E | C, true, true, 0},
        {"p", true, W, false, false, W},  // a non-extensible object still changes what it has
        {"fresh", false, 0, true, false, E | C | W},
        {"fresh", false, 0, false, true, 0},
        {"inheritedFixed", false, 0, true, true, 0},
        {"inheritedWritable", false, 0, true, false, E | C | W},
        {"inheritedUndefined", false, 0, false, true, 0},
        {"inheritedUndefined", false, 0, true, false, E | C | W},
    };
    const RValue seven = Num(7);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        VxObjectBase* o = JS_NewPlainObject();
        o->prototype = base;
        // The old value 1 differs from the 7 being put, so the checks below can tell a kept value
        // from a stored one.
        if (c.own) o->AddRealProperty(c.name, 1, c.before);
        if (!c.extensible) o->flags &= ~kObjectFlagExtensible;
        EXPECT_EQ(JS_Put(o, &seven, c.name, true), c.refused ? kJsExceptionRaised : kJsConverted) << "row " << i;
        EXPECT_EQ(Thrown(), c.refused ? "TypeError: NoMessage" : "") << "row " << i;
        RValue own;
        JS_GetOwnProperty(o, &own, c.name);
        if (c.refused) {
            // A refused put must neither change the object's own property nor add one: the name
            // reads as a number if it was there before and as unset if not.
            EXPECT_EQ(own.Kind(), c.own ? kKindNumber : kKindUnset) << "row " << i;
            if (c.own) {
                EXPECT_EQ(own.real, 1) << "row " << i;
            }
            continue;
        }
        EXPECT_EQ(own.Kind(), kKindNumber) << "row " << i;
        EXPECT_EQ(own.real, 7) << "row " << i;
        // Masked because only the attribute bits are compared. An added property gets all three
        // whatever the prototype's has: row 6 inherits W alone and ends with E, C and W.
        EXPECT_EQ(own.flags & kAttrMask, c.after) << "row " << i;
    }
}

TEST_F(Properties, DeleteHonoursConfigurableAndStrictMode) {
    VxObjectBase* o = JS_NewPlainObject();
    o->AddRealProperty("loose", 1, E | C | W);
    o->AddRealProperty("fixed", 2, E | W);
    EXPECT_TRUE(JS_Delete(o, "loose", true));
    EXPECT_FALSE(o->HasProperty("loose"));
    // Deleting a name that was never there succeeds, even in strict mode.
    EXPECT_TRUE(JS_Delete(o, "never", true));
    EXPECT_FALSE(JS_Delete(o, "fixed", false));
    EXPECT_EQ(Thrown(), "");
    EXPECT_FALSE(JS_Delete(o, "fixed", true));
    EXPECT_EQ(Thrown(), "TypeError: Trying to delete a non-configurable variable in a strict mode script.");

    // Deleting an Array element leaves undefined and keeps the length.
    const RValue values[] = {Num(1), Num(2)};
    VxObjectBase* array = JS_NewArrayObject(2, values);
    EXPECT_TRUE(JS_Delete(array, "1", false));
    // An index past the end answers false, unlike a missing name on a plain object.
    EXPECT_FALSE(JS_Delete(array, "5", false));
    RValue element;
    JS_GetOwnProperty(array, &element, "1");
    EXPECT_EQ(element.Kind(), kKindUndefined);
    RValue length;
    JS_Get(array, &length, "length");
    EXPECT_EQ(length.real, 2);
}

TEST_F(Properties, DescriptorsConvertBothWays) {
    VxObjectBase* d = JS_NewPlainObject();
    d->AddRealProperty("value", 3, kAttrAll);
    d->AddBoolProperty("enumerable", true, kAttrAll);
    d->AddBoolProperty("writable", false, kAttrAll);
    // Refers to d and is no snapshot, so the "get" added to d further down is seen when dv is
    // converted again.
    const RValue dv = Obj(d);
    RValue descriptor;
    ASSERT_EQ(JS_ToPropertyDescriptor(&descriptor, &dv), 0);
    EXPECT_EQ(descriptor.real, 3);
    // One RValue holds both value and attributes. "writable" is given as false and "configurable"
    // is missing; both leave their bit clear.
    EXPECT_EQ(descriptor.flags, E);

    RValue back;
    JS_FromPropertyDescriptor(&back, &descriptor);
    ASSERT_TRUE(JS_IsObjectValue(&back));
    RValue field;
    JS_GetOwnProperty(back.obj, &field, "writable");
    // An attribute that is off is written out as a false boolean, not left out of the object.
    EXPECT_EQ(field.Kind(), kKindBool);
    EXPECT_EQ(field.real, 0);
    JS_GetOwnProperty(back.obj, &field, "enumerable");
    EXPECT_EQ(field.real, 1);

    // get with value, and a get that is not callable, are refused.
    d->AddObjectProperty("get", JS_CreateNativeFunction(StoredGetter, 0, false), kAttrAll);
    RValue refused;
    // The getter here is callable, so the refusal comes from its standing beside "value".
    EXPECT_EQ(JS_ToPropertyDescriptor(&refused, &dv), 1);
    VxObjectBase* g = JS_NewPlainObject();
    g->AddRealProperty("get", 5, kAttrAll);
    const RValue gv = Obj(g);
    EXPECT_EQ(JS_ToPropertyDescriptor(&refused, &gv), 1);
    const RValue number = Num(1);
    EXPECT_EQ(JS_ToPropertyDescriptor(&refused, &number), 1);
}

// Runs the iterator to its end, so it can be used once per iterator. Each name is copied before
// its string is released.
std::vector<std::string> Names(PropertyIterator& it) {
    std::vector<std::string> names;
    RValue name;
    while (it.Next(&name)) {
        names.emplace_back(RValue_StringText(&name));
        RValue_FreeIfNeeded(&name);
    }
    return names;
}

TEST_F(Properties, EnumerationSkipsHiddenInternalAndShadowedNames) {
    VxObjectBase* base = JS_NewPlainObject();
    base->AddRealProperty("shared", 1, E);
    base->AddRealProperty("inherited", 2, E);
    VxObjectBase* o = JS_NewPlainObject();
    o->prototype = base;
    o->AddRealProperty("shared", 3, E);
    o->AddRealProperty("own", 4, E);
    // Lacks E, so for-in skips it. "[[Inner]]" has E and is left out because of its bracketed
    // name.
    o->AddRealProperty("hidden", 5, W);
    o->AddRealProperty("[[Inner]]", 6, E);

    PropertyIterator forIn(o, kAttrEnumerable, true);
    const std::vector<std::string> names = Names(forIn);
    // The multiset ignores order but keeps duplicates, so "shared" reported for both objects would
    // fail the comparison.
    const std::multiset<std::string> got(names.begin(), names.end());
    EXPECT_EQ(got, (std::multiset<std::string>{"shared", "own", "inherited"}));
    // Own names come before inherited ones.
    EXPECT_EQ(names.back(), "inherited");

    // A mask of 0 asks for no attribute, which leaves "shared", "own" and "hidden".
    PropertyIterator all(o, 0);
    EXPECT_EQ(Names(all).size(), 3u);  // hidden included, internal and inherited not

    // Array elements come after the named properties (a literal's elements are enumerable).
    RValue values[] = {Num(1), Num(2)}, literal;
    RValue_SetUndefined(&literal);
    F_JS_NewArray(&literal, nullptr, nullptr, 2, values);
    VxObjectBase* array = literal.obj;
    array->AddRealProperty("tag", 1, E);
    PropertyIterator elements(array, kAttrEnumerable);
    // Compared as a vector, so order counts here; "length" must not appear.
    EXPECT_EQ(Names(elements), (std::vector<std::string>{"tag", "0", "1"}));
}

TEST_F(Properties, ALongPrototypeChainIsEnumeratedWithoutNativeRecursion) {
    VxObjectBase* top = JS_NewPlainObject();
    top->AddRealProperty("x", 1, kAttrAll);
    VxObjectBase* object = top;
    // Each object has the one before it as prototype, so "x" ends up 200000 links away from the
    // object being enumerated.
    for (int i = 0; i < 200000; ++i) {
        VxObjectBase* next = JS_NewPlainObject();
        next->prototype = object;
        object = next;
    }
    PropertyIterator names(object, kFlagEnumerable, true);
    RValue name;
    // This single call has to pass every empty object in the chain; one native call per link could
    // exhaust the stack.
    ASSERT_TRUE(names.Next(&name));
    EXPECT_EQ(Text(name), "x");
    RValue_FreeIfNeeded(&name);
    EXPECT_FALSE(names.Next(&name));
}

}  // namespace
