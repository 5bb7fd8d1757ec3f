// scriptobjects/global_object.cpp: JS_InitPrototypes, the global functions, the engine-namespace object and the hook table.
#include "scriptobjects/global_object.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/builtin_registry.h"
#include "core/constant.h"
#include "core/current_object_stack.h"
#include "core/game_header.h"
#include "core/object_base.h"
#include "core/script_object_services.h"
#include "core/script_white_space.h"
#include "core/variable_names.h"
#include "library/json_convert.h"
#include "scriptobjects/array_objects.h"
#include "scriptobjects/conversions.h"
#include "scriptobjects/date_objects.h"
#include "scriptobjects/exceptions.h"
#include "scriptobjects/functions.h"
#include "scriptobjects/json_objects.h"
#include "scriptobjects/math_object.h"
#include "scriptobjects/number_objects.h"
#include "scriptobjects/object_builtins.h"
#include "scriptobjects/object_model.h"
#include "scriptobjects/properties.h"
#include "scriptobjects/regexp_objects.h"
#include "scriptobjects/string_objects.h"
#include "scriptobjects/vm_function_calls.h"
#include "scriptobjects/vm_object_operators.h"
#include "scriptobjects/vm_object_scopes.h"

namespace {

// Built-in variables that belong on the engine-namespace object rather than on instances.
constexpr const char* kGlobalBuiltinNames[] = {
    "application_surface", "argument", "argument0", "argument1", "argument10", "argument11",
    "argument12", "argument13", "argument14", "argument15", "argument2", "argument3", "argument4",
    "argument5", "argument6", "argument7", "argument8", "argument9", "argument_count",
    "argument_relative", "async_load", "background_alpha", "background_blend", "background_color",
    "background_colour", "background_foreground", "background_height", "background_hspeed",
    "background_htiled", "background_index", "background_showcolor", "background_showcolour",
    "background_visible", "background_vspeed", "background_vtiled", "background_width", "background_x",
    "background_xscale", "background_y", "background_yscale", "browser_height", "browser_width",
    "caption_health", "caption_lives", "caption_score", "current_day", "current_hour", "current_minute",
    "current_month", "current_second", "current_time", "current_weekday", "current_year",
    "cursor_sprite", "debug_mode", "delta_time", "display_aa", "error_last", "error_occurred",
    "event_action", "event_number", "event_object", "event_type", "fps", "fps_real", "game_display_name",
    "game_id", "game_project_name", "game_save_id", "lumora_version", "health", "instance_count",
    "instance_id", "keyboard_key", "keyboard_lastchar", "keyboard_lastkey", "keyboard_string", "lives",
    "mouse_button", "mouse_lastbutton", "mouse_x", "mouse_y", "os_browser", "os_device", "os_type",
    "os_version", "pointer_invalid", "pointer_null", "program_directory", "room", "room_caption",
    "room_first", "room_height", "room_last", "room_persistent", "room_speed", "room_width", "score",
    "secure_mode", "show_health", "show_lives", "show_score", "temp_directory", "transition_color",
    "transition_kind", "transition_steps", "undefined", "view_angle", "view_current", "view_enabled",
    "view_hborder", "view_hport", "view_hspeed", "view_hview", "view_object", "view_surface_id",
    "view_camera", "view_vborder", "view_visible", "view_vspeed", "view_wport", "view_wview",
    "view_xport", "view_xview", "view_yport", "view_yview",
};

// Set by JS_InitPrototypes and dropped by JS_FreePrototypes. Between the two it is also the object
// that the global object's scopeNext points to.
VxObjectBase* EngineNamespace = nullptr;
// The instances' accessors, made once: every instance shares its accessor pairs.
VxObjectBase* AccessorLayout = nullptr;
// The names generation AccessorLayout was built from. It means something only while AccessorLayout
// is not null, so code that drops the layout can leave this number as it is.
uint32_t AccessorLayoutGeneration = 0;

// Releases what result held before, so it may be called twice on the same result. ParseInt and
// ParseFloat use that: they store NaN first and overwrite it once a number has been read.
void ReturnReal(RValue* result, double d) {
    RValue_FreeIfNeeded(result);
    RValue_SetReal(result, d);
}

// A missing argument is converted as undefined. A conversion that fails, or that yields something
// other than a plain number, comes back as NaN, so IsNaN then answers true and IsFinite answers
// false.
double NumberArgument(int argc, RValue* args) {
    RValue undefined, n;
    RValue_SetUndefined(&undefined);
    JS_SetUnset(&n);
    if (JS_ToNumber(&n, argc > 0 ? &args[0] : &undefined) != kJsConverted || n.Kind() != kKindNumber) return JS_NaN();
    return n.real;
}

void IsNaN(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_FreeIfNeeded(result);
    JS_SetBool(result, std::isnan(NumberArgument(argc, args)));
}

void IsFinite(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue_FreeIfNeeded(result);
    JS_SetBool(result, std::isfinite(NumberArgument(argc, args)));
}

// The first argument's text after the leading space, tab, line feed, form feed and carriage return.
bool TextArgument(int argc, RValue* args, const char* message, std::string* text) {
    // Reads args[0] without looking at argc, so the caller has to rule out an empty argument list
    // first. False means a TypeError with the caller's message has been thrown.
    RValue s;
    JS_SetUnset(&s);
    if (JS_ToString(&s, &args[0]) != kJsConverted) {
        JS_ThrowTypeError(message);
        return false;
    }
    const char* p = RValue_StringText(&s) ? RValue_StringText(&s) : "";
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\f' || *p == '\r') ++p;
    *text = p;
    // Released only now because p points into this string; *text already has its own copy of the
    // characters.
    RValue_FreeIfNeeded(&s);
    (void)argc;
    return true;
}

// NaN goes into result first, so every early return below answers NaN without more work.
void ParseInt(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    ReturnReal(result, JS_NaN());
    std::string text;
    if (argc < 1 || !TextArgument(argc, args, "parseInt expects a string as the first argument", &text)) return;
    const char* p = text.c_str();
    double sign = 1.0;
    // The sign is kept apart and multiplied in at the end, so "-0" gives negative zero.
    if (*p == '-') sign = -1.0;
    if (*p == '+' || *p == '-') ++p;
    // 0 stands for "no radix given". A second argument that is 0 or cannot be converted leaves it
    // at 0 too, and the prefix then decides.
    int radix = 0;
    if (argc > 1) {
        RValue r;
        JS_SetUnset(&r);
        if (JS_ToInt32(&r, &args[1]) == kJsConverted) radix = int(r.real);
    }
    // p[1] is looked at only when p[0] is '0', so the test cannot run past the terminating NUL of
    // an empty text.
    const bool hexPrefix = p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
    if (radix != 0) {
        // A radix outside 2 to 36 answers NaN. The prefix is skipped for radix 16 alone: "0x1F"
        // with radix 10 reads just the "0" and gives 0.
        if (radix < 2 || radix > 36) return;
        if (radix == 16 && hexPrefix) p += 2;
    } else {
        // Without a radix the prefix picks the base: "0x1F" is read in base 16 and gives 31, while
        // "017" is read in base 10 and gives 17, as a leading zero does not mean octal.
        radix = hexPrefix ? 16 : 10;
        if (hexPrefix) p += 2;
    }
    // At least one digit is required after the sign and prefix, so "", "-" and a bare "0x" stay
    // NaN instead of becoming 0.
    if (!JS_IsRadixDigit(uint8_t(*p), radix)) return;
    // Summed in a double, so a long run of digits loses precision rather than wrapping round. For
    // "12px" in base 10 the value goes 0, 1, 12, and the loop ends at 'p', which is no digit in
    // that base.
    double value = 0.0;
    for (int d; (d = JS_RadixDigitValue(uint8_t(*p), radix)) >= 0; ++p) value = value * radix + d;
    ReturnReal(result, sign * value);
}

void ParseFloat(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    // As in ParseInt, NaN is the answer until a number has been read in full.
    ReturnReal(result, JS_NaN());
    std::string text;
    if (argc < 1 || !TextArgument(argc, args, "parseFloat expects a string as the first argument", &text)) return;
    // The longest decimal prefix only: no hexadecimal, "inf" or "nan" forms.
    const char* start = text.c_str();
    // q scans ahead while start stays on the sign, so the sign is part of the literal handed to
    // strtod.
    const char* q = start + ((*start == '+' || *start == '-') ? 1 : 0);
    // Counts digits on both sides of the point together: "5." and ".5" are numbers, while "." and
    // "-" have no digits and stay NaN.
    size_t digits = 0;
    while (*q >= '0' && *q <= '9') ++q, ++digits;
    if (*q == '.') {
        ++q;
        while (*q >= '0' && *q <= '9') ++q, ++digits;
    }
    if (digits == 0) return;
    // The exponent is taken only if a digit follows the letter and its optional sign. "2e3" gives
    // 2000, but "2e" and "2e+" stop before the 'e' and give 2.
    if (*q == 'e' || *q == 'E') {
        const char* e = q + 1;
        if (*e == '+' || *e == '-') ++e;
        if (*e >= '0' && *e <= '9') {
            while (*e >= '0' && *e <= '9') ++e;
            q = e;
        }
    }
    // The accepted prefix is copied out because strtod would read on by its own rules: given
    // "0x10" it would see hexadecimal 16, whereas the literal here is just "0".
    const std::string literal(start, q);
    // strtod sets errno on a range error but does not clear it on success, so an old ERANGE would
    // otherwise be taken for this call's.
    errno = 0;
    const double d = std::strtod(literal.c_str(), nullptr);
    // Overflow such as "1e999" leaves the NaN in place. Underflow may report ERANGE as well, but
    // its result is zero or tiny, not infinite, and is returned.
    if (errno == ERANGE && std::isinf(d)) return;
    ReturnReal(result, d);
}

void AddGlobalFunction(VxObjectBase* global, const char* name, BuiltinRoutine routine) {
    global->AddObjectProperty(name, JS_CreateNativeFunction(routine, 0, false), kAttrHidden);
}

// Fills the object in three passes: built-in functions, constants, then the built-in variables
// named in kGlobalBuiltinNames. It reads the registries as they stand at the time of the call;
// names registered later are not added here.
void FillEngineNamespace(VxObjectBase* lr) {
    for (int id = 0; id < Builtin_Count(); ++id) {
        const BuiltinFunctionRecord* record = Builtin_Record(id);
        if (!record || !record->routine) continue;
        lr->AddObjectProperty(record->name, JS_CreateNativeFunction(record->routine, record->argumentCount, false),
                              kAttrEnumerable);
    }
    for (int32_t i = 0; i < ConstantTable.count; ++i) {
        const char* name = ConstantTable.names[i];
        // "global" is left out of the constants; JS_InitPrototypes puts a property of that name on
        // the global object itself.
        if (!name || std::strcmp(name, "global") == 0) continue;
        lr->AddValueProperty(name, &ConstantTable.values[i], kAttrEnumerable);
    }
    for (int32_t i = 0; i < BuiltinVariable_Count(); ++i) {
        const BuiltinVariableRecord* v = BuiltinVariable_Get(i);
        // CurrentAccessorLayout makes the opposite test, so a named built-in variable lands either
        // here or on the instances, not on both. Moving a name into or out of the table moves the
        // variable.
        if (!v || !JS_IsGlobalBuiltinName(v->name)) continue;
        RValue pair;
        // The property holds a getter and setter pair, not the variable's present value, so
        // nothing is read from the variable while this object is being filled.
        JS_SetObject(&pair, JS_CreateAccessor(v->getter, v->setter));
        lr->AddValueProperty(v->name, &pair, kAttrEnumerable);
    }
}

// ---- The core's hooks --------------------------------------------------------------------------------

bool IsFunction(const VxObjectBase* object) { return object && object->objectKind == kObjectKindFunction; }

// The hook returns nothing, so the code from JS_CallValue is dropped: 1 for a value that is no
// function object, 2 for a pending exception.
void CallValue(VxObjectBase* self, RValue* result, const RValue* function, int argc, RValue* args) {
    JS_CallValue(self, result, function, argc, args);
}

// The VM's script errors exist only while script objects are on.
void ThrowReferenceError(const char* message) {
    if (ScriptObjectsEnabled) JS_ThrowReferenceError(message);
}

// The layout in force, made when there is none or the names moved since it was made (the old one
// is left to the collector; the instances made from it keep its pairs alive).
VxObjectBase* CurrentAccessorLayout() {
    const uint32_t generation = Variable_NamesGeneration();
    if (AccessorLayout && AccessorLayoutGeneration == generation) return AccessorLayout;
    // Cleared before the rebuild and set again at the very end, so a half-filled layout is not
    // reachable through AccessorLayout while the pairs are being made.
    AccessorLayout = nullptr;
    VxObjectBase* layout = JS_NewBareObject();
    // Puts the new layout on the current-object stack while the loop creates more objects, since
    // no global refers to it yet.
    CurrentObjectGuard owner(layout);
    for (int32_t i = 0; i < BuiltinVariable_Count(); ++i) {
        const BuiltinVariableRecord* v = BuiltinVariable_Get(i);
        if (!v || JS_IsGlobalBuiltinName(v->name)) continue;
        RValue pair;
        JS_SetObject(&pair, JS_CreateAccessor(v->getter, v->setter));
        layout->AddValueProperty(v->name, &pair, kAttrEnumerable);
    }
    AccessorLayoutGeneration = generation;
    AccessorLayout = layout;
    return layout;
}

// Every instance-scope built-in variable, as an accessor property of the new instance: a copy of
// the layout's map, so no name is looked up and no accessor is made per instance.
void AddInstanceAccessors(VxObjectBase* instance) {
    // An instance that may not take new properties is left alone, and then the layout is not built
    // on its account either.
    if (instance->IsExtensible()) instance->CopyLayoutFrom(*CurrentAccessorLayout());
}

void CallGetter(VxObjectBase* self, RValue* out, const RValue* accessor) { JS_CallGetter(self, out, accessor); }
void CallSetter(VxObjectBase* self, const RValue* value, const RValue* accessor) { JS_CallSetter(self, value, accessor); }

uint32_t GetVisitStamp(const VxObjectBase* object) { return object->visitStamp; }
void SetVisitStamp(VxObjectBase* object, uint32_t stamp) { object->visitStamp = stamp; }

}  // namespace

// An exact, case-sensitive match by linear scan, so the order of the table does not matter. A null
// name answers false.
bool JS_IsGlobalBuiltinName(const char* name) {
    if (!name) return false;
    for (const char* n : kGlobalBuiltinNames) {
        if (std::strcmp(n, name) == 0) return true;
    }
    return false;
}

VxObjectBase* JS_EngineNamespace() { return EngineNamespace; }

// Hands back the layout as it stands: unlike CurrentAccessorLayout it neither builds one nor
// compares generations, so after the names have moved it can still be the earlier one.
VxObjectBase* JS_InstanceAccessorLayout() { return AccessorLayout; }

// The order of the steps matters. Function objects are made from the first AddGlobalFunction on,
// so the function prototype comes first; the object prototype follows later, and the two objects
// built before it are linked to it by hand.
void JS_InitPrototypes() {
    VxObjectBase* global = GlobalScriptObject;
    if (!global) return;
    AccessorLayout = nullptr;  // made again by the first instance of this runtime
    JS_InitFunctionPrototype();

    RValue v;
    RValue_SetUndefined(&v);
    global->AddValueProperty("undefined", &v, kAttrNone);
    global->AddRealProperty("NaN", JS_NaN(), kAttrNone);
    global->AddRealProperty("Infinity", INFINITY, kAttrNone);
    AddGlobalFunction(global, "isNaN", IsNaN);
    AddGlobalFunction(global, "isFinite", IsFinite);
    AddGlobalFunction(global, "parseInt", ParseInt);
    AddGlobalFunction(global, "parseFloat", ParseFloat);
    for (const char* name : {"decodeURI", "decodeURIComponent", "encodeURI", "encodeURIComponent"})
        AddGlobalFunction(global, name, JS_Unimplemented);
    // GlobalScriptObject is not created here, so its class name, extensible flag and hooks are set
    // one by one.
    global->className = "Object";
    global->flags |= kObjectFlagExtensible;
    JS_SetPlainHooks(global);

    // A bare object, because JS_ObjectPrototype is not set up until further down; its class name,
    // hooks and prototype are filled in separately.
    EngineNamespace = JS_NewBareObject();
    EngineNamespace->className = "Object";
    JS_SetPlainHooks(EngineNamespace);
    FillEngineNamespace(EngineNamespace);
    global->AddObjectProperty("lr", EngineNamespace, kAttrEnumerable);
    // The global object holds itself under an enumerable name. A walk over its members therefore
    // comes back to it, and JSON.stringify on it ends in the cyclic-value TypeError.
    global->AddObjectProperty("global", global, kAttrEnumerable);
    // The scope chain goes from the global object to the engine namespace and ends there.
    global->scopeNext = EngineNamespace;
    EngineNamespace->scopeNext = nullptr;

    // From here on JS_ObjectPrototype can be handed out. The set-up calls below, such as those for
    // Math and JSON, create plain objects and attach them to the global object.
    JS_InitObjectPrototype();
    global->prototype = JS_ObjectPrototype;
    EngineNamespace->prototype = JS_ObjectPrototype;
    JS_InitArrayPrototype();
    JS_InitStringPrototype();
    JS_InitMathObject();
    JS_InitBooleanObject();
    JS_InitErrorTypes();
    JS_InitNumberObject();
    JS_InitDateObject();
    JS_InitRegExpPrototype();
    JS_InitJsonObject();
}

// Only forgets pointers and deletes no object. GlobalScriptObject is not touched here.
void JS_FreePrototypes() {
    JS_ObjectPrototype = nullptr;
    JS_FunctionPrototype = nullptr;
    EngineNamespace = nullptr;
    // CurrentAccessorLayout tests this pointer before it compares generations, so clearing it is
    // enough to make the next instance build a new layout.
    AccessorLayout = nullptr;
    JS_ForgetArrayPrototype();
    JS_ForgetRegExpPrototype();
    JS_ForgetStringPrototype();
    JS_ForgetErrorTypes();
    JS_ForgetNumberObjects();
    JS_ForgetDateObject();
    JS_ClearException();
}

// Only stores function pointers, so it needs neither the global object nor the prototypes to exist
// yet.
void ScriptObjects_InstallHooks() {
    ScriptObject_Hooks.isFunctionObject = IsFunction;
    ScriptObject_Hooks.objectToNumber = JS_ObjectToNumber;
    ScriptObject_Hooks.getProperty = JS_GetPropertyOf;
    ScriptObject_Hooks.isCallable = JS_IsCallableValue;
    // Mind the two similar names: callFunctionValue goes to the local CallValue, while callValue,
    // further down, goes to VM_CallFunctionValue.
    ScriptObject_Hooks.callFunctionValue = CallValue;
    ScriptObject_Hooks.getVisitStamp = GetVisitStamp;
    ScriptObject_Hooks.setVisitStamp = SetVisitStamp;
    ScriptObject_Hooks.objectOperator = VM_ObjectOperator;
    ScriptObject_Hooks.throwReferenceError = ThrowReferenceError;
    ScriptObject_Hooks.callValue = VM_CallFunctionValue;
    ScriptObject_Hooks.readObjectScope = VM_ReadObjectScope;
    ScriptObject_Hooks.writeObjectScope = VM_WriteObjectScope;
    ScriptObject_Hooks.deleteObjectScope = VM_DeleteObjectScope;
    ScriptObject_Hooks.addInstanceAccessors = AddInstanceAccessors;
    ScriptObject_Hooks.callGetter = CallGetter;
    ScriptObject_Hooks.callSetter = CallSetter;
    // Not part of the hook table but a separate pointer, through which the engine's JSON encoder
    // reaches script objects, including those nested inside other values.
    Json_ScriptObjectEncoder = JS_ObjectToJson;
}
