// tests/library/ds/ds_builtins_test.cpp: the ds_* built-ins: registration order, ids and their reuse, bad ids, nested marks and grid access.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "library/crc32.h"
#include "library/ds/ds_list.h"
#include "tests/library/ds/ds_fixture.h"

namespace {

using DsBuiltins = DsFamily;

constexpr const char* kBad = "Data structure with index does not exist.";

TEST_F(DsBuiltins, FamilyRegistersInItsOrder) {
    EXPECT_EQ(Builtin_Count(), 130);
    struct Row {
        int id;
        const char* name;
        int argc;
    };
    const Row kRows[] = {{0, "ds_set_precision", 1},   {1, "ds_exists", 2},
                         {2, "ds_stack_create", 0},    {8, "ds_stack_push", -1},
                         {13, "ds_queue_create", 0},   {25, "ds_list_create", 0},
                         {46, "ds_map_create", 0},     {70, "ds_map_secure_save", 2},
                         {73, "ds_map_secure_save_buffer", 2}, {74, "ds_priority_create", 0},
                         {90, "ds_grid_create", 2},    {129, "ds_grid_sort", 3}};
    for (const Row& r : kRows) {
        const char* name = nullptr;
        BuiltinRoutine routine = nullptr;
        int argc = 0, flag = 0;
        Builtin_GetInfo(r.id, &name, &routine, &argc, &flag);
        EXPECT_STREQ(name, r.name);
        EXPECT_EQ(argc, r.argc) << r.name;
        EXPECT_EQ(flag, 1) << r.name;
    }
}

TEST_F(DsBuiltins, IdsAreReusedLowestFirst) {
    EXPECT_EQ(Real("ds_map_create"), 0.0);
    EXPECT_EQ(Real("ds_list_create"), 0.0);
    for (int i = 0; i < 3; ++i) Real("ds_stack_create");
    Do("ds_stack_destroy", {N(1)});
    EXPECT_EQ(Real("ds_stack_create"), 1.0);
    EXPECT_EQ(Real("ds_stack_create"), 3.0);
    for (int i = 4; i < 17; ++i) Real("ds_stack_create");
    EXPECT_EQ(DsStacks.capacity, 32);
    EXPECT_EQ(Real("ds_exists", {N(16), N(kDsStack)}), 1.0);
    EXPECT_EQ(Real("ds_exists", {N(0), N(7)}), 0.0);
    EXPECT_EQ(Real("ds_exists", {N(-1), N(kDsMap)}), 0.0);
    EXPECT_EQ(Real("ds_stack_size", {N(1.7)}), 0.0);  // 1.7 names stack 1
    EXPECT_EQ(TakeFatal(), "");
}

// A quick form's named look-up answers as the table's look-up of the id its number truncates to,
// asked again and again, across a destroy, a reuse of the id and the freeing of every structure.
// Only the one NaN it keeps for "nothing named" may find nothing where a structure lives (the
// quick form then leaves the call to its routine).
TEST_F(DsBuiltins, NamedLookUpsAnswerAsTheIdTheyName) {
    const uint64_t kKeptNaN = 0x7FF4D5D5D5D5D5D5ull;
    double nothing;
    std::memcpy(&nothing, &kKeptNaN, 8);
    const double kReals[] = {0.0, -0.0, 1.0, 1.7, 2.0, 2.9999, -1.0, 3.0, 1e300, -1e300, 2147483648.0, 4294967297.0,
                             std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN(), nothing};
    for (int i = 0; i < 3; ++i) Real("ds_stack_create");
    const auto check = [&](const char* when) {
        for (int round = 0; round < 2; ++round) {
            for (const double d : kReals) {
                SCOPED_TRACE(std::string(when) + " " + std::to_string(d));
                const RValue v = N(d);
                CDS_Stack* named = DsStacks.GetNamed(&v);
                CDS_Stack* byId = DsStacks.Get(Argument_GetInt32(&v, 0));
                uint64_t bits;
                std::memcpy(&bits, &d, 8);
                if (bits != kKeptNaN || named) {
                    EXPECT_EQ(named, byId);
                }
            }
        }
    };
    check("made");
    Do("ds_stack_destroy", {N(1)});
    check("destroyed");
    EXPECT_EQ(Real("ds_stack_create"), 1.0);
    check("reused");
    Ds_FreeAll();
    check("freed");
}

TEST_F(DsBuiltins, BadIdsReportOnceAndChangeNothing) {
    const V id = {N(5)};
    const V idValue = {N(5), N(1)};
    const V idXY = {N(5), N(0), N(0)};
    struct Case {
        const char* name;
        V args;
    };
    const Case kCases[] = {
        {"ds_stack_destroy", id},   {"ds_stack_size", id},       {"ds_stack_push", idValue},
        {"ds_stack_push", id},      {"ds_queue_destroy", id},    {"ds_queue_dequeue", id},
        {"ds_list_add", id},        {"ds_list_find_value", idValue}, {"ds_list_copy", {N(0), N(5)}},
        {"ds_map_find_value", idValue}, {"ds_map_add", {N(5), N(1), N(2)}}, {"ds_priority_add", {N(5), N(1), N(2)}},
        {"ds_priority_delete_min", id}, {"ds_grid_get", idXY},   {"ds_grid_width", id},
        {"ds_grid_set_region", {N(5), N(0), N(0), N(1), N(1), N(1)}},
    };
    Real("ds_list_create");
    for (const Case& c : kCases) {
        RValue r = Call(c.name, c.args);
        EXPECT_EQ(TakeFatal(), kBad) << c.name;
        RValue_FreeIfNeeded(&r);
    }
    // A list or map destroyed before: silent; other kinds report.
    Real("ds_map_create");
    Do("ds_map_destroy", {N(0)});
    Do("ds_map_destroy", {N(0)});
    Do("ds_list_destroy", {N(0)});
    Do("ds_list_destroy", {N(0)});
    EXPECT_EQ(TakeFatal(), "");
    Real("ds_queue_create");
    Do("ds_queue_destroy", {N(0)});
    Do("ds_queue_destroy", {N(0)});
    EXPECT_EQ(TakeFatal(), kBad);
    // ds_queue_enqueue with the id alone does nothing and says nothing.
    Do("ds_queue_enqueue", {N(9)});
    EXPECT_EQ(TakeFatal(), "");
    EXPECT_EQ(Real("ds_map_add", {N(7), N(1), N(1)}), 0.0);
    TakeFatal();
}

TEST_F(DsBuiltins, StackQueueAndListResults) {
    const double s = Real("ds_stack_create"), q = Real("ds_queue_create"), l = Real("ds_list_create");
    Do("ds_stack_push", {N(s), N(1), N(2), N(3)});
    EXPECT_EQ(CallShow("ds_stack_pop", {N(s)}), "3");
    Do("ds_queue_enqueue", {N(q), N(1), N(2), N(3)});
    EXPECT_EQ(CallShow("ds_queue_dequeue", {N(q)}), "1");
    EXPECT_EQ(CallShow("ds_queue_tail", {N(q)}), "3");
    const double empty = Real("ds_stack_create");
    EXPECT_EQ(CallShow("ds_stack_pop", {N(empty)}), "undefined");
    Do("ds_list_add", {N(l), N(7)});
    EXPECT_EQ(CallShow("ds_list_set_post", {N(l), N(0), N(8)}), "7");
    EXPECT_EQ(CallShow("ds_list_set_pre", {N(l), N(0), N(9)}), "9");
    EXPECT_EQ(Real("ds_list_find_index", {N(l), N(9.000000001)}), 0.0);
    EXPECT_EQ(CallShow("ds_list_find_value", {N(l), N(3)}), "undefined");
    EXPECT_EQ(TakeFatal(), "");
}

TEST_F(DsBuiltins, MapAddSetReplaceAndFind) {
    const double m = Real("ds_map_create");
    EXPECT_EQ(Real("ds_map_add", {N(m), S("a"), N(1)}), 1.0);
    EXPECT_EQ(Real("ds_map_add", {N(m), S("a"), N(2)}), 0.0);
    EXPECT_EQ(CallShow("ds_map_find_value", {N(m), S("a")}), "1");
    EXPECT_EQ(Real("ds_map_replace", {N(m), S("b"), N(5)}), 0.0);
    EXPECT_EQ(Real("ds_map_replace", {N(m), S("b"), N(5)}), 1.0);
    EXPECT_EQ(CallShow("ds_map_set_post", {N(m), S("c"), N(7)}), "7");
    EXPECT_EQ(CallShow("ds_map_set_post", {N(m), S("c"), N(8)}), "7");
    EXPECT_EQ(CallShow("ds_map_find_value", {N(m), S("missing")}), "undefined");
    // Key "b" sits in bucket 6 and "a" in bucket 188: "b" comes first.
    EXPECT_EQ(CallShow("ds_map_find_first", {N(m)}), "'b'");
    std::string walk;
    for (std::string k = CallShow("ds_map_find_first", {N(m)}); k != "undefined";
         k = CallShow("ds_map_find_next", {N(m), S(k.substr(1, 1).c_str())}))
        walk += k;
    EXPECT_EQ(walk.size(), 9u);
    EXPECT_EQ(CallShow("ds_map_find_previous", {N(m), S("b")}), "undefined");
    Do("ds_map_delete", {N(m), S("nothing")});
    EXPECT_EQ(Real("ds_map_size", {N(m)}), 3.0);
    EXPECT_EQ(CallShow("ds_map_find_first", {N(Real("ds_map_create"))}), "undefined");
}

// A script that keeps its key in a variable passes the map's own text record again and again, and
// a map answers that from the entry it last found. Two maps get the same calls, one with the held
// records and one with a record made for each call: every result and the maps' contents, nested
// marks included, must agree.
TEST_F(DsBuiltins, MapCallsAgreeForAHeldKeyAndAKeyMadeEachTime) {
    const double a = Real("ds_map_create"), b = Real("ds_map_create");
    const char* words[] = {"w", "h\xC3\xA9llo", "", "w2"};
    std::vector<RValue> held;
    for (const char* w : words) held.push_back(S(w));
    auto both = [&](const char* name, int k, V restA, V restB) {
        RValue made = builtin_test::Text(words[k]);
        V argsA = {N(a), held[size_t(k)]}, argsB = {N(b), made};
        argsA.insert(argsA.end(), restA.begin(), restA.end());
        argsB.insert(argsB.end(), restB.begin(), restB.end());
        const std::string ra = CallShow(name, argsA), rb = CallShow(name, argsB);
        RValue_Free(&made);
        EXPECT_EQ(ra, rb) << name << " key " << k;
        return ra;
    };
    for (int i = 0; i < 400; ++i) {
        const int k = (i * 7) % 4;
        if (both("ds_map_exists", k, {}, {}) == "1") {
            const double v = std::stod(both("ds_map_find_value", k, {}, {}));
            both("ds_map_replace", k, {N(v + 1)}, {N(v + 1)});
        } else {
            both("ds_map_add", k, {N(1)}, {N(1)});
        }
        if (i % 50 == 49) both("ds_map_delete", (i / 50) % 4, {}, {});
    }
    // Nested marks through the same look-ups: a replaced list and an added map go with their owner.
    const double listA = Real("ds_list_create"), listB = Real("ds_list_create");
    const double mapA = Real("ds_map_create"), mapB = Real("ds_map_create");
    EXPECT_EQ(CallShow("ds_map_write", {N(a)}), CallShow("ds_map_write", {N(b)}));
    both("ds_map_exists", 0, {}, {});
    both("ds_map_replace_list", 0, {N(listA)}, {N(listB)});
    EXPECT_EQ(Real("ds_map_find_value", {N(a), held[0]}), listA);
    both("ds_map_delete", 3, {}, {});
    both("ds_map_add_map", 3, {N(mapA)}, {N(mapB)});
    EXPECT_EQ(Real("ds_map_find_value", {N(a), held[3]}), mapA);
    for (int k = 0; k < 4; ++k) both("ds_map_find_next", k, {}, {});
    Do("ds_map_destroy", {N(a)});
    Do("ds_map_destroy", {N(b)});
    for (double id : {listA, listB}) EXPECT_EQ(Real("ds_exists", {N(id), N(kDsList)}), 0.0);
    for (double id : {mapA, mapB}) EXPECT_EQ(Real("ds_exists", {N(id), N(kDsMap)}), 0.0);
    EXPECT_EQ(TakeFatal(), "");
}

// A walk with find_first and find_next that deletes each key once it has the next meets every key
// once, in the order of a walk that deletes nothing, while every key still held is found by a record
// made for the call: over hashes that collide, texts that end before, at and past the bytes the
// index keeps of a text, and a map small enough to be a list and one with an index.
TEST_F(DsBuiltins, MapWalkThatDeletesAsItGoesMeetsEveryKeyInOrder) {
    const std::vector<std::string> tricky = {"k29685295", "k32060020", "level_score_29685295", "level_score_32060020",
                                             "eleven_byte", "twelve_bytes", ""};
    for (const int fillers : {3, 300}) {
        SCOPED_TRACE(fillers);
        const double m = Real("ds_map_create");
        std::vector<std::string> keys = tricky;
        for (int i = 0; i < fillers; ++i) keys.push_back("f" + std::to_string(i * 7919));
        for (size_t i = 0; i < keys.size(); ++i) Do("ds_map_add", {N(m), S(keys[i].c_str()), N(double(i))});
        auto walk = [&](bool deleting) {
            std::vector<std::string> met;
            for (RValue key = Call("ds_map_find_first", {N(m)}); key.Kind() == kKindString;) {
                met.push_back(RValue_StringText(&key));
                RValue next = Call("ds_map_find_next", {N(m), key});
                if (deleting) {
                    Do("ds_map_delete", {N(m), key});
                    for (size_t k = met.size() % 5; k < keys.size(); k += 5) {
                        const bool held = std::find(met.begin(), met.end(), keys[k]) == met.end();
                        RValue made = builtin_test::Text(keys[k].c_str());
                        EXPECT_EQ(CallShow("ds_map_find_value", {N(m), made}), held ? std::to_string(k) : "undefined") << keys[k];
                        RValue_Free(&made);
                    }
                }
                RValue_Free(&key);
                key = next;
            }
            return met;
        };
        const std::vector<std::string> order = walk(false);
        ASSERT_EQ(order.size(), keys.size());
        EXPECT_EQ(walk(true), order);
        EXPECT_EQ(Real("ds_map_size", {N(m)}), 0.0);
        Do("ds_map_destroy", {N(m)});
    }
    EXPECT_EQ(TakeFatal(), "");
}

// The look-up built-ins answer the same whichever record of a key asks: the one the map holds, an
// equal one hashed by an earlier call (its look-up walks on past the held one), or one made for the
// call; in a map small enough to be a list and one with an index; over a number, a text or a nested
// mark; into a result that holds a text; and with a bad id.
TEST_F(DsBuiltins, MapLookUpsAnswerAlikeForEveryRecordOfAKey) {
    auto callInto = [](const char* name, RValue* result, V args) {
        int id = -1;
        ASSERT_TRUE(Builtin_ResolveName(name, &id));
        const char* registered = nullptr;
        BuiltinRoutine routine = nullptr;
        int argc = 0, flag = 0;
        Builtin_GetInfo(id, &registered, &routine, &argc, &flag);
        routine(result, nullptr, nullptr, int(args.size()), args.data());
    };
    for (const int size : {3, 40}) {
        SCOPED_TRACE(size);
        const double m = Real("ds_map_create");
        std::vector<RValue> held, hashed;
        std::vector<std::string> want;
        for (int i = 0; i < size; ++i) {
            const std::string k = "k" + std::to_string(i);
            held.push_back(S(k.c_str()));
            hashed.push_back(S(k.c_str()));
            switch (i % 3) {
                case 0: Do("ds_map_add", {N(m), held.back(), N(i)}); want.push_back(std::to_string(i)); break;
                case 1: Do("ds_map_add", {N(m), held.back(), S("t")}); want.push_back("'t'"); break;
                default:
                    Do("ds_map_add_list", {N(m), held.back(), N(Real("ds_list_create"))});
                    want.push_back(CallShow("ds_map_find_value", {N(m), held.back()}));
                    break;
            }
            Do("ds_map_exists", {N(m), hashed.back()});  // hashes the record apart
        }
        const RValue missing = S("none");
        Do("ds_map_exists", {N(m), missing});
        for (int i = 0; i < size; ++i) {
            RValue made = builtin_test::Text(("k" + std::to_string(i)).c_str());
            for (const RValue& key : {held[size_t(i)], hashed[size_t(i)], made}) {
                EXPECT_EQ(Real("ds_map_exists", {N(m), key}), 1.0) << i;
                EXPECT_EQ(CallShow("ds_map_find_value", {N(m), key}), want[size_t(i)]) << i;
                RValue result = S("before");
                result.str->refCount++;  // the call releases one reference, the texts list the other
                callInto("ds_map_find_value", &result, {N(m), key});
                EXPECT_EQ(Show(result), want[size_t(i)]) << i;
            }
            RValue_Free(&made);
            EXPECT_EQ(CallShow("ds_map_find_value", {N(m), missing}), "undefined");
            EXPECT_EQ(Real("ds_map_exists", {N(m), missing}), 0.0);
            // Replaced by the record apart: a real over each kind of value, then a text.
            EXPECT_EQ(Real("ds_map_replace", {N(m), hashed[size_t(i)], N(-i)}), 1.0);
            EXPECT_EQ(CallShow("ds_map_find_value", {N(m), held[size_t(i)]}), std::to_string(-i));
            EXPECT_EQ(Real("ds_map_replace", {N(m), held[size_t(i)], S("u")}), 1.0);
            EXPECT_EQ(CallShow("ds_map_find_value", {N(m), hashed[size_t(i)]}), "'u'");
        }
        EXPECT_EQ(Real("ds_map_size", {N(m)}), double(size));
        EXPECT_EQ(Real("ds_map_replace", {N(m), missing, N(1)}), 0.0);
        EXPECT_EQ(Real("ds_map_size", {N(m)}), double(size + 1));
        EXPECT_EQ(TakeFatal(), "");
        EXPECT_EQ(CallShow("ds_map_exists", {N(m + 1000), held[0]}), "undefined");
        EXPECT_EQ(TakeFatal(), kBad);
        Do("ds_map_destroy", {N(m)});
    }
}

TEST_F(DsBuiltins, NestedMarksDestroyWithTheirOwnerOnce) {
    const double m = Real("ds_map_create"), l = Real("ds_list_create");
    EXPECT_EQ(Real("ds_map_add_list", {N(m), S("l"), N(l)}), 1.0);
    EXPECT_EQ(CallShow("ds_map_find_value", {N(m), S("l")}), "0");  // the plain id, no mark
    Do("ds_map_destroy", {N(m)});
    EXPECT_EQ(Real("ds_exists", {N(l), N(kDsList)}), 0.0);

    // A list copied with its marks: the first clear destroys the nested map, the second must not
    // destroy the newcomer that took the freed id.
    const double a = Real("ds_list_create"), inner = Real("ds_map_create");
    Do("ds_list_add", {N(a), N(inner)});
    EXPECT_EQ(CallShow("ds_list_mark_as_map", {N(a), N(0)}), "0");
    const double b = Real("ds_list_create");
    Do("ds_list_copy", {N(b), N(a)});
    Do("ds_list_clear", {N(a)});
    EXPECT_EQ(Real("ds_exists", {N(inner), N(kDsMap)}), 0.0);
    const double newcomer = Real("ds_map_create");
    EXPECT_EQ(newcomer, inner);
    Do("ds_list_destroy", {N(b)});
    EXPECT_EQ(Real("ds_exists", {N(newcomer), N(kDsMap)}), 1.0);

    // A plain delete of a marked item leaves the structure alone.
    const double c = Real("ds_list_create"), kept = Real("ds_map_create");
    DsList_AddMap(int32_t(c), int32_t(kept));
    Do("ds_list_delete", {N(c), N(0)});
    Do("ds_list_destroy", {N(c)});
    EXPECT_EQ(Real("ds_exists", {N(kept), N(kDsMap)}), 1.0);
    EXPECT_EQ(TakeFatal(), "");
}

TEST_F(DsBuiltins, StructuresInsideThemselvesAreRefused) {
    const double m = Real("ds_map_create"), l = Real("ds_list_create");
    EXPECT_EQ(Real("ds_map_add_map", {N(m), S("self"), N(m)}), 0.0);
    EXPECT_EQ(TakeFatal(), "Invalid map index for value");
    Do("ds_map_replace_map", {N(m), S("self"), N(m)});
    EXPECT_EQ(TakeFatal(), "Unable to use same map for replace");
    // Through a cycle: l holds m, so m may not hold l.
    Do("ds_list_add", {N(l), N(m)});
    Do("ds_list_mark_as_map", {N(l), N(0)});
    EXPECT_EQ(Real("ds_map_add_list", {N(m), S("l"), N(l)}), 0.0);
    EXPECT_EQ(TakeFatal(), "Invalid list index for value");
    Do("ds_list_add", {N(l), N(l)});
    Do("ds_list_mark_as_list", {N(l), N(1)});
    EXPECT_EQ(TakeFatal(), "Invalid list index for value");
    // A string value is refused even when it names a list.
    EXPECT_EQ(Real("ds_map_add_list", {N(m), S("s"), S("0")}), 0.0);
    EXPECT_EQ(TakeFatal(), "Invalid list index for value");

    // A cycle made through copies still ends: destroying either side destroys both once.
    const double x = Real("ds_list_create"), y = Real("ds_map_create");
    Do("ds_list_add", {N(x), N(y)});
    Do("ds_list_mark_as_map", {N(x), N(0)});
    const double z = Real("ds_list_create");
    EXPECT_EQ(Real("ds_map_add_list", {N(y), S("z"), N(z)}), 1.0);
    Do("ds_list_copy", {N(z), N(x)});  // z now holds y, which holds z
    Do("ds_list_destroy", {N(x)});
    EXPECT_EQ(Real("ds_exists", {N(y), N(kDsMap)}), 0.0);
    EXPECT_EQ(Real("ds_exists", {N(z), N(kDsList)}), 0.0);
}

TEST_F(DsBuiltins, GridCheckedAndUncheckedAccess) {
    const double g = Real("ds_grid_create", {N(4), N(3)});
    Do("ds_grid_set", {N(g), N(4), N(0), N(1)});
    EXPECT_EQ(CallShow("ds_grid_get", {N(g), N(0), N(3)}), "undefined");
    Do("ds_grid_set", {N(g), N(1), N(1), N(2)});
    EXPECT_EQ(CallShow("ds_grid_set_post", {N(g), N(1), N(1), N(5)}), "2");
    EXPECT_EQ(CallShow("ds_grid_set_pre", {N(g), N(1), N(1), N(6)}), "6");
    Ds_SetGridChecks(false);
    Do("ds_grid_set", {N(g), N(4), N(9), N(1)});  // guarded, silent
    Do("ds_grid_set", {N(g), N(2), N(2), N(3)});
    EXPECT_EQ(CallShow("ds_grid_get", {N(g), N(2), N(2)}), "3");
    EXPECT_EQ(CallShow("ds_grid_get", {N(99), N(0), N(0)}), "undefined");
    Ds_SetGridChecks(true);
    EXPECT_EQ(Real("ds_grid_width", {N(99)}), 0.0);
    EXPECT_EQ(TakeFatal(), kBad);
    // Negative sizes make an empty grid.
    const double empty = Real("ds_grid_create", {N(-3), N(2)});
    EXPECT_EQ(Real("ds_grid_width", {N(empty)}), 0.0);
    EXPECT_EQ(Real("ds_grid_get_sum", {N(empty), N(0), N(0), N(5), N(5)}), 0.0);
    EXPECT_EQ(CallShow("ds_grid_get_max", {N(g), N(10), N(10), N(20), N(20)}), "undefined");
}

TEST_F(DsBuiltins, GridQuickFormsAnswerAsTheirRoutines) {
    auto formsOf = [](const char* name, int argc) {
        int id = -1;
        EXPECT_TRUE(Builtin_ResolveName(name, &id));
        return std::make_pair(Builtin_QuickFor(id, argc), Builtin_Table[id].routine);
    };
    const auto [quickGet, get] = formsOf("ds_grid_get", 3);
    const auto [quickSet, set] = formsOf("ds_grid_set", 4);
    ASSERT_NE(quickGet, nullptr);
    ASSERT_NE(quickSet, nullptr);
    const double a = Real("ds_grid_create", {N(4), N(3)}), b = Real("ds_grid_create", {N(4), N(3)});
    const std::vector<V> cells = {{N(0), N(0)}, {N(3), N(2)}, {N(1.7), N(2.2)}, {N(4), N(0)}, {N(0), N(3)},
                                  {N(-1), N(0)}, {N(-0.5), N(0)}, {S("1"), N(1)}, {N(1), S("1")}};
    int answered = 0;
    const RValue five = S("five");
    for (size_t c = 0; c < cells.size(); ++c) {
        const V& cell = cells[c];
        for (const RValue& value : {N(5), five}) {
            SCOPED_TRACE("cell " + std::to_string(c) + (value.Kind() == kKindString ? ", a text" : ", a number"));
            const std::string before = CallShow("ds_grid_write", {N(a)});
            V setA = {N(a), cell[0], cell[1], value}, setB = {N(b), cell[0], cell[1], value};
            RValue r = N(0);
            if (quickSet(&r, setA.data())) {
                ++answered;
            } else {
                EXPECT_EQ(CallShow("ds_grid_write", {N(a)}), before);
                set(&r, nullptr, nullptr, 4, setA.data());
            }
            set(&r, nullptr, nullptr, 4, setB.data());
            EXPECT_EQ(CallShow("ds_grid_write", {N(a)}), CallShow("ds_grid_write", {N(b)}));
            V getA = {N(a), cell[0], cell[1]}, getB = {N(b), cell[0], cell[1]};
            RValue ra = N(0), rb = N(0);
            if (!quickGet(&ra, getA.data())) {
                EXPECT_EQ(Show(ra), "0");
                get(&ra, nullptr, nullptr, 3, getA.data());
            }
            get(&rb, nullptr, nullptr, 3, getB.data());
            EXPECT_EQ(Show(ra), Show(rb));  // Show releases what it shows
        }
    }
    EXPECT_GT(answered, 0);
    // An id of no grid is the routine's to report.
    RValue r = N(0);
    EXPECT_FALSE(quickGet(&r, V{N(b + 50), N(0), N(0)}.data()));
    TakeFatal();
}

TEST_F(DsBuiltins, PriorityResults) {
    const double p = Real("ds_priority_create");
    EXPECT_EQ(CallShow("ds_priority_find_min", {N(p)}), "undefined");
    EXPECT_EQ(CallShow("ds_priority_delete_min", {N(p)}), "0");
    Do("ds_priority_add", {N(p), S("a"), N(3)});
    Do("ds_priority_add", {N(p), S("b"), N(1)});
    Do("ds_priority_add", {N(p), S("c"), N(1)});
    Do("ds_priority_add", {N(p), S("d"), S("text")});
    EXPECT_EQ(CallShow("ds_priority_find_min", {N(p)}), "'b'");
    EXPECT_EQ(CallShow("ds_priority_find_max", {N(p)}), "'d'");  // reals order before strings
    EXPECT_EQ(CallShow("ds_priority_find_priority", {N(p), S("a")}), "3");
    Do("ds_priority_change_priority", {N(p), S("a"), N(0)});
    EXPECT_EQ(CallShow("ds_priority_delete_min", {N(p)}), "'a'");
}

TEST_F(DsBuiltins, AsynchronousMapsAndTheQueueDrain) {
    const DsMapPair pairs[] = {{"a", 1, nullptr}, {"a", 2, nullptr}, {"event_type", 0, "gamepad discovered"}};
    const int32_t m = DsMap_CreateFromPairs(pairs, 3);
    EXPECT_EQ(CallShow("ds_map_find_value", {N(m), S("a")}), "1");
    EXPECT_EQ(CallShow("ds_map_find_value", {N(m), S("event_type")}), "'gamepad discovered'");
    EXPECT_TRUE(DsMap_AddDouble(m, "x", 2));
    EXPECT_FALSE(DsMap_AddDouble(m, "x", 3));
    EXPECT_FALSE(DsMap_AddString(99, "y", "z"));  // no such map: refused, not followed
    EXPECT_FALSE(DsMap_AddReal(m, nullptr, 1));
    DsMap_DestroyByIndex(m);
    EXPECT_EQ(DsMap_Get(m), nullptr);

    const double q = Real("ds_queue_create");
    Do("ds_queue_enqueue", {N(q), N(4)});
    EXPECT_EQ(DsQueue_Size(int32_t(q)), 1);
    RValue out;
    RValue_SetUndefined(&out);
    DsQueue_Dequeue(&out, int32_t(q));
    EXPECT_EQ(out.real, 4.0);
    EXPECT_EQ(DsQueue_Size(-1), 0);
}

// A look-up's quick form answers as its routine does wherever it answers, and changes nothing where
// it turns the call away, which the routine then answers. Two maps built alike take the same calls,
// one through the quick form first (as the loop makes them), the other through the routine alone:
// keys held, made for the call, absent, a number and empty, texts of several bytes a character and
// texts longer than an index slot's head, an absent text of a present one's hash; values a real, a
// text, a bool, undefined and a nested list; ids of no map.
// Each runs on a small map (its list walked) and on one of 40 more entries (indexed). Inside the
// lock's own scope the quick form turns every call away.
TEST_F(DsBuiltins, LookUpQuickFormsAnswerAsTheirRoutines) {
    auto Bool = [](bool b) {
        RValue v;
        v.v64 = b;
        v.flags = 0;
        v.kind = kKindBool;
        return v;
    };
    auto Undefined = [] {
        RValue v;
        RValue_SetUndefined(&v);
        return v;
    };
    const double list = Real("ds_list_create");
    const char* const kLong = "a key that runs past the index slot's head";
    RValue made = builtin_test::Text("n");
    RValue madeLonger[] = {builtin_test::Text("日本語"), builtin_test::Text(kLong)};
    const std::vector<RValue> keys = {S("n"), made, S("t"), S("l"), S("none"), N(5), S(""), S("日本語"), madeLonger[0],
                                      S("日本"), S(kLong), madeLonger[1], S("a key that runs past the index slot's heap"),
                                      S("plumless"), S("buckeroo"), S("b"), S("u")};
    ASSERT_EQ(Crc32_String("plumless"), Crc32_String("buckeroo"));
    auto routineOf = [](const char* name) {
        int id = -1;
        EXPECT_TRUE(Builtin_ResolveName(name, &id));
        return Builtin_Table[id].routine;
    };
    auto quickOf = [](const char* name, int argc) {
        int id = -1;
        EXPECT_TRUE(Builtin_ResolveName(name, &id));
        return Builtin_QuickFor(id, argc);
    };
    const std::vector<RValue> values = {N(7), S("v")};
    int answered = 0, turned = 0;
    double a = 0;
    for (const int filler : {0, 40}) {
        a = Real("ds_map_create");
        const double b = Real("ds_map_create");
        for (const double m : {a, b}) {
            for (int i = 0; i < filler; ++i) Do("ds_map_add", {N(m), S(("f" + std::to_string(i)).c_str()), N(i)});
            Do("ds_map_add", {N(m), keys[0], N(1)});
            Do("ds_map_add", {N(m), keys[2], S("x")});
            Do("ds_map_add_list", {N(m), keys[3], N(list)});
            Do("ds_map_add", {N(m), keys[5], N(2)});
            Do("ds_map_add", {N(m), keys[6], N(3)});
            Do("ds_map_add", {N(m), keys[7], S("語")});
            Do("ds_map_add", {N(m), keys[10], N(4)});
            Do("ds_map_add", {N(m), keys[13], N(5)});
            Do("ds_map_add", {N(m), keys[15], Bool(true)});
            Do("ds_map_add", {N(m), keys[16], Undefined()});
        }
        for (const char* name : {"ds_map_exists", "ds_map_find_value", "ds_map_replace"}) {
            const bool replace = std::string(name) == "ds_map_replace";
            const BuiltinQuickRoutine quick = quickOf(name, replace ? 3 : 2);
            ASSERT_NE(quick, nullptr) << name;
            for (size_t k = 0; k < keys.size(); ++k) {
                for (size_t v = 0; v < (replace ? values.size() : 1); ++v) {
                    SCOPED_TRACE(std::string(name) + " filler " + std::to_string(filler) + " key " + std::to_string(k) +
                                 " value " + std::to_string(v));
                    V argsA = {N(a), keys[k]}, argsB = {N(b), keys[k]};
                    if (replace) argsA.push_back(values[v]), argsB.push_back(values[v]);
                    const std::string before = CallShow("ds_map_write", {N(a)});
                    RValue ra = N(0);
                    if (quick(&ra, argsA.data())) {
                        ++answered;
                    } else {
                        ++turned;
                        EXPECT_EQ(Show(ra), "0");
                        EXPECT_EQ(CallShow("ds_map_write", {N(a)}), before);
                        routineOf(name)(&ra, nullptr, nullptr, int(argsA.size()), argsA.data());
                    }
                    RValue rb = N(0);
                    routineOf(name)(&rb, nullptr, nullptr, int(argsB.size()), argsB.data());
                    EXPECT_EQ(Show(ra), Show(rb));
                    EXPECT_EQ(CallShow("ds_map_write", {N(a)}), CallShow("ds_map_write", {N(b)}));
                }
            }
        }
    }
    for (RValue& text : madeLonger) RValue_Free(&text);
    EXPECT_GT(answered, 0);
    EXPECT_GT(turned, 0);
    // Ids of no map are the routine's to report.
    for (const RValue& id : {N(a + 1000), N(-1), S("0")}) {
        RValue r = N(0);
        EXPECT_FALSE(quickOf("ds_map_exists", 2)(&r, V{id, keys[0]}.data()));
    }
    {
        MutexGuard inside(DsMutex());
        RValue r = N(0);
        EXPECT_FALSE(quickOf("ds_map_exists", 2)(&r, V{N(a), keys[0]}.data()));
    }
    RValue r = N(0);
    EXPECT_TRUE(quickOf("ds_map_exists", 2)(&r, V{N(a), keys[0]}.data()));
    EXPECT_EQ(Show(r), "1");
    // Only with the routine's own count, and not once the routine is replaced.
    int id = -1;
    ASSERT_TRUE(Builtin_ResolveName("ds_map_exists", &id));
    EXPECT_EQ(Builtin_QuickFor(id, 3), nullptr);
    Builtin_ReplaceRoutine("ds_map_exists", routineOf("ds_map_size"));
    EXPECT_EQ(Builtin_QuickFor(id, 2), nullptr);
    // A list's look-ups answer for a live list and number positions only; an id of no list is the
    // routine's to report.
    const double l = Real("ds_list_create");
    Do("ds_list_add", {N(l), S("x"), N(4)});
    for (const V& args : {V{N(l), N(0)}, V{N(l), N(1)}, V{N(l), N(2)}, V{N(l), N(-1)}, V{N(l), N(0.5)}}) {
        RValue quick = N(0);
        ASSERT_TRUE(quickOf("ds_list_find_value", 2)(&quick, V(args).data()));
        EXPECT_EQ(Show(quick), CallShow("ds_list_find_value", args));
    }
    for (const V& args : {V{N(l + 100), N(0)}, V{N(l), S("0")}, V{S("0"), N(0)}}) {
        RValue r = N(0);
        EXPECT_FALSE(quickOf("ds_list_find_value", 2)(&r, V(args).data()));
    }
    RValue size = N(0);
    ASSERT_TRUE(quickOf("ds_list_size", 1)(&size, V{N(l)}.data()));
    EXPECT_EQ(Show(size), "2");
    // A list's add of one value answers for a number or a text (here a bit copy of one held by the
    // test, as a lent local is) into a live list with room; the list that must grow first, other
    // kinds and ids of no list are the routine's. Two lists filled alike, one through the quick
    // form first, end alike, and the held texts keep their own references.
    const BuiltinQuickRoutine add = quickOf("ds_list_add", 2);
    ASSERT_NE(add, nullptr);
    EXPECT_EQ(quickOf("ds_list_add", 3), nullptr);
    const double p = Real("ds_list_create"), q = Real("ds_list_create");
    RValue flag;
    flag.v64 = 1;
    flag.flags = 0;
    flag.kind = kKindBool;
    RValue none;
    RValue_SetUndefined(&none);
    const V items = {N(1.5), S("s"), flag, N(-2), none, made};
    int added = 0, declined = 0;
    for (int i = 0; i < 60; ++i) {
        const RValue& value = items[size_t(i) % items.size()];
        RValue r = N(0);
        if (add(&r, V{N(p), value}.data())) {
            ++added;
        } else {
            ++declined;
            EXPECT_EQ(Real("ds_list_size", {N(p)}), Real("ds_list_size", {N(q)}));
            Do("ds_list_add", {N(p), value});
        }
        EXPECT_EQ(Show(r), "0");
        Do("ds_list_add", {N(q), value});
    }
    EXPECT_GT(added, 30);
    EXPECT_GT(declined, 20);  // the bool and undefined values, and the growth
    EXPECT_EQ(CallShow("ds_list_write", {N(p)}), CallShow("ds_list_write", {N(q)}));
    Do("ds_list_destroy", {N(p)});
    Do("ds_list_destroy", {N(q)});
    EXPECT_STREQ(RValue_StringText(&made), "n");
    for (const V& args : {V{N(q + 100), N(1)}, V{S("0"), N(1)}, V{N(p), N(1)}}) {
        RValue r = N(0);
        EXPECT_FALSE(add(&r, V(args).data()));
    }
    // A stack's and a queue's one-value adds and reads likewise: two of each filled and read alike,
    // one through the quick forms first, answer and end alike.
    struct Family {
        const char* create;
        const char* add;
        std::vector<const char*> reads;
        const char* write;
        const char* destroy;
    };
    const Family families[] = {
        {"ds_stack_create", "ds_stack_push", {"ds_stack_top", "ds_stack_size", "ds_stack_empty", "ds_stack_pop"}, "ds_stack_write",
         "ds_stack_destroy"},
        {"ds_queue_create", "ds_queue_enqueue", {"ds_queue_head", "ds_queue_tail", "ds_queue_size", "ds_queue_empty", "ds_queue_dequeue"},
         "ds_queue_write", "ds_queue_destroy"},
    };
    for (const Family& f : families) {
        SCOPED_TRACE(f.add);
        const BuiltinQuickRoutine quickAdd = quickOf(f.add, 2);
        ASSERT_NE(quickAdd, nullptr);
        EXPECT_EQ(quickOf(f.add, 3), nullptr);
        const double x = Real(f.create), y = Real(f.create);
        int quick = 0, routine = 0;
        auto both = [&](const char* name, const V& argsX, const V& argsY, BuiltinQuickRoutine form) {
            RValue rx = N(0);
            if (form(&rx, V(argsX).data())) {
                ++quick;
            } else {
                ++routine;
                EXPECT_EQ(Show(rx), "0");
                routineOf(name)(&rx, nullptr, nullptr, int(argsX.size()), V(argsX).data());
            }
            RValue ry = N(0);
            routineOf(name)(&ry, nullptr, nullptr, int(argsY.size()), V(argsY).data());
            EXPECT_EQ(Show(rx), Show(ry)) << name;
        };
        for (int i = 0; i < 40; ++i) {
            const RValue& value = items[size_t(i) % items.size()];
            both(f.add, {N(x), value}, {N(y), value}, quickAdd);
            if (i % 5 == 4)
                for (const char* read : f.reads) both(read, {N(x)}, {N(y)}, quickOf(read, 1));
        }
        EXPECT_GT(quick, 40);
        EXPECT_GT(routine, 10);  // the bool and undefined values, and the growth
        EXPECT_EQ(CallShow(f.write, {N(x)}), CallShow(f.write, {N(y)}));
        for (const char* read : f.reads) {
            RValue r = N(0);
            EXPECT_FALSE(quickOf(read, 1)(&r, V{N(x + 100)}.data())) << read;
            EXPECT_FALSE(quickOf(read, 1)(&r, V{S("0")}.data())) << read;
        }
        Do(f.destroy, {N(x)});
        Do(f.destroy, {N(y)});
        RValue r = N(0);
        EXPECT_FALSE(quickAdd(&r, V{N(x), N(1)}.data()));
    }
    EXPECT_STREQ(RValue_StringText(&made), "n");
    RValue_Free(&made);
    EXPECT_EQ(TakeFatal(), "");
}

// Sizes from scripts are bounded before memory is sized from them: the call changes nothing (or
// stays within the bound) instead of writing through a failed allocation.
// "DsMutex" is favoured for the main thread. A producer thread that, under the lock, fills a shared
// map with keys and takes them out again, and builds and destroys maps of its own (growing the map
// table), must never be seen half-way by the main thread's built-ins, which count words and look at
// the shared map until the producer is done, however long that takes.
TEST_F(DsBuiltins, AProducerThreadAndTheMainThreadShareTheMapTable) {
    const double m = Real("ds_map_create"), shared = Real("ds_map_create");
    RValue base = S("base");
    Do("ds_map_add", {N(shared), base, N(1)});
    constexpr int kRounds = 300;
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    std::thread producer([&] {
        std::vector<RValue> passing;
        for (int i = 0; i < 40; ++i) passing.push_back(builtin_test::Text(("p" + std::to_string(i)).c_str()));
        std::vector<int32_t> ids;
        for (int i = 0; i < kRounds; ++i) {
            {
                MutexGuard guard(DsMutex());
                CDS_Map* map = DsMap_Get(int32_t(shared));
                RValue v = N(i);
                for (RValue& k : passing) map->Add(&k, &v);
                for (RValue& k : passing) map->Delete(&k);
            }
            const DsMapPair pairs[] = {{"index", double(i), nullptr}, {"event_type", 0, "produced"}};
            const int32_t id = DsMap_CreateFromPairs(pairs, 2);
            if (!DsMap_AddReal(id, "more", i) || !DsMap_AddString(id, "text", "t")) ++wrong;
            {
                MutexGuard guard(DsMutex());
                const CDS_Map* map = DsMap_Get(id);
                if (!map || map->Size() != 4) ++wrong;
            }
            ids.push_back(id);
            // Half of them go at once, the rest at the end: ids are reused and the table grows.
            if (i % 2) {
                DsMap_DestroyByIndex(ids.back());
                ids.pop_back();
            }
        }
        for (int32_t id : ids) DsMap_DestroyByIndex(id);
        for (RValue& k : passing) RValue_Free(&k);
        done = true;
    });
    const char* words[] = {"a", "b", "c", "d", "e"};
    std::vector<RValue> keys;
    for (const char* w : words) keys.push_back(S(w));
    int rounds = 0, halfWay = 0;
    while (!done || rounds < 5000) {
        const RValue& w = keys[size_t(rounds % 5)];
        if (Real("ds_map_exists", {N(m), w}) == 1.0) {
            Do("ds_map_replace", {N(m), w, N(Real("ds_map_find_value", {N(m), w}) + 1)});
        } else {
            Do("ds_map_add", {N(m), w, N(1)});
        }
        if (Real("ds_map_size", {N(shared)}) != 1.0 || Real("ds_map_find_value", {N(shared), base}) != 1.0) ++halfWay;
        ++rounds;
    }
    producer.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(halfWay, 0);
    double total = 0;
    for (const RValue& w : keys) total += Real("ds_map_find_value", {N(m), w});
    EXPECT_EQ(total, rounds);
    EXPECT_EQ(Real("ds_map_size", {N(m)}), 5.0);
    for (int32_t id = 0; id < DsMaps.count; ++id) EXPECT_EQ(DsMaps.slots[size_t(id)] != nullptr, id == int32_t(m) || id == int32_t(shared)) << id;
    EXPECT_EQ(TakeFatal(), "");
}

// Far indices grow a list's items past megabytes, twice: the slots between read as 0, and what was
// set stays through each growth.
TEST_F(DsBuiltins, AListGrownPastMegabytesKeepsItsItemsAndClearsTheGap) {
    const double list = Real("ds_list_create");
    Do("ds_list_add", {N(list), N(5)});
    for (double index : {300000.0, 700000.0}) Do("ds_list_set", {N(list), N(index), N(index)});
    EXPECT_EQ(Real("ds_list_size", {N(list)}), 700001.0);
    for (double index : {0.0, 1.0, 299999.0, 300000.0, 300001.0, 699999.0, 700000.0}) {
        const double expected = index == 0 ? 5.0 : index == 300000 || index == 700000 ? index : 0.0;
        EXPECT_EQ(Real("ds_list_find_value", {N(list), N(index)}), expected) << index;
    }
    EXPECT_EQ(TakeFatal(), "");
}

TEST_F(DsBuiltins, HugeIndicesAndBucketCountsSizeNoMemory) {
    const double list = Real("ds_list_create");
    for (double index : {3e8, 2147483647.0, double(CDS_List::kMaxListSlots)}) {
        Do("ds_list_set", {N(list), N(index), N(7)});
        EXPECT_EQ(Real("ds_list_size", {N(list)}), 0.0) << index;
    }
    Do("ds_list_set", {N(list), N(2), N(7)});
    EXPECT_EQ(Real("ds_list_size", {N(list)}), 3.0);
    EXPECT_EQ(Real("ds_list_find_value", {N(list), N(2)}), 7.0);
    for (double buckets : {268435456.0, 2147483647.0}) {
        const double map = Real("ds_map_create", {N(buckets)});
        Do("ds_map_add", {N(map), N(1), N(2)});
        EXPECT_EQ(Real("ds_map_find_value", {N(map), N(1)}), 2.0) << buckets;
        Do("ds_map_destroy", {N(map)});
    }
    EXPECT_EQ(TakeFatal(), "");
}

}  // namespace
