// scriptobjects/string_objects.cpp: String objects: the UTF-16 copy, the index hook, the constructor and String.prototype.
#include "scriptobjects/string_objects.h"

#include <clocale>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <string_view>
#include <vector>

#include <locale.h>

#include "core/current_object_stack.h"
#include "core/memory_manager.h"
#include "core/object_base.h"
#include "scriptobjects/array_objects.h"
#include "scriptobjects/conversions.h"
#include "scriptobjects/exceptions.h"
#include "scriptobjects/functions.h"
#include "scriptobjects/object_model.h"
#include "scriptobjects/properties.h"
#include "scriptobjects/regexp_objects.h"

namespace {

// Implements script String objects and the methods of String.prototype. Text travels in values as
// UTF-8 bytes, while a String object also keeps a UTF-16 copy for its length and index properties.
// Methods that count in code units decode the bytes or build a C_UTF16String and return through
// JS_UTF16ToUTF8; replace, split and search work on byte offsets. Most methods convert this with
// ThisText, convert their arguments, work on a borrowed view and write result last, so a failed
// conversion leaves early. The shared state is StringPrototype: JS_InitStringPrototype must set it
// before new String objects can inherit these methods.
VxObjectBase* StringPrototype = nullptr;

// Holds a raw pointer to a C_UTF16String, not text: JS_NewStringObject stores it and UnitsOf reads
// it back.
constexpr const char* kUnitsField = "[[PrimitiveValue_UTF16]]";

// Native routines receive this as a CInstance pointer. The cast changes only the type, so a null
// stays null and ThisText can test for it.
VxObjectBase* AsObject(CInstance* instance) { return reinterpret_cast<VxObjectBase*>(instance); }

// One UTF-8 decoding step: lead bytes tell the length, following bytes give six bits each, nothing is
// validated. The cursor stops on a NUL byte.
uint32_t DecodeStep(const uint8_t** cursor, const uint8_t* end) {
    // The lead byte is read without a bounds check, so callers must make sure that the cursor lies
    // before end.
    const uint8_t* p = *cursor;
    const uint8_t lead = *p++;
    uint32_t cp;
    int follow;
    if (lead < 0x80) {
        cp = lead, follow = 0;
    } else if (lead >= 0xF0 && lead <= 0xF7) {
        // Tested before the 0xE0 case, which has no upper bound: bytes 0xF8 to 0xFF fall through
        // to that one and are read as three-byte leads.
        cp = lead & 0x07u, follow = 3;
    } else if (lead >= 0xE0) {
        cp = lead & 0x0Fu, follow = 2;
    } else if (lead >= 0xC0) {
        cp = lead & 0x1Fu, follow = 1;
    } else {
        // A continuation byte without a lead (0x80 to 0xBF) stands for its own value, so the
        // cursor still moves on by one.
        cp = lead, follow = 0;
    }
    // E2 82 AC starts as 0x2, becomes 0x82 and ends as 0x20AC. A sequence cut short by end or a
    // NUL returns the bits gathered so far, and the NUL stays under the cursor, where the callers'
    // loops stop.
    for (; follow > 0 && p < end && *p; --follow) cp = cp << 6 | (*p++ & 0x3Fu);
    *cursor = p;
    return cp;
}

// Surrogates get no special treatment: a lone 0xD83D becomes the three bytes ED A0 BD, which
// DecodeStep turns back into 0xD83D. Half of a pair therefore survives a round trip through text.
void AppendCodePoint(std::string* out, uint32_t cp) {
    if (cp < 0x80) {
        out->push_back(char(cp));
    } else if (cp < 0x800) {
        out->push_back(char(0xC0 | cp >> 6));
        out->push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out->push_back(char(0xE0 | cp >> 12));
        out->push_back(char(0x80 | (cp >> 6 & 0x3F)));
        out->push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out->push_back(char(0xF0 | (cp >> 18 & 0x07)));
        out->push_back(char(0x80 | (cp >> 12 & 0x3F)));
        out->push_back(char(0x80 | (cp >> 6 & 0x3F)));
        out->push_back(char(0x80 | (cp & 0x3F)));
    }
}

// The old value of result is released before the new one is written, so text must not point into
// it.
void ReturnText(RValue* result, std::string_view text) {
    RValue_FreeIfNeeded(result);
    JS_SetStringBytes(result, text.data(), text.size());
}
void ReturnReal(RValue* result, double d) {
    RValue_FreeIfNeeded(result);
    RValue_SetReal(result, d);
}

// The view borrows the value's bytes and ends with them: release the value only after the last use
// of the view. Values of other kinds and strings without text give an empty view.
std::string_view View(const RValue* s) {
    return s->Kind() == kKindString && s->str && s->str->text ? std::string_view(s->str->text, size_t(s->str->length)) : std::string_view();
}

// A string value's text; false after a throw or a failed conversion (TypeError "NoMessage" then).
bool TextOf(const RValue* value, RValue* s) {
    JS_SetUnset(s);
    const int r = JS_ToString(s, value);
    // Only a plain failure gets its error here; when the conversion raised an exception of its
    // own, that one is left in place.
    if (r == kJsCannotConvert) JS_ThrowTypeError("NoMessage");
    return r == kJsConverted;
}

// S: ToString of this.
bool ThisText(CInstance* self, RValue* s) {
    VxObjectBase* o = AsObject(self);
    if (!o) {
        JS_ThrowTypeError("NoMessage");
        return false;
    }
    RValue thisValue;
    JS_SetObject(&thisValue, o);
    return TextOf(&thisValue, s);
}

// An argument (undefined when absent) converted with ToString.
bool ArgumentText(int argc, RValue* args, int i, RValue* s) {
    RValue undefined;
    RValue_SetUndefined(&undefined);
    return TextOf(i < argc ? &args[i] : &undefined, s);
}

double IntegerArgument(int argc, RValue* args, int i) {
    RValue undefined;
    RValue_SetUndefined(&undefined);
    return JS_ToInteger(i < argc ? &args[i] : &undefined);
}

// The code unit at a unit position, decoding from the start; 0 when out of range.
uint32_t UnitAt(std::string_view s, double pos, bool* found) {
    *found = false;
    // Written as a negated test so that NaN is turned away together with negative positions.
    if (!(pos >= 0)) return 0;
    const auto* p = reinterpret_cast<const uint8_t*>(s.data());
    const uint8_t* end = p + s.size();
    // Counted as a double so that it compares directly with pos; a huge position such as 1e20
    // needs no cast and simply matches nothing.
    double unit = 0;
    while (p < end && *p) {
        const uint32_t cp = DecodeStep(&p, end);
        if (cp > 0xFFFF) {
            // A code point above 0xFFFF fills two positions. For 0x1F600 the offset is 0xF600,
            // giving the high unit 0xD83D and the low unit 0xDE00. The low half can mask cp
            // itself, because subtracting 0x10000 does not change the ten low bits.
            const uint32_t high = 0xD800 | ((cp - 0x10000) >> 10 & 0x3FF), low = 0xDC00 | (cp & 0x3FF);
            if (unit == pos) return *found = true, high;
            if (unit + 1 == pos) return *found = true, low;
            unit += 2;
        } else {
            if (unit == pos) return *found = true, cp;
            unit += 1;
        }
    }
    return 0;
}

// ---- The String object ---------------------------------------------------------------------------------

const C_UTF16String* UnitsOf(VxObjectBase* object) {
    // The class is tested first, so callers may pass an object of another class and get null
    // instead of a field that happens to have the same name.
    if (!JS_HasClass(object, "String")) return nullptr;
    const RValue* field = object->FindProperty(kUnitsField);
    return field && field->Kind() == kKindPtr ? static_cast<const C_UTF16String*>(field->ptr) : nullptr;
}

// ---- Constructor and statics ---------------------------------------------------------------------------

void StringCall(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    // An unset first argument counts as absent and gives the empty text; undefined goes through
    // ToString like other values.
    if (argc == 0 || args[0].Kind() == kKindUnset) return ReturnText(result, "");
    RValue s;
    if (!TextOf(&args[0], &s)) return;
    // The string moves from s to result by plain assignment, so s must not be released afterwards.
    RValue_FreeIfNeeded(result);
    *result = s;
}

void StringConstruct(RValue* result, CScriptRef*, VxObjectBase*, int argc, RValue* args) {
    if (argc == 0) {
        RValue_FreeIfNeeded(result);
        JS_SetObject(result, JS_NewStringObject(nullptr));
        return;
    }
    RValue s;
    JS_SetUnset(&s);
    const int r = JS_ToString(&s, &args[0]);
    // TextOf is not used here because the constructor raises its own message when the conversion
    // fails.
    if (r == kJsCannotConvert) return JS_ThrowTypeError("Could not convert argument to a string in new String");
    if (r != kJsConverted) return;
    RValue_FreeIfNeeded(result);
    JS_SetObject(result, JS_NewStringObject(&s));
    // The new object took its own copy of the text through CopyFrom, so this one is released,
    // unlike in StringCall.
    RValue_FreeIfNeeded(&s);
}

void FromCharCode(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    // The units are collected first and encoded together, so a surrogate pair passed as two
    // arguments joins: 0xD83D and 0xDE00 come out as one four-byte character.
    std::vector<uint16_t> units(size_t(argc > 0 ? argc : 0));
    for (int i = 0; i < argc; ++i) {
        RValue n;
        JS_SetUnset(&n);
        if (JS_ToUint16(&n, &args[i]) != kJsConverted) return;
        units[size_t(i)] = uint16_t(n.real);
    }
    ReturnText(result, JS_UTF16ToUTF8(units.data(), 0, argc));
}

// ---- String.prototype ------------------------------------------------------------------------------------

void ValueOf(RValue* result, CInstance* self, CInstance*, int, RValue*) {
    // Serves both "toString" and "valueOf". It accepts only String objects and does not convert
    // other receivers, as the methods that use ThisText do.
    VxObjectBase* o = AsObject(self);
    if (!JS_HasClass(o, "String")) return JS_ThrowTypeError("NoMessage");
    RValue v;
    JS_GetOwnPropertyHook(o, &v, "[[PrimitiveValue]]");
    RValue_FreeIfNeeded(result);
    if (v.Kind() == kKindString) {
        result->CopyFrom(v);
        // Clears the flags so that no attribute bits of the property go out with the returned
        // value.
        result->flags = 0;
    } else {
        JS_SetStringBytes(result, "", 0);
    }
}

void CharAt(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue s;
    if (!ThisText(self, &s)) return;
    bool found;
    // UnitAt yields at most 0xFFFF, so the cast loses nothing. The found flag separates a position
    // out of range, which gives an empty string, from a real unit; a position inside a pair
    // returns just that half.
    const uint16_t unit = uint16_t(UnitAt(View(&s), IntegerArgument(argc, args, 0), &found));
    RValue_FreeIfNeeded(&s);
    ReturnText(result, found ? JS_UTF16ToUTF8(&unit, 0, 1) : std::string());
}

void CharCodeAt(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue s;
    if (!ThisText(self, &s)) return;
    bool found;
    const uint32_t unit = UnitAt(View(&s), IntegerArgument(argc, args, 0), &found);
    RValue_FreeIfNeeded(&s);
    ReturnReal(result, unit);
}

void Concat(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue s;
    if (!ThisText(self, &s)) return;
    // The receiver's text is copied out and released before the loop, so the early return for a
    // failed argument has no s left to free.
    std::string text(View(&s));
    RValue_FreeIfNeeded(&s);
    for (int i = 0; i < argc; ++i) {
        RValue t;
        if (!TextOf(&args[i], &t)) return;
        text.append(View(&t));
        RValue_FreeIfNeeded(&t);
    }
    ReturnText(result, text);
}

// this and argument 0 as UTF-16; false after a throw.
bool SearchOperands(CInstance* self, int argc, RValue* args, std::vector<uint16_t>* s, std::vector<uint16_t>* search) {
    RValue a, b;
    if (!ThisText(self, &a)) return false;
    if (!ArgumentText(argc, args, 0, &b)) {
        RValue_FreeIfNeeded(&a);
        return false;
    }
    // sa and sb free their units when the function returns, so the vectors take copies that
    // outlive them.
    C_UTF16String sa(View(&a).data(), View(&a).size()), sb(View(&b).data(), View(&b).size());
    s->assign(sa.units, sa.units + sa.count);
    search->assign(sb.units, sb.units + sb.count);
    RValue_FreeIfNeeded(&a);
    RValue_FreeIfNeeded(&b);
    return true;
}

bool UnitsMatchAt(const std::vector<uint16_t>& s, const std::vector<uint16_t>& search, size_t at) {
    // The length test must come first: it keeps both the iterator at position at and the
    // comparison inside s.
    return at + search.size() <= s.size() && std::equal(search.begin(), search.end(), s.begin() + std::ptrdiff_t(at));
}

void IndexOf(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    std::vector<uint16_t> s, search;
    if (!SearchOperands(self, argc, args, &s, &search)) return;
    double start = argc > 1 ? IntegerArgument(argc, args, 1) : 0;
    // Clamps the start to 0 and the length. With "abc" and a start of 10 it becomes 3, which is
    // also the answer when the search text is empty.
    start = start < 0 ? 0 : start > double(s.size()) ? double(s.size()) : start;
    if (search.empty()) return ReturnReal(result, start);
    // The bound adds to i instead of subtracting from s.size(), because the unsigned difference
    // would wrap when the search text is longer than s.
    for (size_t i = size_t(start); i + search.size() <= s.size(); ++i) {
        if (UnitsMatchAt(s, search, i)) return ReturnReal(result, double(i));
    }
    ReturnReal(result, -1);
}

void LastIndexOf(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    std::vector<uint16_t> s, search;
    if (!SearchOperands(self, argc, args, &s, &search)) return;
    const double start = argc > 1 ? IntegerArgument(argc, args, 1) : double(s.size());
    // Starts at the last place where the search text still fits: for "abcabc" and "bc" that is the
    // smaller of 6 and 4. A longer search text makes begin negative and the loop does not run; a
    // double can drop below zero, where size_t would wrap.
    double begin = std::fmin(start, double(s.size()) - double(search.size()));
    for (; begin >= 0; --begin) {
        if (UnitsMatchAt(s, search, size_t(begin))) return ReturnReal(result, begin);
    }
    ReturnReal(result, -1);
}

void LocaleCompare(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue a, b;
    if (!ThisText(self, &a)) return;
    if (!ArgumentText(argc, args, 0, &b)) return RValue_FreeIfNeeded(&a);
    // For well-formed UTF-8, byte order is code point order, so the result does not depend on a
    // locale.
    const int c = View(&a).compare(View(&b));  // char_traits<char> compares as unsigned bytes
    RValue_FreeIfNeeded(&a);
    RValue_FreeIfNeeded(&b);
    ReturnReal(result, c < 0 ? -1 : c > 0 ? 1 : 0);
}

// The argument as a RegExp: itself, or a new one made from it as the constructor does with one
// argument. false after a throw; `holder` keeps a new one for the caller to release.
bool RegExpArgument(int argc, RValue* args, RValue* holder) {
    JS_SetUnset(holder);
    if (argc > 0 && JS_IsRegExpObject(&args[0])) {
        *holder = args[0];
        return true;
    }
    // The argument count is capped at 1 so that a further argument of the method is not read as
    // the constructor's flags.
    return JS_RegExpConstruct(holder, argc > 0 ? 1 : 0, args) == kJsConverted;
}

void Match(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue s, re;
    if (!ThisText(self, &s)) return;
    if (!RegExpArgument(argc, args, &re)) return RValue_FreeIfNeeded(&s);
    VxObjectBase* regexp = re.obj;
    CurrentObjectGuard guard(regexp);
    // Without "global" the method is a single exec, and its array or null is the result as it
    // stands.
    if (!JS_RegExpIsGlobal(regexp)) {
        JS_RegExpExec(result, regexp, &s);
        return RValue_FreeIfNeeded(&s);
    }
    RValue zero;
    RValue_SetReal(&zero, 0);
    // A global match covers the whole text, whatever position an earlier exec left in "lastIndex".
    JS_Put(regexp, &zero, "lastIndex", false);
    RValue found;
    JS_CreateArrayObject(&found, 0);
    CurrentObjectGuard foundGuard(found.obj);
    double previous = 0;
    for (;;) {
        RValue m;
        RValue_SetUndefined(&m);
        JS_RegExpExec(&m, regexp, &s);
        if (!JS_IsObjectValue(&m)) {
            RValue_FreeIfNeeded(&m);
            break;
        }
        RValue last, n;
        JS_SetUnset(&last);
        JS_SetUnset(&n);
        JS_Get(regexp, &last, "lastIndex");
        const double thisIndex = JS_ToInteger(&last);
        RValue_FreeIfNeeded(&last);
        // An unchanged "lastIndex" means an empty match, so it is pushed on by one to keep the
        // loop moving. With an empty pattern on "ab", 0 equals previous and becomes 1, then 1
        // equals previous and becomes 2, until exec finds nothing.
        if (thisIndex == previous) {
            RValue_SetReal(&n, thisIndex + 1);
            JS_Put(regexp, &n, "lastIndex", false);
            previous = thisIndex + 1;
        } else {
            previous = thisIndex;
        }
        RValue text;
        // Slot 0 holds the whole match; its attribute bits are cleared so that the pushed value is
        // bare. text is a plain copy of the slot and is not released here.
        JS_ArrayStore(m.obj)->slots[0].flags &= ~kAttrMask;
        text = JS_ArrayStore(m.obj)->slots[0];
        JS_ArrayPush(JS_ArrayStore(found.obj), &text);
        if (JS_ExceptionUnwinding()) break;
    }
    RValue_FreeIfNeeded(&s);
    RValue_FreeIfNeeded(result);
    // No match at all gives null, not an empty array.
    if (JS_ArrayStoreLength(JS_ArrayStore(found.obj)) == 0) {
        result->v64 = 0;
        result->flags = 0;
        result->kind = kKindNull;
    } else {
        *result = found;
    }
}

void Search(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue s, re;
    if (!ThisText(self, &s)) return;
    if (!RegExpArgument(argc, args, &re)) return RValue_FreeIfNeeded(&s);
    // Only the start of the whole match is read afterwards, so the short vector is enough however
    // many groups the pattern has.
    int ovector[kRegExpShortVector], count;
    const int end = JS_RegExpSearch(re.obj, View(&s).data(), int(View(&s).size()), ovector, kRegExpShortVector, &count, 0);
    RValue_FreeIfNeeded(&s);
    ReturnReal(result, end < 0 ? -1 : ovector[0]);
}

// ---- replace ----------------------------------------------------------------------------------------------

// One match: entry i's bytes are [entries[2i], entries[2i + 1]) (an unset entry is empty).
struct MatchEntries {
    // Entry 0 is the whole match and the capturing groups follow. On "abc" the pair 1, 3 stands
    // for "bc". PCRE marks a group that took no part with -1, which Entry turns into an empty
    // view. A plain text search stores one pair.
    std::vector<int> entries;
    int count() const { return int(entries.size() / 2); }
    std::string_view Entry(std::string_view s, int i) const {
        const int from = entries[size_t(2 * i)], to = entries[size_t(2 * i + 1)];
        return from < 0 ? std::string_view() : s.substr(size_t(from), size_t(to - from));
    }
};

// The replacement text with "$" patterns expanded for one match.
void ExpandReplacement(std::string* out, std::string_view pattern, std::string_view s, const MatchEntries& m, bool groups) {
    const int start = m.entries[0], end = m.entries[1];
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char c = pattern[i];
        // A "$" at the very end has nothing after it to select a pattern, so it is copied like an
        // ordinary character.
        if (c != '$' || i + 1 >= pattern.size()) {
            out->push_back(c);
            continue;
        }
        const char next = pattern[i + 1];
        if (next == '$') {
            out->push_back('$');
        } else if (next == '&') {
            out->append(s.substr(size_t(start), size_t(end - start)));
        } else if (next == '`') {
            out->append(s.substr(0, size_t(start)));
        } else if (next == '\'') {
            out->append(s.substr(size_t(end)));
        } else if (groups && next >= '0' && next <= '9') {
            int d = next - '0';
            // A second digit counts only when there are ten entries or more. With three entries
            // "$12" is group 1 followed by "2"; with ten it means group 12, which does not exist
            // and expands to nothing. "$0" gives the whole match.
            if (m.count() >= 10 && i + 2 < pattern.size() && pattern[i + 2] >= '0' && pattern[i + 2] <= '9') {
                d = d * 10 + (pattern[i + 2] - '0');
                ++i;
            }
            if (d < m.count()) out->append(m.Entry(s, d));
        } else {
            // Unknown patterns stay as written. For a plain text search groups is false, so "$1"
            // also ends here and comes out as "$1".
            out->push_back('$');
            out->push_back(next);
        }
        ++i;
    }
}

// The replacement function's text for one match; false after a throw.
bool CallReplacement(std::string* out, const RValue* function, std::string_view s, const RValue* subject, const MatchEntries& m,
                     const RValue* searchText) {
    // The function receives the match, its groups, the match's byte position and the whole
    // subject. An expression with one group that took part makes four arguments; a plain text
    // search makes three. In both layouts the position is the last but one.
    std::vector<RValue> call;
    if (searchText) {
        call.resize(3);
        call[0].CopyFrom(*searchText);
    } else {
        call.resize(size_t(m.count() + 2));
        for (int i = 0; i < m.count(); ++i) {
            const std::string_view e = m.Entry(s, i);
            JS_SetStringBytes(&call[size_t(i)], e.data(), e.size());
        }
    }
    RValue_SetReal(&call[call.size() - 2], m.entries[0]);
    call.back().CopyFrom(*subject);
    RValue out1, text;
    RValue_SetUndefined(&out1);
    const int r = JS_CallValue(GlobalScriptObject, &out1, function, int(call.size()), call.data());
    for (RValue& v : call) RValue_FreeIfNeeded(&v);
    // The conversion runs only when the call succeeded, so text holds something to release only
    // when ok is true.
    bool ok = r == kJsConverted && TextOf(&out1, &text);
    if (ok) out->append(View(&text)), RValue_FreeIfNeeded(&text);
    RValue_FreeIfNeeded(&out1);
    return ok;
}

void Replace(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue s;
    if (!ThisText(self, &s)) return;
    // text points into s, so each exit below releases s only after the last use of text.
    const std::string_view text = View(&s);
    RValue undefined;
    RValue_SetUndefined(&undefined);
    const RValue* replacement = argc > 1 ? &args[1] : &undefined;
    const bool callable = JS_IsCallableValue(replacement);
    RValue replacementText;
    JS_SetUnset(&replacementText);
    // A replacement that is not callable is converted once, before the search, and then expanded
    // for each match; a callable one is called for each match instead.
    if (!callable && !TextOf(replacement, &replacementText)) return RValue_FreeIfNeeded(&s);

    std::vector<MatchEntries> matches;
    RValue searchText;
    JS_SetUnset(&searchText);
    const bool isRegExp = argc > 0 && JS_IsRegExpObject(&args[0]);
    if (isRegExp) {
        VxObjectBase* regexp = args[0].obj;
        const bool global = JS_RegExpIsGlobal(regexp);
        if (global) {
            RValue zero;
            RValue_SetReal(&zero, 0);
            JS_Put(regexp, &zero, "lastIndex", false);
        }
        // Every match of a global expression is replaced (not only a first batch of them).
        int ovector[kRegExpLongVector], count = 0, start = 0;
        for (;;) {
            const int end = JS_RegExpMatchStep(regexp, text.data(), int(text.size()), ovector, kRegExpLongVector, &count, start);
            if (end < 0 || JS_ExceptionUnwinding()) break;
            // PCRE returns 0 when the vector is too small for all groups. It uses two thirds of
            // the vector for pairs, so 100 integers hold 33 filled entries.
            const int entries = count == 0 ? kRegExpLongVector / 3 : count;
            matches.push_back(MatchEntries{std::vector<int>(ovector, ovector + 2 * entries)});
            if (!global) break;
            // A match that ends where its search started is empty. Searching from there again
            // would find it without end, so the next search starts one byte further on.
            start = end == start ? end + 1 : end;
        }
    } else {
        if (!ArgumentText(argc, args, 0, &searchText)) {
            RValue_FreeIfNeeded(&replacementText);
            return RValue_FreeIfNeeded(&s);
        }
        // A plain text search yields at most one match, the first. An empty search text is found
        // at 0, so the replacement goes in front of the text.
        const size_t at = text.find(View(&searchText));
        if (at != std::string_view::npos) matches.push_back(MatchEntries{{int(at), int(at + View(&searchText).size())}});
    }

    // Built as it grows: no fixed work buffer bounds the result.
    std::string out;
    // Marks the end of the input already written. Replacing each "b" of "abcabc" by "X" writes "a"
    // and "X" (copied is 2), then "ca" and "X" (copied is 5), and the tail "c" completes "aXcaXc".
    size_t copied = 0;
    bool ok = true;
    for (const MatchEntries& m : matches) {
        out.append(text.substr(copied, size_t(m.entries[0]) - copied));
        if (callable) {
            ok = CallReplacement(&out, replacement, text, &s, m, isRegExp ? nullptr : &searchText);
            if (!ok) break;
        } else {
            ExpandReplacement(&out, View(&replacementText), text, m, isRegExp);
        }
        copied = size_t(m.entries[1]);
    }
    // After a throw in the replacement function the partial text is dropped and result keeps its
    // value; the releases below run either way.
    if (ok) {
        out.append(text.substr(copied));
        ReturnText(result, out);
    }
    RValue_FreeIfNeeded(&searchText);
    RValue_FreeIfNeeded(&replacementText);
    RValue_FreeIfNeeded(&s);
}

// ---- slice, substring, split --------------------------------------------------------------------------------

void Slice(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue s;
    if (!ThisText(self, &s)) return;
    C_UTF16String u(View(&s).data(), View(&s).size());
    RValue_FreeIfNeeded(&s);
    const double len = u.count;
    // Negative bounds count from the end: for "hello", -3 and -1 become 2 and 4, which selects
    // "ll". Bounds that end up crossed give an empty string, not a swapped range.
    auto bound = [len](double x) { return x < 0 ? std::fmax(len + x, 0) : std::fmin(x, len); };
    const double start = bound(IntegerArgument(argc, args, 0));
    const double end = argc > 1 && args[1].Kind() != kKindUndefined ? bound(IntegerArgument(argc, args, 1)) : len;
    ReturnText(result, end > start ? JS_UTF16ToUTF8(u.units, int32_t(start), int32_t(end)) : std::string());
}

void Substring(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue s;
    if (!ThisText(self, &s)) return;
    C_UTF16String u(View(&s).data(), View(&s).size());
    RValue_FreeIfNeeded(&s);
    const double len = u.count;
    // Negative bounds become 0 instead of counting from the end, and crossed bounds are swapped:
    // "hello" with 4 and 1 gives "ell".
    auto bound = [len](double x) { return x < 0 ? 0 : std::fmin(x, len); };
    double start = bound(IntegerArgument(argc, args, 0));
    double end = argc > 1 && args[1].Kind() != kKindUndefined ? bound(IntegerArgument(argc, args, 1)) : len;
    if (start > end) std::swap(start, end);
    ReturnText(result, JS_UTF16ToUTF8(u.units, int32_t(start), int32_t(end)));
}

void Split(RValue* result, CInstance* self, CInstance*, int argc, RValue* args) {
    RValue s;
    if (!ThisText(self, &s)) return;
    const std::string_view text = View(&s);
    RValue a;
    JS_CreateArrayObject(&a, 0);
    CurrentObjectGuard guard(a.obj);
    VxObjectBase* store = JS_ArrayStore(a.obj);
    // The largest unsigned 32-bit value, which in practice means no limit.
    double limit = 4294967295.0;
    if (argc > 1 && args[1].Kind() != kKindUndefined) {
        RValue n;
        JS_SetUnset(&n);
        if (JS_ToUint32(&n, &args[1]) == kJsConverted) limit = n.real;
    }
    // Returns false without adding the piece when the array already holds limit elements; callers
    // use that to stop.
    auto append = [&](std::string_view piece) {
        if (double(JS_ArrayStoreLength(store)) >= limit) return false;
        RValue v;
        JS_SetStringBytes(&v, piece.data(), piece.size());
        JS_ArrayPush(store, &v);
        RValue_FreeIfNeeded(&v);
        return true;
    };
    bool ok = true;
    if (argc == 0 || args[0].Kind() == kKindUndefined) {
        // No separator: S whole, whatever the limit.
        JS_ArrayPush(store, &s);
    } else if (limit == 0) {
    } else if (JS_IsRegExpObject(&args[0])) {
        VxObjectBase* regexp = args[0].obj;
        int ovector[kRegExpLongVector], count = 0;
        const int length = int(text.size());
        if (length == 0) {
            // An empty text gives one empty piece, unless the expression matches the empty text;
            // then the array stays empty.
            if (JS_RegExpSearch(regexp, "", 0, ovector, kRegExpLongVector, &count, 0) < 0) append(text);
        } else {
            const int groups = JS_RegExpCaptureCount(regexp);
            // p is where the current piece starts and q is where the next search starts; they
            // differ only while empty matches are being skipped.
            int p = 0, q = 0;
            bool full = false;
            while (q < length && !full) {
                const int e = JS_RegExpSearch(regexp, text.data(), length, ovector, kRegExpLongVector, &count, q);
                if (e < 0) break;
                // A match that ends at p would cut off nothing, so only q moves. Splitting "ab" by
                // an empty pattern skips the match at 0, cuts "a" at 1, skips the match at 1 and
                // leaves "b" as the tail.
                if (e == p) {
                    ++q;
                    continue;
                }
                full = !append(text.substr(size_t(p), size_t(ovector[0] - p)));
                // Groups are placed between the pieces: splitting "a1b" by an expression that
                // captures the digit gives "a", "1", "b". Each group counts toward the limit.
                for (int g = 1; g <= groups && !full; ++g) {
                    if (g < count && ovector[2 * g] >= 0) {
                        full = !append(text.substr(size_t(ovector[2 * g]), size_t(ovector[2 * g + 1] - ovector[2 * g])));
                    } else if (g < count) {
                        full = !append(std::string_view());
                    } else if (double(JS_ArrayStoreLength(store)) < limit) {
                        // Groups from count on have no result from PCRE and become undefined. This
                        // value does not go through append, so the limit is tested here.
                        RValue undefined;
                        RValue_SetUndefined(&undefined);
                        JS_ArrayPush(store, &undefined);
                    } else {
                        full = true;
                    }
                }
                p = q = e;
            }
            // The rest after the last separator is also a piece, and an empty one when the
            // separator ends the text.
            if (!full) append(text.substr(size_t(p)));
        }
    } else {
        RValue separator;
        ok = TextOf(&args[0], &separator);
        if (ok) {
            const std::string_view r = View(&separator);
            if (text.empty()) {
                // An empty text split by an empty separator gives an empty array; with another
                // separator it gives one empty piece.
                if (!r.empty()) append(text);
            } else if (r.empty()) {
                // An empty separator splits between bytes.
                bool room = true;
                for (size_t i = 0; i < text.size() && room; ++i) room = append(text.substr(i, 1));
            } else {
                size_t p = 0;
                bool room = true;
                // Splitting "a,b," by "," cuts "a" at 1 and "b" at 3; then p is 4, nothing more is
                // found, and the tail adds an empty piece.
                for (size_t q; room && (q = text.find(r, p)) != std::string_view::npos; p = q + r.size()) room = append(text.substr(p, q - p));
                if (room) append(text.substr(p));
            }
            RValue_FreeIfNeeded(&separator);
        }
    }
    RValue_FreeIfNeeded(&s);
    if (!ok) return;
    RValue_FreeIfNeeded(result);
    *result = a;
}

// ---- Case and trim ------------------------------------------------------------------------------------------

// The simple case mappings of the C library's UTF-8 locale (ASCII only when it is missing).
locale_t CaseLocale() {
    // Created on the first call and kept for the rest of the run, so callers must not free it.
    // They test for null, which newlocale returns on failure.
    static locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return locale;
}

template <bool kUpper>
void ChangeCase(RValue* result, CInstance* self, CInstance*, int, RValue*) {
    RValue s;
    if (!ThisText(self, &s)) return;
    const std::string_view text = View(&s);
    std::string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const uint8_t*>(text.data());
    const uint8_t* end = p + text.size();
    locale_t locale = CaseLocale();
    while (p < end && *p) {
        uint32_t cp = DecodeStep(&p, end);
        // Unvalidated four-byte input can decode to as much as 0x1FFFFF; values above 0x10FFFF are
        // not valid code points and are passed on without mapping.
        if (cp <= 0x10FFFF) {
            if (locale) {
                cp = uint32_t(kUpper ? towupper_l(wint_t(cp), locale) : towlower_l(wint_t(cp), locale));
            } else if (cp < 0x80) {
                cp = uint32_t(kUpper ? std::toupper(int(cp)) : std::tolower(int(cp)));
            }
        }
        AppendCodePoint(&out, cp);
    }
    RValue_FreeIfNeeded(&s);
    ReturnText(result, out);
}

// Takes decoded code points, not bytes, because 0xA0, 0x2028 and 0x2029 need more than one byte in
// UTF-8.
bool IsTrimmed(uint32_t cp) {
    switch (cp) {
        case 0x09: case 0x0A: case 0x0C: case 0x0D: case 0x20: case 0xA0: case 0x2028: case 0x2029: return true;
        default: return false;
    }
}

void Trim(RValue* result, CInstance* self, CInstance*, int, RValue*) {
    RValue s;
    if (!ThisText(self, &s)) return;
    const std::string_view text = View(&s);
    const auto* begin = reinterpret_cast<const uint8_t*>(text.data());
    const uint8_t* end = begin + text.size();
    const uint8_t* first = nullptr;
    const uint8_t* last = nullptr;  // one past the last kept code point
    // One forward pass is enough: first is set once, while last moves after each character that
    // stays, so inner blanks are kept. In "  a b " first ends at offset 2 and last at 5, leaving
    // "a b".
    for (const uint8_t* p = begin; p < end && *p;) {
        const uint8_t* at = p;
        if (!IsTrimmed(DecodeStep(&p, end))) {
            if (!first) first = at;
            last = p;
        }
    }
    const std::string kept = first ? std::string(reinterpret_cast<const char*>(first), size_t(last - first)) : std::string();
    RValue_FreeIfNeeded(&s);
    ReturnText(result, kept);
}

// length is only handed on to JS_CreateNativeFunction; the routines themselves go by argc.
struct MethodRow {
    const char* name;
    BuiltinRoutine routine;
    int length;
};

// String.prototype in its registration order.
constexpr MethodRow kStringMethods[] = {
    {"toString", ValueOf, 0},
    {"valueOf", ValueOf, 0},
    {"charAt", CharAt, 1},
    {"charCodeAt", CharCodeAt, 1},
    {"concat", Concat, 1},
    {"indexOf", IndexOf, 1},
    {"lastIndexOf", LastIndexOf, 1},
    {"localeCompare", LocaleCompare, 1},
    {"match", Match, 1},
    {"replace", Replace, 2},
    {"search", Search, 1},
    {"slice", Slice, 2},
    {"split", Split, 2},
    {"substring", Substring, 2},
    {"toLowerCase", ChangeCase<false>, 0},
    {"toUpperCase", ChangeCase<true>, 0},
    {"toLocaleLowerCase", JS_Unimplemented, 0},
    {"toLocaleUpperCase", JS_Unimplemented, 0},
    {"trim", Trim, 0},
};

}  // namespace

// Two passes: the first counts the units, the second fills them. Both must stop under the same
// condition and decode alike, or the writes would not fit the allocation. When there is nothing to
// decode, nothing is allocated.
C_UTF16String::C_UTF16String(const char* text, size_t length) {
    const auto* begin = reinterpret_cast<const uint8_t*>(text);
    const uint8_t* end = begin + length;
    int32_t n = 0;
    for (const uint8_t* p = begin; p < end && *p;) n += DecodeStep(&p, end) > 0xFFFF ? 2 : 1;
    if (n == 0) return;
    units = static_cast<uint16_t*>(MEM_ALLOC(sizeof(uint16_t) * size_t(n)));
    count = n;
    int32_t i = 0;
    for (const uint8_t* p = begin; p < end && *p;) {
        const uint32_t cp = DecodeStep(&p, end);
        if (cp > 0xFFFF) {
            units[i++] = uint16_t(0xD800 | ((cp - 0x10000) >> 10 & 0x3FF));
            units[i++] = uint16_t(0xDC00 | (cp & 0x3FF));
        } else {
            units[i++] = uint16_t(cp);
        }
    }
}

// The units come from MEM_ALLOC, so they go back to MemoryManager_Free and not to delete.
C_UTF16String::~C_UTF16String() { MemoryManager_Free(units); }

std::string JS_UTF16ToUTF8(const uint16_t* units, int32_t from, int32_t to) {
    std::string out;
    for (int32_t i = from; i < to; ++i) {
        uint32_t cp = units[i];
        // A pair is joined only when both halves lie before to; a range that cuts through it
        // encodes the lone half by itself. 0xD83D and 0xDE00 give 0x10000 + 0xF400 + 0x200, which
        // is 0x1F600.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < to && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (units[i + 1] - 0xDC00u);
            ++i;
        }
        AppendCodePoint(&out, cp);
    }
    return out;
}

VxObjectBase* JS_NewStringObject(const RValue* text) {
    VxObjectBase* object = JS_NewPlainObject();
    // Before the prototype is set up, or after it is forgotten, new objects fall back to the
    // general object prototype.
    object->prototype = StringPrototype ? StringPrototype : JS_ObjectPrototype;
    object->className = "String";
    object->getOwnProperty = JS_StringGetOwnPropertyHook;
    RValue primitive;
    if (text && text->Kind() == kKindString) {
        primitive.CopyFrom(*text);
    } else {
        JS_SetStringBytes(&primitive, "", 0);
    }
    const std::string_view view = View(&primitive);
    // Built from the object's primitive text, so the bytes and the code units describe the same
    // string. The two are not kept in step later, so code that changes one must also replace the
    // other.
    auto* units = new C_UTF16String(view.data(), view.size());
    object->AddValueProperty("[[PrimitiveValue]]", &primitive, kAttrNone);
    RValue_FreeIfNeeded(&primitive);
    RValue owned;
    owned.ptr = units;
    owned.flags = 0;
    owned.kind = kKindPtr;
    object->AddValueProperty(kUnitsField, &owned, kAttrNone);
    // Set on the stored field itself, to mark it as the owner of the C_UTF16String; this function
    // does not delete that object.
    object->FindProperty(kUnitsField)->flags = kFlagOwnsObject;
    // The index properties are answered by the hook and listed by the property iterator, so a long
    // text does not put one name per code unit into the shared name table.
    object->AddRealProperty("length", units->count, kAttrNone);
    return object;
}

int32_t JS_StringObjectLength(VxObjectBase* object) {
    const C_UTF16String* units = UnitsOf(object);
    // -1 marks an object without units, so it can be told apart from an empty string, whose length
    // is 0.
    return units ? units->count : -1;
}

void JS_StringGetOwnPropertyHook(VxObjectBase* object, RValue* out, const char* name) {
    JS_GetOwnPropertyHook(object, out, name);
    // An ordinary own property wins; an index is considered only when the plain lookup found
    // nothing. From here on, an early return leaves out unset.
    if (!JS_IsAbsent(out)) return;
    JS_SetUnset(out);
    // Only the canonical text of a non-negative integer names an index.
    if (!*name || (name[0] == '0' && name[1]) || std::strlen(name) > 10) return;
    // At most ten digits reach the loop, so n stays below ten thousand million and cannot
    // overflow.
    uint64_t n = 0;
    for (const char* p = name; *p; ++p) {
        if (*p < '0' || *p > '9') return;
        n = n * 10 + uint64_t(*p - '0');
    }
    const C_UTF16String* units = UnitsOf(object);
    // Compared as 64-bit values before the casts below, so a large index such as 4294967296 cannot
    // be cut down to a valid one.
    if (!units || n >= uint64_t(units->count)) return;
    const std::string text = JS_UTF16ToUTF8(units->units, int32_t(n), int32_t(n) + 1);
    // A plain copy as hooks give it: the string stays alive as the object's cached character.
    RValue* cache = object->FindOrAddSlot("[[CharCache]]");
    // The slot is shared by all indices of the object: the next index lookup releases this string,
    // so the plain copy in out must not be relied on after that.
    RValue_FreeIfNeeded(cache);
    JS_SetStringBytes(cache, text.data(), text.size());
    *out = *cache;
    out->flags = kAttrEnumerable;
}

void JS_InitStringPrototype() {
    VxObjectBase* prototype = JS_NewPlainObject();
    prototype->className = "[[String]]";
    // From here on JS_NewStringObject links new objects to this prototype.
    StringPrototype = prototype;
    prototype->AddRealProperty("length", 0, kAttrNone);
    prototype->AddStringProperty("[[PrimitiveValue]]", "", kAttrNone);
    for (const MethodRow& m : kStringMethods) {
        prototype->AddObjectProperty(m.name, JS_CreateNativeFunction(m.routine, m.length, false), kAttrHidden);
    }
    CScriptRef* constructor = JS_CreateNativeFunction(StringCall, 1, false);
    // The two routines make the difference between a call, which returns a plain string, and
    // construction, which returns a String object.
    constructor->construct = StringConstruct;
    // Links the constructor to the prototype; the "constructor" property added below is the link
    // back.
    JS_SetObject(constructor->GetSlot(kSlotPrototypeOrGetter), prototype, kAttrNone);
    constructor->AddObjectProperty("fromCharCode", JS_CreateNativeFunction(FromCharCode, 1, false), kAttrNone);
    prototype->AddObjectProperty("constructor", constructor, kAttrNone);
    if (GlobalScriptObject) GlobalScriptObject->AddObjectProperty("String", constructor, kAttrNone);
}

// Drops the pointer without freeing the object, so a later JS_InitStringPrototype can start
// afresh.
void JS_ForgetStringPrototype() { StringPrototype = nullptr; }
