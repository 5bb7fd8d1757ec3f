// tests/library/json_text_decode_test.cpp: json_decode's own reader gives exactly json-c's structures, ids and values, and leaves the rest to json-c.
#include <json-c/json.h>

#include <cstdio>
#include <random>
#include <string>

#include "library/file_builtins.h"
#include "library/json_builtins.h"
#include "library/json_convert.h"
#include "library/json_text_decode.h"
#include "tests/library/ds/ds_fixture.h"

namespace {

// A decoded structure in full: iteration order, key and value kinds (marks included), exact reals,
// string bytes, and the ids of nested structures.
void DumpValue(const RValue& v, std::string& out);

void DumpMap(int32_t id, std::string& out) {
    const CDS_Map* m = DsMaps.Get(id);
    out += "map" + std::to_string(id);
    if (!m) {
        out += "<none>";
        return;
    }
    out += '{';
    for (const DsMapEntry* e = m->FindFirst(); e; e = e->next) {
        DumpValue(e->key, out);
        out += ':';
        DumpValue(e->value, out);
        out += ',';
    }
    out += '}';
}

void DumpValue(const RValue& v, std::string& out) {
    char b[64];
    // The raw kind is printed, marks included, because Kind() would hide whether a number refers
    // to a nested structure.
    std::snprintf(b, sizeof b, "k%x/", v.kind);
    out += b;
    // The marks are tested before the plain kinds, since a nested structure is stored as its id in
    // real and would otherwise print as a number. The recursion ends because a decoded document
    // cannot contain itself.
    if (v.kind & NestedMapMark) {
        DumpMap(int32_t(v.real), out);
        return;
    }
    if (v.kind & NestedListMark) {
        const int32_t id = int32_t(v.real);
        const CDS_List* l = DsLists.Get(id);
        out += "list" + std::to_string(id);
        if (!l) {
            out += "<none>";
            return;
        }
        out += '[';
        for (int32_t i = 0; i < l->count; ++i) {
            DumpValue(l->items[i], out);
            out += ',';
        }
        out += ']';
        return;
    }
    if (v.Kind() == kKindNumber) {
        // Hexadecimal form shows the exact bits of the value, so -0.0 differs from 0.0 and a
        // rounding difference in the last place is seen.
        std::snprintf(b, sizeof b, "%a", v.real);
        out += b;
    } else if (v.Kind() == kKindString) {
        out += '"';
        // Appends by length rather than up to a zero byte, so an embedded zero or a wrong length
        // cannot go unnoticed.
        if (v.str && v.str->text) out.append(v.str->text, size_t(v.str->length));
        out += '"';
    }
}

// Decodes the same text by two routes and compares the dumps. ByJsonC parses with json-c and
// converts the tree, which sets the expected result; ByBuiltin calls json_decode. Both run Prepare
// first, because ids are part of the dump and match only when the tables start out the same.
class JsonTextDecode : public DsFamily {
protected:
    void SetUp() override {
        DsFamily::SetUp();
        FileModule_Register();
    }
    // Tables with holes, so that the lowest-first reuse of ids shows in the comparison.
    void Prepare() {
        Fresh();
        // Maps 0, 1 and 2 are made and 1 is destroyed, so the next new maps get 1 and then 3.
        // Lists keep 1 alone, so the next lists get 0 and then 2. A reader that creates nested
        // structures in another order therefore gets other ids.
        for (int i = 0; i < 3; ++i) Do("ds_map_create");
        Do("ds_map_destroy", {N(1)});
        for (int i = 0; i < 2; ++i) Do("ds_list_create");
        Do("ds_list_destroy", {N(0)});
    }
    static std::string Dump(double id) {
        // A failed decode has no map to dump; both routes report it as "-1".
        if (id < 0) return "-1";
        std::string out;
        DumpMap(int32_t(id), out);
        return out;
    }
    // What json_decode gives when json-c parses the text and the tree is converted.
    std::string ByJsonC(const std::string& text) {
        Prepare();
        json_object* root = Json_ParseWrapped(text.c_str());
        if (!root) return "-1";
        const int32_t id = Json_ObjectToMap(root);
        // The map does not depend on the tree, so the tree can go before the dump.
        json_object_put(root);
        return Dump(id);
    }
    std::string ByBuiltin(const std::string& text) {
        Prepare();
        return Dump(Real("json_decode", {S(text.c_str())}));
    }
    // Counts the occupied slots of both tables, so a structure left behind by an abandoned decode
    // raises the number.
    static int32_t Live() {
        int32_t n = 0;
        for (int32_t i = 0; i < DsMaps.count; ++i) n += DsMaps.slots[size_t(i)] != nullptr;
        for (int32_t i = 0; i < DsLists.count; ++i) n += DsLists.slots[size_t(i)] != nullptr;
        return n;
    }
};

TEST_F(JsonTextDecode, ReadsPlainJsonAsJsonCAndLeavesTheRest) {
    std::string many = "{";
    // Builds 60 members, k0 to k59, with a comma before all but the first.
    for (int i = 0; i < 60; ++i) many += (i ? ",\"k" : "\"k") + std::to_string(i) + "\":" + std::to_string(i);
    many += "}";
    // With the object around them, 28 brackets make 29 levels, which the reader still takes; 29
    // brackets make 30 levels, the first depth it leaves to json-c.
    std::string deep28 = "{\"a\":", deep29 = "{\"a\":";
    for (int i = 0; i < 28; ++i) deep28 += '[';
    deep28 += std::string(28, ']') + "}";
    for (int i = 0; i < 29; ++i) deep29 += '[';
    deep29 += std::string(29, ']') + "}";
    std::string deep40 = "{\"a\":" + std::string(40, '[') + std::string(40, ']') + "}";
    const struct {
        std::string text;
        bool direct;  // read by the reader itself
    } cases[] = {
        {R"({"a":1,"b":[1,2,{"c":null}],"d":{"e":"x\ny\u00e9\u4e2d\/\"\\","f":[[],{}]}})", true},
        {" \t{\"n\":-0,\"z\":-0.0,\"big\":99999999999999999999,\"neg\":-99999999999999999999,\"u\":18446744073709551615,"
         "\"e\":1E2,\"f\":-1.5e-3,\"g\":0.1,\"h\":9007199254740993}\r\n",
         true},
        {R"({"":"empty name","t":true,"f":false,"s":"caf\u00E9 \b\f\r\t"})", true},
        {R"([1,null,"s",[],{"x":[null]}])", true},
        {" [ ] ", true},
        {R"({"x":null,"y":1,"gone":null})", true},
        {"{\"raw\":\"caf\xc3\xa9\"}", true},
        {"{\"\xff\":\"\xc3\", \"b\":\"\xfe\xff\"}", true},  // bytes that are no UTF-8 pass through, as json-c passes them
        {many, true},
        {deep28, true},
        // Left to json-c: names given twice (also with null), text outside the plain grammar, values
        // json-c reads its own way, nesting near its limit, text after the value.
        {R"({"a":1,"a":2})", false},
        {R"({"a":null,"a":2})", false},
        {R"({"a":1,"a":null})", false},
        {R"({"a":[1,{"b":{"c":2,"c":3}}],"z":1})", false},
        {R"({"a":[1,2,],"b":1})", false},
        {R"({/*c*/"a":1})", false},
        {R"({'a':1})", false},
        {R"({"a":NaN})", false},
        {R"({"a":TRUE})", false},
        {R"({"a":"\ud83d\ude00"})", false},
        {R"({"a":"\u0000b"})", false},
        {R"({"a":1} x})", false},
        {R"({"a":01})", false},
        {R"({"a":1e400})", false},
        {R"({"a":1e-400})", false},
        {"{\"a\":\"tab\there\"}", false},
        {"{\"a\":1}\v", false},
        {R"([1,2] [3])", false},
        {R"({"a":})", false},
        {R"({"a":"\q"})", false},
        {deep29, false},
        {deep40, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::string expected = ByJsonC(c.text);
        // Holds for every row: whether the reader takes the text or json-c does, json_decode must
        // give the same structure.
        EXPECT_EQ(ByBuiltin(c.text), expected);
        // The tables are reset again so that the direct call below hands out the ids found in
        // expected.
        Prepare();
        const int32_t before = Live();
        // No text in the table is blank, so a character is always found. The caller has to tell
        // the reader which root to expect; an array is wrapped as in json_decode.
        const size_t first = c.text.find_first_not_of(" \t\r\n");
        const JsonTextRoot root = c.text[first] == '[' ? JsonTextRoot::WrappedArray : JsonTextRoot::Object;
        // A value no decode returns: it must still be there when the reader gives up, which shows
        // that the output is set on success only.
        int32_t id = -7;
        EXPECT_EQ(JsonText_Decode(c.text.c_str(), c.text.size(), root, &id), c.direct);
        if (c.direct) {
            EXPECT_EQ(Dump(id), expected);
        } else {
            EXPECT_EQ(id, -7);
            EXPECT_EQ(Live(), before);  // what was built before the text turned out otherwise is gone
        }
    }
}

// Random documents, many of them with repeated names, nulls and escapes: json_decode gives what
// json-c's parse and the conversion give, whichever way it read them.
std::string RandomValue(std::mt19937& rng, int depth, int names) {
    // Gives 0 to n - 1; n must be positive.
    const auto pick = [&](int n) { return int(rng() % uint32_t(n)); };
    const auto space = [&] {
        static const char* const kSpaces[] = {"", "", "", " ", "\n", "\t ", "\r\n"};
        return std::string(kSpaces[pick(7)]);
    };
    const auto text = [&] {
        // Pieces are JSON source, so "\\n" here is the two-character escape. The surrogate pair is
        // something the reader leaves to json-c, which sends some documents the other way.
        static const char* const kPieces[] = {"a", "b", "k", "\\n", "\\\"", "\\/", "\\u00e9", "\\u20AC", "\\ud83d\\ude00", " ", "\xc3\xa9"};
        std::string s = "\"";
        for (int i = pick(4); i > 0; --i) s += kPieces[pick(11)];
        return s + "\"";
    };
    // Below depth 3 the choice is object, array or null, so documents branch early. From there on
    // all nine outcomes are possible, and a value has on average (2.5 + 2) / 9 = 0.5 children, so
    // growth dies out. Past depth 30 the range 2 to 7 holds no case that recurses, which bounds
    // the nesting.
    const int kind = depth > 30 ? 2 + pick(6) : pick(depth < 3 ? 3 : 9);
    switch (kind) {
        case 0: {
            std::string s = "{" + space();
            for (int i = pick(6); i > 0; --i) {
                // Names come from a pool of the given size, so a small pool forces repeats: with 2
                // names, an object of three members must use one twice.
                s += "\"n" + std::to_string(pick(names)) + "\"" + space() + ":" + space() + RandomValue(rng, depth + 1, names) + space();
                // The comma goes between members and not after the last, as a trailing one is
                // outside the plain grammar.
                if (i > 1) s += "," + space();
            }
            return s + "}";
        }
        case 1: {
            std::string s = "[" + space();
            for (int i = pick(5); i > 0; --i) {
                s += RandomValue(rng, depth + 1, names) + space();
                if (i > 1) s += "," + space();
            }
            return s + "]";
        }
        case 2: return "null";
        case 3: return pick(2) ? "true" : "false";
        case 4: {
            // Includes integers just past and at the int64 limits, negative zero in two spellings,
            // and a fraction that needs all its digits.
            static const char* const kNumbers[] = {"0", "-0", "12", "-7", "1.5", "-0.0", "2e3", "1E-2", "123456789012345678901",
                                                   "-9223372036854775809", "9223372036854775807", "0.30000000000000004"};
            return kNumbers[pick(12)];
        }
        case 5: return text();
        default: return pick(3) ? "{}" : "[]";
    }
}

TEST_F(JsonTextDecode, RandomDocumentsDecodeAsThroughJsonC) {
    // The fixed seed makes a failing document come back on the next run.
    std::mt19937 rng(58);
    int direct = 0;
    for (int n = 0; n < 400; ++n) {
        const int names = 2 + int(rng() % 40);
        std::string doc = RandomValue(rng, 0, names);
        // At depth 0 the one value without a bracket is null, so this turns it into {"v":null}.
        if (doc[0] != '{' && doc[0] != '[') doc = "{\"v\":" + doc + "}";
        // About one document in 16 becomes 0 to 29 opening brackets, a 1 and a single closing
        // bracket, which balances only when there is exactly one opening bracket.
        if (rng() % 16 == 0) doc = std::string(int(rng() % 30), '[') + "1" + "]";  // deep and unbalanced
        SCOPED_TRACE(doc);
        EXPECT_EQ(ByBuiltin(doc), ByJsonC(doc));
        int32_t id;
        Prepare();
        // Counts the documents the reader takes by itself. The id is not looked at, since the
        // result was already compared above.
        direct += JsonText_Decode(doc.c_str(), doc.size(), doc[0] == '[' ? JsonTextRoot::WrappedArray : JsonTextRoot::Object, &id);
    }
    // Both ways are well represented.
    EXPECT_GT(direct, 100);
    // Together with the lower bound this keeps the comparison meaningful: if nearly all 400
    // documents went one way, the other would hardly be tested.
    EXPECT_LT(direct, 300);
}

}  // namespace
