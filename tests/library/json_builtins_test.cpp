// tests/library/json_builtins_test.cpp: json_decode then json_encode over a table of texts, and the encoder's own cases.
#include <string>

#include "library/file_builtins.h"
#include "tests/library/ds_fixture.h"

namespace {

class JsonBuiltins : public DsFamily {
protected:
    void SetUp() override {
        DsFamily::SetUp();
        FileModule_Register();
    }
    // json_encode(json_decode(text)), or "-1" when the decode fails.
    std::string RoundTrip(RValue input) {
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
        {"", R"({ "default": "" })"},
    };
    for (const auto& c : cases) EXPECT_EQ(RoundTrip(S(c.text)), c.json) << c.text;
    EXPECT_EQ(RoundTrip(N(3)), R"({ "default": "3.00" })");
}

TEST_F(JsonBuiltins, EncodeFollowsMarksKeysAndKinds) {
    const double m = Real("ds_map_create");
    const double l = Real("ds_list_create");
    Do("ds_list_add", {N(l), N(1), S("two")});
    Do("ds_map_add_list", {N(m), S("list"), N(l)});
    Do("ds_map_add", {N(m), N(2.7), N(5)});
    RValue wide;
    wide.kind = kKindInt64;
    wide.flags = 0;
    wide.v64 = int64_t(1) << 40;
    Do("ds_map_add", {N(m), S("wide"), wide});
    const std::string text = Text(Call("json_encode", {N(m)}));
    EXPECT_NE(text.find(R"("list": [ 1.0, "two" ])"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("2": 5.0)"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("wide": 1099511627776)"), std::string::npos) << text;

    // The list comes back marked: destroying the decoded map destroys it too.
    const double back = Real("json_decode", {S(text.c_str())});
    const double nested = Real("ds_map_find_value", {N(back), S("list")});
    EXPECT_EQ(Show(Call("ds_list_find_value", {N(nested), N(1)})), "'two'");
    Do("ds_map_destroy", {N(back)});
    EXPECT_EQ(Real("ds_exists", {N(nested), N(2)}), 0.0);

    EXPECT_EQ(Text(Call("json_encode", {N(back)})), "<no text>");
    EXPECT_EQ(Text(Call("json_encode", {N(-1)})), "<no text>");
}

}  // namespace
