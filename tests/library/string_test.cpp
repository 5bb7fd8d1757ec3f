// tests/library/string_test.cpp: the string built-ins as one table over ASCII and multi-byte text, the UTF-8
// routines on ill-formed text, case conversion without the process-wide locale, and the family's string rows.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <locale.h>
#include <string>
#include <vector>
#include <wctype.h>

#include "core/memory_manager.h"
#include "library/string_routines.h"
#include "library/utf8.h"
#include "tests/library/math_family_fixture.h"

namespace {

using Strings = MathFamily;

// An argument or an expected result: a text or a number.
struct Val {
    // The constructors are implicit so that a table row can list bare texts and numbers. The int
    // form is needed as well as the double one: a literal 0 converts equally well to a null
    // pointer and to a double, and would be ambiguous without an exact match.
    Val(const char* t) : text(t) {}
    Val(double d) : real(d) {}
    Val(int i) : real(i) {}
    // Doubles as the tag: non-null means a text, null means the number in real counts. An empty
    // text is a non-null pointer, so it still counts as a text.
    const char* text = nullptr;
    double real = 0;
};

// A text result holds a string record that the caller must release with RValue_FreeIfNeeded; a
// number needs no release.
RValue Make(const Val& v) {
    RValue r;
    if (v.text) {
        RValue_InitString(&r, v.text);
    } else {
        RValue_SetReal(&r, v.real);
    }
    return r;
}

// A null text is turned into an empty one because std::string must not be built from a null
// pointer. The two cases look the same to the caller, so a test that cares about the kind has to
// check it separately.
std::string Text(const RValue& r) {
    const char* t = RValue_StringText(&r);
    return t ? t : "";
}

// The arguments are borrowed.
std::string CallText(const char* name, std::vector<RValue> args) {
    RValue r = builtin_test::Call(name, std::move(args));
    // EXPECT rather than ASSERT, since the fatal form cannot be used in a function that returns a
    // value. After a wrong kind the function still goes on and returns some text.
    EXPECT_EQ(r.Kind(), kKindString) << name;
    // The characters are copied out before the result is released, as they belong to its record.
    std::string out = Text(r);
    RValue_FreeIfNeeded(&r);
    return out;
}

// Takes the argument over.
std::string CallTextOf(const char* name, RValue arg) {
    // Lets a test pass a freshly made value inline: the value is released here after the call,
    // where CallText alone would leave it to the caller.
    std::string out = CallText(name, {arg});
    RValue_FreeIfNeeded(&arg);
    return out;
}

// Each row is run through the named routine and then, if there is one for that argument count,
// through its quick form with the same argument values. Both must agree with the one expected
// value.
TEST_F(Strings, TableOfCases) {
    struct Case {
        const char* name;
        std::vector<Val> args;
        // The type of this value also picks the check: a text demands a string result, a number
        // goes through CallReal.
        Val expected;
    };
    // Positions count characters from 1, so "h\xC3\xA9llo" has 5 characters in 6 bytes and its
    // character 2 is the two-byte one. Counting allows overlaps ("aa" is in "aaaa" 3 times), while
    // replacing does not ("aaaa" with "aa" to "a" gives "aa"). chr keeps 16 bits: 0x1F600 becomes
    // 0xF600, written EF 98 80. string_set_byte_at keeps 8 bits: 0x141 becomes 0x41, "A".
    // string_byte_at clamps its position, so 50 in "abc" reads the last byte, 99. A literal is
    // split after a hex escape when the next character would be read as another hex digit.
    const Case kCases[] = {
        {"string_length", {"h\xC3\xA9llo"}, 5},
        {"string_byte_length", {"h\xC3\xA9llo"}, 6},
        {"string_length", {"\xE6\x97\xA5\xE6\x9C\xAC"}, 2},
        {"string_char_at", {"abc", 0}, "a"},
        {"string_char_at", {"abc", 4}, ""},
        {"string_char_at", {"h\xC3\xA9llo", 2}, "\xC3\xA9"},
        {"string_ord_at", {"abc", 9}, -1},
        {"string_ord_at", {"h\xC3\xA9llo", 2}, 0xE9},
        {"string_ord_at", {"a\xE2\x82\xAC", 2}, 0x20AC},
        {"ord", {""}, 0},
        {"ord", {"\xE2\x82\xAC!"}, 0x20AC},
        {"string_copy", {"hello", 2, 3}, "ell"},
        {"string_copy", {"hello", 0, 2}, "he"},
        // A last character cut short by the terminator is no character to any of them.
        {"string_length", {"ab\xE2\x82"}, 2},
        {"string_char_at", {"ab\xE2\x82", 3}, ""},
        {"string_copy", {"ab\xE2\x82", 2, 5}, "b"},
        {"string_replace_all", {"ab\xE2\x82", "b", "c"}, "ac\xE2\x82"},
        {"string_replace_all", {"ab\xE2\x82", "\xE2\x82", "x"}, "ab\xE2\x82"},
        {"string_replace", {"\xE2", "\xE2", "x"}, "\xE2"},
        {"string_copy", {"hello", 4, 99}, "lo"},
        {"string_copy", {"hello", 9, 2}, ""},
        {"string_copy", {"hello", 2, -1}, ""},
        {"string_copy", {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E!", 2, 2}, "\xE6\x9C\xAC\xE8\xAA\x9E"},
        {"string_delete", {"hello", 2, 2}, "hlo"},
        {"string_delete", {"hello", 0, 2}, "hello"},
        {"string_delete", {"hello", 6, 1}, "hello"},
        {"string_delete", {"hello", 4, 99}, "hel"},
        {"string_delete", {"h\xC3\xA9llo", 2, 2}, "hlo"},
        {"string_insert", {"XY", "abc", 1}, "XYabc"},
        {"string_insert", {"XY", "abc", 99}, "abcXY"},
        {"string_insert", {"XY", "abc", -5}, "XYabc"},
        {"string_insert", {"!", "h\xC3\xA9llo", 3}, "h\xC3\xA9!llo"},
        {"string_pos", {"lo", "hello"}, 4},
        {"string_pos", {"", "hello"}, 0},
        {"string_pos", {"x", ""}, 0},
        {"string_pos", {"l", "h\xC3\xA9llo"}, 3},
        {"string_replace", {"aaa", "a", "b"}, "baa"},
        {"string_replace_all", {"aaa", "a", "b"}, "bbb"},
        {"string_replace_all", {"abc", "", "x"}, "abc"},
        {"string_replace_all", {"abab", "ab", ""}, ""},
        {"string_replace_all", {"aaaa", "aa", "a"}, "aa"},
        {"string_replace", {"hello", "xyz", "!"}, "hello"},
        {"string_replace_all", {"\xC3\xA9-\xC3\xA9", "\xC3\xA9", "e"}, "e-e"},
        {"string_replace", {"", "a", "b"}, ""},
        {"string_count", {"aa", "aaaa"}, 3},
        {"string_count", {"", "abc"}, 3},
        {"string_count", {"\xC3\xA9", "\xC3\xA9\xC3\xA9x\xC3\xA9"}, 3},
        {"string_count", {"ab", "xabab"}, 2},
        {"string_format", {3.14159, 4, 2}, "  3.14"},
        {"string_format", {2, -1, -1}, "2"},
        {"string_format", {-2.5, 0, 3}, "-2.500"},
        {"string_format", {"as it is", 10, 2}, "as it is"},
        {"string", {3}, "3"},
        {"string", {0.5}, "0.50"},
        {"string", {-0.0}, "0"},
        {"string", {-9223372036854775808.0}, "-9223372036854775808"},
        {"string", {1e20}, "100000000000000000000.00"},
        {"string", {-2.125}, "-2.12"},
        {"string", {"t"}, "t"},
        {"real", {"1.5"}, 1.5},
        {"real", {"x"}, 0},
        {"chr", {65}, "A"},
        {"chr", {233}, "\xC3\xA9"},
        {"chr", {0x20AC}, "\xE2\x82\xAC"},
        {"chr", {0x1F600}, "\xEF\x98\x80"},
        {"chr", {-1}, "\x7F"},
        {"chr", {0}, ""},
        {"ansi_char", {65}, "A"},
        {"ansi_char", {233}, "\xE9"},
        {"ansi_char", {256}, ""},
        {"string_hash_to_newline", {"a#b#"}, "a\r\nb\r\n"},
        {"string_hash_to_newline", {"a\\#b"}, "a\\#b"},
        {"string_hash_to_newline", {12}, "12"},
        {"string_byte_at", {"abc", 50}, 99},
        {"string_byte_at", {"abc", 0}, 97},
        {"string_byte_at", {"\xC3\xA9", 2}, 0xA9},
        {"string_byte_at", {"", 1}, 0},
        {"string_set_byte_at", {"abc", 2, 66}, "aBc"},
        {"string_set_byte_at", {"abc", 2, 0}, "a"},
        {"string_set_byte_at", {"abc", 3, 0x141}, "abA"},
        {"string_repeat", {"ab", 3}, "ababab"},
        {"string_repeat", {"ab", 0}, ""},
        {"string_repeat", {"ab", -2}, ""},
        {"string_digits", {"a1b2"}, "12"},
        {"string_letters", {"\xC3\xA9" "1a"}, "a"},
        {"string_lettersdigits", {"a-1_B\xC3\x89"}, "a1B"},
        {"string_upper", {"Hello, 42!"}, "HELLO, 42!"},
        {"string_lower", {"Hello, 42!"}, "hello, 42!"},
        {"string_upper", {"h\xC3\xA9llo"}, "H\xC3\x89LLO"},
        {"string_lower", {""}, ""},
        {"string_letters", {"a-1_B\xC3\x89"}, "aB"},
        {"string_digits", {"a-1_B2"}, "12"},
        {"string_copy", {"h\xC3\xA9llo", 2, 3}, "\xC3\xA9ll"},
        {"string_copy", {"abc", -4, 9}, "abc"},
        {"ord", {"\xC3\xA9"}, 0xE9},
        {"string_pos", {"l", "h\xC3\xA9llo"}, 3},
    };
    for (const Case& c : kCases) {
        // Reads args[0] without a check, so each row needs at least one argument. A numeric first
        // argument adds nothing to the trace.
        SCOPED_TRACE(c.name + std::string(" ") + (c.args[0].text ? c.args[0].text : ""));
        std::vector<RValue> args;
        for (const Val& a : c.args) args.push_back(Make(a));
        if (c.expected.text) {
            // The vector is passed as a copy, so args is still there for the quick form below.
            EXPECT_EQ(CallText(c.name, args), c.expected.text);
        } else {
            EXPECT_EQ(CallReal(c.name, args), c.expected.real);
        }
        // A quick form, where the row has one, answers as the routine.
        int id = -1;
        // Fatal on failure, because the id is used for the lookup on the next line.
        ASSERT_TRUE(Builtin_ResolveName(c.name, &id));
        // The lookup depends on the argument count as well as the id. A null result means there is
        // no quick form for this call, and the row is then covered by the routine alone.
        if (const BuiltinQuickRoutine quick = Builtin_QuickFor(id, int(args.size()))) {
            // Starts as a real, so a quick form that claims success without writing a result fails
            // the kind check of a text row.
            RValue r = Real(0);
            // A quick form returns whether it handled the call; for these arguments declining
            // counts as a failure too.
            ASSERT_TRUE(quick(&r, args.data()));
            if (c.expected.text) {
                EXPECT_EQ(r.Kind(), kKindString);
                EXPECT_EQ(Text(r), c.expected.text);
            } else {
                EXPECT_EQ(r.Kind(), kKindNumber);
                EXPECT_EQ(r.real, c.expected.real);
            }
            RValue_FreeIfNeeded(&r);
        }
        // Released only now because the routine and the quick form both read these values.
        for (RValue& a : args) RValue_FreeIfNeeded(&a);
    }
    // Checked once for the whole table: none of the rows may report an error, not even those with
    // positions out of range, such as string_ord_at at 9 in "abc", which simply answers -1.
    EXPECT_EQ(TakeFatal(), "");
}

TEST_F(Strings, ConversionsKeepTheirKinds) {
    // The two calls fix the threshold: 0.6 gives true and exactly 0.5 gives false, so a value has
    // to lie above one half. A bool result keeps its value in the real field.
    RValue r = builtin_test::Call("bool", {Real(0.6)});
    EXPECT_EQ(r.Kind(), kKindBool);
    EXPECT_EQ(r.real, 1.0);
    r = builtin_test::Call("bool", {Real(0.5)});
    EXPECT_EQ(r.real, 0.0);

    RValue text;
    // Twelve digits do not fit in 32 bits, so a conversion that passed through a 32-bit integer
    // would lose the upper part.
    RValue_InitString(&text, "123456789012");
    r = builtin_test::Call("int64", {text});
    EXPECT_EQ(r.Kind(), kKindInt64);
    EXPECT_EQ(r.v64, 123456789012);
    r = builtin_test::Call("ptr", {Real(4096)});
    EXPECT_EQ(r.Kind(), kKindPtr);
    EXPECT_EQ(reinterpret_cast<intptr_t>(r.ptr), 4096);
    // A string comes back as the same shared text, not a copy.
    r = builtin_test::Call("string", {text});
    // Compares the record pointers, not the characters. The result and the argument each hold the
    // record, which is why both are freed below.
    EXPECT_EQ(r.str, text.str);
    RValue_Free(&r);
    RValue_Free(&text);
}

TEST_F(Strings, ReportedErrorsGiveTheDefault) {
    RValue abc;
    RValue_InitString(&abc, "abc");
    // Position 4 is one past the last byte of "abc". The call reports the error and still returns
    // the text unchanged.
    EXPECT_EQ(CallText("string_set_byte_at", {abc, Real(4), Real(66)}), "abc");
    EXPECT_EQ(TakeFatal(), "string_set_byte_at : index beyond end of string");
    // Position 0 is refused here, whereas string_byte_at in the table above reads the first byte
    // for it.
    EXPECT_EQ(CallText("string_set_byte_at", {abc, Real(0), Real(66)}), "abc");
    EXPECT_EQ(TakeFatal(), "string_set_byte_at : index beyond end of string");
    RValue_Free(&abc);

    // An argument with no text is reported, then treated as absent.
    RValue undefined;
    RValue_SetUndefined(&undefined);
    EXPECT_EQ(CallText("string_upper", {undefined}), "");
    EXPECT_EQ(TakeFatal(), "string_upper argument 1 incorrect type (undefined) expecting a String (VxGS)");
    // With its text absent each routine falls back to its own answer for an empty text: -1 for a
    // character code, 0 for a length or a count.
    EXPECT_EQ(CallReal("string_ord_at", {undefined, Real(1)}), -1.0);
    EXPECT_EQ(CallReal("string_length", {undefined}), 0.0);
    EXPECT_EQ(CallText("string_replace_all", {undefined, undefined, undefined}), "");
    EXPECT_EQ(CallReal("string_count", {undefined, undefined}), 0.0);
    // Drops the reports of the calls since the last check; only their results are of interest.
    TakeFatal();
}

TEST_F(Strings, FormatNeedsNoFixedBuffer) {
    // The width covers the part before the point and the decimals are added to it, so the text has
    // 400 + 300 = 700 characters. The number itself takes 302 of them, "0." and 300 digits, which
    // leaves 398 leading spaces.
    RValue r = builtin_test::Call("string_format", {Real(1.0 / 3.0), Real(400), Real(300)});
    const std::string text = Text(r);
    RValue_Free(&r);
    // Fatal, because substr below throws if the text is shorter than 398 characters.
    ASSERT_EQ(text.size(), 700u);
    EXPECT_EQ(text.find_first_not_of(' '), 398u);
    EXPECT_EQ(text.substr(398, 6), "0.3333");
    // Billions of decimals stop at the last one a double can have: measured at once, not in minutes.
    RValue wide = builtin_test::Call("string_format", {Real(1), Real(10), Real(2e9)});
    const std::string padded = Text(wide);
    RValue_Free(&wide);
    // The width of 10 plus 1074 decimals, the number of places the smallest positive double needs.
    // The requested 2e9 is cut down to that.
    EXPECT_EQ(padded.size(), 10u + 1074u);
    // "1." and 1074 decimals make 1076 characters, so the number starts that far from the end,
    // after 8 spaces.
    EXPECT_EQ(padded.substr(padded.size() - 1076, 3), "1.0");
}

// Character access by position on an ASCII text takes byte offsets; it must give what walking the
// characters gives on every kind of text, asked more than once (the text's scan is kept).
TEST_F(Strings, PositionsMatchTheCharacterWalk) {
    // The text with a zero byte inside needs its explicit size, or the string would end at "ab".
    // The last two end in a cut-short character and start with a continuation byte.
    const std::vector<std::string> texts = {"", "a", "hello world", std::string("ab\0cd", 5), "h\xC3\xA9llo",
                                            "ab\xE2\x82", "abc\xC3", "\x81z"};
    // Covers positions below 1, inside the texts, on the last character of "hello world" (11),
    // just past it (12) and far beyond.
    const int64_t positions[] = {-1, 0, 1, 2, 3, 5, 11, 12, 100};
    for (const std::string& bytes : texts) {
        SCOPED_TRACE(bytes);
        RValue text;
        text.kind = kKindString;
        text.flags = 0;
        // Built from a pointer and a size so that the bytes after an inner zero are stored as
        // well; RValue_InitString is given only a pointer.
        text.str = SharedString::Create(bytes.data(), bytes.size());
        // The reference routines see a plain terminated text and stop at the first zero byte. The
        // built-ins must do the same, so "ab\0cd" has length 2 and "cd" is not found in it.
        const char* t = text.str->text;
        // Both rounds use the same record, so the second must get the same answers from whatever
        // the first left stored with the text.
        for (int round = 0; round < 2; ++round) {
            EXPECT_EQ(CallReal("string_length", {text}), UTF8_Length(t));
            for (int64_t i : positions) {
                SCOPED_TRACE(i);
                // Takes over a buffer made by the reference routine: copies the text, then gives
                // the memory back to the memory manager that it came from.
                auto walked = [](char* made) {
                    std::string out = made;
                    MemoryManager_Free(made);
                    return out;
                };
                EXPECT_EQ(CallText("string_char_at", {text, Real(double(i))}), walked(String_CharAt(t, i)));
                EXPECT_EQ(CallReal("string_ord_at", {text, Real(double(i))}), String_OrdAt(t, i));
                // Counts that ask for nothing (-1 and 0) are combined with each position, as is
                // one that runs past the end of each text (100).
                for (int64_t n : {-1, 0, 1, 2, 100}) {
                    EXPECT_EQ(CallText("string_copy", {text, Real(double(i)), Real(double(n))}), walked(String_CopyChars(t, i, n)));
                }
            }
            for (const char* needle : {"", "l", "lo", "d", "cd", "zz", "\xC3\xA9"}) {
                RValue sub = Make(needle);
                // UTF8_IndexOf counts from 0 and gives -1 for no match, so adding 1 yields both
                // the built-in's position from 1 and its 0 for not found.
                EXPECT_EQ(CallReal("string_pos", {sub, text}), UTF8_IndexOf(needle, t) + 1) << needle;
                RValue_FreeIfNeeded(&sub);
            }
        }
        RValue_FreeIfNeeded(&text);
    }
}

TEST(Utf8, IllFormedTextStopsAtTheTerminator) {
    struct Case {
        const char* text;
        // Counts complete characters only; a last one that runs into the terminator is left out.
        int32_t length;
    };
    const Case kCases[] = {
        {"", 0},
        {"a\xC3", 1},                    // two-byte lead cut short
        {"\xE2\x82", 0},                 // three-byte lead cut short
        {"\xF0\x9F\x98\x80", 1},         // four bytes read as three, then a cut-short lead
        {"\x81\x81z", 2},                // a continuation byte as lead takes the next byte
        {"\xC3\xA9\xE2\x82\xAC!", 3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        // Exactly sized copies, so a read past the terminator is caught by the sanitizer.
        std::vector<char> bytes(c.text, c.text + std::strlen(c.text) + 1);
        // The size above includes the terminator, so the last byte that may be read is the final
        // element of the vector.
        EXPECT_EQ(UTF8_Length(bytes.data()), c.length);
    }
    // Rebuilding routines write the three canonical forms: an overlong 'A' comes out as one byte.
    char text[] = "\xC1\x81\xC3\xA9xy";
    // The bytes C1 81 decode to (1 << 6) | 1 = 0x41, so the text is read as A, \xC3\xA9, x, y, and
    // position 3, counted from 1, removes the x. The edit is done in place, which needs a writable
    // array rather than a literal; the rewritten text shrinks from 6 bytes to 4.
    UTF8_DeleteChars(text, 3, 1);
    EXPECT_STREQ(text, "A\xC3\xA9y");
    char* copy = nullptr;
    // The start counts from 0 here, unlike the deletion above: 1 skips the overlong 'A'. A count
    // of 5 stops at the end after the two characters left. The routine allocates the result, so it
    // is freed through the memory manager.
    UTF8_CopyChars(&copy, "\xC1\x81\xE2\x82\xAC" "b", 1, 5);
    EXPECT_STREQ(copy, "\xE2\x82\xAC" "b");
    MemoryManager_Free(copy);
}

TEST(Utf8, CompareAndSearch) {
    // The limit counts characters, not bytes: with 2 the differing third character is not reached,
    // with 3 it is.
    EXPECT_EQ(UTF8_CompareN("ab\xC3\xA9", "ab\xC3\xA8", 2), 0);
    EXPECT_EQ(UTF8_CompareN("ab\xC3\xA9", "ab\xC3\xA8", 3), 1);
    // The result is the difference of the two character codes, with the terminator as 0, hence 0 -
    // 'c'.
    EXPECT_EQ(UTF8_CompareN("ab", "abc", 3), -'c');
    // Both texts end together before the limit, and the comparison stops there instead of reading
    // on.
    EXPECT_EQ(UTF8_CompareN("ab", "ab", 9), 0);
    EXPECT_EQ(UTF8_CompareNoCase("Path/File", "path/file"), 0);
    EXPECT_EQ(UTF8_CompareNoCase("\xC3\x89", "\xC3\xA9"), 0xC9 - 0xE9);  // only A .. Z fold
    // The unmatched letter enters the result as 'C', not as 'c'.
    EXPECT_EQ(UTF8_CompareNoCase("ab", "AbC"), -'C');

    const char* path = "d\xC3\xA9j\xC3\xA0/sub\\f\xC3\xA9.txt";
    // Either of the two characters matches and the later one wins: the backslash comes after the
    // slash in this path.
    EXPECT_EQ(UTF8_FindLastOf(path, '/', '\\'), std::strchr(path, '\\'));
    // The result points at the first byte of the character. The last 0xE9 takes two bytes and
    // stands right before the dot, hence minus 2.
    EXPECT_EQ(UTF8_FindLastOf(path, 0xE9, 0xE9), std::strrchr(path, '.') - 2);
    EXPECT_EQ(UTF8_FindLastOf("abc", 'x', 'y'), nullptr);
    EXPECT_EQ(UTF8_FindString("", ""), nullptr);
    // Three characters precede the match although they take four bytes, so the index is counted in
    // characters.
    EXPECT_EQ(UTF8_IndexOf("\xC3\xA0", path), 3);
}

// True when the user's default character classes change the case of letters beyond ASCII.
bool UserLocaleFoldsAccents() {
    // The empty name asks for the locale set in the user's environment. This makes a separate
    // object and installs nothing; it fails with null when that locale is not available.
    locale_t l = newlocale(LC_CTYPE_MASK, "", locale_t(nullptr));
    if (!l) return false;
    const bool folds = towlower_l(0xC9, l) == 0xE9;
    freelocale(l);
    return folds;
}

TEST_F(Strings, CaseChangesLeaveTheProcessLocaleAlone) {
    // A null name only queries. The answer is copied at once because a later setlocale call may
    // overwrite its buffer.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    // Only the ASCII letter is checked before the skip, as it does not depend on what the user's
    // locale folds.
    EXPECT_EQ(CallTextOf("string_upper", Make("h\xC3\xA9llo")).substr(0, 1), "H");
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), before);
    // The skip leaves the test here, so the checks that need accented letters must stay below it
    // and those that hold everywhere above it.
    if (!UserLocaleFoldsAccents()) GTEST_SKIP() << "the user's default locale folds only ASCII";
    EXPECT_EQ(CallTextOf("string_upper", Make("h\xC3\xA9llo")), "H\xC3\x89LLO");
    // U+023A lowers to U+2C65, which takes a byte more: the result is measured before it is written.
    EXPECT_EQ(CallTextOf("string_lower", Make("\xC8\xBA\xC8\xBA")), "\xE2\xB1\xA5\xE2\xB1\xA5");
}

// Ids are consecutive, so a row added, removed or moved within the family shifts the ones after it
// and shows up as a wrong name. The list takes in lerp before and point_distance after the
// conversions and string routines to fix both ends.
TEST_F(Strings, FamilyRowsInOrder) {
    struct Row {
        const char* name;
        int argc;
    };
    constexpr Row kRows[] = {
        {"lerp", 3},          {"real", 1},           {"bool", 1},          {"string", 1},
        {"int64", 1},         {"ptr", 1},            {"string_format", 3}, {"chr", 1},
        {"ansi_char", 1},     {"ord", 1},            {"string_length", 1}, {"string_pos", 2},
        {"string_copy", 3},   {"string_char_at", 2}, {"string_ord_at", 2}, {"string_byte_length", 1},
        {"string_byte_at", 2}, {"string_set_byte_at", 3}, {"string_delete", 3}, {"string_insert", 3},
        {"string_lower", 1},  {"string_upper", 1},   {"string_repeat", 2}, {"string_letters", 1},
        {"string_digits", 1}, {"string_lettersdigits", 1}, {"string_replace", 3}, {"string_replace_all", 3},
        {"string_count", 2},  {"string_hash_to_newline", 1}, {"point_distance", 4},
    };
    int first = -1;
    ASSERT_TRUE(Builtin_ResolveName("lerp", &first));
    // With lerp at 73, the 31 rows listed run up to id 103.
    EXPECT_EQ(first, 73);
    for (int i = 0; i < int(sizeof kRows / sizeof kRows[0]); ++i) {
        const BuiltinFunctionRecord* record = Builtin_Record(first + i);
        // Fatal, because the record is dereferenced right below.
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->name, kRows[i].name);
        EXPECT_EQ(record->argumentCount, kRows[i].argc) << kRows[i].name;
        // Only the first row, lerp, carries the flag.
        EXPECT_EQ(record->flag, i == 0 ? 1 : 0) << kRows[i].name;
    }
}

}  // namespace
