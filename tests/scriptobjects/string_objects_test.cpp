// tests/scriptobjects/string_objects_test.cpp: String objects: UTF-16 units, the index hook and the String.prototype methods.
#include <cmath>
#include <string>

#include "scriptobjects/array_objects.h"
#include "scriptobjects/string_objects.h"
#include "tests/scriptobjects/script_objects_fixture.h"

namespace {

// "a", "é" (two bytes), an emoji above U+FFFF (four bytes).
constexpr const char* kMixed = "a\xC3\xA9\xF0\x9F\x98\x80";

// Counts from the end to find the position, since groups shift it: a string search passes three
// arguments and the position is args[1], while "(X)" passes four and it is args[2].
void Shout(RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
    // (match, position, subject) for a string search; (match, groups..., position, subject) for a RegExp.
    std::string text = "<" + std::string(RValue_StringText(&args[0])) + "@" + std::to_string(int(args[argc - 2].real)) + ">";
    // Frees what the result held before it is overwritten, as the new string replaces the old
    // reference without releasing it.
    RValue_FreeIfNeeded(result);
    RValue_InitString(result, text.c_str());
}

// Methods are looked up by path and called as script functions, so each check covers the lookup
// and the call as well as the routine.
class StringObjects : public ScriptObjectsTest {
protected:
    // A method called on a new String object of the text.
    RValue On(const char* text, const char* method, std::vector<RValue> args = {}) {
        RValue s = Str(text);
        // Each call wraps the text in a new String object, so nothing carries over from one check
        // to the next.
        return Call(Path(std::string("String.prototype.") + method), JS_NewStringObject(&s), std::move(args));
    }
    RValue Re(const char* pattern, const char* flags = "") {
        return Call(Path("RegExp"), GlobalScriptObject, {Str(pattern), Str(flags)});
    }
    RValue Fn(BuiltinRoutine routine) { return Obj(JS_CreateNativeFunction(routine, 0, false)); }
    // Array elements joined with "|", so empty pieces show.
    std::string Pieces(const RValue& a) {
        // A failed match gives null, which has no object to call join on.
        if (a.Kind() == kKindNull) return "null";
        // An empty array and an array with one empty piece both join to "", so where that matters
        // the length must be checked separately.
        return Text(Call(Path("Array.prototype.join"), a.obj, {Str("|")}));
    }
};

TEST_F(StringObjects, UnitsAndTheIndexHook) {
    RValue text = Str(kMixed);
    VxObjectBase* s = JS_NewStringObject(&text);
    RValue v;
    JS_SetUnset(&v);
    JS_Get(s, &v, "length");
    // Four units from seven bytes: one each for the first two characters and a surrogate pair for
    // the emoji.
    EXPECT_EQ(v.real, 4);
    JS_GetOwnProperty(s, &v, "3");
    EXPECT_EQ(std::string(RValue_StringText(&v)), "\xED\xB8\x80");  // the lone low surrogate
    // A unit read through the index hook is enumerable but neither writable nor configurable.
    EXPECT_EQ(v.flags & kAttrMask, kFlagEnumerable);
    JS_GetOwnProperty(s, &v, "1");
    EXPECT_EQ(std::string(RValue_StringText(&v)), "\xC3\xA9");
    // Only the plain decimal spelling of an index below the length counts: "4" is one past the
    // end, and "01" and "1.0" are not read as 1.
    for (const char* notIndex : {"4", "01", "-1", "1.0", ""}) {
        JS_GetOwnProperty(s, &v, notIndex);
        EXPECT_EQ(v.Kind(), kKindUnset) << notIndex;
    }
    EXPECT_EQ(Text(Call(Path("Object.keys"), GlobalScriptObject, {Obj(s)})), "0,1,2,3");
    EXPECT_EQ(Text(Call(Path("Object.prototype.toString"), s)), "[object String]");

    // Unit 2 is the high half of the emoji, returned alone and not as the whole code point.
    EXPECT_EQ(On(kMixed, "charCodeAt", {Num(2)}).real, 0xD83D);
    EXPECT_EQ(On(kMixed, "charCodeAt", {Num(9)}).real, 0);
    EXPECT_EQ(Text(On(kMixed, "charAt", {Num(1)})), "\xC3\xA9");
    EXPECT_EQ(Text(On(kMixed, "charAt", {Num(-1)})), "");
    // The two halves are joined into one four-byte sequence instead of being encoded separately.
    EXPECT_EQ(Text(Call(Path("String.fromCharCode"), GlobalScriptObject, {Num(0xD83D), Num(0xDE00)})), "\xF0\x9F\x98\x80");
    EXPECT_EQ(Text(Call(Path("String.fromCharCode"), GlobalScriptObject, {Num(65.7)})), "A");

    // The constructor called and constructed; ToObject of a text makes the same kind of object.
    EXPECT_EQ(Text(Call(Path("String"), GlobalScriptObject, {Num(1.5)})), "1.5");
    // A call without arguments gives the empty text, not "undefined".
    EXPECT_EQ(Text(Call(Path("String"), GlobalScriptObject)), "");
    RValue wrapped;
    JS_SetUnset(&wrapped);
    ASSERT_EQ(F_JS_ToObject(&wrapped, &text), kJsConverted);
    EXPECT_EQ(JS_StringObjectLength(wrapped.obj), 4);
    Call(Path("String.prototype.valueOf"), JS_NewPlainObject());
    EXPECT_EQ(Thrown(), "TypeError: NoMessage");
    Call(Path("String.prototype.toLocaleUpperCase"), s);
    EXPECT_EQ(Thrown(), "ReferenceError: unimplemented function");
}

TEST_F(StringObjects, UnitMethods) {
    // Results are compared as text after ToString, so a numeric answer such as -1 is written "-1".
    struct Case {
        const char* text;
        const char* method;
        std::vector<RValue> args;
        const char* result;
    };
    // Positions out of range differ by method. indexOf brings a start of 5 in "abc" down to 3,
    // while lastIndexOf with -1 finds nothing, even an "a" at 0. slice counts negatives from the
    // end, so -3 in "hello" starts at 2, and it gives nothing when start passes end; substring
    // turns negatives into 0 and swaps the two, so (3, 1) reads units 1 and 2. trim keeps a
    // vertical tab.
    const Case cases[] = {
        {"abc", "indexOf", {Str(""), Num(5)}, "3"},
        {"abcabc", "indexOf", {Str("c"), Num(3)}, "5"},
        {"abc", "indexOf", {Str("x")}, "-1"},
        {kMixed, "indexOf", {Str("\xF0\x9F\x98\x80")}, "2"},
        {"abcabc", "lastIndexOf", {Str("b")}, "4"},
        {"abcabc", "lastIndexOf", {Str("b"), Num(3)}, "1"},
        {"abc", "lastIndexOf", {Str("a"), Num(-1)}, "-1"},
        {"abc", "lastIndexOf", {Str("bc"), Num(-1)}, "-1"},
        {"abc", "lastIndexOf", {Str("a"), Num(NAN)}, "0"},
        {"hello", "slice", {Num(1), Num(-1)}, "ell"},
        {"hello", "slice", {Num(-3)}, "llo"},
        {"hello", "slice", {Num(3), Num(1)}, ""},
        {"hello", "substring", {Num(3), Num(1)}, "el"},
        {"hello", "substring", {Num(-3), Num(2)}, "he"},
        {kMixed, "slice", {Num(2)}, "\xF0\x9F\x98\x80"},
        {"ab", "concat", {Num(1), Str("c")}, "ab1c"},
        {"A", "localeCompare", {Str("a")}, "-1"},
        {"b", "localeCompare", {Str("a")}, "1"},
        {"\xC3\x89tat", "toLowerCase", {}, "\xC3\xA9tat"},
        {"stra\xC3\x9F" "e", "toUpperCase", {}, "STRA\xC3\x9F" "E"},  // no simple mapping for sharp s
        {" \t\xC2\xA0x\x0B y\xC2\xA0\n", "trim", {}, "x\x0B y"},
        {"\x0Bx\x0B", "trim", {}, "\x0Bx\x0B"},
        {" \xE2\x80\xA8 ", "trim", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " on " + c.text);
        EXPECT_EQ(Text(On(c.text, c.method, c.args)), c.result);
    }
}

TEST_F(StringObjects, RegularExpressionMethods) {
    // match
    RValue g = Re("o", "g");
    // With "g" the result lists every match; the two words hold four of them.
    EXPECT_EQ(Pieces(On("foo boo", "match", {g})), "o|o|o|o");
    RValue last;
    JS_SetUnset(&last);
    JS_Get(g.obj, &last, "lastIndex");
    EXPECT_EQ(last.real, 0);
    EXPECT_EQ(On("xyz", "match", {Re("o", "g")}).Kind(), kKindNull);
    // The text is compiled as a pattern, so \d works. The array holds the first match and then its
    // group, both "1"; the later 2 is not reported.
    EXPECT_EQ(Pieces(On("a1b2", "match", {Str("(\\d)")})), "1|1");  // not global: exec's array
    // Empty matches are found at 0, 1, 2 and 3, the end included, so four empty pieces join into
    // three bars.
    EXPECT_EQ(Pieces(On("aaa", "match", {Re("", "g")})), "|||");   // empty matches still move on

    // search: byte positions, lastIndex untouched
    EXPECT_EQ(On("\xC3\xA9" "ab", "search", {Re("b")}).real, 3);
    EXPECT_EQ(On("abc", "search", {Str("x")}).real, -1);

    struct Case {
        const char* text;
        std::vector<RValue> args;
        const char* result;
    };
    // Without "g" only the first match is replaced. "$1" stays as written when the search is a
    // plain string with no groups, but "$3" becomes empty when the pattern has two groups. "$0"
    // gives the whole match, as "$&" does.
    const Case replaces[] = {
        {"aXbXc", {Str("X"), Str("-")}, "a-bXc"},
        {"abc", {Str("b"), Str("[$&$&]")}, "a[bb]c"},
        {"abc", {Str("b"), Str("[$`|$']")}, "a[a|c]c"},
        {"abc", {Str("b"), Str("$$-$1-$")}, "a$-$1-$c"},
        {"abc", {Str("z"), Str("-")}, "abc"},
        {"aXbXc", {Re("X", "g"), Str("-")}, "a-b-c"},
        {"abc", {Re("z", "g"), Str("-")}, "abc"},
        {"john smith", {Re("(\\w+) (\\w+)"), Str("$2, $1 ($0) $3")}, "smith, john (john smith) "},
        {"ab", {Re("", "g"), Str("-")}, "-a-b-"},
        {"aXbX", {Str("X"), Fn(Shout)}, "a<X@1>bX"},
        {"aXbX", {Re("(X)", "g"), Fn(Shout)}, "a<X@1>b<X@3>"},
    };
    for (const Case& c : replaces) {
        SCOPED_TRACE(std::string("replace on ") + c.text);
        EXPECT_EQ(Text(On(c.text, "replace", c.args)), c.result);
    }
    // More matches than a fixed batch: every one is replaced, and the result outgrows 32 KiB.
    const std::string many(40000, 'x');
    const std::string replaced = Text(On(many.c_str(), "replace", {Re("x", "g"), Str("yy")}));
    EXPECT_EQ(replaced, std::string(80000, 'y'));

    // Captured groups become pieces of their own and count toward the limit, so splitting "a1b2c"
    // by (\d) with limit 2 stops after "a" and "1". Separators at either end leave empty pieces
    // there.
    const Case splits[] = {
        {"a,b,c", {Str(",")}, "a|b|c"},
        {"a,b,c", {Str(","), Num(2)}, "a|b"},
        {"a,b,c", {Str(","), Num(0)}, ""},
        {"abc", {Str("")}, "a|b|c"},
        {"abc", {}, "abc"},
        {"", {Str(",")}, ""},  // one empty piece
        {"", {Re("x")}, ""},
        {"a1b22c", {Re("\\d+")}, "a|b|c"},
        {"a1b2c", {Re("(\\d)")}, "a|1|b|2|c"},
        {"a1b2c", {Re("(\\d)"), Num(2)}, "a|1"},
        {"ab", {Re("")}, "a|b"},
        {",a,", {Str(",")}, "|a|"},
    };
    for (const Case& c : splits) {
        SCOPED_TRACE(std::string("split on ") + c.text);
        EXPECT_EQ(Pieces(On(c.text, "split", c.args)), c.result);
    }
    // Pieces shows "" for both results, so the lengths are read from the array store: a separator
    // that is not found leaves one empty piece, while splitting empty text by empty text leaves
    // none.
    RValue emptyText = On("", "split", {Str(",")});
    EXPECT_EQ(JS_ArrayStoreLength(JS_ArrayStore(emptyText.obj)), 1u);
    EXPECT_EQ(JS_ArrayStoreLength(JS_ArrayStore(On("", "split", {Str("")}).obj)), 0u);

    // The text argument has to compile as a pattern, so a malformed one raises the constructor's
    // error.
    On("a", "match", {Str("(")});
    EXPECT_EQ(Thrown(), "SyntaxError: missing )");
}

TEST_F(StringObjects, ArrayConversionsReachStrings) {
    // toLocaleString converts each element to an object and calls its method.
    RValue items[] = {Str("x"), Str("y")};
    RValue a = Obj(JS_NewArrayObject(2, items));
    EXPECT_EQ(Text(Call(Path("Array.prototype.toLocaleString"), a.obj)), "x,y");
}

}  // namespace
