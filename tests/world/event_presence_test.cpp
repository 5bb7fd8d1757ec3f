// tests/world/event_presence_test.cpp: whether any active instance of the room has a handler, answered without walking the room, through creation, destruction, object changes and activation.
#include <gtest/gtest.h>

#include <string>

#include "runner/do_a_step.h"
#include "tests/world/world_fixture.h"
#include "world/event.h"
#include "world/event_lists.h"

namespace {

using world_test::Def;

constexpr int32_t kPreDraw = 76;
constexpr int32_t kPostDraw = 77;

class EventPresence : public world_test::WorldFixture {
protected:
    // What a walk of the room's active list finds.
    bool Walked(int32_t type, int32_t number) {
        for (CInstance* i = room.active.head; i; i = i->next)
            if (!i->deactivated && i->object && i->object->HasEvent(type, number)) return true;
        return false;
    }
    // Between phases (pending lists applied, the destroyed swept) the answer is the walk's; inside a
    // phase it may only err towards true.
    void Expect(const char* when, bool settled) {
        for (int32_t number : {kPreDraw, kPostDraw, 0}) {
            for (int32_t type : {kEventDraw, kEventCollision, kEventCleanUp}) {
                const std::string what = std::string(when) + " type " + std::to_string(type) + " number " + std::to_string(number);
                if (Walked(type, number)) {
                    EXPECT_TRUE(Room_AnyoneHasEvent(type, number)) << what;
                } else if (settled) {
                    EXPECT_FALSE(Room_AnyoneHasEvent(type, number)) << what;
                }
            }
        }
    }
    void Settle() {
        room.RemoveDestroyedInstances();
        UpdateActiveLists();
    }
};

// Object 0 has Pre-Draw, its child 1 inherits it and adds Post-Draw and a Collision with 2; 2 has
// Clean Up only; 3 has nothing.
TEST_F(EventPresence, FollowsTheRoomThroughEveryChangeOfItsInstances) {
    LoadObjects({Def("pre", -1, {{kEventDraw, kPreDraw, 0}}),
                 Def("child", 0, {{kEventDraw, kPostDraw, 1}, {kEventCollision, 2, 2}}),
                 Def("cleaner", -1, {{kEventCleanUp, 0, 3}}), Def("plain")});
    Expect("empty room", true);
    EXPECT_FALSE(Room_AnyoneHasEvent(kEventDraw, kPreDraw));
    EXPECT_FALSE(Room_AnyoneHasEvent(99, 0));
    EXPECT_FALSE(Room_AnyoneHasEvent(kEventDraw, -1));

    CInstance* plain = Make(3);
    Expect("a plain instance", true);
    EXPECT_FALSE(Room_AnyoneHasEvent(kEventDraw, kPreDraw));

    CInstance* child = Make(1);
    Expect("a child made", true);
    EXPECT_TRUE(Room_AnyoneHasEvent(kEventDraw, kPreDraw));  // inherited
    EXPECT_TRUE(Room_AnyoneHasEvent(kEventCollision, 2));

    child->MarkDestroyed();
    Expect("the child destroyed, not swept", false);
    Settle();
    Expect("the child swept", true);

    // instance_change onto the object with Pre-Draw: true from the change on, not only once relinked.
    plain->SetObjectIndex(0);
    EXPECT_TRUE(Room_AnyoneHasEvent(kEventDraw, kPreDraw));
    Expect("changed, pending", false);
    Settle();
    Expect("changed, applied", true);
    plain->SetObjectIndex(2);
    Expect("changed back, pending", false);
    Settle();
    Expect("changed back, applied", true);
    EXPECT_FALSE(Room_AnyoneHasEvent(kEventDraw, kPreDraw));
    EXPECT_TRUE(Room_AnyoneHasEvent(kEventCleanUp, 0));

    // Deactivated instances are not the room's to draw; activation brings the answer back.
    CInstance* pre = Make(0);
    pre->SetDeactivated(true);
    Instance_ActivationList.Push(pre);
    Expect("deactivated, pending", false);
    Settle();
    Expect("deactivated, applied", true);
    EXPECT_FALSE(Room_AnyoneHasEvent(kEventDraw, kPreDraw));
    pre->SetDeactivated(false);
    Instance_ActivationList.Push(pre);
    Settle();
    Expect("activated", true);
    EXPECT_TRUE(Room_AnyoneHasEvent(kEventDraw, kPreDraw));

    room.DeleteInstance(pre);
    Expect("deleted", true);
}

}  // namespace
