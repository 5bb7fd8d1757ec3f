// tests/fuzz/script_objects_fuzz.cpp: script objects driven by a byte-coded sequence of operations (create, get, put, define, delete, enumerate, convert, collect).
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/error_report.h"
#include "core/frame_hooks.h"
#include "core/game_header.h"
#include "core/object_base.h"
#include "core/script_object_services.h"
#include "core/variable_names.h"
#include "scriptobjects/collector.h"
#include "scriptobjects/conversions.h"
#include "scriptobjects/exceptions.h"
#include "scriptobjects/functions.h"
#include "scriptobjects/global_object.h"
#include "scriptobjects/object_model.h"
#include "scriptobjects/properties.h"
#include "tests/fixtures/script_object_runtime.h"

namespace {

// Each input starts a runtime of its own and frees it: nothing carries from one input to the next.
void StartRuntime() {
    ObjectTable_Free();
    ScriptObjectRuntime_Start();
    // A throw with no handler only records the error.
    ErrorState.swallowErrors = true;
}

// A byte picks a name modulo 8, so byte 10 gives "length". With so few names, later steps keep
// hitting properties that earlier ones made. A function stored under "valueOf" or "toString" can
// be called by the conversions in case 9 of Step.
constexpr const char* kNames[] = {"a", "b", "length", "0", "1", "valueOf", "toString", "[[x]]"};
constexpr int kHandles = 8;

void GetterRoutine(RValue* result, CInstance*, CInstance*, int, RValue*) { RValue_AssignReal(result, 1); }
// Takes the value and drops it, so a put that reaches this setter stores nothing.
void SetterRoutine(RValue*, CInstance*, CInstance*, int, RValue*) {}

// Decodes the input as a small program over eight object slots. Run takes one byte as the
// operation, and Step then takes as many further bytes as that operation needs, through Handle,
// Name, Value and Descriptor. The slots are plain pointers that keep nothing alive by themselves:
// an object survives a collection through root_, which hangs on the global object, so Keep has to
// follow every change of a slot.
class Session {
public:
    Session(const uint8_t* data, size_t size) : data_(data), size_(size) {
        root_ = JS_NewPlainObject();
        GlobalScriptObject->AddObjectProperty("fuzz", root_, kAttrAll);
        for (VxObjectBase*& h : handles_) h = JS_NewPlainObject();
        Keep();
    }

    void Run() {
        // Ends for any input, since each round uses up at least the operation byte. The exception
        // is cleared so that a throw in one step is not still pending in the next.
        while (at_ < size_) {
            Step(Byte());
            JS_ClearException();
        }
    }

private:
    // Past the end every operand reads as 0, so a step cut short still completes, with slot 0,
    // name "a" or the number 0.
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    // Returns the slot itself, not a copy, so that Step can assign a new object to it. Each call
    // uses up a byte.
    VxObjectBase*& Handle() { return handles_[Byte() % kHandles]; }
    const char* Name() { return kNames[Byte() % std::size(kNames)]; }

    // The handles live on the root object, so a collection keeps them and only them.
    void Keep() {
        // Rewrites "h0" to "h7" in full, which also drops the root's link to an object that has
        // just been replaced in its slot.
        for (int i = 0; i < kHandles; ++i) root_->AddObjectProperty(("h" + std::to_string(i)).c_str(), handles_[i], kAttrAll);
    }

    // A value the caller owns.
    RValue Value() {
        RValue v;
        // One byte gives both the type and the attributes: 64 % 7 = 1 makes a string, and 64 >> 5
        // = 2 is then masked into the flags.
        const uint8_t kind = Byte();
        switch (kind % 7) {
            // Signed halves from -64 to 63.5, so negative and fractional numbers occur: byte 0xFF
            // gives -0.5.
            case 0: RValue_SetReal(&v, double(int8_t(Byte())) / 2); break;
            case 1: RValue_InitString(&v, Name()); break;
            case 2: RValue_SetUndefined(&v); break;
            case 3: v = RValue{}; v.kind = kKindNull; break;
            case 4: JS_SetBool(&v, Byte() & 1); break;
            case 5: JS_SetObject(&v, JS_CreateNativeFunction(GetterRoutine, 0, Byte() & 1)); break;
            default: JS_SetObject(&v, Handle()); break;
        }
        // Set after the switch, because the null case replaces the whole value, flags included.
        v.flags = uint32_t(kind >> 5) & kAttrMask;
        return v;
    }

    // With the top bit of the form byte clear, this is a plain value whose own attributes are
    // replaced by those of the form. With it set, it is an accessor pair: 0x88 has a getter only,
    // 0x90 a setter only, 0x98 both and 0x80 neither.
    RValue Descriptor() {
        const uint8_t form = Byte();
        const uint32_t attributes = form & kAttrMask;
        if (!(form & 0x80)) {
            RValue v = Value();
            v.flags = attributes;
            return v;
        }
        VxObjectBase* pair = JS_NewAccessorPair();
        for (int s = 0; s < 2; ++s) {
            if (!(form & (0x08 << s))) continue;
            RValue* side = pair->GetSlot(s == 0 ? kSlotPrototypeOrGetter : kSlotSetterOrStore);
            side->obj = JS_CreateNativeFunction(s == 0 ? GetterRoutine : SetterRoutine, s, false);
            side->flags = 0;
            side->kind = kKindAccessor;
        }
        RValue d;
        JS_SetObject(&d, pair, attributes);
        return d;
    }

    void Step(uint8_t op) {
        switch (op % 12) {
            case 0: Handle() = JS_NewPlainObject(); Keep(); break;
            case 1: {
                // The new object has no other object pointing at it yet, so linking it to an older
                // one cannot close a loop. If both handle bytes name the same slot, the old object
                // leaves the slot but stays reachable as the prototype.
                VxObjectBase* prototype = Handle();
                VxObjectBase* o = JS_NewPlainObject();
                // Prototype links never form a cycle, as Object.create makes them.
                o->prototype = prototype;
                Handle() = o;
                Keep();
                break;
            }
            case 2: {
                VxObjectBase* o = Handle();
                RValue out;
                RValue_SetUndefined(&out);
                JS_Get(o, &out, Name());
                RValue_FreeIfNeeded(&out);
                break;
            }
            case 3: {
                VxObjectBase* o = Handle();
                const char* name = Name();
                // Handle, name and value are read in separate statements, which fixes the order in
                // which they use up bytes. As arguments of one call their order would be left open
                // by the language.
                RValue v = Value();
                JS_Put(o, &v, name, Byte() & 1);
                RValue_FreeIfNeeded(&v);
                break;
            }
            case 4: {
                VxObjectBase* o = Handle();
                const char* name = Name();
                RValue d = Descriptor();
                JS_DefineOwnPropertyVia(o, name, &d, Byte() & 1);
                RValue_FreeIfNeeded(&d);
                break;
            }
            case 5: {
                VxObjectBase* o = Handle();
                JS_Delete(o, Name(), Byte() & 1);
                break;
            }
            case 6: {
                VxObjectBase* o = Handle();
                const uint8_t form = Byte();
                PropertyIterator names(o, form & kAttrMask, form & 0x10, form & 0x20);
                RValue name;
                // The limit is tested before Next, so stopping at 1000 names leaves no fetched
                // name unfreed.
                for (int n = 0; n < 1000 && names.Next(&name); ++n) RValue_FreeIfNeeded(&name);
                break;
            }
            // The links are renewed first: a slot whose object the collector could not reach would
            // be left dangling.
            case 7: Keep(); GC_Collect(); break;
            // No step sets the flag again, so later puts and defines on this object meet it as
            // non-extensible until the slot gets another object.
            case 8: Handle()->flags &= ~kObjectFlagExtensible; break;
            case 9: {
                RValue v = Value(), out;
                JS_SetUnset(&out);
                if (Byte() & 1) {
                    JS_ToString(&out, &v);
                } else {
                    JS_ToNumber(&out, &v);
                }
                RValue_FreeIfNeeded(&out);
                RValue_FreeIfNeeded(&v);
                break;
            }
            case 10: {
                VxObjectBase* o = Handle();
                RValue own, described;
                JS_GetOwnProperty(o, &own, Name());
                JS_FromPropertyDescriptor(&described, &own);
                RValue_FreeIfNeeded(&described);
                break;
            }
            default: {
                RValue source, d;
                JS_SetObject(&source, Handle());
                // Unset beforehand, so that the free below is given a defined value even when the
                // conversion fails and the define is skipped.
                JS_SetUnset(&d);
                VxObjectBase* target = Handle();
                const char* name = Name();
                if (JS_ToPropertyDescriptor(&d, &source) == 0) JS_DefineOwnPropertyVia(target, name, &d, false);
                RValue_FreeIfNeeded(&d);
                break;
            }
        }
    }

    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
    VxObjectBase* root_;
    VxObjectBase* handles_[kHandles];
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    StartRuntime();
    {
        // The inner block ends the session before the runtime stops, so its object pointers are
        // gone before the objects are. An empty input still builds the slots but runs no step.
        Session session(data, size);
        session.Run();
    }
    ScriptObjectRuntime_Stop();
    return 0;
}
