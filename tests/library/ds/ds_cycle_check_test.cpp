// tests/library/ds/ds_cycle_check_test.cpp: the nested-structure cycle check's climb through recorded holders against the plain walk down, on random structure work and on the cases that could mislead it.
#include <string>
#include <vector>

#include "core/value_convert.h"
#include "library/ds/ds_id_access.h"
#include "library/json_convert.h"
#include "tests/library/ds/ds_fixture.h"

namespace {

class DsCycleCheck : public DsFamily {
protected:
    struct Answer {
        bool cycle;
        bool walked;  // the walk down ran (it stamps the nested structure first)
    };
    static uint32_t Stamp(uint32_t mark, int32_t id) {
        if (mark == NestedMapMark) {
            const CDS_Map* m = DsMaps.Get(id);
            return m ? m->cycleWalk : 0;
        }
        const CDS_List* l = DsLists.Get(id);
        return l ? l->cycleWalk : 0;
    }
    static Answer Check(uint32_t containerMark, double container, uint32_t nestedMark, double nested) {
        const uint32_t before = Stamp(nestedMark, int32_t(nested));
        const bool cycle = Ds_WouldCycle(containerMark, int32_t(container), nestedMark, int32_t(nested));
        return {cycle, Stamp(nestedMark, int32_t(nested)) != before};
    }
    static bool Walked(uint32_t containerMark, double container, uint32_t nestedMark, double nested) {
        return Ds_WouldCycleWalked(containerMark, int32_t(container), nestedMark, int32_t(nested));
    }
    double AddMap(double map, const char* key, double nested) { return Real("ds_map_add_map", {N(map), S(key), N(nested)}); }
    double AddList(double map, const char* key, double nested) { return Real("ds_map_add_list", {N(map), S(key), N(nested)}); }
    // Adds the id to the list and marks it; false when the mark is refused.
    bool MarkIn(double list, double id, const char* as = "ds_list_mark_as_map") {
        Do("ds_list_add", {N(list), N(id)});
        Do(as, {N(list), N(Real("ds_list_size", {N(list)}) - 1)});
        return TakeFatal().empty();
    }
};

constexpr const char* kInvalidMap = "Invalid map index for value";
constexpr const char* kInvalidList = "Invalid list index for value";

struct Draw {
    uint32_t seed;
    uint32_t operator()(uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    }
};

std::vector<int32_t> Live(uint32_t mark) {
    std::vector<int32_t> ids;
    if (mark == NestedMapMark) {
        for (int32_t i = 0; i < DsMaps.count; ++i)
            if (DsMaps.slots[size_t(i)]) ids.push_back(i);
    } else {
        for (int32_t i = 0; i < DsLists.count; ++i)
            if (DsLists.slots[size_t(i)]) ids.push_back(i);
    }
    return ids;
}

constexpr const char* kTexts[] = {
    R"({"a":{"b":[1,{"c":[]}]},"d":[[],{}]})",
    R"({"x":[{"y":{}},{"z":[[{}]]}]})",
    R"({"k":1,"m":{"n":{"o":{"p":[]}}}})",
};

// Every structure operation that makes, moves, copies or drops a nested mark, at random over a
// dozen maps and lists whose ids are freed and reused; each attach's answer, and every tenth step
// every pair's, must be the walk's. Marks stored past the check and by the id routines make real
// cycles too.
TEST_F(DsCycleCheck, HolderChainsAnswerAsTheWalkDown) {
    const char* keys[] = {"a", "b", "c"};
    for (uint32_t seed : {1u, 7u, 42u}) {
        SCOPED_TRACE(seed);
        Fresh();
        Draw draw{seed};
        int settled = 0, walked = 0;
        for (int i = 0; i < 4; ++i) Do("ds_map_create"), Do("ds_list_create");
        for (int step = 0; step < 1500; ++step) {
            SCOPED_TRACE(step);
            std::vector<int32_t> maps = Live(NestedMapMark), lists = Live(NestedListMark);
            if (maps.empty()) Do("ds_map_create"), maps = Live(NestedMapMark);
            if (lists.empty()) Do("ds_list_create"), lists = Live(NestedListMark);
            auto map = [&] { return double(maps[draw(uint32_t(maps.size()))]); };
            auto list = [&] { return double(lists[draw(uint32_t(lists.size()))]); };
            auto any = [&](uint32_t* mark) {
                *mark = draw(2) ? NestedMapMark : NestedListMark;
                return *mark == NestedMapMark ? map() : list();
            };
            // The check of an attach about to be asked, against the walk.
            auto attach = [&](uint32_t cm, double c, uint32_t nm, double n) {
                const bool expected = Walked(cm, c, nm, n);
                const Answer a = Check(cm, c, nm, n);
                EXPECT_EQ(a.cycle, expected) << cm << ":" << c << " <- " << nm << ":" << n;
                const bool exists = nm == NestedMapMark ? DsMaps.Get(int32_t(n)) != nullptr : DsLists.Get(int32_t(n)) != nullptr;
                if (exists && !(cm == nm && c == n)) ++(a.walked ? walked : settled);
                return expected;
            };
            const char* key = keys[draw(3)];
            const uint32_t op = draw(22);
            uint32_t nm;
            if (op == 0 && maps.size() < 14) {
                Do("ds_map_create");
            } else if (op == 1 && lists.size() < 14) {
                Do("ds_list_create");
            } else if (op <= 5) {
                // ds_map_add_map / add_list / replace_map / replace_list
                const double m = map(), n = any(&nm);
                const bool replace = op >= 4;
                const bool cycle = attach(NestedMapMark, m, nm, n);
                const char* name = nm == NestedMapMark ? (replace ? "ds_map_replace_map" : "ds_map_add_map")
                                                       : (replace ? "ds_map_replace_list" : "ds_map_add_list");
                Do(name, {N(m), S(key), N(n)});
                const std::string report = TakeFatal();
                if (replace && nm == NestedMapMark && m == n) EXPECT_EQ(report, "Unable to use same map for replace");
                else if (cycle) EXPECT_EQ(report, nm == NestedMapMark ? kInvalidMap : kInvalidList);
                else EXPECT_EQ(report, "");
            } else if (op <= 8) {
                // ds_list_add and a mark, or a mark of an item already there (marked or not)
                const double l = list();
                const int32_t size = int32_t(Real("ds_list_size", {N(l)}));
                const double n = any(&nm);
                double pos = size;
                if (op == 8 && size > 0) {
                    pos = draw(uint32_t(size));
                } else {
                    Do("ds_list_add", {N(l), N(n)});
                }
                // The id the item names, read as the mark reads it.
                RValue item = *DsLists.Get(int32_t(l))->GetItem(int32_t(pos));
                item.kind &= kKindMask;
                const double named = RValue_ToInt32(&item);
                const bool cycle = attach(NestedListMark, l, nm, named);
                Do(nm == NestedMapMark ? "ds_list_mark_as_map" : "ds_list_mark_as_list", {N(l), N(pos)});
                EXPECT_EQ(TakeFatal(), cycle ? (nm == NestedMapMark ? kInvalidMap : kInvalidList) : "");
            } else if (op == 9) {
                Do("ds_list_copy", {N(list()), N(list())});
            } else if (op == 10) {
                Do("ds_map_copy", {N(map()), N(map())});
            } else if (op == 11) {
                Do("ds_map_delete", {N(map()), S(key)});
            } else if (op == 12) {
                const double l = list();
                Do("ds_list_delete", {N(l), N(draw(4))});
            } else if (op == 13) {
                Do(draw(2) ? "ds_map_clear" : "ds_list_clear", {N(draw(2) ? map() : list())});
            } else if (op == 14) {
                if (draw(2)) Do("ds_map_destroy", {N(map())});
                else Do("ds_list_destroy", {N(list())});
            } else if (op == 15 && maps.size() < 14) {
                // Decoded into a new map, or into one already there (the parsed-tree way).
                const char* text = kTexts[draw(3)];
                Json_DecodeToMap(text, draw(2) ? -1 : int32_t(map()));
            } else if (op == 16) {
                // The id routines nest a list with no check: a cycle may come of it.
                DsMap_SetNestedList(int32_t(map()), key, int32_t(list()));
            } else if (op == 17) {
                // Stored straight, past the built-ins' refusal, as the former-forms test stores.
                uint32_t cm;
                const double c = any(&cm), n = any(&nm);
                RValue v = N(n);
                Ds_SetMark(&v, nm, cm, int32_t(c));
                if (cm == NestedMapMark) {
                    RValue k = N(step);
                    DsMaps.Get(int32_t(c))->Add(&k, &v);
                } else {
                    DsLists.Get(int32_t(c))->Add(&v);
                }
            } else if (op == 18) {
                // A mark written over by a plain value, or moved within its list.
                const double l = list();
                switch (draw(4)) {
                    case 0: Do("ds_list_replace", {N(l), N(0), N(draw(8))}); break;
                    case 1: Do("ds_list_insert", {N(l), N(0), N(draw(8))}); break;
                    case 2: Do("ds_list_sort", {N(l), N(draw(2))}); break;
                    default: Do("ds_list_set", {N(l), N(draw(3)), N(draw(8))}); break;
                }
            } else {
                // An id no structure has now.
                attach(NestedMapMark, map(), NestedMapMark, 40 + draw(4));
            }
            TakeFatal();
            if (step % 10 == 0) {
                for (uint32_t cm : {NestedMapMark, NestedListMark})
                    for (int32_t c : Live(cm))
                        for (uint32_t m : {NestedMapMark, NestedListMark})
                            for (int32_t n : Live(m)) ASSERT_EQ(Check(cm, c, m, n).cycle, Walked(cm, c, m, n)) << cm << ":" << c << " <- " << m << ":" << n;
            }
        }
        // Both ways of answering were taken often.
        EXPECT_GT(settled, 80);
        EXPECT_GT(walked, 80);
    }
}

// A structure deep in a chain of holders may not take one above it; one from beside the chain goes
// in without a walk.
TEST_F(DsCycleCheck, ACycleThroughAChainOfHoldersIsRefused) {
    const double root = Real("ds_map_create"), a = Real("ds_map_create"), l = Real("ds_list_create"), b = Real("ds_map_create");
    ASSERT_EQ(AddMap(root, "a", a), 1.0);
    ASSERT_EQ(AddList(a, "l", l), 1.0);
    ASSERT_TRUE(MarkIn(l, b));
    EXPECT_TRUE(Check(NestedMapMark, b, NestedMapMark, root).cycle);
    EXPECT_EQ(AddMap(b, "up", root), 0.0);
    EXPECT_EQ(TakeFatal(), kInvalidMap);
    EXPECT_FALSE(MarkIn(l, a));
    EXPECT_EQ(AddList(b, "l", l), 0.0);
    EXPECT_EQ(TakeFatal(), kInvalidList);

    const double side = Real("ds_map_create");
    const Answer beside = Check(NestedMapMark, b, NestedMapMark, side);
    EXPECT_FALSE(beside.cycle);
    EXPECT_FALSE(beside.walked);
    EXPECT_EQ(AddMap(b, "side", side), 1.0);
    EXPECT_EQ(TakeFatal(), "");
}

// Taken out of one map and put in another, a map has had two holders: the check walks, and sees
// that only the second is above it now.
TEST_F(DsCycleCheck, AStructureMovedToAnotherHolder) {
    const double first = Real("ds_map_create"), second = Real("ds_map_create"), m = Real("ds_map_create");
    ASSERT_EQ(AddMap(first, "m", m), 1.0);
    Do("ds_map_delete", {N(first), S("m")});
    ASSERT_EQ(AddMap(second, "m", m), 1.0);
    EXPECT_EQ(AddMap(m, "second", second), 0.0);
    EXPECT_EQ(TakeFatal(), kInvalidMap);
    const Answer back = Check(NestedMapMark, m, NestedMapMark, first);
    EXPECT_FALSE(back.cycle);
    EXPECT_TRUE(back.walked);
    EXPECT_EQ(AddMap(m, "first", first), 1.0);
    EXPECT_EQ(TakeFatal(), "");
}

// A destroyed holder's id taken by a newcomer: the record of the old one is not the newcomer's, and
// a structure made at a freed id starts with no holder.
TEST_F(DsCycleCheck, ADestroyedHolderWhoseIdIsReused) {
    const double old = Real("ds_map_create"), m = Real("ds_map_create");
    ASSERT_EQ(AddMap(old, "m", m), 1.0);
    Do("ds_map_delete", {N(old), S("m")});
    Do("ds_map_destroy", {N(old)});
    const double newcomer = Real("ds_map_create");
    ASSERT_EQ(newcomer, old);
    // Nothing holds m: the newcomer, at the old holder's id, may go inside it.
    EXPECT_FALSE(Check(NestedMapMark, m, NestedMapMark, newcomer).cycle);
    // Put in the newcomer, m names it as its one holder (the old one is gone): the way back is
    // refused, and a map from beside goes in without a walk.
    ASSERT_EQ(AddMap(newcomer, "m", m), 1.0);
    EXPECT_EQ(AddMap(m, "back", newcomer), 0.0);
    EXPECT_EQ(TakeFatal(), kInvalidMap);
    const double side = Real("ds_map_create");
    EXPECT_FALSE(Check(NestedMapMark, m, NestedMapMark, side).walked);

    // m destroyed on its own while the newcomer keeps a stale mark of it; a map made at its id is
    // held by nothing, so the newcomer goes inside it at once.
    Do("ds_map_destroy", {N(m)});
    const double reborn = Real("ds_map_create");
    ASSERT_EQ(reborn, m);
    EXPECT_EQ(DsMaps.Get(int32_t(reborn))->holder.id, DsHolder::kUnheld);
    const Answer in = Check(NestedMapMark, reborn, NestedMapMark, newcomer);
    EXPECT_FALSE(in.cycle);
    EXPECT_FALSE(in.walked);
    EXPECT_EQ(AddMap(reborn, "newcomer", newcomer), 1.0);
    EXPECT_EQ(TakeFatal(), "");
}

// A copied list or map holds the marks of its source: what the copy is inside of, the marked
// structure is inside of too.
TEST_F(DsCycleCheck, CopiesHoldTheMarksOfTheirSource) {
    const double source = Real("ds_list_create"), m = Real("ds_map_create"), copy = Real("ds_list_create");
    ASSERT_TRUE(MarkIn(source, m));
    Do("ds_list_copy", {N(copy), N(source)});
    const double top = Real("ds_map_create");
    ASSERT_EQ(AddList(top, "copy", copy), 1.0);
    EXPECT_EQ(AddMap(m, "top", top), 0.0);
    EXPECT_EQ(TakeFatal(), kInvalidMap);

    const double holder = Real("ds_map_create"), inner = Real("ds_list_create"), twin = Real("ds_map_create");
    ASSERT_EQ(AddList(holder, "inner", inner), 1.0);
    Do("ds_map_copy", {N(twin), N(holder)});
    const double above = Real("ds_map_create");
    ASSERT_EQ(AddMap(above, "twin", twin), 1.0);
    EXPECT_FALSE(MarkIn(inner, above));
    EXPECT_EQ(AddMap(m, "above", above), 1.0);
}

// Decoded documents note each nested structure's holder: the top may not go inside its deepest
// map, which takes anything else without a walk.
TEST_F(DsCycleCheck, DecodedDocumentsKnowTheirHolders) {
    for (const bool parsedTree : {false, true}) {
        SCOPED_TRACE(parsedTree);
        double top = Real("ds_map_create");
        if (parsedTree) {
            ASSERT_EQ(Json_DecodeToMap(R"({"a":{"b":[{"c":1}]}})", int32_t(top)), -1);
        } else {
            top = Json_DecodeToMap(R"({"a":{"b":[{"c":1}]}})", -1);
            ASSERT_GE(top, 0);
        }
        const double a = Real("ds_map_find_value", {N(top), S("a")});
        const double b = Real("ds_map_find_value", {N(a), S("b")});
        const double deepest = Real("ds_list_find_value", {N(b), N(0)});
        EXPECT_EQ(Real("ds_map_find_value", {N(deepest), S("c")}), 1.0);
        EXPECT_EQ(AddMap(deepest, "top", top), 0.0);
        EXPECT_EQ(TakeFatal(), kInvalidMap);
        const double side = Real("ds_map_create");
        const Answer beside = Check(NestedMapMark, deepest, NestedMapMark, side);
        EXPECT_FALSE(beside.cycle);
        EXPECT_FALSE(beside.walked);
        Do("ds_map_destroy", {N(top)});
        Do("ds_map_destroy", {N(side)});
    }
}

}  // namespace
