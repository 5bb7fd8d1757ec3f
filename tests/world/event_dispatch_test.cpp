// tests/world/event_dispatch_test.cpp: handlers found up the parent chain, event_inherited, the nesting limit, the room-change gate and the per-event object lists.
#include "world/event_dispatch.h"

#include <gtest/gtest.h>

#include "world/misc_functions.h"

#include <string>
#include <vector>

#include "core/builtin_registry.h"
#include "core/code.h"
#include "core/error_report.h"
#include "core/rvalue.h"
#include "tests/world/world_fixture.h"
#include "world/event.h"
#include "world/event_lists.h"

namespace {

using world_test::Behaviour;
using world_test::Def;

// What a handler saw when it ran.
struct Seen {
    int code;
    // The object the running handler was found on, which may be an ancestor of self's object: a
    // child of object 2 running its parent's Step shows 1 here.
    int32_t eventObject;
    int32_t type;
    int32_t number;
    CInstance* self;
};

// Fixture that turns event runs into data. Record stores a handler that notes the event context
// and self in seen, Event_Perform and its relatives set the handlers off, and the tests compare
// seen or the codes taken from it. The numbers given to Record must match the third field of the
// events passed to Def.
class EventDispatch : public world_test::WorldFixture {
protected:
    std::vector<Seen> seen;

    // Handler `code` records each run, then does `then`.
    void Record(int code, std::function<void(CInstance*, CInstance*)> then = nullptr) {
        Behaviour[code] = [this, code, then](CInstance* self, CInstance* other) {
            // Noted before `then` runs, so a handler that calls event_inherited appears ahead of
            // the inherited one.
            seen.push_back({code, EventContext.objectIndex, EventContext.type, EventContext.number, self});
            // An empty function tests false, so Record with only a code just makes the note.
            if (then) then(self, other);
        };
    }
    std::vector<int> Codes() const {
        std::vector<int> codes;
        for (const Seen& s : seen) codes.push_back(s.code);
        return codes;
    }
    static std::vector<int32_t> List(int32_t type, int32_t number) {
        const EventObjectList* list = EventObjectLists_Get(type, number);
        // A missing list and an empty one both come back as an empty vector. Tests that need to
        // tell them apart call EventObjectLists_Get themselves.
        return list ? std::vector<int32_t>(list->items, list->items + list->count) : std::vector<int32_t>{};
    }
};

// grand (0) <- parent (1) <- child (2): Step on grand and parent, none on the child.
TEST_F(EventDispatch, ThreeLevelChainWithAndWithoutInherited) {
    // Indices follow the order of the list, so "parent" names object 0 as its parent and "child"
    // names object 1.
    LoadObjects({Def("grand", -1, {{kEventStep, 0, 0}, {kEventCreate, 0, 2}}), Def("parent", 0, {{kEventStep, 0, 1}}),
                 Def("child", 1)});
    CInstance* child = Make(2);
    // Non-zero values, so that the checks after each perform can tell a restored context from one
    // that was merely cleared.
    EventContext = {5, 8, 64, 0};  // resting values, restored after every perform

    struct Case {
        bool parentCallsInherited;
        std::vector<int> codes;
        std::vector<int32_t> eventObjects;
    };
    // The child has no Step, so the search stops at its parent with code 1 on object 1. When that
    // handler calls event_inherited, the search resumes above object 1 and runs code 0 on object
    // 0.
    const Case kCases[] = {{false, {1}, {1}}, {true, {1, 0}, {1, 0}}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.parentCallsInherited);
        seen.clear();
        Record(0);
        Record(1, c.parentCallsInherited ? std::function<void(CInstance*, CInstance*)>(Event_Inherited) : nullptr);
        Event_Perform(child, child, kEventStep, 0);
        // An assert, because the loop below uses the same index for eventObjects and would read
        // past its end if more handlers had run than expected.
        ASSERT_EQ(Codes(), c.codes);
        for (size_t i = 0; i < seen.size(); ++i) {
            EXPECT_EQ(seen[i].eventObject, c.eventObjects[i]);
            EXPECT_EQ(seen[i].type, kEventStep);
            EXPECT_EQ(seen[i].self, child);
        }
        EXPECT_EQ(EventContext.objectIndex, 5);
        EXPECT_EQ(EventContext.type, 8);
        EXPECT_EQ(EventContext.number, 64);
        EXPECT_EQ(PerformEventDepth, 0);
    }

    // Found on the grandparent, event_inherited goes on above it: there is nothing there.
    seen.clear();
    // Create exists on object 0 alone, which has no parent, so event_inherited inside it must end
    // quietly without running code 2 again.
    Record(2, Event_Inherited);
    Event_Perform(child, child, kEventCreate, 0);
    EXPECT_EQ(Codes(), std::vector<int>{2});
    EXPECT_EQ(seen[0].eventObject, 0);

    // A step kind nobody handles runs nothing.
    seen.clear();
    Event_Perform(child, child, kEventStep, 1);
    // A null self is accepted and runs nothing, although the object has a Step handler in its
    // chain.
    Event_Perform(nullptr, child, kEventStep, 0);
    EXPECT_TRUE(seen.empty());
}

TEST_F(EventDispatch, NestingStopsAtThirtyTwoWithTheReport) {
    LoadObjects({Def("o", -1, {{kEventOther, 10, 0}})});
    CInstance* i = Make(0);
    int runs = 0, deepest = 0;
    // The handler performs its own event again without any end condition, so nothing but the depth
    // limit stops it.
    Behaviour[0] = [&](CInstance* self, CInstance* other) {
        ++runs;
        // The depth is raised before the handler runs, so the first run already sees 1. That is
        // why the deepest value equals the number of runs.
        deepest = std::max(deepest, PerformEventDepth);
        Event_Perform(self, other, kEventOther, 10);
    };
    Event_Perform(i, i, kEventOther, 10);
    EXPECT_EQ(runs, kPerformEventDepthLimit);
    EXPECT_EQ(deepest, kPerformEventDepthLimit);
    // The refused perform must not upset the count: each level lowers it again on the way out, and
    // the context returns to its resting values as well.
    EXPECT_EQ(PerformEventDepth, 0);
    EXPECT_EQ(EventContext.type, 0);
    EXPECT_EQ(TakeFatal(), "PerformEvent recursion depth failure - check for infinite loops, check objects for parenting");
}

TEST_F(EventDispatch, PendingRoomChangeHoldsMostEventsBack) {
    LoadObjects({Def("o", -1,
                     {{kEventCreate, 0, 0}, {kEventStep, 0, 1}, {kEventOther, 4, 2}, {kEventCleanUp, 0, 3},
                      {kEventDraw, 0, 4}})});
    for (int c = 0; c < 5; ++c) Record(c);
    CInstance* plain = Make(0);
    CInstance* kept = Make(0);
    // Persistent instances outlive a room change, which is what separates the expected results for
    // kept and plain below.
    kept->persistent = true;

    struct Case {
        CInstance* self;
        bool roomPersistent;
        int32_t type, number;
        bool runs;
    };
    // With a change pending, Step and Draw are held back even for the persistent instance, while
    // its Create and Other 4 still run. Create on the plain instance needs a persistent room, and
    // Clean Up runs for it regardless.
    const Case kCases[] = {
        {plain, false, kEventStep, 0, false}, {plain, false, kEventCreate, 0, false}, {kept, false, kEventCreate, 0, true},
        {kept, false, kEventOther, 4, true},  {kept, false, kEventStep, 0, false},    {kept, false, kEventDraw, 0, false},
        {plain, true, kEventCreate, 0, true}, {plain, false, kEventCleanUp, 0, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.type << "/" << c.number << (c.self == kept ? " persistent" : ""));
        seen.clear();
        room.persistent = c.roomPersistent;
        PendingRoom = 3;
        Event_Perform(c.self, c.self, c.type, c.number);
        EXPECT_EQ(seen.size(), c.runs ? 1u : 0u);
    }
    room.persistent = false;

    // A swallowed error holds Clean Up back, room change or not; the code that runs clears it.
    PendingRoom = kPendingNone;
    seen.clear();
    ErrorState.codeError = true;
    Event_Perform(plain, plain, kEventCleanUp, 0);
    EXPECT_TRUE(seen.empty());
    ErrorState.codeError = false;
    Event_Perform(plain, plain, kEventCleanUp, 0);
    EXPECT_EQ(seen.size(), 1u);

    // Every live active instance, each as self; nothing while a change is pending.
    seen.clear();
    // Two more instances that must not be visited, one destroyed and one deactivated, which leaves
    // plain and kept in creation order.
    Make(0)->MarkDestroyed();
    Make(0)->deactivated = true;
    Event_PerformAll(kEventStep, 0);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].self, plain);
    EXPECT_EQ(seen[1].self, kept);
    // Room 0 is a real room, so 0 counts as a pending change and must not be taken for
    // kPendingNone. The count therefore stays at 2.
    PendingRoom = 0;
    Event_PerformAll(kEventStep, 0);
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(EventDispatch, CollisionHandlersForAnAncestorOfTheOtherObject) {
    // 0 wall <- 1 brick <- 2 glass; 3 ball handles walls; 4 bat handles bricks and glass.
    LoadObjects({Def("wall"), Def("brick", 0), Def("glass", 1), Def("ball", -1, {{kEventCollision, 0, 0}}),
                 Def("bat", -1, {{kEventCollision, 1, 1}, {kEventCollision, 2, 2}})});
    int32_t found = -1;
    struct Case {
        int32_t start, other;
        int code;  // -1: none
    };
    // The search climbs the other object's parents: glass (2) leads to brick (1) and then wall
    // (0), where the ball has a handler. The bat handles both glass and brick, and the exact match
    // wins. It doesn't run the other way: a bat meeting a plain wall finds nothing, since wall is
    // the ancestor. Object 99 isn't defined.
    const Case kCases[] = {{3, 2, 0}, {3, 0, 0}, {4, 2, 2}, {4, 1, 1}, {4, 0, -1}, {3, 3, -1}, {3, 99, -1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.start << " meets " << c.other);
        CEvent* handler = Event_FindHandler(c.start, kEventCollision, c.other, &found);
        if (c.code < 0) {
            EXPECT_EQ(handler, nullptr);
        } else {
            ASSERT_NE(handler, nullptr);
            EXPECT_EQ(handler->code->codeIndex, c.code);
            // None of these handlers is inherited by the starting object, so the object reported
            // is the start itself.
            EXPECT_EQ(found, c.start);
        }
    }
    EXPECT_EQ(Event_FindHandler(42, kEventStep, 0, &found), nullptr);
    // The index is written even when there is no such object: it holds the start value and not the
    // one left by the loop above.
    EXPECT_EQ(found, 42);
}

TEST_F(EventDispatch, EventListsHoldInheritedHandlersAndPairsAreStoredOnce) {
    // The nullopt leaves index 3 undefined, so "loner" is object 4. Its collision event names
    // object 7, which doesn't exist either.
    LoadObjects({Def("parent", -1, {{kEventStep, 0, 0}, {kEventDraw, 78, 1}, {kEventCollision, 2, 2}}),
                 Def("child", 0, {{kEventAlarm, 12, 3}}),
                 Def("other", -1, {{kEventCollision, 0, 4}, {kEventCleanUp, 0, 5}}), std::nullopt,
                 Def("loner", -1, {{kEventCollision, 7, 6}})});
    // The child has no Step of its own and is listed for the one it inherits, so a pass over the
    // list reaches its instances too.
    EXPECT_EQ(List(kEventStep, 0), (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(List(kEventAlarm, 12), std::vector<int32_t>{1});
    // Object 2 does handle Clean Up, yet it isn't listed.
    EXPECT_EQ(List(kEventCleanUp, 0), std::vector<int32_t>{});
    // Collisions have no list per event number; what they need is in CollisionObjectPairs, checked
    // below.
    EXPECT_EQ(EventObjectLists_Get(kEventCollision, 2), nullptr);
    EXPECT_EQ(EventObjectLists_Get(kEventDraw, 78), nullptr);
    // Alarm 12 above has a list and 13 has none, so asking for a number past the last one must
    // give null and not read beyond the table.
    EXPECT_EQ(EventObjectLists_Get(kEventAlarm, 13), nullptr);
    EXPECT_EQ(EventObjectLists_Get(15, 0), nullptr);

    // Draw 78 is past what any pass walks, yet a direct perform finds it.
    Record(1);
    CInstance* child = Make(1);
    Event_Perform(child, child, kEventDraw, 78);
    EXPECT_EQ(Codes(), std::vector<int>{1});

    // Without the collision tree every handled pair is listed: parent and child both meet other
    // (child through its parent), other meets parent and, as an ancestor, child. The loner's
    // handler names no definition.
    ASSERT_EQ(CollisionObjectPairs.count, 2);
    // Parent and other each handle the other, which would make two entries, but the pair is kept
    // once with the lower index first. The same holds for child and other.
    EXPECT_EQ(CollisionObjectPairs.items[0].first, 0);
    EXPECT_EQ(CollisionObjectPairs.items[0].second, 2);
    EXPECT_EQ(CollisionObjectPairs.items[1].first, 1);
    EXPECT_EQ(CollisionObjectPairs.items[1].second, 2);
    EXPECT_EQ(CollisionObjectPairs.items[1].secondObject, Object_FindByIndex(2));
    // The child has no collision event itself; being in a pair through its parent is enough to set
    // the flag.
    EXPECT_TRUE(Object_FindByIndex(1)->flags & kObjectFlagInPair);
    EXPECT_FALSE(Object_FindByIndex(4)->flags & kObjectFlagInPair);

    // A deleted definition leaves no pair pointing at it.
    Object_Delete(2);
    // Both pairs had object 2 as their second member, so deleting it empties the list.
    EXPECT_EQ(CollisionObjectPairs.count, 0);
}

TEST_F(EventDispatch, BuiltinsPerformUserAndInheritedEvents) {
    Builtin_FreeAll();
    RegisterMiscFunctions();
    LoadObjects({Def("parent", -1, {{kEventOther, 13, 0}, {kEventStep, 2, 1}}), Def("child", 0, {{kEventOther, 13, 2}})});
    CInstance* child = Make(1);
    // Calls a built-in by its script name, with the child as both self and other, as game code
    // would. It also checks that the result is a number, although it goes in as undefined.
    auto call = [child](const char* name, std::vector<double> numbers) {
        int id = -1;
        ASSERT_TRUE(Builtin_ResolveName(name, &id)) << name;
        // Given its full size at the start, because args holds pointers to the elements and a
        // growing vector would move them.
        std::vector<RValue> values(numbers.size());
        std::vector<RValue*> args;
        for (size_t k = 0; k < numbers.size(); ++k) {
            RValue_SetReal(&values[k], numbers[k]);
            args.push_back(&values[k]);
        }
        RValue result;
        RValue_SetUndefined(&result);
        Builtin_CallByIndex(child, child, &result, int(args.size()), id, args.data());
        EXPECT_EQ(result.Kind(), kKindNumber);
    };
    Record(0);
    Record(1);
    // The built-in is called from inside the running event, since event_inherited needs the
    // current context to know which event and object to continue from.
    Record(2, [&](CInstance*, CInstance*) { call("event_inherited", {}); });
    // User event 3 is Other 13, that is 10 + 3. The child's code 2 runs first and then reaches the
    // parent's code 0 through event_inherited.
    call("event_user", {3});
    EXPECT_EQ(Codes(), (std::vector<int>{2, 0}));
    seen.clear();
    call("event_perform", {kEventStep, 2});
    // Naming object 0 starts the search there, so the parent's code 0 runs and the child's own
    // handler for the same event is passed over.
    call("event_perform_object", {0, kEventOther, 13});
    call("event_perform", {kEventStep});  // too few arguments: nothing
    EXPECT_EQ(Codes(), (std::vector<int>{1, 0}));
    Builtin_FreeAll();
}

}  // namespace
