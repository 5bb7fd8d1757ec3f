// tests/world/with_iterator_test.cpp: with-statements and target iteration over instances, also while the body makes and destroys instances.
#include "world/with_iterator.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/world/world_fixture.h"
#include "world/instance_lookup.h"
#include "world/object_table.h"

namespace {

using world_test::Def;

class With : public world_test::WorldFixture {
protected:
    void SetUp() override {
        WorldFixture::SetUp();
        LoadObjects({Def("parent"), Def("child", 0), Def("stranger")});
    }

    // Runs a with-statement over the target the way compiled code does, calling body for each
    // instance; returns Begin's answer.
    template <typename Body>
    int32_t RunWith(int32_t target, CInstance*& self, CInstance*& other, Body body) {
        WithIterator it;
        const int32_t count = WithIterator_Begin(&it, &self, &other, target);
        if (count > 0) {
            do {
                body(self, other);
            } while (WithIterator_Next(&it, &self));
        }
        WithIterator_End(&it, &self, &other);
        return count;
    }

    std::vector<int32_t> Visit(int32_t target, CInstance* self = nullptr, CInstance* other = nullptr) {
        std::vector<int32_t> ids;
        RunWith(target, self, other, [&](CInstance* s, CInstance*) { ids.push_back(s->id); });
        return ids;
    }

    static std::vector<int32_t> Iterate(int32_t target, bool includeDeactivated = false) {
        std::vector<int32_t> ids;
        InstanceIterator it;
        for (it.Begin(target, nullptr, nullptr, includeDeactivated); CInstance* i = it.Current(); it.Next()) ids.push_back(i->id);
        return ids;
    }
};

TEST_F(With, TargetsAndTheOrderOfVisits) {
    CInstance* p1 = Make(0);  // 100001
    Make(1);                  // 100002
    Make(0);                  // 100003
    CInstance* s = Make(2);   // 100004

    // Gathered: the parent's list (its own and its child's instances, in creation order), visited
    // from the last back; two are visited in the same back-to-front walk.
    EXPECT_EQ(Visit(0), (std::vector<int32_t>{100003, 100002, 100001}));
    EXPECT_EQ(Visit(1), std::vector<int32_t>{100002});
    EXPECT_EQ(Visit(-3), (std::vector<int32_t>{100004, 100003, 100002, 100001}));
    EXPECT_EQ(Visit(100004), std::vector<int32_t>{100004});

    struct Case {
        int32_t target;
        int32_t answer;
    };
    const Case kEmpty[] = {{-4, -1}, {-5, -1}, {-7, -1}, {-8, 0}, {3, 0}, {100099, 0}};
    for (const Case& c : kEmpty) {
        SCOPED_TRACE(c.target);
        CInstance* self = p1;
        CInstance* other = s;
        EXPECT_EQ(RunWith(c.target, self, other, [](CInstance*, CInstance*) { FAIL() << "the body ran"; }), c.answer);
        EXPECT_EQ(self, p1);
        EXPECT_EQ(other, s);
    }

    // Self and other inside the body, and restored after it.
    struct Roles {
        int32_t target;
        CInstance* self;
        CInstance* other;
    };
    const Roles kRoles[] = {{-1, p1, p1}, {-6, p1, p1}, {-2, s, p1}, {100004, s, p1}, {2, s, p1}};
    for (const Roles& r : kRoles) {
        SCOPED_TRACE(r.target);
        CInstance* self = p1;
        CInstance* other = s;
        int runs = 0;
        EXPECT_EQ(RunWith(r.target, self, other,
                          [&](CInstance* in, CInstance* out) {
                              ++runs;
                              EXPECT_EQ(in, r.self);
                              EXPECT_EQ(out, r.other);
                          }),
                  1);
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(self, p1);
        EXPECT_EQ(other, s);
    }
}

TEST_F(With, DestroyedAndDeactivatedInstancesAreNotGathered) {
    Make(0);
    Make(0)->MarkDestroyed();
    Make(1)->deactivated = true;
    EXPECT_EQ(Visit(0), std::vector<int32_t>{100001});
    EXPECT_EQ(Visit(100002), std::vector<int32_t>{});
    EXPECT_EQ(Visit(100003), std::vector<int32_t>{});
}

// A statement drops a destroyed instance from what later ones walk; one that comes back (copied
// from a live instance while a second node of it stays listed) is met again.
TEST_F(With, AnInstanceBackFromDestroyedIsGatheredAgain) {
    CInstance* back = Make(1);
    back->object->AddInstance(back);  // a second node, which the copy's object change leaves
    CInstance* source = Make(1);
    back->MarkDestroyed();
    EXPECT_EQ(Visit(0), std::vector<int32_t>{source->id});
    back->CopyFrom(*source, false);
    std::vector<CInstance*> met;
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    RunWith(0, self, other, [&](CInstance* s, CInstance*) { met.push_back(s); });
    EXPECT_EQ(met, (std::vector<CInstance*>{source, back}));  // from the last back
}

// A statement after one that found every instance live takes those it found unread while nothing
// was destroyed or deactivated since: what left or joined the lists in between is still seen.
TEST_F(With, StatementsInARowSeeWhatLeftAndJoinedBetweenThem) {
    struct Case {
        const char* what;
        std::function<void(const std::vector<CInstance*>& made)> change;
    };
    const Case kCases[] = {
        {"the first leaves", [](const std::vector<CInstance*>& m) { m[0]->SetObject(2, true); }},
        {"one in the middle leaves", [](const std::vector<CInstance*>& m) { m[2]->SetObject(2, true); }},
        {"the last leaves", [](const std::vector<CInstance*>& m) { m[4]->SetObject(2, true); }},
        {"one joins", [this](const std::vector<CInstance*>&) { Make(1); }},
        {"one leaves, one joins",
         [this](const std::vector<CInstance*>& m) {
             m[1]->SetObject(2, true);
             Make(0);
         }},
        {"one is deactivated", [](const std::vector<CInstance*>& m) { m[3]->SetDeactivated(true); }},
        {"one is destroyed", [](const std::vector<CInstance*>& m) { m[1]->MarkDestroyed(); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        std::vector<CInstance*> made;
        for (int k = 0; k < 5; ++k) made.push_back(Make(k % 2));
        for (int k = 0; k < 2; ++k) EXPECT_EQ(Visit(0).size(), 5u);
        c.change(made);
        // What the parent's list holds now, live, from the last back.
        std::vector<int32_t> expected;
        for (ObjectInstanceNode* n = Object_FindByIndex(0)->allInstances.head; n; n = n->next) {
            if (!n->instance->markedDestroyed && !n->instance->deactivated) expected.insert(expected.begin(), n->instance->id);
        }
        EXPECT_EQ(Visit(0), expected);
        EXPECT_EQ(Visit(0), expected);
        for (CInstance* i = room.active.head; i; i = i->next) i->MarkDestroyed();
        room.RemoveDestroyedInstances();
        room.DeleteDeactivatedInstances();
        room.DeleteActiveInstances();
    }
}

TEST_F(With, BodyThatMakesAndDestroysInstances) {
    for (int k = 0; k < 3; ++k) Make(0);
    std::vector<int32_t> visited;
    CInstance* self = nullptr;
    CInstance* other = nullptr;
    RunWith(0, self, other, [&](CInstance* in, CInstance*) {
        visited.push_back(in->id);
        // Each visit makes two more of the same object and destroys the first instance.
        Make(0);
        Make(1);
        Instance_FindById(100001)->MarkDestroyed();
        // A nested statement over the same object sees what exists now.
        CInstance* innerSelf = in;
        CInstance* innerOther = nullptr;
        int inner = 0;
        RunWith(0, innerSelf, innerOther, [&](CInstance*, CInstance* o) {
            ++inner;
            EXPECT_EQ(o, in);
        });
        EXPECT_EQ(innerSelf, in);
        EXPECT_GE(inner, 2);
    });
    // The gathered three, each once; the destroyed one was gathered while live.
    EXPECT_EQ(visited, (std::vector<int32_t>{100003, 100002, 100001}));
    EXPECT_EQ(room.active.count, 9);
    room.RemoveDestroyedInstances();
    EXPECT_EQ(room.active.count, 8);
    EXPECT_EQ(Visit(0).size(), 8u);
}

TEST_F(With, PendingListsAddTheirInstancesOnce) {
    CInstance* a = Make(1);                 // a child, changing into its parent
    CInstance* b = Make(2);                 // a stranger, changing into the parent
    CInstance* c = Make(0);
    a->SetObjectIndex(0);
    b->SetObjectIndex(0);
    // Gathered: a and c from the parent's list (a through its old object), then the change list
    // moves a to the end and adds b: c, a, b, visited from the back. a comes once.
    EXPECT_EQ(Visit(0), (std::vector<int32_t>{b->id, a->id, c->id}));
    // Instances without an entry in the object table (so without a bit in the walk's record of
    // those met) are told apart all the same.
    const int32_t aEntry = a->tableIndex, cEntry = c->tableIndex;
    a->tableIndex = c->tableIndex = -1;
    EXPECT_EQ(Visit(0), (std::vector<int32_t>{b->id, a->id, c->id}));
    a->tableIndex = aEntry;
    c->tableIndex = cEntry;
    // Until the lists are relinked b is still found through its old object's list.
    EXPECT_EQ(Visit(2), std::vector<int32_t>{b->id});
    // The plain iteration does not merge them.
    EXPECT_EQ(Iterate(0), (std::vector<int32_t>{a->id, c->id, a->id, b->id}));
}

TEST_F(With, TargetIterationReachesDescendantsAndDeactivatedInstances) {
    CInstance* p = Make(0);
    CInstance* ch = Make(1);
    CInstance* st = Make(2);
    ch->SetDeactivated(true);
    Instance_ActivationList.Push(ch);
    room.ApplyActivation();
    Instance_ActivationList.Clear();
    p->SetDeactivated(true);
    Instance_ActivationList.Push(p);  // not applied yet: still on the lists, and pending

    EXPECT_EQ(Iterate(0), (std::vector<int32_t>{p->id, p->id}));
    EXPECT_EQ(Iterate(0, true), (std::vector<int32_t>{p->id, p->id, ch->id}));
    EXPECT_EQ(Iterate(1, true), std::vector<int32_t>{ch->id});
    EXPECT_EQ(Iterate(2), std::vector<int32_t>{st->id});
    EXPECT_EQ(Iterate(-3), (std::vector<int32_t>{p->id, st->id}));
    EXPECT_EQ(Iterate(7), std::vector<int32_t>{});
    EXPECT_EQ(Iterate(st->id), std::vector<int32_t>{st->id});
    EXPECT_TRUE(InstanceLookup_ObjectExists(2));
    EXPECT_FALSE(InstanceLookup_ObjectExists(3));
}

}  // namespace
