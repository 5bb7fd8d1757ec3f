// tests/scriptobjects/script_objects_fixture.h: a script-object runtime started on its own (no game data), with helpers to call and read.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/game_header.h"
#include "core/object_base.h"
#include "core/script_object_services.h"
#include "core/variable_names.h"
#include "scriptobjects/conversions.h"
#include "scriptobjects/exceptions.h"
#include "scriptobjects/functions.h"
#include "scriptobjects/global_object.h"
#include "scriptobjects/object_model.h"
#include "scriptobjects/properties.h"
#include "tests/core/fatal_capture.h"
#include "tests/fixtures/script_object_runtime.h"

class ScriptObjectsTest : public FatalCapture {
protected:
    void SetUp() override {
        FatalCapture::SetUp();
        savedHooks = ScriptObject_Hooks;
        ObjectTable_Free();
        ScriptObjectRuntime_Start();
    }
    void TearDown() override {
        ReleaseHeld();
        JS_ClearException();
        JS_FreePrototypes();
        GlobalScriptObject = nullptr;
        for (int32_t i = 0; i < GlobalObjectTable.capacity; ++i) {
            if (VxObjectBase* o = GlobalObjectTable.entries[i]) VxObjectBase_Free(o);
        }
        VxObjectBase_FreePool();
        ScriptObjectsEnabled = false;
        ScriptObject_Hooks = savedHooks;
        Variable_FreeNameArrays();
        Variable_CreateNameArrays();
        ObjectTable_Free();
        ObjectTable_Create();
        FatalCapture::TearDown();
    }

    static RValue Num(double d) {
        RValue v;
        RValue_SetReal(&v, d);
        return v;
    }
    static RValue Bool(bool b) {
        RValue v;
        JS_SetBool(&v, b);
        return v;
    }
    static RValue Undef() {
        RValue v;
        RValue_SetUndefined(&v);
        return v;
    }
    static RValue Null() {
        RValue v{};
        v.kind = kKindNull;
        return v;
    }
    static RValue Obj(VxObjectBase* o) {
        RValue v;
        JS_SetObject(&v, o);
        return v;
    }
    // A string value that the fixture releases at the end.
    RValue Str(const char* text) {
        RValue v;
        RValue_InitString(&v, text);
        held.push_back(v);
        return v;
    }

    // [[Get]] of a dotted path from the global object ("Object.keys").
    RValue Path(const std::string& path) {
        RValue v = Obj(GlobalScriptObject);
        size_t start = 0;
        while (start <= path.size()) {
            const size_t dot = path.find('.', start);
            const std::string name = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
            RValue next;
            JS_SetUnset(&next);
            EXPECT_TRUE(JS_IsObjectValue(&v)) << path;
            if (!JS_IsObjectValue(&v)) return next;
            if (name == "prototype") {
                // A function's prototype is its slot 0, never a named property.
                next = *v.obj->GetSlot(kSlotPrototypeOrGetter);
            } else {
                JS_Get(v.obj, &next, name.c_str());
            }
            v = next;
            if (dot == std::string::npos) break;
            start = dot + 1;
        }
        return v;
    }

    // A constructor's construct routine on the arguments; the result lives until the test ends.
    RValue Construct(const char* constructor, std::vector<RValue> args) {
        const RValue f = Path(constructor);
        RValue result;
        RValue_SetUndefined(&result);
        auto* function = static_cast<CScriptRef*>(f.obj);
        function->construct(&result, function, nullptr, int(args.size()), args.empty() ? nullptr : args.data());
        held.push_back(result);
        return result;
    }

    // Calls a function value with "this" and arguments; the result lives until the test ends.
    RValue Call(const RValue& function, VxObjectBase* self, std::vector<RValue> args = {}) {
        RValue result;
        RValue_SetUndefined(&result);
        EXPECT_NE(JS_CallValue(self, &result, &function, int(args.size()), args.empty() ? nullptr : args.data()), 1);
        held.push_back(result);
        return result;
    }

    // The text of a value by ToString.
    static std::string Text(const RValue& v) {
        RValue s;
        JS_SetUnset(&s);
        if (JS_ToString(&s, &v) != kJsConverted) return "<no text>";
        std::string text = RValue_StringText(&s) ? RValue_StringText(&s) : "";
        RValue_FreeIfNeeded(&s);
        return text;
    }

    // What the last uncaught exception reported ("" when none): its text, without the call stack.
    static std::string Thrown() {
        std::string text = TakeFatal();
        const std::string prefix = "Unable to find a handler for exception ";
        if (text.rfind(prefix, 0) != 0) return text;
        text = text.substr(prefix.size());
        return text.substr(0, text.find('\n'));
    }

    void ReleaseHeld() {
        for (RValue& v : held) RValue_FreeIfNeeded(&v);
        held.clear();
    }

    std::vector<RValue> held;
    ScriptObjectHooks savedHooks{};
};
