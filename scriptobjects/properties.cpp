// scriptobjects/properties.cpp: [[GetOwnProperty]] .. [[Delete]], descriptors, the Arguments hooks and the property iterator.
#include "scriptobjects/properties.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/argument_fetch.h"
#include "core/current_object_stack.h"
#include "core/game_header.h"
#include "core/variable_names.h"
#include "scriptobjects/conversions.h"
#include "scriptobjects/exceptions.h"
#include "scriptobjects/functions.h"
#include "scriptobjects/object_model.h"
#include "scriptobjects/string_objects.h"

namespace {

// The map cell of a name, or null; adds nothing.
RValue* MapCell(VxObjectBase* object, const char* name) {
    // A deleted property keeps its cell in the map with the kind unset (see JS_DeleteHook), so a
    // non-null result does not prove that the property exists. Callers test the kind as well.
    if (!object->varMap) return nullptr;
    const int32_t slot = Variable_FindSlot(object, name);
    if (slot < 0) return nullptr;
    RValue** cell = object->varMap->Find(slot);
    return cell ? *cell : nullptr;
}

// The slot's cell on an object with the plain get-own-property hook, or null when it has none.
RValue* PlainCell(const VxObjectBase* object, int32_t slot) {
    if (slot < 0 || !object->varMap) return nullptr;
    RValue** cell = object->varMap->Find(slot);
    // An unset cell counts as missing here, unlike in MapCell, so that a prototype walk goes on
    // past a deleted property to the next object.
    return cell && (*cell)->Kind() != kKindUnset ? *cell : nullptr;
}

// Equal values as descriptor comparisons see them.
bool SameValue(const RValue* a, const RValue* b) {
    const uint32_t ka = a->Kind(), kb = b->Kind();
    // Numbers compare by value across the number kinds, so an integer 3 and a real 3.0 are the
    // same. For the rest, different kinds mean different values.
    if (JS_IsNumberKind(ka) && JS_IsNumberKind(kb)) return JS_NumberValue(a) == JS_NumberValue(b);
    if (ka != kb) return false;
    switch (ka) {
        case kKindString: {
            const char* x = RValue_StringText(a);
            const char* y = RValue_StringText(b);
            return std::strcmp(x ? x : "", y ? y : "") == 0;
        }
        case kKindUndefined:
        case kKindNull: return true;
        case kKindObject: return a->obj == b->obj;
        case kKindBool: return a->real == b->real;
        // Any other kind compares unequal even to itself, so a redefinition with such a value goes
        // through the full attribute checks instead of the early exit in JS_DefineOwnProperty.
        default: return false;
    }
}

// An undefined value still makes a data descriptor. Only the unset kind means that the descriptor
// carries no value.
bool IsDataDescriptor(const RValue* d) { return d->Kind() != kKindUnset && !JS_IsAccessorPair(d); }

// Replaces a value, taking references to the new payload.
void StoreValue(RValue* slot, const RValue* value, uint32_t attributes) {
    // The new reference is taken before the old payload is freed, because value may be the slot
    // itself or be kept alive only by what the slot holds. Freeing first could destroy the payload
    // that is about to be stored.
    RValue copy;
    copy.CopyFrom(*value);
    RValue_FreeIfNeeded(slot);
    *slot = copy;
    RValue_NoteMovedOne(slot, &copy);
    // The assignment above brought the copy's flags along. They are replaced as a whole, so the
    // caller decides every attribute bit of the stored property.
    slot->flags = attributes;
}

// An index name: decimal digits only (the empty name counts as index 0).
bool IsIndexName(const char* name, int64_t* index) {
    int64_t n = 0;
    for (const char* p = name; *p; ++p) {
        if (*p < '0' || *p > '9') return false;
        // Growth stops once n reaches 2^40, so a digit string of any length cannot overflow: the
        // largest step is just under 2^40 * 10 + 9. The result then still lies above every 32-bit
        // slot count, so range checks reject it. Leading zeros are accepted: "007" gives 7.
        if (n < (int64_t(1) << 40)) n = n * 10 + (*p - '0');
    }
    *index = n;
    return true;
}

// The slot that holds the setter in an accessor pair holds the element store in an array or
// Arguments object. The result is null while no store is attached, and callers have to check for
// that.
VxObjectBase* BackingStore(VxObjectBase* object) {
    RValue* store = object->GetSlot(kSlotSetterOrStore);
    return JS_IsObjectValue(store) ? store->obj : nullptr;
}

}  // namespace

// ---- Hooks and lookups ------------------------------------------------------------------------------

void JS_GetOwnPropertyHook(VxObjectBase* object, RValue* out, const char* name) {
    JS_SetUnset(out);
    if (const RValue* cell = MapCell(object, name)) *out = *cell;
}

void JS_GetOwnProperty(VxObjectBase* object, RValue* out, const char* name) {
    if (GetOwnPropertyHook hook = JS_FindGetOwnPropertyHook(object)) {
        hook(object, out, name);
    } else {
        JS_SetUnset(out);
    }
}

void JS_GetPropertyOf(VxObjectBase* object, RValue* out, const char* name) {
    // Objects with the plain hook share one look-up of the name.
    constexpr int32_t kNotLookedUp = -2;
    // The first plain object fills this in and the later ones reuse it, since a name has the same
    // slot number on all of them. The marker differs from the negative answer for an unknown name,
    // which keeps such a name from being looked up again at each prototype.
    int32_t slot = kNotLookedUp;
    for (VxObjectBase* o = object; o; o = o->prototype) {
        // Only objects with the plain hook can be read straight from the map. Any other hook may
        // supply properties that have no cell, such as the elements of an Arguments object, so it
        // has to be called.
        if (o->getOwnProperty == JS_GetOwnPropertyHook && ScriptObjectsEnabled) {
            if (slot == kNotLookedUp) slot = Variable_FindSlot(o, name);
            if (const RValue* cell = PlainCell(o, slot)) {
                *out = *cell;
                return;
            }
            continue;
        }
        JS_GetOwnProperty(o, out, name);
        // A property holding undefined is a hit and ends the walk. Only an unset result moves on
        // to the next prototype.
        if (out->Kind() != kKindUnset) return;
    }
    // The direct map path leaves out untouched on a miss, so out has to be marked unset here for
    // the caller to see that nothing was found.
    JS_SetUnset(out);
}

int JS_Get(VxObjectBase* object, RValue* out, const char* name) {
    RValue found;
    JS_GetPropertyOf(object, &found, name);
    if (!JS_IsAccessorPair(&found)) {
        out->CopyFrom(found);
        // The attributes belong to the property and not to the value read from it, so they are
        // removed from the caller's copy.
        out->flags = 0;
        return kJsConverted;
    }
    const RValue* getter = found.obj->GetSlot(kSlotPrototypeOrGetter);
    // The getter runs with the object the read began on, even when the pair was found on a
    // prototype. A pair without a getter reads as undefined and is no error.
    if (getter->Kind() == kKindAccessor && getter->obj) return JS_CallGetter(object, out, &found);
    RValue_SetUndefined(out);
    return kJsConverted;
}

bool JS_CanPut(VxObjectBase* object, const char* name) {
    RValue own;
    JS_GetOwnProperty(object, &own, name);
    if (JS_IsAbsent(&own)) {
        if (object->prototype) {
            RValue inherited;
            JS_GetPropertyOf(object, &inherited, name);
            // A read-only data property on a prototype blocks the creation of an own property with
            // the same name. Otherwise the object's extensible state decides.
            if (!JS_IsAbsent(&inherited) && !JS_IsAccessorPair(&inherited)) return (inherited.flags & kFlagWritable) != 0;
        }
        return object->IsExtensible();
    }
    if (JS_IsAccessorPair(&own)) return own.obj->GetSlot(kSlotSetterOrStore)->Kind() != kKindUnset;
    return (own.flags & kFlagWritable) != 0;
}

namespace {

// Done means the value was stored. Refused means a read-only property or a non-extensible object
// stopped it. Slow means nothing was decided and nothing was changed, so JS_Put can start over
// with the full algorithm.
enum class FastPut { Done, Refused, Slow };

// [[Put]] with the name looked up once, for the common case: the object and every prototype use the
// plain hooks and nothing on the way is an accessor or holds undefined. Anything else is Slow, and
// the full algorithm decides.
FastPut PutPlain(VxObjectBase* object, const RValue* value, const char* name) {
    if (!ScriptObjectsEnabled || object->getOwnProperty != JS_GetOwnPropertyHook ||
        object->defineOwnProperty != JS_DefineOwnProperty || JS_IsAccessorPair(value)) {
        return FastPut::Slow;
    }
    const int32_t slot = Variable_FindSlot(object, name);
    if (RValue* own = PlainCell(object, slot)) {
        if (own->Kind() == kKindUndefined || JS_IsAccessorPair(own)) return FastPut::Slow;
        if (!(own->flags & kFlagWritable)) return FastPut::Refused;
        CurrentObjectGuard guard(object);
        // Overwriting keeps the property's own attributes; flags that came with the value are
        // dropped.
        StoreValue(own, value, own->flags & kAttrMask);
        return FastPut::Done;
    }
    for (const VxObjectBase* p = object->prototype; p; p = p->prototype) {
        // This test must come before the map look-up: a prototype with its own hook could hold the
        // name without having a cell for it.
        if (p->getOwnProperty != JS_GetOwnPropertyHook) return FastPut::Slow;
        const RValue* inherited = PlainCell(p, slot);
        if (!inherited) continue;
        if (JS_IsAccessorPair(inherited)) return FastPut::Slow;
        if (inherited->Kind() != kKindUndefined && !(inherited->flags & kFlagWritable)) return FastPut::Refused;
        // The nearest prototype that has the name decides, as it hides those further up. Being
        // writable or undefined there, it does not stand in the way of a new own property.
        break;
    }
    if (!object->IsExtensible()) return FastPut::Refused;
    JS_CheckHeapLimit();
    CurrentObjectGuard guard(object);
    // The name gets a slot number only now, after the refusals, so a refused write to an unknown
    // name leaves no new name behind. The new property starts out with all attributes.
    StoreValue(object->GetSlot(slot >= 0 ? slot : Variable_FindOrAddSlot(object, name)), value, kAttrAll);
    return FastPut::Done;
}

}  // namespace

int JS_Put(VxObjectBase* object, const RValue* value, const char* name, bool throwFlag) {
    switch (PutPlain(object, value, name)) {
        case FastPut::Done: return kJsConverted;
        case FastPut::Refused:
            // Without the throw flag a refusal looks like success to the caller: the result code
            // reports exceptions, not whether the value was stored.
            if (!throwFlag) return kJsConverted;
            JS_ThrowTypeError("NoMessage");
            return kJsExceptionRaised;
        case FastPut::Slow: break;
    }
    if (!JS_CanPut(object, name)) {
        if (throwFlag) {
            JS_ThrowTypeError("NoMessage");
            return kJsExceptionRaised;
        }
        return kJsConverted;
    }
    RValue own;
    JS_GetOwnProperty(object, &own, name);
    RValue descriptor = *value;
    if (own.Kind() == kKindUnset || JS_IsAccessorPair(&own)) {
        RValue inherited;
        // The walk starts at the object itself, so an own accessor pair is found before an
        // inherited one. Its setter receives the original value and the object being written to,
        // not the prototype that holds the pair.
        JS_GetPropertyOf(object, &inherited, name);
        if (JS_IsAccessorPair(&inherited)) return JS_CallSetter(object, value, &inherited);
        // descriptor is a plain copy that holds no reference of its own; StoreValue takes one when
        // the value reaches a cell. A new property gets all attributes, while an existing one
        // keeps those it had.
        descriptor.flags = kAttrAll;
    } else {
        descriptor.flags = own.flags & kAttrMask;
        // An existing Arguments property is written directly, so that an index name reaches the
        // backing store instead of becoming a named property beside it.
        if (JS_HasClass(object, "Arguments")) {
            JS_ArgumentsPut(object, &descriptor, name);
            return kJsConverted;
        }
    }
    const int done = JS_DefineOwnPropertyVia(object, name, &descriptor, throwFlag);
    // The code 2 comes back only when throwFlag was passed on, so a quiet refusal (0) falls
    // through and is reported as converted.
    if (done == 2) {
        JS_ThrowTypeError("NoMessage");
        return kJsExceptionRaised;
    }
    return kJsConverted;
}

int JS_DefineOwnPropertyVia(VxObjectBase* object, const char* name, RValue* descriptor, bool throwFlag) {
    DefineOwnPropertyHook hook = JS_FindDefineOwnPropertyHook(object);
    return (hook ? hook : JS_DefineOwnProperty)(object, name, descriptor, throwFlag);
}

int JS_DefineOwnProperty(VxObjectBase* object, const char* name, RValue* descriptor, bool throwFlag) {
    const int refuse = throwFlag ? 2 : 0;
    const uint32_t wanted = descriptor->flags & kAttrMask;
    CurrentObjectGuard guard(object);
    RValue current;
    // The current state is read through the object's own hook, so it may describe an element that
    // has no cell in the name map.
    JS_GetOwnProperty(object, &current, name);
    if (JS_IsAbsent(&current)) {
        if (!object->IsExtensible()) return refuse;
        JS_CheckHeapLimit();
        const int32_t slot = Variable_FindOrAddSlot(object, name);
        if (slot < 0) return refuse;
        StoreValue(object->GetSlot(slot), descriptor, wanted);
        return 1;
    }
    const uint32_t have = current.flags & kAttrMask;
    // A descriptor without a value changes nothing on an existing property, its attributes
    // included.
    if (descriptor->Kind() == kKindUnset) return 1;
    // Repeating a definition exactly succeeds even on a read-only, non-configurable property,
    // which is why this test comes before the refusals below.
    if (SameValue(descriptor, &current) && wanted == have) return 1;
    const bool configurable = (have & kFlagConfigurable) != 0;
    // Being non-configurable is final: such a property can gain neither configurable nor
    // enumerable.
    if (!configurable) {
        if (wanted & kFlagConfigurable) return refuse;
        if ((wanted & kFlagEnumerable) && !(have & kFlagEnumerable)) return refuse;
    }
    uint32_t attributes = wanted;
    const bool wantData = IsDataDescriptor(descriptor), haveData = IsDataDescriptor(&current);
    if (wantData != haveData) {
        if (!configurable) return refuse;
        // When a property turns from data to accessor or back, writable comes from the descriptor,
        // but enumerable and configurable survive only if both sides have them. With have =
        // configurable and wanted = enumerable | configurable, the result is configurable alone.
        attributes = (wanted & kFlagWritable) | (wanted & have & (kFlagEnumerable | kFlagConfigurable));
    } else if (wantData && !configurable && !(have & kFlagWritable)) {
        // A fixed read-only value can neither become writable again nor change. A descriptor that
        // carries the same value passes.
        if ((wanted & kFlagWritable) || !SameValue(descriptor, &current)) return refuse;
    } else if (!wantData && !configurable) {
        // Two accessor pairs on a fixed property: only the same getter and setter may stand.
        for (int32_t s : {kSlotPrototypeOrGetter, kSlotSetterOrStore}) {
            const RValue* a = descriptor->obj->GetSlot(s);
            const RValue* b = current.obj->GetSlot(s);
            if (a->Kind() != b->Kind() || (a->Kind() == kKindAccessor && a->obj != b->obj)) return refuse;
        }
    }
    const int32_t slot = Variable_FindSlot(object, name);
    // The property exists, yet its name has no slot number: the object's hook supplied it. It is
    // added to the name map as a new entry instead of being overwritten in place.
    if (slot < 0) {
        object->AddValueProperty(name, descriptor, attributes);
    } else {
        StoreValue(object->GetSlot(slot), descriptor, attributes);
    }
    return 1;
}

void JS_DeleteHook(VxObjectBase* object, RValue* out, const char* name, bool strict) {
    int64_t index;
    // The test for an empty name is needed because IsIndexName accepts "" as index 0, which would
    // otherwise clear the first element.
    if (*name && IsIndexName(name, &index) && (JS_HasClass(object, "Array") || JS_HasClass(object, "Arguments"))) {
        VxObjectBase* store = BackingStore(object);
        if (!store || index >= store->slotCount) {
            JS_SetBool(out, false);
            return;
        }
        // Deleting an element leaves undefined in its place. The store keeps its slot count and
        // the later elements keep their indices.
        RValue_AssignUndefined(store->GetSlot(int32_t(index)));
        JS_SetBool(out, true);
        return;
    }
    RValue* cell = MapCell(object, name);
    // Deleting something that is not there succeeds. This covers a second delete of the same name,
    // whose cell is still in the map but unset.
    if (!cell || cell->Kind() == kKindUnset) {
        JS_SetBool(out, true);
        return;
    }
    if (!(cell->flags & kFlagConfigurable)) {
        if (strict) JS_ThrowTypeError("Trying to delete a non-configurable variable in a strict mode script.");
        JS_SetBool(out, false);
        return;
    }
    // The payload is released before the kind is overwritten, since afterwards nothing would tell
    // what the cell held. The cell stays in the map, and look-ups and the iterator pass over it by
    // its unset kind.
    RValue_FreeIfNeeded(cell);
    JS_SetUnset(cell);
    JS_SetBool(out, true);
}

bool JS_Delete(VxObjectBase* object, const char* name, bool strict) {
    DeleteHook hook = JS_FindDeleteHook(object);
    if (!hook) return false;
    RValue done;
    hook(object, &done, name, strict);
    return done.Kind() == kKindBool && done.real != 0.0;
}

// ---- Indexed and Arguments access ------------------------------------------------------------------

bool JS_GetIndexedProperty(const RValue* objectValue, const RValue* key, RValue* out) {
    if (!JS_IsObjectValue(objectValue)) return false;
    VxObjectBase* object = objectValue->obj;
    if (JS_HasClass(object, "Array")) {
        RValue_SetUndefined(out);
        if (key->Kind() == kKindUndefined) return true;
        // Reals are cut towards zero, so 2.9 reads element 2 and -0.5 reads element 0. An index
        // outside the store leaves out undefined and still counts as handled.
        const int64_t index = key->Kind() == kKindNumber ? int64_t(std::trunc(key->real)) : Argument_GetInt64(key, 0);
        VxObjectBase* store = BackingStore(object);
        if (store && index >= 0 && index < store->slotCount) out->CopyFrom(*store->GetSlot(int32_t(index)));
        return true;
    }
    RValue text;
    JS_SetUnset(&text);
    if (JS_ToString(&text, key) != kJsConverted) return false;
    // For other objects only the name map of the object itself is searched: no prototypes, no
    // hooks and no getter calls. A false result tells the caller that nothing was found here.
    const RValue* cell = MapCell(object, RValue_StringText(&text) ? RValue_StringText(&text) : "");
    RValue_FreeIfNeeded(&text);
    if (!cell || cell->Kind() == kKindUnset) return false;
    out->CopyFrom(*cell);
    return true;
}

void JS_ArgumentsGetOwnPropertyHook(VxObjectBase* object, RValue* out, const char* name) {
    int64_t index;
    VxObjectBase* store = BackingStore(object);
    // Elements come before named properties. The copy includes the flags stored in the element,
    // which therefore serve as the property's attributes; JS_ArgumentsPut stores the flags it is
    // given for this reason.
    if (store && IsIndexName(name, &index) && index < store->slotCount) {
        *out = *store->GetSlot(int32_t(index));
        return;
    }
    JS_GetOwnPropertyHook(object, out, name);
}

void JS_ArgumentsPut(VxObjectBase* object, const RValue* value, const char* name) {
    int64_t index;
    VxObjectBase* store = BackingStore(object);
    // The limit keeps the index within the 32-bit slot type. With 2147483648 the test fails and
    // the name is defined as an ordinary property.
    if (store && IsIndexName(name, &index) && index < (int64_t(1) << 31)) {
        StoreValue(store->GetSlot(int32_t(index)), value, value->flags);
        return;
    }
    RValue descriptor = *value;
    JS_DefineOwnPropertyVia(object, name, &descriptor, false);
}

// ---- Descriptors -----------------------------------------------------------------------------------

int JS_ToPropertyDescriptor(RValue* out, const RValue* value) {
    if (!JS_IsObjectValue(value)) return 1;
    VxObjectBase* object = value->obj;
    RValue_SetUndefined(out);
    out->flags = 0;
    bool hasData = false;
    RValue field;
    // Fields are looked up along the prototype chain without calling getters, so inherited fields
    // count as well.
    JS_GetPropertyOf(object, &field, "value");
    if (field.Kind() != kKindUnset) {
        out->CopyFrom(field);
        out->flags = 0;
        hasData = true;
    }
    uint32_t attributes = 0;
    constexpr struct {
        const char* name;
        uint32_t bit;
    } kBits[] = {{"enumerable", kFlagEnumerable}, {"configurable", kFlagConfigurable}, {"writable", kFlagWritable}};
    for (const auto& b : kBits) {
        JS_GetPropertyOf(object, &field, b.name);
        if (field.Kind() == kKindUnset) continue;
        if (JS_ToBoolean(&field)) attributes |= b.bit;
        // The mere presence of "writable" makes this a data descriptor, whatever its value. For
        // example, {writable: false, get: f} sets hasData here and is rejected below as
        // contradictory.
        if (b.bit == kFlagWritable) hasData = true;
    }
    bool madePair = false;
    for (int32_t s : {kSlotPrototypeOrGetter, kSlotSetterOrStore}) {
        JS_GetPropertyOf(object, &field, s == kSlotPrototypeOrGetter ? "get" : "set");
        if (field.Kind() == kKindUnset) continue;
        const bool callable = JS_IsObjectValue(&field) && field.obj->objectKind == kObjectKindFunction;
        if ((!callable && field.Kind() != kKindUndefined) || hasData) {
            RValue_FreeIfNeeded(out);
            RValue_SetUndefined(out);
            return 1;
        }
        // The pair is made for whichever of "get" and "set" is present first, and the second one
        // joins it.
        if (!madePair) {
            RValue_FreeIfNeeded(out);
            JS_SetObject(out, JS_NewAccessorPair());
            madePair = true;
        }
        RValue* slot = out->obj->GetSlot(s);
        if (callable) {
            slot->obj = field.obj;
            slot->flags = 0;
            slot->kind = kKindAccessor;
        } else {
            RValue_SetUndefined(slot);
        }
    }
    // The attributes are written last, because filling in the value or the pair also writes out's
    // flags.
    out->flags = attributes;
    return 0;
}

void JS_FromPropertyDescriptor(RValue* out, const RValue* descriptor) {
    if (JS_IsAbsent(descriptor)) {
        RValue_SetUndefined(out);
        return;
    }
    VxObjectBase* object = JS_NewPlainObject();
    CurrentObjectGuard guard(object);
    // Each call uses up the reference held by the value passed in: the definition takes its own
    // and the copy is then freed. That is why v is filled afresh before every call and is not
    // freed at the end.
    auto define = [object](const char* name, RValue value) {
        value.flags = kAttrAll;
        JS_DefineOwnPropertyVia(object, name, &value, false);
        RValue_FreeIfNeeded(&value);
    };
    RValue v;
    if (JS_IsAccessorPair(descriptor)) {
        for (int32_t s : {kSlotPrototypeOrGetter, kSlotSetterOrStore}) {
            const RValue* f = descriptor->obj->GetSlot(s);
            if (f->Kind() == kKindAccessor && f->obj) {
                JS_SetObject(&v, f->obj);
            } else {
                RValue_SetUndefined(&v);
            }
            define(s == kSlotPrototypeOrGetter ? "get" : "set", v);
        }
    } else {
        v.CopyFrom(*descriptor);
        define("value", v);
        JS_SetBool(&v, descriptor->flags & kFlagWritable);
        define("writable", v);
    }
    JS_SetBool(&v, descriptor->flags & kFlagEnumerable);
    define("enumerable", v);
    JS_SetBool(&v, descriptor->flags & kFlagConfigurable);
    define("configurable", v);
    JS_SetObject(out, object);
}

// ---- Property iteration ----------------------------------------------------------------------------

PropertyIterator::PropertyIterator(VxObjectBase* object, uint32_t mask, bool walkPrototypes, bool includeInternal)
    : object_(object), state_(2), position_(-1), mask_(mask), includeInternal_(includeInternal),
      walkPrototypes_(walkPrototypes), start_(nullptr) {
    Begin();
}

void PropertyIterator::Begin() {
    VxObjectBase* object = object_;
    // State 0 walks the name map, 1 lists elements, and 2 means this object has nothing left.
    // position_ is the map cursor in state 0, starting at -1, and the next element index in state
    // 1. A null object goes straight to 2.
    state_ = object && object->slotCount != 0 && object->varMap ? 0 : 2;
    position_ = -1;
    // Elements of a backing store are listed even when the object keeps no named properties.
    if (state_ == 2 && object && object->slotCount >= 2 &&
        (JS_HasClass(object, "Array") || JS_HasClass(object, "Arguments") || JS_HasClass(object, "String"))) {
        state_ = 1;
        position_ = 0;
    }
}

bool PropertyIterator::NextRaw(char* name, size_t size, RValue* value) {
    name[0] = '\0';
    JS_SetUnset(value);
    if (state_ == 0) {
        int32_t slot = 0;
        RValue** cell;
        // Internal slots are no properties.
        do cell = object_->varMap->Next(&position_, &slot);
        while (cell && Object_IsInternalSlot(slot));
        if (cell) {
            std::snprintf(name, size, "%s", Variable_GetName(nullptr, -1, slot + kUserVariableIdBase));
            *value = **cell;
            return true;
        }
        // Once the map is used up, the same call goes on with the elements, so the switch between
        // the two yields no empty result.
        state_ = object_->slotCount >= 2 ? 1 : 2;
        position_ = 0;
    }
    if (state_ == 1) {
        const bool elements = JS_HasClass(object_, "Array") || JS_HasClass(object_, "Arguments");
        VxObjectBase* store = elements ? BackingStore(object_) : nullptr;
        if (store && store->slotCount > 0) {
            std::snprintf(name, size, "%d", position_);
            *value = *store->GetSlot(position_);
            // The state may become 2 while this call still delivers the last element. With two
            // elements, the call that returns "1" sets it. Next therefore handles a true result
            // before it looks at the state again.
            if (++position_ >= store->slotCount) state_ = 2;
            return true;
        }
        // A String object's indices: enumerable, read-only, their values come from its hook.
        if (const int32_t units = JS_StringObjectLength(object_); units > position_) {
            std::snprintf(name, size, "%d", position_);
            RValue_SetUndefined(value);
            value->flags = kFlagEnumerable;
            if (++position_ >= units) state_ = 2;
            return true;
        }
        state_ = 2;
    }
    return false;
}

bool PropertyIterator::Next(RValue* out) {
    char name[256];
    RValue value;
    for (;;) {
        while (state_ != 2) {
            if (!NextRaw(name, sizeof name, &value) && name[0] == '\0' && state_ == 2) break;
            // Names that start with "[[" belong to the runtime, such as the pattern field of
            // RegExp objects. A property named just "[[" is still listed.
            if (!includeInternal_ && std::strncmp(name, "[[", 2) == 0 && std::strlen(name) > 2) continue;
            if (value.Kind() == kKindUnset) continue;
            // The mask filters only when it contains enumerable, and then any one of its bits is
            // enough. With a mask of 0 every property passes.
            if ((mask_ & kFlagEnumerable) && !(value.flags & mask_)) continue;
            if (start_) {
                RValue fromStart, fromHere;
                // On a prototype, a name is listed only if the look-up from the starting object
                // gives the same kind and payload as the look-up from here. If the object has x =
                // 1 and its prototype x = 2, the two differ and the prototype's x is skipped.
                JS_GetPropertyOf(start_, &fromStart, name);
                JS_GetPropertyOf(object_, &fromHere, name);
                if (fromStart.kind != fromHere.kind || fromStart.v64 != fromHere.v64) continue;
            }
            RValue_InitString(out, name);
            return true;
        }
        // The prototypes are walked by this same iterator, one after the other, so that a long
        // chain needs no nested iterators (and no native stack).
        if (!walkPrototypes_ || !object_ || !object_->prototype) return false;
        // start_ stays null while the first object is listed, which turns the shadowing test off
        // for its own names. It is set once and keeps the first object for the whole chain.
        if (!start_) start_ = object_;
        object_ = object_->prototype;
        Begin();
    }
}
