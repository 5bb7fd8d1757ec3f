// tests/world/instance_test.cpp: instances made from object definitions: ids, depth order, object lists, object changes, sweeps, copies and motion.
#include "world/instance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "core/game_header.h"
#include "core/rvalue.h"
#include "tests/world/sprite_install.h"
#include "room/instance_commands.h"
#include "world/collision_tree.h"
#include "world/object_table.h"
#include "tests/world/world_fixture.h"
#include "world/event.h"

namespace {

using world_test::Def;

class Instances : public world_test::WorldFixture {
protected:
    // Active-list ids from head to tail.
    std::vector<int32_t> ActiveIds() const {
        std::vector<int32_t> ids;
        for (const CInstance* i = room.active.head; i; i = i->next) ids.push_back(i->id);
        return ids;
    }
    static std::vector<int32_t> ListIds(const ObjectInstanceList& list) {
        std::vector<int32_t> ids;
        for (const ObjectInstanceNode* n = list.head; n; n = n->next) ids.push_back(n->instance->id);
        return ids;
    }
};

TEST_F(Instances, CreationTakesTheDefinitionAndJoinsItsListsAndTheIdMap) {
    FormObject parent = Def("parent");
    parent.depth = 7;
    FormObject child = Def("child", 0);
    child.depth = -3;
    child.solid = true;
    child.visible = false;
    child.persistent = true;
    child.mask = 4;
    LoadObjects({parent, child});

    Instance_StepStamp = 41;
    CInstance* a = room.CreateInstance(5.0f, 6.0f, 1);
    EXPECT_EQ(a->id, 100001);
    EXPECT_EQ(LastInstanceId, 100001);
    EXPECT_EQ(a->creationStamp, 41u);
    EXPECT_EQ(a->object, Object_FindByIndex(1));
    EXPECT_EQ(a->depth, -3.0f);
    EXPECT_EQ(a->sortDepth, -3.0f);
    EXPECT_TRUE(a->solid);
    EXPECT_FALSE(a->visible);
    EXPECT_TRUE(a->persistent);
    EXPECT_EQ(a->mask_index, 4);
    EXPECT_EQ(a->xprevious, 5.0f);
    EXPECT_EQ(a->ystart, 6.0f);
    EXPECT_EQ(a->MouseOverState, kMouseOverOutside);
    EXPECT_EQ(a->gravity_direction, 270.0f);
    EXPECT_EQ(a->GetImageNumber(), 0);  // no sprite
    EXPECT_EQ(Instance_FindById(100001), a);
    EXPECT_EQ(Instance_FindById(-1), nullptr);
    EXPECT_EQ(Instance_FindById(100002), nullptr);
    Instance_StepStamp = 0;

    CInstance* b = room.CreateInstance(0, 0, 0);
    EXPECT_EQ(ListIds(Object_FindByIndex(0)->instances), std::vector<int32_t>{b->id});
    EXPECT_EQ(ListIds(Object_FindByIndex(0)->allInstances), (std::vector<int32_t>{a->id, b->id}));
    EXPECT_EQ(ListIds(Object_FindByIndex(1)->allInstances), std::vector<int32_t>{a->id});

    // An index without a definition: no object, the index as given (-1 reads as 0).
    CInstance* loose = room.CreateInstance(0, 0, 9);
    EXPECT_EQ(loose->object, nullptr);
    EXPECT_EQ(loose->object_index, 9);
    EXPECT_EQ(room.CreateInstance(0, 0, -1)->object_index, 0);

    room.DeleteInstance(a);
    EXPECT_EQ(Instance_FindById(100001), nullptr);
    EXPECT_EQ(Object_FindByIndex(0)->allInstances.count, 2);
    EXPECT_EQ(room.active.count, 3);
}

TEST_F(Instances, ActiveListRunsByDepthAndEqualDepthsKeepCreationOrder) {
    LoadObjects({Def("o")});
    const float kDepths[] = {10, -5, 10, 0, -5, 10};
    for (float d : kDepths) Make(0, d);
    // ids 100001.. in creation order: the -5s, then the 0, then the 10s, each group in order.
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{100002, 100005, 100004, 100001, 100003, 100006}));
    EXPECT_EQ(room.active.count, 6);
    EXPECT_EQ(room.active.tail->id, 100006);
    EXPECT_EQ(room.active.tail->prev->id, 100003);
}

TEST_F(Instances, ObjectChangeWaitsInItsOldListsUntilRelinked) {
    FormObject a = Def("a");
    a.depth = 5;
    FormObject b = Def("b");
    b.depth = -5;
    b.solid = true;
    LoadObjects({a, b});
    CInstance* first = room.CreateInstance(0, 0, 0);
    CInstance* moving = room.CreateInstance(0, 0, 0);
    EXPECT_EQ(room.active.head, first);

    moving->SetObjectIndex(1);
    moving->SetObjectIndex(1);  // queued once
    EXPECT_EQ(Instance_ObjectChangeList.count, 1);
    EXPECT_EQ(Instance_ResortList.count, 1);
    EXPECT_EQ(moving->object, Object_FindByIndex(1));
    EXPECT_EQ(moving->previousObject, Object_FindByIndex(0));
    EXPECT_EQ(moving->depth, -5.0f);
    EXPECT_TRUE(moving->solid);
    EXPECT_EQ(Object_FindByIndex(0)->instances.count, 2);
    EXPECT_EQ(Object_FindByIndex(1)->instances.count, 0);

    moving->RelinkLists();
    Instance_ObjectChangeList.Clear();  // as the pass that applies it does
    EXPECT_EQ(moving->previousObject, nullptr);
    EXPECT_EQ(Object_FindByIndex(0)->instances.count, 1);
    EXPECT_EQ(Object_FindByIndex(1)->instances.count, 1);
    EXPECT_EQ(room.active.head, moving);  // re-sorted by its new depth

    // Deleted while a change is pending: it leaves the old object's lists and the pending lists.
    first->SetObjectIndex(1);
    room.DeleteInstance(first);
    EXPECT_EQ(Instance_ObjectChangeList.count, 0);
    EXPECT_EQ(Instance_ResortList.IndexOf(first), -1);
    EXPECT_EQ(Object_FindByIndex(0)->allInstances.count, 0);
}

// Deleting a definition leaves its instances without one; everything that walks from an instance
// to its definition must then carry on.
TEST_F(Instances, InstancesOutliveTheirDefinition) {
    LoadObjects({Def("parent", -1, {{kEventStep, 0, 0}}), Def("child", 0)});
    int steps = 0;
    world_test::Behaviour[0] = [&](CInstance*, CInstance*) { ++steps; };
    CInstance* c = room.CreateInstance(0, 0, 1);
    CInstance* p = room.CreateInstance(0, 0, 0);
    c->SetObjectIndex(0);  // previousObject is the child definition

    ASSERT_TRUE(Object_Delete(1));
    EXPECT_EQ(c->previousObject, nullptr);
    Object_RebuildEventLists();
    Event_Perform(c, c, kEventStep, 0);  // the index names the parent now
    EXPECT_EQ(steps, 1);
    ASSERT_TRUE(Object_Delete(0));
    EXPECT_EQ(c->object, nullptr);
    EXPECT_EQ(p->object, nullptr);
    Event_Perform(p, p, kEventStep, 0);
    Event_PerformAll(kEventStep, 0);
    EXPECT_EQ(steps, 1);
    c->RelinkLists();
    p->SetObject(0, true);
    EXPECT_EQ(p->object, nullptr);
    room.DeleteInstance(c);  // the destructor finds no definition to leave
}

TEST_F(Instances, SweepAndActivationMoveInstancesBetweenLists) {
    LoadObjects({Def("o")});
    CInstance* a = Make(0, 1);
    CInstance* b = Make(0, 2);
    CInstance* c = Make(0, 3);
    b->MarkDestroyed();
    room.RemoveDestroyedInstances();
    EXPECT_EQ(room.active.count, 2);
    EXPECT_EQ(Instance_FindById(100002), nullptr);

    a->SetDeactivated(true);
    room.ApplyActivation();
    EXPECT_EQ(room.active.head, c);
    EXPECT_EQ(room.deactivated.head, a);
    EXPECT_EQ(Object_FindByIndex(0)->allInstances.count, 1);
    EXPECT_EQ(Instance_FindById(a->id), a);  // still named by its id

    a->SetDeactivated(false);
    room.ApplyActivation();
    EXPECT_EQ(room.deactivated.count, 0);
    EXPECT_EQ(room.active.head, a);  // back by depth
    EXPECT_EQ(Object_FindByIndex(0)->allInstances.count, 2);

    // A flag changed without the pass: deletion still finds the list that holds it.
    c->SetDeactivated(true);
    room.DeleteInstance(c);
    EXPECT_EQ(room.active.count, 1);
}

TEST_F(Instances, CopyTakesFieldsAndOwnVariableCells) {
    LoadObjects({Def("o")});
    CInstance* source = room.CreateInstance(3, 4, 0);
    source->EditSchedule().alarm[2] = 9;
    source->SetSpeed(2);
    RValue_InitString(source->GetSlot(0), "shared text");
    RValue_SetReal(source->GetSlot(5), 1.5);
    CInstance* copy = room.CreateInstance(0, 0, 0);
    RValue_SetReal(copy->GetSlot(7), 8);  // replaced by the copy
    const int32_t copyId = copy->id;

    copy->CopyFrom(*source, true);
    copy->id = copyId;
    EXPECT_EQ(copy->x, 3.0f);
    EXPECT_EQ(copy->Schedule().alarm[2], 9);
    EXPECT_EQ(copy->hspeed, 2.0f);
    EXPECT_EQ(Object_FindByIndex(0)->instances.count, 2);
    ASSERT_NE(copy->GetSlot(0), source->GetSlot(0));
    EXPECT_STREQ(RValue_StringText(copy->GetSlot(0)), "shared text");
    EXPECT_EQ(copy->GetSlot(5)->real, 1.5);
    EXPECT_EQ(copy->varMap->count, 2);

    // A copy of an instance with no alarm, path or timeline of its own takes their defaults over
    // the ones the target had.
    CInstance* plain = room.CreateInstance(0, 0, 0);
    copy->EditSchedule().timeline_speed = 4;
    copy->EditSchedule().path_scale = 2;
    copy->CopyFrom(*plain, false);
    EXPECT_EQ(copy->Schedule().alarm[2], -1);
    EXPECT_EQ(copy->Schedule().timeline_speed, 1.0f);
    EXPECT_EQ(copy->Schedule().path_scale, 1.0f);
    EXPECT_EQ(copy->Schedule().path_index, -1);
}

// The draw passes leave their walks out while no instance is visible: every change of the flag
// keeps the count, a repeated one included.
TEST_F(Instances, VisibleCountFollowsEveryChangeOfTheFlag) {
    FormObject hidden = Def("hidden");
    hidden.visible = false;
    LoadObjects({Def("shown"), hidden});
    const int32_t before = Instance_VisibleCount;
    CInstance* a = room.CreateInstance(0, 0, 1);
    CInstance* b = room.CreateInstance(0, 0, 0);
    EXPECT_EQ(Instance_VisibleCount, before + 1);
    a->visible = true;
    a->visible = true;
    EXPECT_EQ(Instance_VisibleCount, before + 2);
    b->SetObjectIndex(1);
    EXPECT_EQ(Instance_VisibleCount, before + 1);
    b->CopyFrom(*a, false);
    EXPECT_EQ(Instance_VisibleCount, before + 2);
    a->visible = false;
    EXPECT_EQ(Instance_VisibleCount, before + 1);
    // The room retires what it deletes, and the collector deletes it later: delete one outright.
    delete new CInstance(0, 0, 200001, 0);
    EXPECT_EQ(Instance_VisibleCount, before + 1);
}

TEST_F(Instances, SpeedAndDirectionStayConsistent) {
    LoadObjects({Def("o")});
    CInstance* i = Make(0);
    struct DirectionCase {
        float in, stored;
    };
    const DirectionCase kDirections[] = {{450, 90}, {-30, 330}, {360, 0}, {-720, 0}, {1e30f, std::fmod(1e30f, 360.0f)}};
    for (const DirectionCase& c : kDirections) {
        SCOPED_TRACE(c.in);
        i->SetDirection(c.in);
        EXPECT_FLOAT_EQ(i->direction, c.stored);
    }
    i->SetDirection(std::numeric_limits<float>::infinity());  // must return

    i->SetDirection(90);
    i->SetSpeed(3);
    EXPECT_EQ(i->hspeed, 0.0f);  // snapped from about 1e-7
    EXPECT_EQ(i->vspeed, -3.0f);

    i->SetHSpeed(0);
    i->SetVSpeed(4);
    EXPECT_EQ(i->direction, 270.0f);
    EXPECT_EQ(i->speed, 4.0f);
    i->SetHSpeed(-4);
    EXPECT_EQ(i->direction, 225.0f);

    i->bboxDirty = false;
    i->SetSpeed(i->speed);  // unchanged: nothing touched
    EXPECT_FALSE(i->bboxDirty);
    i->SetPosition(1, 2);
    EXPECT_TRUE(i->bboxDirty);
}

TEST_F(Instances, FrictionStopsAndGravityAccelerates) {
    LoadObjects({Def("o")});
    CInstance* i = Make(0);
    struct Case {
        float speed, friction, after;
    };
    const Case kCases[] = {{2, 3, 0}, {-2, 3, 0}, {5, 1, 4}, {-5, 1, -4}, {0, 1, 0}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.speed);
        i->SetDirection(0);
        i->speed = c.speed;
        i->friction = c.friction;
        i->ApplyFrictionAndGravity();
        EXPECT_EQ(i->speed, c.after);
    }
    i->friction = 0;
    i->SetHSpeed(0);
    i->SetVSpeed(0);
    i->gravity = 0.5f;
    for (int step = 1; step <= 3; ++step) {
        i->ApplyFrictionAndGravity();
        EXPECT_FLOAT_EQ(i->vspeed, 0.5f * float(step));
        EXPECT_FLOAT_EQ(i->direction, 270.0f);
    }
}

TEST_F(Instances, AlarmsOutsideTheRangeReadOffAndAreNotWritten) {
    LoadObjects({Def("o")});
    CInstance* i = Make(0);
    i->SetAlarm(11, 4);
    i->SetAlarm(-1, 5);
    i->SetAlarm(12, 5);
    EXPECT_EQ(i->GetAlarm(11), 4);
    EXPECT_EQ(i->GetAlarm(12), -1);
    EXPECT_EQ(i->GetAlarm(-1), -1);
    EXPECT_EQ(i->GetAlarm(0), -1);
    i->SetPathPosition(1.5f);
    EXPECT_EQ(i->Schedule().path_position, 1.0f);
    i->SetPathPositionPrevious(-0.5f);
    EXPECT_EQ(i->Schedule().path_positionprevious, 0.0f);
}

// An ordered list compares its instances as it holds them, whatever mix of depths, ties, removals
// and re-insertions made it; a NaN depth or an append out of depth order ends that until it empties.
TEST_F(Instances, AnOrderedListComparesItsInstancesAsItHoldsThem) {
    LoadObjects({Def("o")});
    std::mt19937 rng(11);
    std::vector<CInstance*> made;
    for (int i = 0; i < 300; ++i) {
        made.push_back(Make(0, float(int(rng() % 7) - 3)));
        if (i % 5 == 4) {
            CInstance* moved = made[rng() % made.size()];
            room.active.Unlink(moved);
            moved->depth = float(int(rng() % 7) - 3);
            room.active.InsertByDepth(moved);
        }
    }
    ASSERT_TRUE(room.active.ordered);
    for (const CInstance* i = room.active.head; i && i->next; i = i->next) {
        EXPECT_TRUE(InstanceList::Before(i, i->next));
        EXPECT_FALSE(InstanceList::Before(i->next, i));
    }
    CInstance* deep = Make(0, -10.0f);
    room.active.Unlink(deep);
    room.active.PushBack(deep);  // at the tail, out of depth order
    EXPECT_FALSE(room.active.ordered);
    room.DeleteActiveInstances();
    EXPECT_TRUE(room.active.ordered);
    Make(0, std::numeric_limits<float>::quiet_NaN());
    EXPECT_FALSE(room.active.ordered);
}

// A few destroyed instances among many live ones: the sweep leaves the active list, the id map and
// the collision tree (whose shape follows the order of removals) as a walk of the whole list does.
// The walk's twin holds one more instance of NaN depth, made last and out of the tree, after which
// the list's order is no longer its depths'.
TEST_F(Instances, AFewDestroyedAmongManyAreSweptAsTheWalkSweepsThem) {
    struct Outcome {
        std::vector<int32_t> active, tree;
        bool operator==(const Outcome&) const = default;
    };
    auto play = [&](bool withNaN) {
        GameOptions.bits = kOptionCollisionTree;
        CollisionTree_Reset();
        std::vector<std::unique_ptr<CSprite>> sprites;
        sprites.push_back(WorldTest_Block(8, 8));
        WorldTest_InstallSprites(std::move(sprites));
        FormObject box = Def("box");
        box.sprite = 0;
        LoadObjects({box, Def("loose")});
        Object_FindByIndex(1)->flags &= ~kObjectFlagCollisions;
        std::mt19937 rng(5);
        std::vector<CInstance*> made;
        for (int i = 0; i < 200; ++i)
            made.push_back(room.CreateInstanceAtDepth(float(i % 16 * 6), float(i / 16 * 6), float(rng() % 4), 0));
        const int32_t first = made[0]->id;
        if (withNaN) room.CreateInstanceAtDepth(0, 0, std::numeric_limits<float>::quiet_NaN(), 1);
        CollisionTree_ProcessMoved();
        // Out of list order, ties of depth among them, pairs of them neighbours in the tree.
        for (int k : {150, 3, 77, 199, 8, 120, 64, 5, 180, 91, 0, 41, 40, 57, 56, 73, 72, 89, 88, 105, 104, 121, 137})
            made[size_t(k)]->MarkDestroyed();
        Instance_ChangeCount = 0;  // a tree that is kept, not rebuilt
        room.RemoveDestroyedInstances();
        Outcome out;
        for (const CInstance* i = room.active.head; i; i = i->next)
            if (i->object_index == 0) out.active.push_back(i->id - first);
        CollisionTree_Get()->Search(-1000, -1000, 1000, 1000, [&](CInstance* i) {
            out.tree.push_back(i->id - first);
            return true;
        });
        for (int k : {150, 3, 0}) EXPECT_EQ(Instance_FindById(first + k), nullptr);
        EXPECT_EQ(Instance_Unswept.count, 0);
        room.DeleteActiveInstances();
        CollisionTree_Reset();
        GameOptions.bits = 0;
        Sprite_ResetTable();
        return out;
    };
    const Outcome byNotes = play(false), byWalk = play(true);

    EXPECT_EQ(byNotes.active.size(), 177u);
    EXPECT_EQ(byNotes.tree.size(), 177u);
    EXPECT_TRUE(byNotes == byWalk);
    EXPECT_EQ(byNotes.active, byWalk.active);
    EXPECT_EQ(byNotes.tree, byWalk.tree);
}

// The sweep walks the room only after a destruction; an instance destroyed while deactivated counts
// again when activation brings it back to the active list.
TEST_F(Instances, SweepFindsEveryDestroyedInstanceOnceItIsActive) {
    LoadObjects({Def("o")});
    CInstance* kept = Make(0, 1);
    CInstance* sleeper = Make(0, 2);
    sleeper->SetDeactivated(true);
    room.ApplyActivation();
    sleeper->MarkDestroyed();
    room.RemoveDestroyedInstances();  // not on the active list: left alone
    EXPECT_EQ(room.deactivated.head, sleeper);
    room.RemoveDestroyedInstances();

    sleeper->SetDeactivated(false);
    room.ApplyActivation();
    room.RemoveDestroyedInstances();
    EXPECT_EQ(room.active.count, 1);
    EXPECT_EQ(room.active.head, kept);
    EXPECT_EQ(Instance_FindById(100002), nullptr);
}

// A burst that fills the instances' pools past their first pages, all destroyed in one event:
// each keeps its fields and variables until the sweep, which ends every one; a second burst takes
// the next ids and runs in creation order, in the blocks and cells the first gave back.
TEST_F(Instances, ABurstPastThePoolsFirstPagesIsSweptWhole) {
    LoadObjects({Def("spark")});
    constexpr int kCount = 3000;  // 1.5 MB of instance blocks
    const int32_t cellsBefore = ValueCellPool_UsedCount();
    std::vector<CInstance*> made;
    for (int i = 0; i < kCount; ++i) {
        made.push_back(Make(0));
        made.back()->x = float(i);
        RValue_SetReal(made.back()->GetSlot(3), double(i) * 2);
    }
    const int32_t first = made[0]->id;
    for (CInstance* i : made) i->MarkDestroyed();
    EXPECT_EQ(room.active.count, kCount);
    for (int i = 0; i < kCount; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(made[size_t(i)]->id, first + i);
        ASSERT_EQ(made[size_t(i)]->x, float(i));
        ASSERT_EQ(made[size_t(i)]->GetSlot(3)->real, double(i) * 2);
    }
    room.RemoveDestroyedInstances();
    EXPECT_EQ(room.active.count, 0);
    EXPECT_EQ(Instance_FindById(first), nullptr);
    EXPECT_EQ(Instance_FindById(first + kCount - 1), nullptr);
    EXPECT_EQ(ValueCellPool_UsedCount(), cellsBefore);

    for (int i = 0; i < kCount; ++i) RValue_SetReal(Make(0)->GetSlot(3), double(i));
    std::vector<int32_t> expected(kCount);
    for (int i = 0; i < kCount; ++i) expected[size_t(i)] = first + kCount + i;
    EXPECT_EQ(ActiveIds(), expected);
    EXPECT_EQ(ValueCellPool_UsedCount(), cellsBefore + kCount);
}

}  // namespace

// The definitions' lists against a model of what each call puts on them, through a random run of
// creations, object changes, deactivations, parent changes and deletions: an instance leaves the
// lists its own AddInstance put it on (a parent change since then moves nothing), and a deleted
// one is on none.
TEST_F(Instances, ObjectListsHoldWhatEachAdditionPutThereThroughParentChanges) {
    constexpr int kObjects = 5;
    LoadObjects({Def("o0"), Def("o1", 0), Def("o2", 1), Def("o3", 0), Def("o4")});
    struct Entry {
        int32_t id;
        int token;
    };
    struct Group {
        int32_t id;
        int32_t object;
        int own;
        std::vector<std::pair<int32_t, int>> members;  // object whose allInstances, token
    };
    std::vector<Entry> own[kObjects], all[kObjects];
    std::vector<Group> groups;
    int nextToken = 0;
    auto erase = [](std::vector<Entry>& list, int token) {
        for (size_t k = 0; k < list.size(); ++k) {
            if (list[k].token == token) {
                list.erase(list.begin() + std::ptrdiff_t(k));
                return;
            }
        }
    };
    auto add = [&](int32_t id, int32_t o) {
        Group g{id, o, nextToken++, {}};
        own[o].push_back({id, g.own});
        for (const CObject* a = Object_FindByIndex(o); a; a = a->parent) {
            g.members.push_back({a->index, nextToken});
            all[a->index].push_back({id, nextToken++});
        }
        groups.push_back(g);
    };
    auto removeGroup = [&](size_t k) {
        erase(own[groups[k].object], groups[k].own);
        for (auto& [a, token] : groups[k].members) erase(all[a], token);
        groups.erase(groups.begin() + std::ptrdiff_t(k));
    };
    auto remove = [&](int32_t id, int32_t o) {
        for (size_t k = 0; k < groups.size(); ++k) {
            if (groups[k].id == id && groups[k].object == o) return removeGroup(k);
        }
    };
    auto leave = [&](int32_t id) {
        for (size_t k = groups.size(); k-- > 0;) {
            if (groups[k].id == id) removeGroup(k);
        }
    };
    auto ids = [](const std::vector<Entry>& list) {
        std::vector<int32_t> out;
        for (const Entry& e : list) out.push_back(e.id);
        return out;
    };

    std::mt19937 random(7);
    std::vector<CInstance*> made;
    for (int step = 0; step < 3000; ++step) {
        const uint32_t what = random() % 10;
        CInstance* pick = made.empty() ? nullptr : made[random() % made.size()];
        if (what < 3 || !pick) {
            const int32_t o = int32_t(random() % kObjects);
            made.push_back(room.CreateInstance(0, 0, o));
            add(made.back()->id, o);
        } else if (what < 5 && !pick->deactivated) {
            const int32_t from = pick->object_index, to = int32_t(random() % kObjects);
            pick->SetObjectIndex(to);
            pick->RelinkLists();
            Instance_ObjectChangeList.Clear();
            Instance_ResortList.Clear();
            remove(pick->id, from);
            add(pick->id, to);
        } else if (what < 7) {
            const bool off = !pick->deactivated;
            pick->SetDeactivated(off);
            room.ApplyActivation();
            if (off) {
                remove(pick->id, pick->object_index);
            } else {
                add(pick->id, pick->object_index);
            }
        } else if (what < 8) {
            // Parents only ever point lower, so no cycle forms.
            const int32_t o = 1 + int32_t(random() % (kObjects - 1));
            const int32_t parent = int32_t(random() % (o + 1)) - 1;
            CObject* object = Object_FindByIndex(o);
            object->parentIndex = parent;
            object->parent = parent < 0 ? nullptr : Object_FindByIndex(parent);
        } else {
            leave(pick->id);
            made.erase(std::find(made.begin(), made.end(), pick));
            room.DeleteInstance(pick);
        }
        for (int32_t o = 0; o < kObjects; ++o) {
            ASSERT_EQ(ListIds(Object_FindByIndex(o)->instances), ids(own[o])) << "step " << step << ", object " << o;
            ASSERT_EQ(ListIds(Object_FindByIndex(o)->allInstances), ids(all[o])) << "step " << step << ", object " << o;
            ASSERT_EQ(Object_FindByIndex(o)->allInstances.count, int32_t(all[o].size()));
        }
    }
}
