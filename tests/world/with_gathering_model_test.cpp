// tests/world/with_gathering_model_test.cpp: with-statements and id look-ups on random instance sets, checked against a plain re-statement of what they must give: each object's list walked in order with every instance moved to where it was met last, and the first instance made under an id that the room has not let go.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "room/instance_commands.h"
#include "runner/do_a_step.h"
#include "tests/world/world_fixture.h"
#include "world/instance_id_map.h"
#include "world/with_iterator.h"

namespace {

using world_test::Def;

// The gathering as a walk of everything, without notes or marks: the live instances of the
// object's list, then its pending entries, each kept where it was met last.
std::vector<CInstance*> ModelGather(CRoom& room, int32_t target) {
    std::vector<CInstance*> met;
    auto meet = [&met](CInstance* i) {
        if (i->markedDestroyed || i->deactivated) return;
        met.erase(std::remove(met.begin(), met.end(), i), met.end());
        met.push_back(i);
    };
    if (target == -3) {
        for (CInstance* i = room.active.head; i; i = i->next) meet(i);
        return met;
    }
    CObject* object = target >= 0 ? Object_FindByIndex(target) : nullptr;
    if (!object) return met;
    for (ObjectInstanceNode* n = object->allInstances.head; n; n = n->next) {
        if (n->instance) meet(n->instance);
    }
    for (const InstanceArray* pending : {&Instance_ObjectChangeList, &Instance_ActivationList}) {
        for (int32_t k = 0; k < pending->count; ++k) {
            if (pending->items[k]->object_index == target) meet(pending->items[k]);
        }
    }
    return met;
}

std::vector<CInstance*> Gathered(int32_t target) {
    int32_t count = 0;
    CInstance** list = WithCollection_Gather(target, &count);
    std::vector<CInstance*> got;
    if (list) {
        EXPECT_EQ(list[0], nullptr);
        got.assign(list + 1, list + 1 + count);
    }
    WithCollection_Free(list);
    return got;
}

class WithModel : public world_test::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        // 0 <- 1 <- 3, and 2 on its own.
        LoadObjects({Def("root"), Def("branch", 0), Def("loner"), Def("leaf", 1)});
    }

    // The statement over the target as compiled code runs it; the visits in order.
    template <typename Body>
    std::vector<CInstance*> RunWith(int32_t target, Body body) {
        std::vector<CInstance*> visits;
        CInstance* self = nullptr;
        CInstance* other = nullptr;
        WithIterator it;
        if (WithIterator_Begin(&it, &self, &other, target) > 0) {
            do {
                visits.push_back(self);
                body(self);
            } while (WithIterator_Next(&it, &self));
        }
        WithIterator_End(&it, &self, &other);
        return visits;
    }

    // Checks one statement over the target against the model: the visits run from the last
    // gathered back to the first.
    void Check(int32_t target) {
        std::vector<CInstance*> expected = ModelGather(room, target);
        EXPECT_EQ(Gathered(target), expected) << "target " << target;
        std::reverse(expected.begin(), expected.end());
        EXPECT_EQ(RunWith(target, [](CInstance*) {}), expected) << "target " << target;
    }

    std::vector<CInstance*> made;  // every instance made, swept ones included
};

// Random events of a game: instances made, destroyed, deactivated and brought back, changed into
// another object, met twice on a list; statements over every target after each, also nested and
// from bodies that make and destroy instances of the target; phases that apply the pending lists
// and sweep.
TEST_F(WithModel, RandomEventsGatherAsTheModel) {
    for (uint32_t seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        auto pick = [&rng](int n) { return int(rng() % uint32_t(n)); };
        std::vector<CInstance*> live;  // in the room, not swept
        auto endPhase = [&] {
            InstanceChange_ApplyPending();
            room.ApplyActivation();
            Instance_ActivationList.Clear();
            room.RemoveDestroyedInstances();
            live.erase(std::remove_if(live.begin(), live.end(),
                                      [this](CInstance* i) { return !room.active.Contains(i) && !room.deactivated.Contains(i); }),
                       live.end());
        };
        for (int step = 0; step < 150; ++step) {
            const int what = pick(100);
            if (live.empty() || (what < 35 && live.size() < 120)) {
                for (int k = pick(8) + 1; k > 0; --k) live.push_back(Instance_Create(pick(4), 0.0f, 0.0f));
            } else if (what < 60) {
                for (int k = pick(6) + 1; k > 0; --k) Instance_Destroy(live[size_t(pick(int(live.size())))]);
            } else if (what < 68) {
                CInstance* i = live[size_t(pick(int(live.size())))];
                i->SetDeactivated(!i->deactivated);
                Instance_ActivationList.Push(i);
            } else if (what < 74) {
                Instance_Change(live[size_t(pick(int(live.size())))], pick(4), false);
            } else if (what < 76) {
                // A second node for one instance, as a relink of one already listed gives.
                CInstance* i = live[size_t(pick(int(live.size())))];
                if (i->object) i->object->AddInstance(i);
            } else if (what < 86) {
                // A body that makes and destroys instances of its own target, with a nested
                // statement over the same target: the outer visits stay what was gathered.
                const int32_t target = pick(4);
                std::vector<CInstance*> outer = ModelGather(room, target);
                std::reverse(outer.begin(), outer.end());
                size_t visit = 0;
                const std::vector<CInstance*> visits = RunWith(target, [&](CInstance* self) {
                    live.push_back(Instance_Create(target, 0.0f, 0.0f));
                    if (pick(2)) Instance_Destroy(self);
                    if (pick(2)) Instance_Destroy(live[size_t(pick(int(live.size())))]);
                    if (visit++ < 4) {
                        Check(target);
                        Check(pick(4));
                    }
                });
                EXPECT_EQ(visits, outer);
            } else if (what < 92) {
                endPhase();
            }
            for (int32_t target : {-3, 0, 1, 2, 3, 4, -4, 99999}) Check(target);
        }
        endPhase();
        for (CInstance* i : live) Instance_Destroy(i);
        endPhase();
        EXPECT_EQ(room.active.count, 0);
    }
}

// Id look-ups in the same kind of game: live, destroyed and not yet swept, swept, deactivated, never
// made, negative and far-off ids find the instance that was made under the id and is not swept yet.
TEST_F(WithModel, RandomIdLookUpsFindWhatTheRoomHolds) {
    std::mt19937 rng(99);
    auto pick = [&rng](int n) { return int(rng() % uint32_t(n)); };
    std::map<int32_t, CInstance*> held;  // by id, until swept
    std::vector<int32_t> everMade;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        // Bursts that take the map past several of its sizes, half destroyed in the same event.
        for (int k = pick(600); k > 0; --k) {
            CInstance* i = Instance_Create(pick(4), 0.0f, 0.0f);
            held[i->id] = i;
            everMade.push_back(i->id);
            if (pick(2)) Instance_Destroy(i);
        }
        std::vector<int32_t> probes = {-1, -100000, 0, 99999, 100000, LastInstanceId + 1, LastInstanceId + 4096,
                                       INT32_MAX, INT32_MIN};
        for (int k = 0; k < 400; ++k) probes.push_back(everMade[size_t(pick(int(everMade.size())))]);
        for (int pass = 0; pass < 2; ++pass) {  // the second answers from the memo where it can
            for (int32_t id : probes) {
                auto found = held.find(id);
                EXPECT_EQ(Instance_FindById(id), found == held.end() ? nullptr : found->second) << id;
            }
        }
        // Deactivated and activated again, by object: the map finds them either way.
        if (pick(4) == 0) {
            if (pick(2)) Instance_DeactivateObject(nullptr, nullptr, pick(4));
            else Instance_ActivateAll();
            UpdateActiveLists();
        }
        if (pick(3) == 0) {
            room.RemoveDestroyedInstances();
            for (auto it = held.begin(); it != held.end();) {
                const bool inRoom = room.active.Contains(it->second) || room.deactivated.Contains(it->second);
                it = inRoom ? std::next(it) : held.erase(it);
            }
        }
    }
    Instance_ActivateAll();
    UpdateActiveLists();
}

// The map by itself, against an insertion-ordered log: an id held twice finds its first instance,
// across every growth of the overflow's buckets, with ids that share buckets at every size.
TEST(InstanceIdMapGrowth, AnIdHeldTwiceFindsItsFirstNodeAtEverySize) {
    std::mt19937 rng(5);
    std::vector<std::unique_ptr<CInstance>> instances;
    std::vector<CInstance*> log;  // what the map holds, in insertion order
    auto first = [&log](int32_t id) -> CInstance* {
        for (CInstance* i : log) {
            if (i->id == id) return i;
        }
        return nullptr;
    };
    auto check = [&](int32_t id) { EXPECT_EQ(Instance_FindById(id), first(id)) << id; };
    for (int k = 0; k < 6000; ++k) {
        // Few distinct ids, many a multiple of the bucket counts apart, so chains and repeats meet.
        const int32_t id = 100000 + int32_t(rng() % 64) * ((rng() % 2) ? 1 : 8192) + int32_t(rng() % 3);
        instances.push_back(std::make_unique<CInstance>(0.0f, 0.0f, id, 0, false));
        InstanceIdMap_Insert(instances.back().get());
        log.push_back(instances.back().get());
        if (rng() % 4 == 0) {
            const int32_t gone = log[rng() % log.size()]->id;
            EXPECT_TRUE(InstanceIdMap_Delete(gone));
            log.erase(std::find(log.begin(), log.end(), first(gone)));
        }
        if (k % 97 == 0) {
            for (CInstance* i : log) check(i->id);
            check(99999);
            check(-7);
        }
    }
    EXPECT_EQ(InstanceIds.count, int32_t(log.size()));
    EXPECT_GT(InstanceIds.overflow.mask + 1, kInstanceIdBuckets);
    for (CInstance* i : log) check(i->id);
    InstanceIdMap_Clear();
}

}  // namespace
