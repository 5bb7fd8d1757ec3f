// tests/library/json_builtins_test.cpp: json_decode then json_encode over a table of texts, and the encoder's own cases.
#include <json-c/json.h>

#include <cfloat>
#include <cmath>
#include <string>

#include "core/shared_array.h"
#include "library/file_builtins.h"
#include "library/json_convert.h"
#include "tests/library/ds/ds_fixture.h"

namespace {

// Decodes JSON texts into maps, encodes them again and compares the text, then compares the
// encoder with json-c's printer on the same maps. RoundTrip joins the two built-ins and turns a
// negative map id into "-1", so failed decodes fit into the same table as good ones. Text copies a
// result before freeing it and gives "<no text>" for anything that holds none. Data structures are
// made by calling the ds built-ins, whose tables come from the base fixture.
class JsonBuiltins : public DsFamily {
protected:
    void SetUp() override {
        DsFamily::SetUp();
        FileModule_Register();
    }
    // json_encode(json_decode(text)), or "-1" when the decode fails.
    std::string RoundTrip(RValue input) {
        // The decoded map is not destroyed here; it stays in the tables that the fixture manages.
        const double map = Real("json_decode", {input});
        if (map < 0) return "-1";
        return Text(Call("json_encode", {N(map)}));
    }
    static std::string Text(RValue v) {
        std::string out = v.Kind() == kKindString && RValue_StringText(&v) ? RValue_StringText(&v) : "<no text>";
        RValue_FreeIfNeeded(&v);
        return out;
    }
};

TEST_F(JsonBuiltins, DecodeThenEncode) {
    // Numbers and booleans become doubles, so true returns as 1.0 and 12345678901234567, which
    // lies midway between two doubles, returns as ...568. A null member disappears from an object,
    // but a null inside an array turns into 0.0. A text that is no object ends up as the "default"
    // member.
    const struct {
        const char* text;
        const char* json;
    } cases[] = {
        // One member each: a map's order is its hash order, not the text's.
        {R"({"a":1})", R"({ "a": 1.0 })"},
        {R"({"b":-2.5e3})", R"({ "b": -2500.0 })"},
        {R"({"c":true})", R"({ "c": 1.0 })"},
        {R"({"d":"x"})", R"({ "d": "x" })"},
        {R"({"big":12345678901234567})", R"({ "big": 12345678901234568.0 })"},
        {R"({"s":"q\"b\\s\n\t\/"})", R"({ "s": "q\"b\\s\n\t\/" })"},
        {R"({"u":"\u00e9\ud83d\ude00"})", "{ \"u\": \"\xc3\xa9\xf0\x9f\x98\x80\" }"},
        {R"({"l":[1,[2,[]],{"m":{}}]})", R"({ "l": [ 1.0, [ 2.0, [ ] ], { "m": { } } ] })"},
        {"{}", "{ }"},
        {R"({"gone":null,"kept":[null]})", R"({ "kept": [ 0.0 ] })"},
        {"  [1,2]  ", R"({ "default": [ 1.0, 2.0 ] })"},
        {"hello", R"({ "default": "hello" })"},
        // Texts that are not objects stay plain text: their quotes and backslashes build nothing.
        {R"(x" , "evil": "1)", R"({ "default": "x\" , \"evil\": \"1" })"},
        {R"({a:b})", R"({ "default": "{a:b}" })"},
        // Where neither wrapped text parses, nothing decodes.
        {R"(say "hi", \n)", "-1"},
        {R"({"a":})", "-1"},
        {R"([1, "x)", "-1"},
        {R"({"a":"\q"})", "-1"},
        {"[1,2", R"({ "default": "[1,2" })"},
        // A raw control character inside a string parses in no wrapping; between tokens it is space.
        {"[1,\n1\n,1", "-1"},
        {"{\"d\":\"a\tb\"}", "-1"},
        {"a\nb", "-1"},
        {"{\"d\":\n\"ab\"}\n", R"({ "d": "ab" })"},
        {"{ 'd' :\n'ab' }", R"({ "d": "ab" })"},
        {"", R"({ "default": "" })"},
    };
    for (const auto& c : cases) EXPECT_EQ(RoundTrip(S(c.text)), c.json) << c.text;
    // A number given in place of a text is first turned into one with two decimals, so 3 is
    // decoded as the plain text "3.00".
    EXPECT_EQ(RoundTrip(N(3)), R"({ "default": "3.00" })");
}

TEST_F(JsonBuiltins, EncodeFollowsMarksKeysAndKinds) {
    const double m = Real("ds_map_create");
    const double l = Real("ds_list_create");
    Do("ds_list_add", {N(l), N(1), S("two")});
    // Adding through ds_map_add_list marks the value as a list; a plain ds_map_add would store
    // just its number.
    Do("ds_map_add_list", {N(m), S("list"), N(l)});
    // A numeric key becomes a name without its fraction: 2.7 is written as "2".
    Do("ds_map_add", {N(m), N(2.7), N(5)});
    RValue wide;
    // Built by hand because N makes reals only. An int64 is printed without ".0", and 1 shifted
    // left by 40 is 1099511627776.
    wide.kind = kKindInt64;
    wide.flags = 0;
    wide.v64 = int64_t(1) << 40;
    Do("ds_map_add", {N(m), S("wide"), wide});
    const std::string text = Text(Call("json_encode", {N(m)}));
    // Members are looked for one at a time, as their order in the text follows the hash and is not
    // fixed by the test.
    EXPECT_NE(text.find(R"("list": [ 1.0, "two" ])"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("2": 5.0)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("wide": 1099511627776)"), std::string::npos) << text;

    // The list comes back marked: destroying the decoded map destroys it too.
    const double back = Real("json_decode", {S(text.c_str())});
    // The id is fetched before the outer map is destroyed, so that it can be tested afterwards.
    const double nested = Real("ds_map_find_value", {N(back), S("list")});
    EXPECT_EQ(Show(Call("ds_list_find_value", {N(nested), N(1)})), "'two'");
    Do("ds_map_destroy", {N(back)});
    EXPECT_EQ(Real("ds_exists", {N(nested), N(2)}), 0.0);

    // A destroyed map and an id that was never valid give the same result, a string without text.
    EXPECT_EQ(Text(Call("json_encode", {N(back)})), "<no text>");
    EXPECT_EQ(Text(Call("json_encode", {N(-1)})), "<no text>");
}

// json_encode writes its text itself; it must stay what json-c prints for the same map.
TEST_F(JsonBuiltins, EncodedTextIsJsonCPrintersText) {
    const auto jsonC = [](int32_t id) {
        json_object* object = Json_EncodeMap(DsMap_Get(id));
        // The returned characters belong to the json object, so they are copied before
        // json_object_put releases it.
        std::string text = json_object_to_json_string_ext(object, JSON_C_TO_STRING_SPACED);
        json_object_put(object);
        return text;
    };
    const auto ours = [](int32_t id) {
        // Old content in the target must be replaced; if the encoder appended, "stale" would show
        // up in the comparison.
        std::string text = "stale";
        EXPECT_TRUE(Json_EncodeMapToText(id, &text));
        return text;
    };
    // Covers both zeros, values around the switch to exponent form, the smallest subnormal, the
    // largest double, and NaN and the infinities, where a hand-written printer most easily
    // differs.
    const double reals[] = {0.0,     -0.0,    1.0,     -1.0,   0.1,      1.0 / 3,  2.5,     100.0,    1e15,
                            1e16,    1e17,    1e21,    1e22,   -1e-7,    0.000123, 5e-324,  DBL_MAX,  -DBL_MIN,
                            123456789012345678.0, 4503599627370497.5, NAN, INFINITY, -INFINITY};
    // A map per value keeps hash order out of it and lets a failure name the number.
    for (double r : reals) {
        const double m = Real("ds_map_create");
        Do("ds_map_add", {N(m), S("r"), N(r)});
        EXPECT_EQ(ours(int32_t(m)), jsonC(int32_t(m))) << r;
    }

    const double m = Real("ds_map_create");
    const char* texts[] = {"", "plain", "q\"b\\s/", "\b\f\n\r\t\x01\x1f\x7f", "caf\xc3\xa9", "a/b//"};
    // The text is used in the key as well, so names go through the same escaping as values; the
    // leading "t" keeps even the empty text's key non-empty.
    for (const char* t : texts) Do("ds_map_add", {N(m), S((std::string("t") + t).c_str()), S(t)});
    // Names that repeat: json-c keeps the first place and the last value.
    Do("ds_map_add", {N(m), N(2.7), N(1)});
    // To the map 2.7, "2" and 2.2 are three different keys, but all are written as "2", so the
    // encoder has to merge them while writing.
    Do("ds_map_add", {N(m), S("2"), N(2)});
    Do("ds_map_add", {N(m), N(2.2), N(3)});
    Do("ds_map_add", {N(m), N(-7.9), S("neg")});
    RValue small, wide, flag, none;
    // These kinds are filled in by hand, each with the field its kind uses: v32, v64, or real for
    // the bool.
    small.kind = kKindInt32, small.flags = 0, small.v32 = -123;
    wide.kind = kKindInt64, wide.flags = 0, wide.v64 = INT64_MIN;
    flag.kind = kKindBool, flag.flags = 0, flag.real = 1;
    RValue_SetUndefined(&none);
    Do("ds_map_add", {N(m), S("small"), small});
    Do("ds_map_add", {N(m), S("wide"), wide});
    Do("ds_map_add", {N(m), S("flag"), flag});
    Do("ds_map_add", {N(m), S("none"), none});
    RValue grid;
    const double row[] = {1, 2};
    RValue_SetRealArray(&grid, 2, row);
    RValue element = N(3);
    // Index kArrayRowStride is the start of the second row, so the array has rows of different
    // lengths: 1, 2 and then 3.
    RValue_ArraySet(&grid, &element, kArrayRowStride);
    Do("ds_map_add", {N(m), S("grid"), grid});
    // The map still encodes the array at the end, so it keeps its own hold and this one can be
    // dropped.
    RValue_FreeIfNeeded(&grid);
    const double l = Real("ds_list_create");
    const double empty = Real("ds_list_create");
    Do("ds_list_add", {N(l), N(1), S("two")});
    Do("ds_list_add", {N(m), N(0)});
    Do("ds_map_add_list", {N(m), S("list"), N(l)});
    Do("ds_map_add_list", {N(m), S("empty"), N(empty)});
    const double inner = Real("ds_map_create");
    Do("ds_map_add_map", {N(m), S("inner"), N(inner)});
    Do("ds_map_add_map", {N(inner), S("loop"), N(m)});  // met again inside itself: null
    Do("ds_map_add_map", {N(inner), S("me"), N(inner)});
    const double gone = Real("ds_map_create");
    Do("ds_map_add_map", {N(m), S("gone"), N(gone)});
    // Destroyed after it was added, so m now refers to a nested map that no longer exists; both
    // printers must treat it alike.
    Do("ds_map_destroy", {N(gone)});
    EXPECT_EQ(ours(int32_t(m)), jsonC(int32_t(m)));

    // Many members, one name given twice.
    const double many = Real("ds_map_create");
    // Forty members make the check for repeated names work on a larger map. Keys 5.5 and "5" then
    // share the name "5".
    for (int i = 0; i < 40; ++i) Do("ds_map_add", {N(many), S(("k" + std::to_string(i)).c_str()), N(i)});
    Do("ds_map_add", {N(many), N(5.5), N(-1)});
    Do("ds_map_add", {N(many), S("5"), N(-2)});
    EXPECT_EQ(ours(int32_t(many)), jsonC(int32_t(many)));
    EXPECT_EQ(ours(int32_t(Real("ds_map_create"))), "{ }");
}

}  // namespace
