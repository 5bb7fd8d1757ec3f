// tests/fuzz/script_values_fuzz.cpp: script-object values built from the input (arrays, objects, prototype chains, deep nesting) and turned into text, JSON and sorted order, with the runtime's own property names at any slot.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/error_report.h"
#include "core/frame_hooks.h"
#include "core/game_header.h"
#include "core/memory_manager.h"
#include "core/object_base.h"
#include "core/script_object_services.h"
#include "core/value_text.h"
#include "core/variable_names.h"
#include "scriptobjects/array_objects.h"
#include "scriptobjects/collector.h"
#include "scriptobjects/conversions.h"
#include "scriptobjects/exceptions.h"
#include "scriptobjects/functions.h"
#include "scriptobjects/global_object.h"
#include "scriptobjects/json_objects.h"
#include "scriptobjects/object_model.h"
#include "scriptobjects/properties.h"
#include "tests/fixtures/script_object_runtime.h"

volatile size_t TextSink;

namespace {

// Names the runtime gives its own properties, and names a game might use: the input's first three
// bytes pick the ones the game data declares at slots 0, 1 and 2, ahead of the runtime's.
constexpr const char* kNames[] = {"length", "toString", "join", "constructor", "prototype", "valueOf",
                                  "message", "name",   "0",    "x",           "sort",      "[[y]]"};
constexpr int kHandles = 8;

void StartRuntime(const uint8_t* layout) {
    ObjectTable_Free();
    ScriptObjectRuntime_Start({kNames[layout[0] % std::size(kNames)], kNames[layout[1] % std::size(kNames)],
                               kNames[layout[2] % std::size(kNames)]});
    // A throw with no handler only records the error.
    ErrorState.swallowErrors = true;
}

class Session;
Session* Running = nullptr;

class Session {
public:
    Session(const uint8_t* data, size_t size) : data_(data), size_(size) {
        root_ = JS_NewPlainObject();
        GlobalScriptObject->AddObjectProperty("fuzz", root_, kAttrAll);
        for (VxObjectBase*& h : handles_) h = NewArray();
        Keep();
        Running = this;
    }
    ~Session() { Running = nullptr; }

    void Run() {
        while (at_ < size_) {
            Step(Byte());
            // Each step is a game of its own: an unhandled throw ended the last one.
            JS_ClearException();
            ErrorState.codeError = false;
        }
    }

    // The comparator of the sorts: reads the Array being sorted, may sort it again, then orders
    // numbers by value and anything else as equal.
    static void Compare(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
        Session* s = Running;
        if (s && s->sorting_) {
            RValue length;
            JS_SetUnset(&length);
            JS_Get(s->sorting_, &length, "length");
            RValue element;
            JS_SetUnset(&element);
            JS_Get(s->sorting_, &element, "0");
            RValue_FreeIfNeeded(&element);
            RValue_FreeIfNeeded(&length);
            if (s->sortAgain_ > 0) {
                --s->sortAgain_;
                s->Sort(s->sorting_, true);
            }
        }
        const double a = argc > 0 && JS_IsNumberKind(args[0].Kind()) ? JS_NumberValue(&args[0]) : 0;
        const double b = argc > 1 && JS_IsNumberKind(args[1].Kind()) ? JS_NumberValue(&args[1]) : 0;
        RValue_AssignReal(result, a < b ? -1 : a > b ? 1 : 0);
    }

private:
    uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
    VxObjectBase*& Handle() { return handles_[Byte() % kHandles]; }
    const char* Name() { return kNames[Byte() % std::size(kNames)]; }

    // The handles live on the root object, so a collection keeps them and only them.
    void Keep() {
        for (int i = 0; i < kHandles; ++i) root_->AddObjectProperty(("h" + std::to_string(i)).c_str(), handles_[i], kAttrAll);
    }

    static VxObjectBase* NewArray() {
        RValue a;
        JS_CreateArrayObject(&a, 0);
        return a.obj;
    }

    // A value the caller owns.
    RValue Value() {
        RValue v;
        switch (Byte() % 5) {
            case 0: RValue_SetReal(&v, double(int8_t(Byte()))); break;
            case 1: RValue_InitString(&v, Name()); break;
            case 2: RValue_SetUndefined(&v); break;
            case 3: v = RValue{}; v.kind = kKindNull; break;
            default: JS_SetObject(&v, Handle()); break;
        }
        v.flags = kAttrAll;
        return v;
    }

    // Appends the value to an Array (its "length" grows), or puts it under a name of any other object.
    static void Add(VxObjectBase* o, const char* name, const RValue* v) {
        if (VxObjectBase* store = JS_ArrayStore(o)) {
            JS_ArraySetElement(store, JS_ArrayStoreLength(store), v);
        } else {
            JS_Put(o, v, name, false);
        }
    }

    // Calls the object's method of that name with the arguments; the result is dropped.
    static void CallMethod(VxObjectBase* o, const char* name, int argc, RValue* args) {
        RValue method, result;
        JS_SetUnset(&method);
        JS_GetProperty(o, &method, name);
        RValue_SetUndefined(&result);
        if (JS_IsCallableValue(&method)) JS_CallValue(o, &result, &method, argc, args);
        if (const char* text = RValue_StringText(&result)) TextSink = std::string(text).size();
        RValue_FreeIfNeeded(&result);
    }

    void Sort(VxObjectBase* o, bool withComparator) {
        if (!JS_ArrayStore(o)) return;
        VxObjectBase* outer = sorting_;
        sorting_ = o;
        RValue comparator;
        JS_SetObject(&comparator, JS_CreateNativeFunction(Compare, 2, false));
        root_->AddValueProperty("cmp", &comparator, kAttrAll);
        RValue result;
        RValue_SetUndefined(&result);
        JS_ArraySort(&result, reinterpret_cast<CInstance*>(o), nullptr, withComparator ? 1 : 0, &comparator);
        sorting_ = outer;
    }

    void Step(uint8_t op) {
        switch (op % 12) {
            case 0: Handle() = NewArray(); Keep(); break;
            case 1: {
                // A plain object, or one whose prototype is a handle (as Object.create makes them).
                VxObjectBase* prototype = Handle();
                VxObjectBase* o = JS_NewPlainObject();
                if (Byte() & 1) o->prototype = prototype;
                Handle() = o;
                Keep();
                break;
            }
            case 2: {
                VxObjectBase* o = Handle();
                const char* name = Name();
                RValue v = Value();
                Add(o, name, &v);
                RValue_FreeIfNeeded(&v);
                break;
            }
            case 3: {
                // Nesting as deep as the input asks: each level an Array holding the one before, an
                // object naming it, or an object whose prototype it is.
                VxObjectBase*& h = Handle();
                const uint8_t form = Byte();
                const int depth = (int(Byte()) + 1) * 64;
                for (int n = 0; n < depth; ++n) {
                    VxObjectBase* level = form % 3 == 0 ? NewArray() : JS_NewPlainObject();
                    if (form % 3 == 2) {
                        level->prototype = h;
                    } else {
                        RValue inner;
                        JS_SetObject(&inner, h, kAttrAll);
                        Add(level, "x", &inner);
                    }
                    h = level;
                    // Held at once: a collection may run as objects are made.
                    root_->AddObjectProperty("nest", h, kAttrAll);
                }
                Keep();
                break;
            }
            case 4: {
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
            case 5: {
                // The value text that string() and show_debug_message print.
                RValue v = Value();
                char* text = nullptr;
                RValue_ToNewStringEx(&v, 64, &text);
                if (text) TextSink = std::string(text).size();
                MemoryManager_Free(text);
                RValue_FreeIfNeeded(&v);
                break;
            }
            case 6: {
                RValue v = Value();
                std::string text;
                Json_StringifyValue(&v, &text);
                TextSink = text.size();
                RValue_FreeIfNeeded(&v);
                break;
            }
            case 7: {
                RValue separator;
                RValue_InitString(&separator, Name());
                CallMethod(Handle(), "join", 1, &separator);
                RValue_FreeIfNeeded(&separator);
                break;
            }
            case 8: {
                VxObjectBase* o = Handle();
                const uint8_t form = Byte();
                sortAgain_ = form >> 4;
                Sort(o, form & 1);
                sortAgain_ = 0;
                break;
            }
            case 9: {
                RValue out;
                JS_SetUnset(&out);
                JS_Get(Handle(), &out, Name());
                RValue_FreeIfNeeded(&out);
                break;
            }
            case 10: {
                VxObjectBase* o = Handle();
                CallMethod(o, Name(), 0, nullptr);
                break;
            }
            default: Keep(); GC_Collect(); break;
        }
    }

    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
    VxObjectBase* root_;
    VxObjectBase* handles_[kHandles];
    VxObjectBase* sorting_ = nullptr;
    int sortAgain_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3) return 0;
    StartRuntime(data);
    {
        Session session(data + 3, size - 3);
        session.Run();
    }
    ScriptObjectRuntime_Stop();
    return 0;
}
