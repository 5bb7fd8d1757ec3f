// scriptobjects/regexp_objects.cpp: RegExp objects over PCRE: construction, the shared match step, exec, test and toString.
#include "scriptobjects/regexp_objects.h"

#include <pcre.h>

#include <cstring>
#include <string>

#include "core/argument_fetch.h"
#include "core/console.h"
#include "core/current_object_stack.h"
#include "scriptobjects/array_objects.h"
#include "scriptobjects/conversions.h"
#include "scriptobjects/exceptions.h"
#include "scriptobjects/functions.h"
#include "scriptobjects/object_model.h"
#include "scriptobjects/properties.h"

namespace {

// Set by JS_InitRegExpPrototype and cleared by JS_ForgetRegExpPrototype. While it is null, new
// expressions get JS_ObjectPrototype instead.
VxObjectBase* RegExpPrototype = nullptr;

// Passed to every compile in addition to the flag options. Among other things, a back reference to
// a group that has not matched then matches the empty string, as JavaScript expects.
constexpr int kCompileOptionsAlways = PCRE_JAVASCRIPT_COMPAT;
// The leading "[[" makes PropertyIterator leave this name out unless internal names are asked for.
constexpr const char* kPatternField = "[[RegExpPattern]]";

// The compiled pattern and its study data, owned by the RegExp object through a pointer value.
class CRegExpPattern final : public CPtrOwned {
public:
    CRegExpPattern(pcre* code, pcre_extra* extra) : code_(code), extra_(extra) {
        // Both facts are fixed once the pattern is compiled, so they are read once here. PCRE sets
        // PCRE_ANCHORED by itself for a pattern that can match only at the start, such as "^a"
        // without multiline.
        pcre_fullinfo(code_, extra_, PCRE_INFO_CAPTURECOUNT, &captureCount_);
        unsigned long options = 0;
        pcre_fullinfo(code_, extra_, PCRE_INFO_OPTIONS, &options);
        anchored_ = (options & PCRE_ANCHORED) != 0;
    }
    ~CRegExpPattern() override {
        pcre_free_study(extra_);
        pcre_free(code_);
    }
    // The destructor frees both PCRE blocks, so a copy would free them a second time.
    CRegExpPattern(const CRegExpPattern&) = delete;
    CRegExpPattern& operator=(const CRegExpPattern&) = delete;

    // Offsets and lengths are in bytes. The result is PCRE's own: the number of pairs set, 0 for a
    // match whose groups did not all fit in the vector, or a negative error code.
    int Exec(const char* subject, int length, int start, int* ovector, int size) const {
        return pcre_exec(code_, extra_, subject, length, start, 0, ovector, size);
    }
    int captureCount() const { return captureCount_; }
    // A failed unanchored search from i already tried every later start, so retrying from i + 1 can
    // find nothing new, unless the pattern can tell where the search started (\G, anchoring, verbs).
    bool retryAfterNoMatch = true;
    bool anchored() const { return anchored_; }

private:
    pcre* code_;
    pcre_extra* extra_;
    int captureCount_ = 0;
    bool anchored_ = false;
};

VxObjectBase* AsObject(CInstance* instance) { return reinterpret_cast<VxObjectBase*>(instance); }

// Null for other classes, and also for RegExp.prototype, which has the class name but no pattern
// field. The class alone is therefore not enough to start a match.
const CRegExpPattern* PatternOf(VxObjectBase* object) {
    if (!JS_HasClass(object, "RegExp")) return nullptr;
    const RValue* field = object->FindProperty(kPatternField);
    return field && field->Kind() == kKindPtr ? static_cast<const CRegExpPattern*>(field->ptr) : nullptr;
}

// [[Get]] of a property read as a bool (reals above 0.5, bools as they are).
bool GetBool(VxObjectBase* object, const char* name) {
    RValue v;
    JS_SetUnset(&v);
    if (JS_Get(object, &v, name) != kJsConverted) return false;
    bool b = false;
    // Strings, objects and other kinds read as false without conversion; only the four kinds
    // listed are passed on to Argument_GetBool.
    switch (v.Kind()) {
        case kKindNumber: case kKindBool: case kKindInt32: case kKindInt64: b = Argument_GetBool(&v, 0); break;
        default: break;
    }
    RValue_FreeIfNeeded(&v);
    return b;
}

// The text of [[Get]] "source".
std::string GetSource(VxObjectBase* object) {
    RValue v, s;
    JS_SetUnset(&v);
    JS_SetUnset(&s);
    std::string text;
    // If the read or the conversion fails, the text stays empty, so callers cannot tell a failure
    // from an empty source.
    if (JS_Get(object, &v, "source") == kJsConverted && JS_ToString(&s, &v) == kJsConverted && RValue_StringText(&s)) text = RValue_StringText(&s);
    RValue_FreeIfNeeded(&v);
    RValue_FreeIfNeeded(&s);
    return text;
}

void PutLastIndex(VxObjectBase* regexp, double value, bool throwFlag) {
    RValue v;
    RValue_SetReal(&v, value);
    // This is an ordinary property write, so it respects a read-only "lastIndex": the write is
    // then dropped, or raises a TypeError if throwFlag is set.
    JS_Put(regexp, &v, "lastIndex", throwFlag);
}

// The console line for a PCRE error other than no-match.
void ReportMatchError(int code, const char* unlisted) {
    switch (code) {
        case PCRE_ERROR_NOMEMORY: OutputConsole->Output("PCRE_ERROR_NOMEMORY error\n"); break;
        case PCRE_ERROR_UNKNOWN_NODE: OutputConsole->Output("PCRE_ERROR_UNKNOWN_NODE error\n"); break;
        case PCRE_ERROR_BADMAGIC: OutputConsole->Output("PCRE_ERROR_BADMAGIC error\n"); break;
        case PCRE_ERROR_BADOPTION: OutputConsole->Output("PCRE_ERROR_BADOPTION error\n"); break;
        case PCRE_ERROR_NULL: OutputConsole->Output("PCRE_ERROR_NULL error\n"); break;
        default: OutputConsole->Output("%s", unlisted); break;
    }
}

// The search loop shared by every match: pcre_exec from i, retried one byte on after no match.
// Returns PCRE's result (>= 0) with the match in ovector, or -1 when there is none.
int SearchFrom(const CRegExpPattern* pattern, const char* subject, int length, int* ovector, int size, int i, const char* unlisted) {
    // i may equal length, because an empty match at the very end is valid. A negative start or one
    // past the end gives no match without running PCRE.
    while (i >= 0 && i <= length) {
        const int r = pattern->Exec(subject, length, i, ovector, size);
        if (r >= 0) return r;
        if (r != PCRE_ERROR_NOMATCH) {
            ReportMatchError(r, unlisted);
            return -1;
        }
        // After one plain search the later starts are already covered. A pattern with \G still
        // needs the loop: "\Gb" on "ab" fails at 0 and matches at 1.
        if (!pattern->retryAfterNoMatch) return -1;
        ++i;
    }
    return -1;
}

// S: ToString of the first argument (undefined when absent); false after a throw.
bool SubjectArgument(int argc, RValue* args, RValue* s) {
    RValue undefined;
    RValue_SetUndefined(&undefined);
    JS_SetUnset(s);
    const int r = JS_ToString(s, argc > 0 ? &args[0] : &undefined);
    // Only a value that cannot be converted needs an exception raised here. Any other failure is
    // passed on as false without a second throw.
    if (r == kJsCannotConvert) JS_ThrowTypeError("Could not convert pattern argument to a string in new RegExp");
    return r == kJsConverted;
}

int StringLength(const RValue* s) { return s->str ? s->str->length : 0; }
const char* StringText(const RValue* s) { return RValue_StringText(s) ? RValue_StringText(s) : ""; }

// exec and test's start: "lastIndex" for a global expression, else 0.
int StartIndex(VxObjectBase* regexp) {
    RValue v, n;
    JS_SetUnset(&v);
    JS_SetUnset(&n);
    int start = 0;
    // "lastIndex" is read and converted for every expression, even though a non-global one then
    // starts at 0. A value that cannot be converted counts as 0.
    if (JS_Get(regexp, &v, "lastIndex") == kJsConverted && JS_ToInt32(&n, &v) == kJsConverted) start = int(n.real);
    RValue_FreeIfNeeded(&v);
    return GetBool(regexp, "global") ? start : 0;
}

void Exec(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    VxObjectBase* regexp = AsObject(self);
    const CRegExpPattern* pattern = PatternOf(regexp);
    // RegExp.prototype has the class but no pattern: refused as any other object is.
    if (!pattern) return JS_ThrowTypeError("NoMessage");
    RValue s;
    if (!SubjectArgument(argc, args, &s)) return;
    const int start = StartIndex(regexp);
    int ovector[kRegExpLongVector];
    const int count = SearchFrom(pattern, StringText(&s), StringLength(&s), ovector, kRegExpLongVector, start, "unkown error\n");
    if (count < 0) {
        // A failed match resets "lastIndex" without complaint if it is read-only, and the result
        // is null. PCRE errors end up here too, since SearchFrom turns them into -1.
        PutLastIndex(regexp, 0, false);
        RValue_FreeIfNeeded(&s);
        RValue_FreeIfNeeded(result);
        result->v64 = 0;
        result->flags = 0;
        result->kind = kKindNull;
        return;
    }
    const int n = pattern->captureCount();
    // "lastIndex" moves to the end of the match for non-global expressions too, where StartIndex
    // later ignores it. The value is a byte offset, as is "index" below.
    PutLastIndex(regexp, ovector[1], true);
    RValue array;
    JS_CreateArrayObject(&array, uint32_t(n + 1));
    CurrentObjectGuard guard(array.obj);
    array.obj->AddRealProperty("index", ovector[0], kAttrAll);
    array.obj->AddValueProperty("input", &s, kAttrAll);
    RValue length;
    RValue_SetReal(&length, n + 1);
    JS_Put(array.obj, &length, "length", false);
    VxObjectBase* store = JS_ArrayStore(array.obj);
    // Entries past the result count (or past what the vector holds) are undefined; an unset group
    // inside it is the empty text, as PCRE's substring copy gives it.
    const int filled = count == 0 ? kRegExpLongVector / 3 : count;
    for (int j = 0; j <= n; ++j) {
        RValue element;
        if (j < filled) {
            const int from = ovector[2 * j] >= 0 ? ovector[2 * j] : 0;
            const int to = ovector[2 * j] >= 0 ? ovector[2 * j + 1] : 0;
            JS_SetStringBytes(&element, StringText(&s) + from, size_t(to - from));
        } else {
            RValue_SetUndefined(&element);
        }
        JS_ArraySetElement(store, uint32_t(j), &element);
        RValue_FreeIfNeeded(&element);
    }
    // The subject can be released only now, because every element above was cut from its text.
    RValue_FreeIfNeeded(&s);
    RValue_FreeIfNeeded(result);
    *result = array;
}

void Test(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    VxObjectBase* regexp = AsObject(self);
    const CRegExpPattern* pattern = PatternOf(regexp);
    if (!pattern) return JS_ThrowTypeError("NoMessage");
    RValue s;
    if (!SubjectArgument(argc, args, &s)) return;
    // The short vector is enough, since only the sign of the result is used: a match that does not
    // fit still returns 0. Unlike Exec, this leaves "lastIndex" as it was.
    int ovector[kRegExpShortVector];
    const int count = SearchFrom(pattern, StringText(&s), StringLength(&s), ovector, kRegExpShortVector, StartIndex(regexp), "unkown error\n");
    RValue_FreeIfNeeded(&s);
    RValue_FreeIfNeeded(result);
    JS_SetBool(result, count >= 0);
}

void ToString(RValue* result, CInstance* self, CInstance*, int, RValue*) {
    VxObjectBase* regexp = AsObject(self);
    // Only the class is required, not a pattern, so RegExp.prototype is accepted here although
    // exec and test refuse it.
    if (!JS_HasClass(regexp, "RegExp")) return JS_ThrowTypeError("NoMessage");
    std::string text = "/";
    text += GetSource(regexp);
    text += '/';
    if (GetBool(regexp, "global")) text += 'g';
    if (GetBool(regexp, "ignoreCase")) text += 'i';
    if (GetBool(regexp, "multiline")) text += 'm';
    RValue_FreeIfNeeded(result);
    RValue_InitString(result, text.c_str());
}

void RegExpCall(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    RValue out;
    // On failure an exception has been raised and result keeps what it held. The new object is
    // built in a local first, so result is released only once there is something to replace it.
    if (JS_RegExpConstruct(&out, argc, args) != kJsConverted) return;
    RValue_FreeIfNeeded(result);
    *result = out;
}

void RegExpConstruct(RValue* result, CScriptRef*, VxObjectBase*, int argc, RValue* args) {
    RegExpCall(result, nullptr, nullptr, argc, args);
}

// The text of a pattern or flags argument; false after a throw.
bool ArgumentText(const RValue* value, const char* message, std::string* text) {
    // An undefined argument leaves the text empty, which means an empty pattern or no flags,
    // instead of the word "undefined".
    if (value->Kind() == kKindUndefined) return true;
    RValue s;
    JS_SetUnset(&s);
    const int r = JS_ToString(&s, value);
    if (r == kJsCannotConvert) JS_ThrowTypeError(message);
    if (r != kJsConverted) return false;
    *text = StringText(&s);
    RValue_FreeIfNeeded(&s);
    return true;
}

}  // namespace

bool JS_IsRegExpObject(const RValue* value) { return JS_IsObjectValue(value) && PatternOf(value->obj); }

int JS_RegExpConstruct(RValue* out, int argc, RValue* args) {
    RValue undefined;
    RValue_SetUndefined(&undefined);
    const RValue* patternArgument = argc > 0 ? &args[0] : &undefined;
    const RValue* flagsArgument = argc > 1 ? &args[1] : &undefined;
    std::string source, flags;
    // An existing expression is copied into a new object through its visible properties. The
    // compiled pattern is not shared; the text is compiled again and the rebuilt flags go through
    // the same parser as flags given by a script.
    if (JS_IsObjectValue(patternArgument) && JS_HasClass(patternArgument->obj, "RegExp")) {
        if (flagsArgument->Kind() != kKindUndefined) {
            JS_ThrowTypeError("flags is not undefined at RegExp construction");
            return kJsExceptionRaised;
        }
        VxObjectBase* from = patternArgument->obj;
        source = GetSource(from);
        if (GetBool(from, "global")) flags += 'g';
        if (GetBool(from, "ignoreCase")) flags += 'i';
        if (GetBool(from, "multiline")) flags += 'm';
    } else if (!ArgumentText(patternArgument, "Could not convert pattern argument to a string in new RegExp", &source) ||
               !ArgumentText(flagsArgument, "Could not convert flags argument to a string in new RegExp", &flags)) {
        return kJsExceptionRaised;
    }
    bool global = false, ignoreCase = false, multiline = false;
    for (char c : flags) {
        bool* flag = c == 'g' ? &global : c == 'i' ? &ignoreCase : c == 'm' ? &multiline : nullptr;
        // Each letter may appear once and in any order: "mg" is accepted, while "gg" and "x" raise
        // a SyntaxError.
        if (!flag || *flag) {
            JS_ThrowSyntaxError("malformed flags in RegExp");
            return kJsExceptionRaised;
        }
        *flag = true;
    }
    // "global" has no PCRE option. It only decides whether a search starts at "lastIndex".
    const int options = kCompileOptionsAlways | (ignoreCase ? PCRE_CASELESS : 0) | (multiline ? PCRE_MULTILINE : 0);
    const char* error = nullptr;
    int errorOffset = 0;
    // The pattern may hold NUL bytes only up to the first: PCRE reads a C string.
    pcre* code = pcre_compile(source.c_str(), options, &error, &errorOffset, nullptr);
    if (!code) {
        JS_ThrowSyntaxError(error ? error : "NoMessage");
        return kJsExceptionRaised;
    }
    // Study data is always made here, to carry the match limits.
    pcre_extra* extra = pcre_study(code, PCRE_STUDY_EXTRA_NEEDED, &error);
    if (extra) {
        // PCRE looks at the two limits only when these flag bits are set. A search that exceeds a
        // limit ends with an error code that ReportMatchError does not list, so the general line
        // is printed and the script sees no match.
        extra->flags |= PCRE_EXTRA_MATCH_LIMIT | PCRE_EXTRA_MATCH_LIMIT_RECURSION;
        extra->match_limit = kRegExpMatchLimit;
        extra->match_limit_recursion = kRegExpRecursionLimit;
    }
    // From here on the wrapper owns both blocks, and its destructor frees them.
    auto* pattern = new CRegExpPattern(code, extra);
    // This is a plain text search, so it also fires on a literal "(*" such as in "[(*]". That is
    // harmless to the result: a mistaken hit only costs extra attempts after a failed search.
    pattern->retryAfterNoMatch = pattern->anchored() || source.find("\\G") != std::string::npos || source.find("(*") != std::string::npos;

    VxObjectBase* object = JS_NewPlainObject();
    object->prototype = RegExpPrototype ? RegExpPrototype : JS_ObjectPrototype;
    object->className = "RegExp";
    RValue owned;
    owned.ptr = pattern;
    owned.flags = kFlagOwnsObject;
    owned.kind = kKindPtr;
    object->AddValueProperty(kPatternField, &owned, kAttrNone);
    // The property was added without attributes, so the ownership flag is set on the stored cell
    // afterwards. It ties the pattern's lifetime to the object and has to be the only flag here,
    // which keeps the field hidden and read-only.
    object->FindProperty(kPatternField)->flags = kFlagOwnsObject;
    object->AddStringProperty("source", source.c_str(), kAttrNone);
    object->AddBoolProperty("global", global, kAttrNone);
    object->AddBoolProperty("ignoreCase", ignoreCase, kAttrNone);
    object->AddBoolProperty("multiline", multiline, kAttrNone);
    // Writable but not configurable: matches and scripts can move it, but it cannot be deleted.
    object->AddRealProperty("lastIndex", 0, kFlagWritable);
    JS_SetObject(out, object);
    return kJsConverted;
}

void JS_RegExpExec(RValue* result, VxObjectBase* regexp, RValue* subject) {
    Exec(result, reinterpret_cast<CInstance*>(regexp), nullptr, 1, subject);
}

int JS_RegExpMatchStep(VxObjectBase* regexp, const char* subject, int length, int* ovector, int size, int* count, int start) {
    *count = 0;
    const CRegExpPattern* pattern = PatternOf(regexp);
    // The caller chooses the start, and "global" is not consulted. The return value is the end of
    // the match, so an empty match can return start itself: "a*" on "b" from 0 returns 0. A caller
    // that loops has to step on by itself in that case.
    const int r = pattern ? SearchFrom(pattern, subject, length, ovector, size, start, "unkown error\n") : -1;
    if (r < 0) {
        PutLastIndex(regexp, 0, false);
        return -1;
    }
    *count = r;
    // count may be 0 although there was a match, when the vector was too small for all groups. The
    // return value, not count, tells whether something was found.
    PutLastIndex(regexp, ovector[1], true);
    return ovector[1];
}

int JS_RegExpSearch(VxObjectBase* regexp, const char* subject, int length, int* ovector, int size, int* count, int start) {
    *count = 0;
    const CRegExpPattern* pattern = PatternOf(regexp);
    const int r = pattern ? SearchFrom(pattern, subject, length, ovector, size, start, "unknown error\n") : -1;
    // Same search as JS_RegExpMatchStep, but "lastIndex" is left alone on success and on failure.
    if (r < 0) return -1;
    *count = r;
    return ovector[1];
}

int JS_RegExpCaptureCount(VxObjectBase* regexp) {
    const CRegExpPattern* pattern = PatternOf(regexp);
    return pattern ? pattern->captureCount() : 0;
}

bool JS_RegExpIsGlobal(VxObjectBase* regexp) { return GetBool(regexp, "global"); }

void JS_InitRegExpPrototype() {
    VxObjectBase* prototype = JS_NewPlainObject();
    // The prototype gets the class name but no pattern field, which is what makes PatternOf return
    // null for it.
    prototype->className = "RegExp";
    RegExpPrototype = prototype;
    struct Method {
        const char* name;
        BuiltinRoutine routine;
        int length;
    };
    constexpr Method kMethods[] = {{"toString", ToString, 0}, {"exec", Exec, 1}, {"test", Test, 1}};
    for (const Method& m : kMethods) {
        prototype->AddObjectProperty(m.name, JS_CreateNativeFunction(m.routine, m.length, false), kAttrHidden);
    }
    CScriptRef* constructor = JS_CreateNativeFunction(RegExpCall, 2, false);
    // With this hook, new RegExp(...) and a plain call RegExp(...) take the same path and both
    // return a new object.
    constructor->construct = RegExpConstruct;
    // The prototype and the constructor refer to each other: this slot links one way, the
    // "constructor" property below the other.
    JS_SetObject(constructor->GetSlot(kSlotPrototypeOrGetter), prototype, kAttrNone);
    prototype->AddObjectProperty("constructor", constructor, kAttrNone);
    if (GlobalScriptObject) GlobalScriptObject->AddObjectProperty("RegExp", constructor, kAttrNone);
}

// Only the pointer is dropped; nothing is freed here. Expressions made before
// JS_InitRegExpPrototype runs again get the plain object prototype, and so lack exec and test.
void JS_ForgetRegExpPrototype() { RegExpPrototype = nullptr; }
