// tests/room/room_switch_test.cpp: room start order, switching with persistent instances and rooms, game end and restart, the headless exit.
#include <cstdlib>
#include <utility>

#include "core/game_header.h"
#include "core/game_options.h"
#include "core/object_base.h"
#include "core/shell_hooks.h"
#include "graphics/colour.h"
#include "graphics/draw_colour.h"
#include "graphics/draw_primitives.h"
#include "room/extension_hooks.h"
#include "room/sound_hooks.h"
#include "tests/room/room_fixture.h"
#include "world/event_lists.h"

namespace room_test {
namespace {

using Strings = std::vector<std::string>;
using RoomSwitch = RoomFixture;

// obj_a (0) logs everything; obj_keep (1) is persistent and logs everything too.
FormWriter TwoRoomGame(FormRoom first, FormRoom second, FormRoom third = Room("rm_c")) {
    // The list position is what Placed takes as its object number: 0 makes an obj_a and 1 a
    // persistent obj_keep. Rooms play in the order 0, 1, 2, so rm_a is the one a restart enters.
    // The default rm_c places nothing and matters only to tests that go to room 2.
    return Game({LoggingObject("obj_a"), LoggingObject("obj_keep", true)}, {first, second, third}, {0, 1, 2});
}

// Only the first instance has pre-creation code, while both have creation code, so the log shows
// where each optional step falls and that a missing one leaves no entry.
TEST_F(RoomSwitch, FirstStartRunsCreationThenGameStartThenRoomCodeThenRoomStart) {
    FormRoomInstance a = Placed(100001, 0);
    a.preCreationCode = kPreCode;
    a.creationCode = kCode;
    FormRoomInstance b = Placed(100002, 0);
    b.creationCode = kCode;
    Load(TwoRoomGame(Room("rm_a", {a, b}, kRoomCode), Room("rm_b")));

    Game_Restart();
    // Each instance runs through all of its own creation steps before the next one begins. Game
    // Start, by contrast, goes to both instances before the room code runs, and Room Start comes
    // last. An instance's creation code can therefore not count on a later instance existing in
    // full.
    const Strings expected = {"precreate:100001", "precode:100001", "create:100001", "code:100001",
                              "precreate:100002", "create:100002",  "code:100002",   "gamestart:100001",
                              "gamestart:100002", "roomcode:0",     "roomstart:100001", "roomstart:100002"};
    EXPECT_EQ(Log, expected);
    EXPECT_EQ(CurrentRoomIndex, 0);
    // The running room is the very object held in the live table, not a copy, so a change through
    // either is seen by both.
    EXPECT_EQ(CurrentRoom, LiveRooms.Get(0));
    EXPECT_EQ(PendingRoom, kPendingNone);
    for (int32_t id : {100001, 100002}) EXPECT_TRUE(Instance_FindById(id)->created) << id;
    EXPECT_EQ(CurrentRoom->createdCount, 0);  // consumed by the start
}

TEST_F(RoomSwitch, SwitchingEndsTheRoomAndStartsTheNextWithoutGameStart) {
    Load(TwoRoomGame(Room("rm_a", {Placed(100001, 0)}), Room("rm_b", {Placed(100002, 0)}, kRoomCode)));
    Game_Restart();
    // Drops the entries of the first start, leaving only what the switch itself logs.
    Log.clear();

    Room_Goto(1);
    // Room_Goto only records the request; the old room keeps running until ActOnPending carries it
    // out.
    EXPECT_EQ(PendingRoom, 1);
    ActOnPending();
    const Strings expected = {"roomend:100001", "precreate:100002", "create:100002", "roomcode:0", "roomstart:100002"};
    EXPECT_EQ(Log, expected);
    EXPECT_EQ(CurrentRoomIndex, 1);
    EXPECT_EQ(LiveRooms.Get(0), nullptr);  // not persistent: deleted with its instances
    EXPECT_EQ(Instance_FindById(100001), nullptr);
    EXPECT_EQ(ActiveIds(), std::vector<int32_t>{100002});
}

TEST_F(RoomSwitch, PersistentInstanceReplacesThePlacedOneOfItsIdOrJoinsAsNew) {
    // The record for rm_b differs from the carried instance in position and has creation code, so
    // using it by mistake would show up as x 300 or as a "code:100001" entry.
    FormRoomInstance keptInB = Placed(100001, 1, 300, 300);
    keptInB.creationCode = kCode;
    Load(TwoRoomGame(Room("rm_a", {Placed(100001, 1), Placed(100002, 0)}),
                     Room("rm_b", {keptInB, Placed(100003, 0)}), Room("rm_c")));
    Game_Restart();
    // 55 matches neither placement, 0 in rm_a or 300 in rm_b, so finding it later proves that the
    // state was carried over.
    Instance_FindById(100001)->x = 55.0f;
    Log.clear();

    Room_Goto(1);
    ActOnPending();
    // One instance of that id, holding the carried state; no create events or code for it.
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{100001, 100003}));
    EXPECT_EQ(Instance_FindById(100001)->x, 55.0f);
    // The mark is a temporary one for the switch and must be off again once the room has started,
    // or the instance would still count as newly arrived.
    EXPECT_FALSE(Instance_FindById(100001)->carriedIn);
    // Being persistent spares 100001 the create events only: it still gets Room End in the old
    // room and Room Start in the new one, like its neighbours.
    const Strings expected = {"roomend:100001", "roomend:100002", "precreate:100003", "create:100003",
                              "roomstart:100001", "roomstart:100003"};
    EXPECT_EQ(Log, expected);
    EXPECT_EQ(Instance_FindById(100002), nullptr);

    // A room that places nothing with that id gets the carried instance as a new one.
    Log.clear();
    Room_Goto(2);
    ActOnPending();
    EXPECT_EQ(ActiveIds(), std::vector<int32_t>{100001});
    EXPECT_EQ(Instance_FindById(100001)->x, 55.0f);
    EXPECT_EQ(Log, (Strings{"roomend:100001", "roomend:100003", "roomstart:100001"}));
    // The carry list is emptied as its instances join the room; one left behind could be added
    // again at the next switch.
    EXPECT_EQ(PersistentCarry.count, 0);
}

TEST_F(RoomSwitch, PersistentRoomComesBackWithItsInstancesAndOnlyRoomStartRuns) {
    FormRoom kept = Room("rm_a", {Placed(100001, 0)}, kRoomCode);
    kept.persistent = true;
    Load(TwoRoomGame(kept, Room("rm_b")));
    Game_Restart();
    // The address is kept to show later that the same room object returns, not one rebuilt from
    // its record.
    CRoom* live = CurrentRoom;
    Instance_FindById(100001)->x = 12.0f;

    Room_Goto(1);
    ActOnPending();
    // While another room runs, the kept instances are out of the id map and the object lists.
    EXPECT_EQ(LiveRooms.Get(0), live);
    EXPECT_EQ(Instance_FindById(100001), nullptr);
    // The object's own list is checked as well as the id map, since an instance left in either
    // could still be reached from the other room.
    EXPECT_EQ(Object_FindByIndex(0)->instances.count, 0);

    Log.clear();
    Room_Goto(0);
    ActOnPending();
    EXPECT_EQ(CurrentRoom, live);
    ASSERT_NE(Instance_FindById(100001), nullptr);
    EXPECT_EQ(Instance_FindById(100001)->x, 12.0f);
    EXPECT_EQ(Object_FindByIndex(0)->instances.count, 1);
    // The room has creation code, yet no roomcode entry appears: coming back repeats neither that
    // code nor the create events.
    EXPECT_EQ(Log, Strings{"roomstart:100001"});
}

// Who has an event follows the room: a persistent room's instances leave with it and come back with
// it, and a persistent instance goes along to the next room.
TEST_F(RoomSwitch, WhoHasAnEventFollowsTheRoomThroughSwitches) {
    constexpr int32_t kPreDraw = 76, kPostDraw = 77;
    FormObject left = LoggingObject("obj_left");  // 0: Pre-Draw
    // The third value is just a code the fixture already knows. The test asks only whether the
    // event exists, not what it does.
    left.events.push_back({kEventDraw, kPreDraw, kRoomEnd});
    FormObject carried = LoggingObject("obj_carried", true);  // 1: persistent, Post-Draw
    carried.events.push_back({kEventDraw, kPostDraw, kRoomEnd});
    FormRoom kept = Room("rm_a", {Placed(100001, 0), Placed(100002, 1)});
    kept.persistent = true;
    Load(Game({left, carried}, {kept, Room("rm_b"), Room("rm_c")}, {0, 1, 2}));
    Game_Restart();
    EXPECT_TRUE(Room_AnyoneHasEvent(kEventDraw, kPreDraw));
    EXPECT_TRUE(Room_AnyoneHasEvent(kEventDraw, kPostDraw));

    Room_Goto(1);
    ActOnPending();
    // The only holder of Pre-Draw stayed behind with rm_a, and rm_b places nothing, so the answer
    // turns false although the instance itself still exists.
    EXPECT_FALSE(Room_AnyoneHasEvent(kEventDraw, kPreDraw));
    EXPECT_TRUE(Room_AnyoneHasEvent(kEventDraw, kPostDraw));

    Room_Goto(0);
    ActOnPending();
    EXPECT_TRUE(Room_AnyoneHasEvent(kEventDraw, kPreDraw));
    EXPECT_TRUE(Room_AnyoneHasEvent(kEventDraw, kPostDraw));
    // 100002 was placed in rm_a, left it and is carried back into it, and must be there once, not
    // twice.
    EXPECT_EQ(ActiveIds(), (std::vector<int32_t>{100001, 100002}));
}

TEST_F(RoomSwitch, RoomEndRunsWhileAChangeIsPendingWhichComesBackAfter) {
    Load(TwoRoomGame(Room("rm_a", {Placed(100001, 0)}), Room("rm_b")));
    Game_Restart();
    // Starts at 0, a real room number, so the check below fails if the Room End handler never
    // runs.
    int32_t seen = 0;
    Behaviour[kRoomEnd] = [&](CInstance*, CInstance*) { seen = PendingRoom; };
    PendingRoom = 1;
    // Called directly, without ActOnPending, so that the pending value can be looked at between
    // the end of one room and the start of the next.
    Room_End(false);
    EXPECT_EQ(seen, kPendingNone);
    EXPECT_EQ(PendingRoom, 1);
    EXPECT_EQ(CurrentRoom, nullptr);
    // Room_End left no current room, so a room is started by hand to leave the game in a running
    // state.
    Room_Start(1, false);
}

TEST_F(RoomSwitch, EndingTheGameRunsRoomEndThenCleanUpOfPersistentThenGameEnd) {
    Load(TwoRoomGame(Room("rm_a", {Placed(100001, 0), Placed(100002, 1)}), Room("rm_b")));
    Game_Restart();
    Log.clear();
    // The hooks write to the same log as the events, which lets one comparison check the order
    // across both.
    Room_SoundHooks.stopAllSounds = [] { Log.push_back("stopsounds"); };
    Room_ExtensionHooks.runFinalFunctions = [] {
        Log.push_back("final");
        return true;
    };
    Game_End();
    // Clean Up is logged for the persistent 100002 alone, and before Game End. Both instances
    // still receive Game End after that, so neither may be freed until those events have run.
    const Strings expected = {"roomend:100001", "roomend:100002", "cleanup:100002", "gameend:100001", "gameend:100002",
                              "final", "stopsounds"};
    EXPECT_EQ(Log, expected);
    EXPECT_EQ(LiveRooms.GetLength(), 0);
    EXPECT_EQ(CurrentRoom, nullptr);
    // Nothing is left to carry the persistent instance into.
    EXPECT_EQ(PersistentCarry.count, 0);

    // A failing finalization skips the resets: the sounds play on.
    Game_Restart();
    Log.clear();
    Room_ExtensionHooks.runFinalFunctions = [] {
        Log.push_back("final");
        return false;
    };
    Game_End();
    // With "final" as the last entry, the stopsounds hook was not reached, unlike in the first
    // ending where it came straight after.
    EXPECT_EQ(Log.back(), "final");
    // The hooks are global and would otherwise stay in place for later tests.
    Room_SoundHooks = RoomSoundHooks();
    Room_ExtensionHooks = RoomExtensionHooks();
}

TEST_F(RoomSwitch, RestartStartsTheFirstRoomAfreshWithGameStart) {
    Load(TwoRoomGame(Room("rm_a", {Placed(100001, 0), Placed(100002, 1)}), Room("rm_b")));
    Game_Restart();
    Room_Goto(1);
    ActOnPending();
    // Both this and the frame counter get values that a fresh start would not give, so that a
    // missed reset shows.
    Instance_FindById(100002)->x = 99.0f;
    FrameCounter = 40;

    // What the frame does with a restart request.
    PendingRoom = kPendingRestart;
    // The end comes first so that nothing of the old run, the persistent instance included, is
    // carried into the new one. The log is cleared after it because only the start is compared.
    Game_End();
    Log.clear();
    Game_Restart();
    EXPECT_EQ(CurrentRoomIndex, 0);
    EXPECT_EQ(FrameCounter, 0);
    EXPECT_EQ(PendingRoom, kPendingNone);
    EXPECT_EQ(PersistentCarry.count, 0);
    // The persistent instance was built anew from its record, at x 0, and so has its create events
    // in the log again.
    EXPECT_EQ(Instance_FindById(100002)->x, 0.0f);
    const Strings expected = {"precreate:100001", "create:100001", "precreate:100002", "create:100002",
                              "gamestart:100001", "gamestart:100002", "roomstart:100001", "roomstart:100002"};
    EXPECT_EQ(Log, expected);
}

// The window's cursor, the draw state and (in layer mode) the draw colour come back at an end and a
// restart; the room's display fit follows the room start.
TEST_F(RoomSwitch, EndAndRestartResetTheCursorAndTheDrawState) {
    // Static, so the hook below can reach it without a capture. It outlives the test, hence the
    // clearing.
    static std::vector<int32_t> cursors;
    cursors.clear();
    const auto keptHook = Shell_Hooks.setCursor;
    Shell_Hooks.setCursor = [](int32_t constant) { cursors.push_back(constant); };
    Load(TwoRoomGame(Room("rm_a"), Room("rm_b")));
    GameOptions.drawColour = 0x123456;
    for (bool showCursor : {false, true}) {
        SCOPED_TRACE(showCursor);
        GameOptions.bits = showCursor ? kOptionShowCursor : 0;
        cursors.clear();
        Game_Restart();
        GR_Draw_SetColour(0xABCDEF);
        Game_End();
        Game_Restart();
        // The three entries are the restart, the end and the second restart. With the option off
        // they are -1, 0, -1: hidden, given back at the end, hidden again. With it on, all three
        // are 0.
        EXPECT_EQ(cursors, (std::vector<int32_t>{showCursor ? 0 : -1, 0, showCursor ? 0 : -1}));
        // Outside layer mode the restart keeps the colour that the end reset.
        EXPECT_EQ(DrawColour.colour & 0xFFFFFFu, 0u);
        Game_End();
    }
    LayerMode = true;
    Game_Restart();
    // In layer mode the restart takes the colour from the options instead. Both sides are masked
    // to the low 24 bits, so alpha plays no part.
    EXPECT_EQ(DrawColour.colour & 0xFFFFFFu, Colour_PackARGB(0x123456, 0xFF) & 0xFFFFFFu);
    Game_End();
    LayerMode = false;
    GameOptions.bits = 0;
    GameOptions.drawColour = 0;
    Shell_Hooks.setCursor = keptHook;
}

// With script objects on, the room's creation code runs in the global object's scope, not in a
// temporary instance's.
TEST_F(RoomSwitch, WithScriptObjectsTheRoomCodeRunsWithTheGlobalObjectAsSelfAndOther) {
    Load(TwoRoomGame(Room("rm_a", {}, kRoomCode), Room("rm_b")));
    // Plain addresses are enough, and with script objects on what arrives is not an instance, so
    // the handler stores the pointers without reading through them.
    std::vector<std::pair<const void*, const void*>> seen;
    Behaviour[kRoomCode] = [&](CInstance* self, CInstance* other) { seen.push_back({self, other}); };
    Game_Restart();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_NE(seen[0].first, nullptr);
    Game_End();

    VxObjectBase* const keptGlobal = GlobalScriptObject;
    GlobalScriptObject = VxObjectBase_Alloc(2, kKindUnset, false);
    ScriptObjectsEnabled = true;
    Game_Restart();
    // Switched off as soon as the start is over, so the flag affects only the restart under test.
    ScriptObjectsEnabled = false;
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].first, static_cast<const void*>(GlobalScriptObject));
    EXPECT_EQ(seen[1].second, static_cast<const void*>(GlobalScriptObject));
    Game_End();
    // The game is ended before the object is freed, and the former global is put back so that no
    // dangling pointer remains.
    VxObjectBase_Free(GlobalScriptObject);
    GlobalScriptObject = keptGlobal;
}

TEST_F(RoomSwitch, CreateEventAskingForAnotherRoomSwitchesBeforeTheFirstStep) {
    Load(TwoRoomGame(Room("rm_a", {Placed(100001, 0)}), Room("rm_b", {Placed(100002, 0)})));
    Behaviour[kCreate] = [](CInstance* self, CInstance*) {
        Log.push_back("create:" + std::to_string(self->id));
        if (self->id == 100001) Room_Goto(1);
    };
    // No ActOnPending follows: the restart itself carries out the change requested during creation
    // before it returns.
    Game_Restart();
    EXPECT_EQ(CurrentRoomIndex, 1);
    EXPECT_EQ(PendingRoom, kPendingNone);
    // The pending change held back Game Start and the first room's Room Start.
    const Strings expected = {"precreate:100001", "create:100001", "roomend:100001", "precreate:100002",
                              "create:100002", "roomstart:100002"};
    // Game Start is missing for 100002 as well: the switch into rm_b does not make up for the one
    // that was held back.
    EXPECT_EQ(Log, expected);
}

TEST_F(RoomSwitch, InstanceDestroyedBeforeItsTurnIsSkippedButItsOwnPreCreateDoesNotStopItsCreate) {
    Load(TwoRoomGame(Room("rm_a", {Placed(100001, 0), Placed(100002, 0), Placed(100003, 0)}), Room("rm_b")));
    Behaviour[kPreCreate] = [](CInstance* self, CInstance*) {
        Log.push_back("precreate:" + std::to_string(self->id));
        // Marks an instance whose turn has not come, so 100002 logs nothing at all.
        if (self->id == 100001) Instance_FindById(100002)->MarkDestroyed();
        // Marks the instance during its own turn. Its Create still runs, but it is gone by Game
        // Start and Room Start.
        if (self->id == 100003) self->MarkDestroyed();
    };
    Game_Restart();
    const Strings expected = {"precreate:100001", "create:100001",    "precreate:100003",
                              "create:100003",    "gamestart:100001", "roomstart:100001"};
    EXPECT_EQ(Log, expected);
    EXPECT_EQ(ActiveIds(), std::vector<int32_t>{100001});
}

TEST_F(RoomSwitch, PlacedInstanceTakesItsRecordsScaleAngleAndColour) {
    FormRoomInstance a = Placed(100001, 0, 10, 20);
    a.xScale = 2.0f;
    a.yScale = -1.0f;
    a.angle = 90.0f;
    a.colour = 0x80FF0000;  // alpha 128, red
    FormRoomInstance none = Placed(100002, -1);
    Load(TwoRoomGame(Room("rm_a", {a, none}), Room("rm_b")));
    Game_Restart();
    const CInstance* i = Instance_FindById(100001);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->x, 10.0f);
    EXPECT_EQ(i->y, 20.0f);
    EXPECT_EQ(i->image_xscale, 2.0f);
    EXPECT_EQ(i->image_yscale, -1.0f);
    EXPECT_EQ(i->image_angle, 90.0f);
    // The record keeps red in the high colour byte and the blend keeps it in the low one:
    // 0x80FF0000 loses its alpha and becomes 0x0000FF.
    EXPECT_EQ(i->image_blend, 0x0000FFu);
    EXPECT_FLOAT_EQ(i->image_alpha, 128.0f / 255.0f);
    // Object -1 makes no instance.
    EXPECT_EQ(Instance_FindById(100002), nullptr);
    EXPECT_EQ(ActiveIds(), std::vector<int32_t>{100001});
}

TEST_F(RoomSwitch, RoomAddedAtRunTimeStartsWithExactlyTheInstancesAddedToIt) {
    Load(TwoRoomGame(Room("rm_a"), Room("rm_b")));
    Game_Restart();
    const int32_t empty = Room_Add();
    Room_Goto(empty);
    ActOnPending();
    EXPECT_TRUE(ActiveIds().empty());
    EXPECT_EQ(CurrentRoom->tiles.count, 0);

    const int32_t added = Room_Add();
    // The id is given out when the instance is added to the room's record, and the live instance
    // has the same id after the switch.
    const int32_t id = Room_Get(added)->AddInstance(3.5, 4.5, 0);
    Room_Goto(added);
    ActOnPending();
    EXPECT_EQ(ActiveIds(), std::vector<int32_t>{id});
    // The position is cut to a whole number on the way: 3.5 becomes 3.
    EXPECT_EQ(Instance_FindById(id)->x, 3.0f);
}

TEST_F(RoomSwitch, SwitchToAMissingRoomIsRefusedAndTheRoomGoesOn) {
    Load(TwoRoomGame(Room("rm_a", {Placed(100001, 0)}), Room("rm_b")));
    Game_Restart();
    RunnerHeadless = true;  // the report shows no window
    // Calls the switch directly with a number beyond the three rooms, 0 to 2. The refusal must
    // come before the old room is ended, or there would be no room to go on with.
    SwitchRoom(9);
    EXPECT_EQ(TakeFatal(), "Unexisting room number: 9");
    EXPECT_EQ(CurrentRoomIndex, 0);
    EXPECT_NE(Instance_FindById(100001), nullptr);
    RunnerHeadless = false;
}

TEST_F(RoomSwitch, HeadlessRunExitsOnceTheFirstRoomIsBuiltBeforeRoomStart) {
    // Runs with and without room creation code, since the exit must come at the same point either
    // way.
    for (int32_t creationCode : {kRoomCode, -1}) {
        SCOPED_TRACE(creationCode);
        Load(TwoRoomGame(Room("rm_a", {Placed(100001, 0)}, creationCode), Room("rm_b")));
        // A Room Start that ran would end the process with another status.
        Behaviour[kRoomStart] = [](CInstance*, CInstance*) { std::_Exit(3); };
        // The block runs in a child process, so neither the headless flag nor the exit touches
        // this one. The status tells the outcomes apart: 0 is the expected exit, 3 means Room
        // Start ran, 4 means the restart returned.
        EXPECT_EXIT(
            {
                RunnerHeadless = true;
                Game_Restart();
                std::_Exit(4);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
}  // namespace room_test
