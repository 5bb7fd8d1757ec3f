// tests/world/instance_id_map_test.cpp: the id map and its memo answer as an insertion-ordered multimap of ids, with ids in order, sparse, hostile and shared.
#include "world/instance_id_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "world/instance.h"

namespace {

// What the map must hold: every inserted instance under its id, an id's own in insertion order
// (a multimap appends equal keys behind those it has).
struct Model {
    std::multimap<int32_t, CInstance*> held;

    CInstance* First(int32_t id) const {
        auto it = held.find(id);
        return id < 0 || it == held.end() ? nullptr : it->second;
    }
    bool Delete(int32_t id) {
        auto it = held.find(id);
        if (it == held.end()) return false;
        held.erase(it);
        return true;
    }
};

// A found instance is found again only while it is the id's first: removal, a direct clear and a
// second instance under the same id are seen as the model sees them.
TEST(InstanceIdMemo, FindsWhatTheMapHolds) {
    auto a = std::make_unique<CInstance>(0.0f, 0.0f, 100001, 0, false);
    auto b = std::make_unique<CInstance>(0.0f, 0.0f, 100001, 0, false);
    auto c = std::make_unique<CInstance>(0.0f, 0.0f, 100001 + kInstanceIdMemoCount, 0, false);
    auto zero = std::make_unique<CInstance>(0.0f, 0.0f, 0, 0, false);
    Model model;
    auto insert = [&](CInstance* i) {
        InstanceIdMap_Insert(i);
        model.held.emplace(i->id, i);
    };
    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        for (int32_t id : {100001, 100001 + kInstanceIdMemoCount, 0, -1, -5}) {
            EXPECT_EQ(Instance_FindById(id), model.First(id)) << id;
            EXPECT_EQ(Instance_FindById(id), model.First(id)) << id << " again";
        }
    };
    check("empty");
    insert(a.get());
    insert(zero.get());
    check("a and id 0");
    insert(c.get());
    check("c shares a's memo entry");
    insert(b.get());
    check("b behind a under the same id");
    EXPECT_TRUE(InstanceIdMap_Delete(100001));
    model.Delete(100001);
    check("a removed: b is the id's");
    InstanceIdMap_Clear();
    model.held.clear();
    check("cleared directly");
    insert(a.get());
    check("a again");
    EXPECT_TRUE(InstanceIdMap_Delete(100001));
    model.Delete(100001);
    check("gone");
}

// The shutdown deletes every instance the map holds, those behind an id's first and those in the
// overflow among them (the leak check sees one it missed), and leaves the map empty.
TEST(InstanceIdMap, FreeAllDeletesEveryInstanceUnderEveryId) {
    std::vector<int32_t> ids = {100001, 100001, 100002, 100001, -3, INT32_MIN, INT32_MAX};
    // Enough pages of one id each that the last ids find no page made for them.
    for (int32_t k = 0; k < 2 * kInstanceIdFreePages; ++k) ids.push_back(200000000 + k * kInstanceIdPageSize);
    for (int32_t id : ids) InstanceIdMap_Insert(new CInstance(0.0f, 0.0f, id, 0, false));
    EXPECT_EQ(InstanceIds.count, int32_t(ids.size()));
    EXPECT_GT(InstanceIds.overflow.count, kInstanceIdFreePages / 2);
    Instance_FreeAll();
    EXPECT_EQ(InstanceIds.count, 0);
    EXPECT_EQ(InstanceIds.pages, 0);
    EXPECT_EQ(InstanceIds.overflow.count, 0);
    EXPECT_EQ(Instance_FindById(100001), nullptr);
    EXPECT_FALSE(InstanceIdMap_Delete(100001));
}

// Random insertions, deletions (of held ids and of ids never held), look-ups and clears, each answered
// as the model answers, for ids as a game hands them out and as outside data may choose them.
struct IdSource {
    const char* name;
    uint32_t inserts;  // of every 16 steps; most of the rest delete
    std::function<int32_t(std::mt19937&, int32_t step)> next;
};

const IdSource kSources[] = {
    {"in order", 8, [](std::mt19937&, int32_t step) { return 100000 + step; }},
    {"in order past a page", 8, [](std::mt19937& rng, int32_t step) { return 100000 + step * 3 + int32_t(rng() % 3); }},
    {"a few shared", 8, [](std::mt19937& rng, int32_t) { return 100000 + int32_t(rng() % 8) * kInstanceIdPageSize; }},
    {"any int32", 8, [](std::mt19937& rng, int32_t) { return int32_t(rng()); }},
    {"edges", 8, [](std::mt19937& rng, int32_t) {
         constexpr int32_t kEdges[] = {INT32_MIN, INT32_MIN + 1, -kInstanceIdPageSize - 1, -kInstanceIdPageSize, -1, 0, 1,
                                       kInstanceIdPageMask, kInstanceIdPageSize, 2000000000, INT32_MAX - 1, INT32_MAX};
         return kEdges[rng() % std::size(kEdges)];
     }},
    {"sparse then in order", 8, [](std::mt19937& rng, int32_t step) {
         return step < 400 ? int32_t(rng() % 1000) * 1000003 : 100000 + step + int32_t(rng() % 64);
     }},
    // More pages than are made at first, revisited as the count grows and lets more be made: an id
    // that went to the overflow meets its page made later.
    {"pages filled late", 12, [](std::mt19937& rng, int32_t) {
         return 100000 + int32_t(rng() % 160) * kInstanceIdPageSize + int32_t(rng() % 8);
     }},
};

class InstanceIdMapModel : public ::testing::Test {
protected:
    // A failed case leaves no instance of its own in the map for the next.
    void TearDown() override { InstanceIdMap_Clear(); }
};

TEST_F(InstanceIdMapModel, RandomSequencesAnswerAsTheModel) {
    for (const IdSource& source : kSources) {
        SCOPED_TRACE(source.name);
        std::mt19937 rng(11);
        Model model;
        std::vector<std::unique_ptr<CInstance>> made;
        std::vector<int32_t> probes = {INT32_MIN, -1, 0, 99999, INT32_MAX};
        int32_t peak = 0;
        auto checkAll = [&](int32_t step) {
            for (const auto& [id, instance] : model.held) ASSERT_EQ(Instance_FindById(id), model.First(id)) << id << " at " << step;
            for (int32_t id : probes) ASSERT_EQ(Instance_FindById(id), model.First(id)) << id << " at " << step;
            ASSERT_EQ(InstanceIds.count, int32_t(model.held.size())) << step;
        };
        for (int32_t step = 0; step < 6000; ++step) {
            const uint32_t what = rng() % 16;
            if (what < source.inserts) {
                made.push_back(std::make_unique<CInstance>(0.0f, 0.0f, source.next(rng, step), 0, false));
                InstanceIdMap_Insert(made.back().get());
                model.held.emplace(made.back()->id, made.back().get());
                probes.push_back(made.back()->id);
            } else if (what < 13) {
                // Mostly a held id, the first of its own or one behind it; sometimes one never held.
                int32_t id = source.next(rng, step);
                if (!model.held.empty() && rng() % 4) id = std::next(model.held.begin(), long(rng() % model.held.size()))->first;
                ASSERT_EQ(InstanceIdMap_Delete(id), model.Delete(id)) << id << " at " << step;
            } else if (what < 15) {
                const int32_t id = probes[rng() % probes.size()];
                ASSERT_EQ(Instance_FindById(id), model.First(id)) << id << " at " << step;
                ASSERT_EQ(Instance_FindById(id), model.First(id)) << id << " again at " << step;
            }
            if (step == 1000) {
                InstanceIdMap_Clear();
                model.held.clear();
            }
            if (step % 250 == 0) checkAll(step);
            // Pages are made only while they hold a bounded number of slots per instance held, so
            // the slots never cost more than that at the map's peak, whatever the ids.
            peak = std::max(peak, InstanceIds.count);
            ASSERT_LE(int64_t(InstanceIds.pages) * kInstanceIdPageSize,
                      std::max(int64_t(kInstanceIdFreePages) * kInstanceIdPageSize, int64_t(kInstanceIdSlotsPerInstance) * peak))
                << step;
        }
        checkAll(-1);
        // Emptied by deletions alone, the map lets every page go.
        while (!model.held.empty()) {
            const int32_t id = model.held.begin()->first;
            ASSERT_TRUE(InstanceIdMap_Delete(id));
            model.Delete(id);
        }
        checkAll(-2);
        EXPECT_EQ(InstanceIds.pages, 0);
        EXPECT_EQ(InstanceIds.overflow.count, 0);
    }
}

}  // namespace
