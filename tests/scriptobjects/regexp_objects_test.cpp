// tests/scriptobjects/regexp_objects_test.cpp: RegExp construction, exec, test, toString and the match limits.
#include <string>

#include "scriptobjects/array_objects.h"
#include "scriptobjects/regexp_objects.h"
#include "tests/scriptobjects/script_objects_fixture.h"

namespace {

class RegExpObjects : public ScriptObjectsTest {
protected:
    RValue Re(const char* pattern, const char* flags = nullptr) {
        std::vector<RValue> args{Str(pattern)};
        if (flags) args.push_back(Str(flags));
        return Call(Path("RegExp"), GlobalScriptObject, args);
    }
    RValue Exec(const RValue& re, const char* subject) { return Call(Path("RegExp.prototype.exec"), re.obj, {Str(subject)}); }
    static double Field(const RValue& o, const char* name) {
        RValue v;
        JS_SetUnset(&v);
        JS_Get(o.obj, &v, name);
        return v.real;
    }
    static std::string TextField(const RValue& o, const char* name) {
        RValue v;
        JS_SetUnset(&v);
        JS_Get(o.obj, &v, name);
        std::string text = Text(v);
        RValue_FreeIfNeeded(&v);
        return text;
    }
};

TEST_F(RegExpObjects, ConstructionAndFlags) {
    struct Case {
        const char* pattern;
        const char* flags;
        const char* thrown;
        const char* text;
    };
    const Case cases[] = {
        {"a", "gim", "", "/a/gim"},
        {"a", "mig", "", "/a/gim"},
        {"a", "", "", "/a/"},
        {"a", "gg", "SyntaxError: malformed flags in RegExp", ""},
        {"a", "x", "SyntaxError: malformed flags in RegExp", ""},
        {"(a", nullptr, "SyntaxError: missing )", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " " + (c.flags ? c.flags : "-"));
        RValue re = Re(c.pattern, c.flags);
        EXPECT_EQ(Thrown(), c.thrown);
        if (*c.text) {
            EXPECT_EQ(Text(Call(Path("RegExp.prototype.toString"), re.obj)), c.text);
        }
    }

    RValue original = Re("b+", "gi");
    RValue copy = Call(Path("RegExp"), GlobalScriptObject, {original});
    EXPECT_NE(copy.obj, original.obj);
    EXPECT_EQ(Text(Call(Path("RegExp.prototype.toString"), copy.obj)), "/b+/gi");
    Call(Path("RegExp"), GlobalScriptObject, {original, Str("m")});
    EXPECT_EQ(Thrown(), "TypeError: flags is not undefined at RegExp construction");
    EXPECT_EQ(Text(Call(Path("RegExp.prototype.toString"), Re("").obj)), "//");

    // The prototype has the class but no pattern.
    Call(Path("RegExp.prototype.exec"), Path("RegExp.prototype").obj, {Str("a")});
    EXPECT_EQ(Thrown(), "TypeError: NoMessage");
    Call(Path("RegExp.prototype.test"), Path("RegExp.prototype").obj, {Str("a")});
    EXPECT_EQ(Thrown(), "TypeError: NoMessage");
    Call(Path("RegExp.prototype.toString"), JS_NewPlainObject());
    EXPECT_EQ(Thrown(), "TypeError: NoMessage");
}

TEST_F(RegExpObjects, ExecReportsBytePositions) {
    RValue re = Re("(b+)(x)?");
    RValue m = Exec(re, "abbc");
    ASSERT_TRUE(JS_IsObjectValue(&m));
    EXPECT_EQ(Text(m), "bb,bb,");  // the group after the result count is undefined
    EXPECT_EQ(Field(m, "index"), 1);
    EXPECT_EQ(TextField(m, "input"), "abbc");
    EXPECT_EQ(Field(m, "length"), 3);
    EXPECT_EQ(Field(re, "lastIndex"), 3);  // set even without "g"

    // Positions count bytes: "é" is two.
    RValue m2 = Exec(re, "\xC3\xA9" "b");
    EXPECT_EQ(Field(m2, "index"), 2);
    EXPECT_EQ(Field(re, "lastIndex"), 3);

    // A global expression starts at "lastIndex"; past the end there is no match and it returns to 0.
    RValue g = Re("o", "g");
    EXPECT_EQ(Field(Exec(g, "foo"), "index"), 1);
    EXPECT_EQ(Field(Exec(g, "foo"), "index"), 2);
    EXPECT_EQ(Exec(g, "foo").Kind(), kKindNull);
    EXPECT_EQ(Field(g, "lastIndex"), 0);
    const RValue far = Num(10);
    JS_Put(g.obj, &far, "lastIndex", false);
    EXPECT_EQ(Exec(g, "foo").Kind(), kKindNull);
    EXPECT_EQ(Field(g, "lastIndex"), 0);

    // Case-insensitive and multi-line options reach PCRE.
    EXPECT_EQ(Field(Exec(Re("^B", "im"), "a\nb"), "index"), 2);
}

TEST_F(RegExpObjects, TestLeavesLastIndexAlone) {
    RValue g = Re("a", "g");
    const RValue one = Num(1);
    JS_Put(g.obj, &one, "lastIndex", false);
    EXPECT_EQ(Call(Path("RegExp.prototype.test"), g.obj, {Str("aba")}).real, 1);
    EXPECT_EQ(Call(Path("RegExp.prototype.test"), g.obj, {Str("aba")}).real, 1);
    EXPECT_EQ(Field(g, "lastIndex"), 1);
    EXPECT_EQ(Call(Path("RegExp.prototype.test"), g.obj, {Str("bbb")}).real, 0);

    // \G needs the retry from every position: each retry moves where the search starts.
    RValue anchored = Re("\\Gb");
    EXPECT_EQ(Field(Exec(anchored, "ab"), "index"), 1);
}

TEST_F(RegExpObjects, PathologicalPatternsStopAtTheLimits) {
    // Exponential backtracking: the match limit ends the search as no match instead of a hang.
    RValue re = Re("(a+)+$");
    const std::string subject = std::string(40, 'a') + "b";
    EXPECT_EQ(Call(Path("RegExp.prototype.test"), re.obj, {Str(subject.c_str())}).real, 0);
    // Deep recursion over a long subject stops at the recursion limit rather than the stack's end.
    RValue deep = Re("(a|b)*$");
    const std::string longSubject(200000, 'a');
    EXPECT_EQ(Call(Path("RegExp.prototype.test"), deep.obj, {Str(longSubject.c_str())}).real, 0);
}

}  // namespace
